#pragma once

#include <QWidget>

#include <functional>

#include "core/presentation/page.h"

class QLabel;

namespace marvo {

class CustomButton;
class EposMark;
class TouchCheckBox;

// What the actions row shows: the fiscal-module box and the pay button's state.
struct PaymentActionsLook {
    bool eposOffered = true;  // the cashbox has a fiscal module: the box is there
    bool isSendEposLocked = false;
    QString sendEposLockedReason;
    bool isLoading = false;
    bool isPayEnabled = false;
    bool sendEpos = false;
    bool operator==(const PaymentActionsLook&) const = default;
};

// Back (key B), the fiscal-module check box (only with onSendEposChanged) and Pay (key L).
// As a section of the payment screen it takes its callbacks once (setArgs) and then redraws
// only when its look changed.
class ButtonsSection : public Section<PaymentActionsLook> {
public:
    struct Args {
        std::function<void()> onBack;
        std::function<void()> onPay;
        std::function<void(bool)> onSendEposChanged;  // none: no check box
        bool isSendEposLocked = false;
        QString sendEposLockedReason;  // shown under the box when it cannot be changed, and as its tip
        bool isLoading = false;
        bool isPayEnabled = false;
        bool sendEpos = false;
    };
    explicit ButtonsSection(QWidget* parent = nullptr);
    void setArgs(Args args);
    [[nodiscard]] CustomButton* payButton() const { return _pay; }
    [[nodiscard]] CustomButton* backButton() const { return _back; }
    [[nodiscard]] QWidget* eposBox() const { return _epos; }
    [[nodiscard]] QLabel* eposReason() const { return _eposReason; }
    [[nodiscard]] const Args& args() const { return _a; }

protected:
    void render(const PaymentActionsLook& look) override;

private:
    void apply();

    Args _a;
    bool _eposOffered = true;
    CustomButton* _back;
    CustomButton* _pay;
    QWidget* _epos;
    EposMark* _eposMark;
    QLabel* _eposText;
    QLabel* _eposReason;
};

// The figures the totals section shows.
struct PaymentTotals {
    bool isRefund = false;
    double payAmount = 0;
    double totalPrice = 0;
    QString currency;
    bool operator==(const PaymentTotals&) const = default;
};

// The total and what is left to pay (or the change), coloured by the difference.
class PricesSection : public Section<PaymentTotals> {
public:
    explicit PricesSection(QWidget* parent = nullptr);
    void setData(bool isRefund, double payAmount, double totalPrice, const QString& currency);
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] QString restLabel() const;
    [[nodiscard]] QString restText() const;
    enum class Colour { neutral, green, red };
    [[nodiscard]] Colour restColour() const { return _colour; }

protected:
    void render(const PaymentTotals& totals) override {
        setData(totals.isRefund, totals.payAmount, totals.totalPrice, totals.currency);
    }

private:
    QLabel* _totalLabel;
    QLabel* _total;
    QLabel* _restLabel;
    QLabel* _rest;
    Colour _colour = Colour::neutral;
};

// The on-screen amount keypad; each key goes to the screen's keypad router.
class PaymentScreenKeyboard : public QWidget {
public:
    explicit PaymentScreenKeyboard(QWidget* parent = nullptr);
    // The amount the keys go to (none: no field takes them): a tap on the keypad leaves the focus
    // on it, so neither its caret nor the amount it selected on coming to it is lost.
    void keepFocusOn(QWidget* field);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void refocusActiveField();
};

}  // namespace marvo
