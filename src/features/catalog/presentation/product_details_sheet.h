#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "features/catalog/domain/catalog_entities.h"

class QLabel;

namespace marvo {

// The markup of a retail price over a supply price, "50%"; " - " when there is no supply price to
// measure it against.
[[nodiscard]] QString markupText(std::optional<double> retail, std::optional<double> supply);

// The localisation key of a product type's name (goods for any unknown type).
[[nodiscard]] const char* productTypeKey(const std::optional<QString>& productTypeId);

// One product's details in a side sheet: header with the till shop's price, prices and markup per
// shop, stock per shop and the characteristics. The description is shown as plain text: the back
// office's markup is never interpreted (nor anything it refers to loaded). A card the back office
// refused offers its correction when `offerCorrection` is set.
class ProductDetailsSheet final : public QWidget {
    Q_OBJECT
public:
    // Without `supplyPrices` the supply prices and the markup over them are left out; `offerCorrection`
    // shows a refused card's correction button.
    ProductDetailsSheet(const CatalogProductDetails& details, bool supplyPrices, bool offerCorrection = false,
                        QWidget* parent = nullptr);
    // The value shown under a characteristic's label (tests read it).
    [[nodiscard]] QString characteristic(const char* labelKey) const;

Q_SIGNALS:
    // The cashier asked to correct the card (the sheet closes).
    void correctionRequested();

private:
    QWidget* buildHeader(const CatalogProductDetails& details, bool offerCorrection);
    QWidget* buildPrices(const CatalogProductDetails& details, bool supplyPrices);
    QWidget* buildStocks(const CatalogProductDetails& details);
    QWidget* buildCharacteristics(const CatalogProductEntity& product);
};

}  // namespace marvo
