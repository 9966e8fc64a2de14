#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/till/public/payment_outcome.h"
#include "features/till/public/till_payment_order.h"

namespace marvo {

// How the cashier asked to pay: with the quick cash key (the whole total in cash), with the type
// chosen before paying (the quick sale's switch), or on the payment screen.
struct CheckoutRequest {
    bool quickCash = false;
    bool preselect = false;
};

// The order a till wrote for the payment, with everything the payment screen needs of it.
struct CheckoutOrder {
    TillPaymentOrder payment;
    TillSaleContext sale;
    QString orderId;   // the receipt's order
    QString chequeId;  // the till's own name of the paid cart (the quick sale's cheque)
};

// What a till answers when asked for the order to pay: the order, or why there is none to pay
// (an empty text: nothing to pay and nothing to say).
struct CheckoutStart {
    std::optional<CheckoutOrder> order;
    QString refusal;
};

// What the checkout needs of a till's cart. Each till implements it once, over its own
// controller.
class TillCheckoutCart {
public:
    virtual ~TillCheckoutCart() = default;
    // Writes the cart into its order (every pending write of the cart first) and answers what the
    // payment is handed; throws when the order cannot be written.
    virtual QCoro::Task<CheckoutStart> writeOrder(CheckoutRequest request) = 0;
    // The payment screen of `order` closed, however it ended.
    virtual void paymentEnded(const CheckoutOrder& order, const PaymentOutcome& outcome) {
        (void)order;
        (void)outcome;
    }
    // The order was paid (and its receipt printed): the cart moves on, the sale page to the next
    // sale, the quick sale closing the paid cheque. Returns once the cart has.
    virtual QCoro::Task<> closePaid(CheckoutOrder order) = 0;
};

}  // namespace marvo
