#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

class NumberFieldWatch;

class CustomButton;

// The catalogue's filter panel under the search: shops, categories, SKUs, brands, suppliers and
// units to pick, the supply, retail and wholesale price ranges, the free-price choice and the
// delivery states of cards made here. It edits a copy of the applied filter; apply
// hands the copy over, reset all hands over a filter that narrows by nothing. Edits not applied go
// with the panel.
class CatalogFilterPanel final : public QWidget {
    Q_OBJECT
public:
    struct Params {
        CatalogFilterChoices choices;
        CatalogSearchFilter filter;  // the one the catalogue shows
        std::function<void(CatalogSearchFilter)> onApply;
    };
    explicit CatalogFilterPanel(Params params, QWidget* parent = nullptr);

    // A typed bound: the text without white space as a number within the range of amount fields;
    // anything else, and 0, is no bound (a text a bound field refuses holds up Apply besides).
    [[nodiscard]] static std::optional<double> boundOf(const QString& text);
    [[nodiscard]] const CatalogSearchFilter& edited() const { return *_edited; }

private:
    using IdList = std::vector<QString> CatalogSearchFilter::*;
    using Range = std::optional<CatalogPriceRange> CatalogSearchFilter::*;
    [[nodiscard]] QWidget* picker(const std::vector<CatalogChoice>& choices, IdList chosen, const char* label,
                                  const char* hint, const char* name);
    [[nodiscard]] QWidget* priceRange(Range range, const char* title, const char* name);
    [[nodiscard]] QWidget* bound(Range range, std::optional<double> CatalogPriceRange::*side, const char* hint,
                                 const QString& name);
    [[nodiscard]] QWidget* deliveryStates();
    [[nodiscard]] QWidget* freePrice();
    void showFreePriceChoice();
    void restyleButtons();

    Params _p;
    std::shared_ptr<CatalogSearchFilter> _edited;
    CustomButton* _reset = nullptr;
    CustomButton* _apply = nullptr;
    std::vector<NumberFieldWatch*> _bounds;
    QWidget* _freePriceHolder = nullptr;
    QWidget* _freePriceChoice = nullptr;
};

}  // namespace marvo
