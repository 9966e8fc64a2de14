#pragma once

#include <QString>

#include <functional>

#include "core/presentation/page.h"

class QLabel;

namespace marvo {

class CustomButton;

// What the totals block shows: the sums as written and what the two buttons may do.
struct SaleTotalsSlice {
    QString subtotal;
    QString discount;
    QString total;
    QString payLabel;  // "pay", "return" or "exchange", by what the cart holds
    bool payEnabled = false;
    bool postponeEnabled = false;
    bool operator==(const SaleTotalsSlice&) const = default;
};

// The totals card under the receipt options: subtotal, receipt discount, pay and postpone.
class SaleTotalsSection : public Section<SaleTotalsSlice> {
public:
    SaleTotalsSection(std::function<void()> onPay, std::function<void()> onPostpone, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* subtotalLabel() const { return _subtotal; }
    [[nodiscard]] QLabel* discountLabel() const { return _discount; }
    [[nodiscard]] QLabel* totalLabel() const { return _total; }
    [[nodiscard]] CustomButton* payButton() const { return _pay; }
    [[nodiscard]] CustomButton* postponeButton() const { return _postpone; }

protected:
    void render(const SaleTotalsSlice& slice) override;

private:
    QLabel* _subtotal;
    QLabel* _discount;
    QLabel* _total;
    CustomButton* _pay;
    CustomButton* _postpone;
};

}  // namespace marvo
