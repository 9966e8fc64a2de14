#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/product_import/public/product_import_entities.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

class CustomButton;
class CustomTextField;
class DateSelectOverlay;
class NumberFieldWatch;
class SearchOption;

// Two amount fields, "from" and "to": every edit reports both bounds read as numbers (absent
// when blank or refused; a refused text says why as it is typed). Bounds given from outside
// replace a field's text only when it does not already read as them.
class ProductImportSumRangeField final : public QWidget {
public:
    using OnChange = std::function<void(std::optional<double>, std::optional<double>)>;
    ProductImportSumRangeField(std::optional<double> from, std::optional<double> to, OnChange onChange,
                               QWidget* parent = nullptr);
    void setBounds(std::optional<double> from, std::optional<double> to);
    [[nodiscard]] CustomTextField* fromField() const { return _from; }
    [[nodiscard]] CustomTextField* toField() const { return _to; }
    // A bound's text read as a number within the range of amount fields, none below zero: spaces
    // between digits dropped; blank or refused is none.
    [[nodiscard]] static std::optional<double> boundOf(const QString& text);
    // Whether a field refuses its text, said once more (a press of Apply).
    bool refusesAgain();

private:
    void report();
    CustomTextField* _from;
    CustomTextField* _to;
    NumberFieldWatch* _fromWatch;
    NumberFieldWatch* _toWatch;
    OnChange _onChange;
};

// The list's filter panel over a pending copy of the applied filter: creation dates, shop, supply
// sum and status. Apply hands the copy over while it differs from the applied filter; Reset
// hands the empty filter over while either is set.
class ProductImportListFilterPanel final : public QWidget {
public:
    using OnApply = std::function<void(ProductImportListFilterEntity)>;
    ProductImportListFilterPanel(ProductImportListFilterEntity applied, std::vector<ShopEntity> shops, OnApply onApply,
                                 QWidget* parent = nullptr);
    // A new applied filter replaces the pending one; the same one keeps what the user chose.
    void setApplied(const ProductImportListFilterEntity& applied, const std::vector<ShopEntity>& shops);
    [[nodiscard]] const ProductImportListFilterEntity& pending() const { return _pending; }
    [[nodiscard]] CustomButton* resetButton() const { return _reset; }
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }
    [[nodiscard]] SearchOption* shopPicker() const { return _shop; }
    [[nodiscard]] SearchOption* statusPicker() const { return _status; }

private:
    void pick(ProductImportListFilterEntity next);
    void showPending();
    [[nodiscard]] QWidget* field(const char* labelKey, QWidget* control) const;

    ProductImportListFilterEntity _applied;
    ProductImportListFilterEntity _pending;
    std::vector<ShopEntity> _shops;
    OnApply _onApply;
    DateSelectOverlay* _dates = nullptr;
    SearchOption* _shop = nullptr;
    SearchOption* _status = nullptr;
    ProductImportSumRangeField* _sums = nullptr;
    CustomButton* _reset = nullptr;
    CustomButton* _apply = nullptr;
};

}  // namespace marvo
