#pragma once

#include "core/presentation/page.h"
#include "features/payment/presentation/widgets/receipt.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/payment_type_entity.h"

namespace marvo::layout {
class NamedStack;
}

namespace marvo {

class PaymentScreenKeyboard;

// What the payment screen's left column shows.
struct ReceiptBoxSlice {
    CustomerEntity customer;
    PaymentTypeMap<double> selectedPaymentTypes;
    bool sendEpos = false;     // the receipt carries the fiscal block
    bool keypadShown = false;  // an amount field takes input: the keypad stands in for the receipt
    bool locked = false;       // a payment runs: the keypad is inert
    bool operator==(const ReceiptBoxSlice& other) const;
};

// The payment screen's left column: the receipt as it will print, or the amount keypad while an
// amount field takes input. The order, the shop and the template are fixed for the screen.
class PaymentReceiptBox : public Section<ReceiptBoxSlice> {
public:
    // `now`: the screen's moment on the shop's clock, which the preview's date line shows.
    PaymentReceiptBox(ReceiptInputs fixed, QDateTime now, QWidget* parent = nullptr);
    [[nodiscard]] Receipt* receipt() const { return _receipt; }
    [[nodiscard]] PaymentScreenKeyboard* keypad() const { return _keypad; }

protected:
    void render(const ReceiptBoxSlice& slice) override;

private:
    ReceiptInputs _fixed;
    Receipt* _receipt;
    PaymentScreenKeyboard* _keypad;
    layout::NamedStack* _views;
};

}  // namespace marvo
