/*
 * Switches the column between the receipt preview and the amount keypad, both built once and kept.
 * Each slice is laid over a fresh copy of the fixed inputs and passed to the receipt, even while
 * the keypad is in front.
 */
#include "features/payment/presentation/widgets/payment_receipt_box.h"

#include <QScrollArea>

#include "core/shared_ui/layout/layout_builder.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"

namespace marvo {

// A field added to the slice must be compared here too, or a change in it alone would count as
// none.
bool ReceiptBoxSlice::operator==(const ReceiptBoxSlice& o) const {
    return customer == o.customer && selectedPaymentTypes.values_container() == o.selectedPaymentTypes.values_container() &&
           sendEpos == o.sendEpos && keypadShown == o.keypadShown && locked == o.locked;
}

// The receipt is built from the member, which works because _fixed is declared before _receipt.
PaymentReceiptBox::PaymentReceiptBox(ReceiptInputs fixed, QDateTime now, QWidget* parent)
    : Section(parent), _fixed(std::move(fixed)), _receipt(new Receipt(_fixed, now)), _keypad(new PaymentScreenKeyboard) {
    setFixedWidth(Receipt::paperWidth);
    QWidget* paper = layout::scroll(_receipt);
    QWidget* keys = _keypad;
    _views = layout::stack({{QStringLiteral("receipt"), paper}, {QStringLiteral("keypad"), keys}});
    layout::Column{_views}.spacing(Space::none).attachTo(this);
}

void PaymentReceiptBox::render(const ReceiptBoxSlice& slice) {
    _views->showPage(slice.keypadShown ? QStringLiteral("keypad") : QStringLiteral("receipt"));
    ReceiptInputs inputs = _fixed;
    inputs.customer = slice.customer;
    inputs.selectedPaymentTypes = slice.selectedPaymentTypes;
    inputs.sendEpos = slice.sendEpos;
    _receipt->setInputs(std::move(inputs));
    _keypad->setEnabled(!slice.locked);
}

}  // namespace marvo
