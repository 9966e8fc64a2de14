/*
 * Takes a pay press through writing the order, paying, printing and closing in one coroutine,
 * emitting each phase before the step it names. Messages and endings go to the page as one-off
 * effects, not as state. Printing is shared with the separate print event, and print failures
 * arrive by a subscription to the receipts cubit, apart from the step that awaits the print.
 */
#include "features/till/public/presentation/till_checkout_bloc.h"

#include <exception>
#include <utility>

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"

namespace marvo {

namespace {

constexpr auto kTag = "TillCheckoutBloc";

TillCheckoutState at(CheckoutPhase phase, QString orderId = {}) { return TillCheckoutState{phase, std::move(orderId)}; }

// The question goes to the page as an effect; a page gone before it answered counts as no.
QCoro::Task<bool> askToPrint(Emitter<TillCheckoutState, TillCheckoutEffect> emit, QString orderId) {
    // The effect carries a copy of this completer while the future is taken from the original, so
    // the wait ends when the page completes its copy.
    const Completer<bool> answer;
    emit.effect(CheckoutAskToPrint{std::move(orderId), answer});
    auto answered = answer.future();
    const bool yes = co_await std::move(answered);
    co_return yes;
}

}  // namespace

TillCheckoutBloc::TillCheckoutBloc(std::shared_ptr<TillCheckoutCart> cart, CheckoutPayment pay,
                                   std::shared_ptr<PrintReceiptCubit> receipts)
    : Bloc(TillCheckoutState{}), _cart(std::move(cart)), _pay(std::move(pay)), _receipts(std::move(receipts)) {
    // One checkout at a time: a pay press while one runs is dropped, not queued.
    on<CheckoutPayEvent>([this](CheckoutPayEvent e, Emit emit) { return _onPay(std::move(e), std::move(emit)); },
                         EventMode::droppable);
    on<CheckoutPrintEvent>([this](CheckoutPrintEvent e, Emit emit) { return _onPrint(std::move(e), std::move(emit)); });
    if (_receipts)
        _printFailures = _receipts->stream().listen([this](const PrintReceiptState& s) {
            if (!s.failureKey.isEmpty()) effect(CheckoutPrintFailed{s.failureKey});
        });
}

// The listener holds a raw this, and the shared cubit may outlive the bloc, so the subscription
// has to end here.
TillCheckoutBloc::~TillCheckoutBloc() { _printFailures.cancel(); }

QCoro::Task<> TillCheckoutBloc::_onPay(CheckoutPayEvent event, Emit emit) {
    // No order id yet: the order is known only after the cart has written it.
    emit(at(CheckoutPhase::writing));
    auto writing = attempt(_cart->writeOrder(event.request));
    const Attempt<CheckoutStart> written = co_await emit.guard(std::move(writing));
    // The failure is checked before value is read, since a failed attempt has no result to look
    // into.
    if (written.failure) {
        Log::e(QStringLiteral("%1: the order could not be written").arg(QLatin1String(kTag)), written.failure);
        emit(at(CheckoutPhase::idle));
        emit.effect(CheckoutFailed{ParseToErrorObject::errorMessage(written.failure)});
        co_return;
    }
    // Nothing to pay is not an error: an empty refusal returns to idle without any effect.
    if (!written.value->order) {
        emit(at(CheckoutPhase::idle));
        if (!written.value->refusal.isEmpty()) emit.effect(CheckoutRefused{written.value->refusal});
        co_return;
    }
    const CheckoutOrder order = *written.value->order;

    emit(at(CheckoutPhase::paying, order.orderId));
    auto paying = attempt(_pay(order.payment, order.sale));
    const Attempt<PaymentOutcome> paid = co_await emit.guard(std::move(paying));
    if (paid.failure) Log::e(QStringLiteral("%1: the payment screen failed").arg(QLatin1String(kTag)), paid.failure);
    // A payment that throws is folded into a failed outcome, so the cart and the page learn of it
    // the same way as of a failure the payment screen reported itself.
    const PaymentOutcome outcome =
        paid.failure ? PaymentOutcome::failed(ParseToErrorObject::errorMessage(paid.failure)) : *paid.value;
    _cart->paymentEnded(order, outcome);
    if (outcome.kind != PaymentOutcomeKind::paid) {
        // Nothing is printed and the cart stays as it is, for another try.
        emit(at(CheckoutPhase::idle));
        // Idle is emitted first, so a page handling this effect no longer finds the state busy.
        emit.effect(CheckoutEnded{order.orderId, outcome});
        co_return;
    }

    emit(at(CheckoutPhase::printing, order.orderId));
    co_await _print(order.orderId, emit);

    emit(at(CheckoutPhase::closing, order.orderId));
    auto closing = attempt(_cart->closePaid(order));
    const Attempt<void> closed = co_await emit.guard(std::move(closing));
    // The payment is already stored, so a failed closing is only logged and the checkout still
    // ends as paid.
    if (closed.failure) Log::e(QStringLiteral("%1: the till could not move on after order %2").arg(QLatin1String(kTag), order.orderId), closed.failure);
    emit(at(CheckoutPhase::idle));
    emit.effect(CheckoutEnded{order.orderId, outcome});
}

// Emits no phase of its own: printing outside a payment leaves the checkout state as it was.
QCoro::Task<> TillCheckoutBloc::_onPrint(CheckoutPrintEvent event, Emit emit) {
    auto printing = _print(std::move(event.orderId), emit);
    co_await std::move(printing);
}

QCoro::Task<> TillCheckoutBloc::_print(QString orderId, Emit emit) {
    if (!_receipts || orderId.isEmpty()) co_return;
    // A plain lambda rather than a coroutine: it copies emit and the id into askToPrint's
    // parameters, so a question still waiting does not depend on the lambda staying alive.
    PrintReceiptCubit::Confirm confirm = [emit, orderId]() { return askToPrint(emit, orderId); };
    // The print step reports its own failures (CheckoutPrintFailed); a paid order moves on anyway.
    auto printing = _receipts->afterSale(std::move(confirm), orderId);
    co_await emit.guard(std::move(printing));
}

}  // namespace marvo
