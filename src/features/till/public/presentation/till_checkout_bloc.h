#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <variant>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/till/public/payment_outcome.h"
#include "features/till/public/presentation/till_checkout_cart.h"

namespace marvo {

class PrintReceiptCubit;

// Where a checkout stands: a page shows it, and a second pay press is refused while it is not idle.
enum class CheckoutPhase {
    idle,
    writing,   // the cart is written into its order
    paying,    // the payment screen is open
    printing,  // the paid order's receipt (the question first, when the print mode asks)
    closing,   // the till moves on: the next sale, or the paid cheque closed
};

struct TillCheckoutState {
    CheckoutPhase phase = CheckoutPhase::idle;
    QString orderId;  // the order being checked out; empty while idle
    [[nodiscard]] bool busy() const { return phase != CheckoutPhase::idle; }
    bool operator==(const TillCheckoutState&) const = default;
};

// The pay press led to no payment: the till said why (a message to show).
struct CheckoutRefused {
    QString message;
};
// The order could not be written: nothing was paid, the cart stays.
struct CheckoutFailed {
    QString message;
};
// The payment screen closed: paid (the receipt printed and the till moved on by now), left, or
// failed with a message to show.
struct CheckoutEnded {
    QString orderId;
    PaymentOutcome outcome;
};
// "Print the receipt?" when the print mode asks; the page answers through `answer`.
struct CheckoutAskToPrint {
    QString orderId;
    Completer<bool> answer;
};
// A receipt did not print; the key says why as far as the printers tell.
struct CheckoutPrintFailed {
    QString failureKey;
};
using TillCheckoutEffect = std::variant<CheckoutRefused, CheckoutFailed, CheckoutEnded, CheckoutAskToPrint, CheckoutPrintFailed>;

// The cashier pressed pay.
struct CheckoutPayEvent {
    CheckoutRequest request;
};
// A receipt outside a payment (a parked sale the cashier wants on paper), as the print mode says.
struct CheckoutPrintEvent {
    QString orderId;
};

// Opens the payment screen for an order and answers how it ended.
using CheckoutPayment = std::function<QCoro::Task<PaymentOutcome>(TillPaymentOrder, TillSaleContext)>;

// A till's checkout, the same for the sale page and the quick sale: the cart written into its
// order, the payment, and on a completed payment the receipt printed once and the till moved on
// (the next sale, or the paid cheque closed). Left or failed, nothing is printed and the cart stays.
class TillCheckoutBloc : public Bloc<TillCheckoutState, TillCheckoutEffect> {
public:
    // `receipts` none: no receipt is printed.
    TillCheckoutBloc(std::shared_ptr<TillCheckoutCart> cart, CheckoutPayment pay,
                     std::shared_ptr<PrintReceiptCubit> receipts);
    ~TillCheckoutBloc() override;

private:
    QCoro::Task<> _onPay(CheckoutPayEvent event, Emit emit);
    QCoro::Task<> _onPrint(CheckoutPrintEvent event, Emit emit);
    // The receipt of `orderId` as the print mode says; failures come as CheckoutPrintFailed.
    QCoro::Task<> _print(QString orderId, Emit emit);

    std::shared_ptr<TillCheckoutCart> _cart;
    CheckoutPayment _pay;
    std::shared_ptr<PrintReceiptCubit> _receipts;
    Subscription _printFailures;
};

}  // namespace marvo
