#include "features/sale/presentation/pages/sale_checkout_cart.h"

#include <algorithm>

#include "core/services/localization/localization.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_payment_context.h"

namespace marvo {

QCoro::Task<CheckoutStart> SaleCheckoutCart::writeOrder(CheckoutRequest request) {
    auto bloc = _parts.bloc.lock();
    if (!bloc) co_return CheckoutStart{};
    // What is paid is what the cart shows: every cart write reaches the store first (and the paid
    // write finds its total).
    auto settled = bloc->cartWritesSettled();
    bloc.reset();
    co_await std::move(settled);
    bloc = _parts.bloc.lock();
    if (!bloc) co_return CheckoutStart{};
    const SaleState& s = bloc->state();
    if (s.order.items.empty() && s.returnItems.empty()) co_return CheckoutStart{};
    if (request.quickCash && !s.cashPaymentType) co_return CheckoutStart{std::nullopt, l10n(msgKey("QUICK_CASH_PAY_NO_CASH_TYPE"))};
    if (s.financesEnabled) {
        const bool known = std::any_of(s.cashBoxes.begin(), s.cashBoxes.end(), [&](const CashboxEntity& c) {
            return c.id.value_or(QString()) == s.user.currentCashboxId;
        });
        if (!known) co_return CheckoutStart{std::nullopt, l10n(msgKey("CASHBOX_JOIN_FAILED"))};
    }
    CheckoutOrder order;
    order.orderId = s.order.orderId.value_or(QString());
    TillPaymentOrder& h = order.payment;
    h.route = QStringLiteral("/payment");
    h.order = s.order;
    h.customer = s.customer;
    h.subtotal = bloc->calculatePriceItems() + bloc->calculatePriceReturnItems();
    h.debtAmount = bloc->returnableDebtAmount();
    h.quickCash = request.quickCash;
    h.onClientSelected.call = _parts.customerPicked;
    order.sale = tillSaleContextOf(s);
    if (request.quickCash) bloc->add(QuickCashPayStartedEvent{});
    co_return CheckoutStart{std::move(order), {}};
}

void SaleCheckoutCart::paymentEnded(const CheckoutOrder&, const PaymentOutcome&) {
    if (auto bloc = _parts.bloc.lock()) bloc->add(QuickCashPayFinishedEvent{});
}

QCoro::Task<> SaleCheckoutCart::closePaid(CheckoutOrder) {
    // The next sale: the user and the shift are read again behind the spinner, and what the
    // scanner sends meanwhile waits for it.
    if (auto bloc = _parts.bloc.lock()) {
        bloc->add(ClearStateEvent{});
        bloc->add(StartSaleEvent{false, std::nullopt});
    }
    co_return;
}

}  // namespace marvo
