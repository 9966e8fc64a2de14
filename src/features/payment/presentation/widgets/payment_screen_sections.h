#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace marvo {

class CustomButton;
class TouchCheckBox;

// Back (key B), the fiscal-module check box (only with onSendEposChanged) and Pay (key L).
class ButtonsSection : public QWidget {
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

private:
    Args _a;
    CustomButton* _back;
    CustomButton* _pay;
    QWidget* _epos;
    QLabel* _eposMark;
    QLabel* _eposText;
    QLabel* _eposReason;
};

// The total and what is left to pay (or the change), coloured by the difference.
class PricesSection : public QWidget {
public:
    explicit PricesSection(QWidget* parent = nullptr);
    void setData(bool isRefund, double payAmount, double totalPrice, const QString& currency);
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] QString restLabel() const;
    [[nodiscard]] QString restText() const;
    enum class Colour { neutral, green, red };
    [[nodiscard]] Colour restColour() const { return _colour; }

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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void refocusActiveField();
};

}  // namespace marvo
