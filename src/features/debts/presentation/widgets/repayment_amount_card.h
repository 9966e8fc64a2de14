#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "features/debts/domain/debt_figures.h"
#include "shared/domain/payment_type_entity.h"

namespace marvo {
class CustomTextField;
class FormattedLineEdit;
}  // namespace marvo

namespace marvo::debts {

// One chosen payment type of the repayment sheet with its amount field. The amount goes to the
// owner as it is typed, so the sheet's figures follow the field: a number above what the type may
// take is cut to it at once (and said), a text that is no amount counts for nothing while it
// stands, and stays as typed when the field is left or Enter pressed: it never turns into an
// amount the cashier did not type, and the owner keeps Pay off while a field holds one. Coming to
// the field selects the amount whole: the first digit typed replaces it.
class RepaymentAmountCard : public QWidget {
public:
    struct Callbacks {
        std::function<Num()> limit;                   // the most this type may take now
        std::function<void(const Num&)> onAmount;     // the amount typed, or 0 while it is none
        std::function<void()> onRemove;
        std::function<void(const QString&)> say;      // an error notice, told once while it stands
        std::function<void()> onRead;                 // the text was read again (typed, or left)
    };
    RepaymentAmountCard(const PaymentTypeEntity& type, const Num& amount, QString currency, Callbacks callbacks,
                        QWidget* parent = nullptr);

    // The amount the sheet holds for the type: shown unless the field already reads it; an
    // amount of 0 leaves the text as typed (a cleared field stays empty).
    void setAmount(const Num& amount);
    // Focus on the amount, selected whole.
    void takeFocus();
    [[nodiscard]] FormattedLineEdit* field() const;
    // The field holds a text that is no amount: nothing may be repaid while it does.
    [[nodiscard]] bool holdsNoAmount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEdited();
    void onFinished();
    void selectAmount();

    QString _currency;
    Callbacks _cb;
    CustomTextField* _field;
};

}  // namespace marvo::debts
