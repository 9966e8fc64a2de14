#pragma once

#include <QString>

#include <functional>

#include "core/presentation/page.h"

class QLineEdit;

namespace marvo {

class CustomButton;
class DiscountControls;

// What the receipt options show: the receipt discount (with the sum it is taken from) when the
// cashier may give one.
struct SaleReceiptSlice {
    bool discountShown = false;
    double discount = 0;
    bool discountApplied = false;
    qint64 syncToken = 0;
    double discountBase = 0;
    bool operator==(const SaleReceiptSlice&) const = default;
};

// The receipt discount and the note on the order.
class SaleReceiptSection : public Section<SaleReceiptSlice> {
public:
    struct Actions {
        std::function<void(QString unit, double value, bool byHand)> discountChanged;
        std::function<void(QString text)> noteEdited;
        std::function<void()> noteDeleted;
        std::function<void(const QString& code)> scanned;  // a scanner's code sent to the discount field
    };
    SaleReceiptSection(Actions actions, const QString& currency, QWidget* parent = nullptr);

    [[nodiscard]] DiscountControls* discount() const { return _discount; }
    [[nodiscard]] bool discountShown() const;
    [[nodiscard]] QLineEdit* noteField() const { return _note; }
    [[nodiscard]] CustomButton* noteButton() const { return _noteOpen; }
    [[nodiscard]] CustomButton* noteDelete() const { return _noteDelete; }

protected:
    void render(const SaleReceiptSlice& slice) override;

private:
    QWidget* buildNote();

    Actions _actions;
    QWidget* _discountBlock;
    DiscountControls* _discount;
    CustomButton* _noteOpen = nullptr;
    QWidget* _noteBox = nullptr;
    CustomButton* _noteDelete = nullptr;
    QLineEdit* _note = nullptr;
};

}  // namespace marvo
