#include "features/quick_sale/presentation/quick_sale_checkout_cart.h"

#include <QTimer>

#include <cmath>

#include "core/async/completer.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

namespace {

// The payment type the cart's switch chose; the first when the choice points past the list.
std::optional<PaymentTypeEntity> chosenType(const GroceryState& s) {
    if (s.optionalPaymentTypes.empty()) return std::nullopt;
    const auto count = static_cast<int>(s.optionalPaymentTypes.size());
    const int at = s.selectedPaymentIndex >= 0 && s.selectedPaymentIndex < count ? s.selectedPaymentIndex : 0;
    return s.optionalPaymentTypes[static_cast<std::size_t>(at)];
}

// How long closing a paid cheque may take before the checkout stops waiting for it: the cheque
// book answers in a database write or two.
constexpr int kCloseWaitMs = 10000;

}  // namespace

QCoro::Task<CheckoutStart> QuickSaleCheckoutCart::writeOrder(CheckoutRequest request) {
    auto bloc = _parts.bloc.lock();
    if (!bloc) co_return CheckoutStart{};
    const GroceryState& before = bloc->state();
    const auto* active = before.activeCheque();
    if (!active || (active->items.empty() && active->returnItems.empty())) co_return CheckoutStart{};
    const QString chequeId = active->chequeId;
    const std::optional<PaymentTypeEntity> chosen = chosenType(before);
    const auto [cashboxId, cashboxName] = _parts.cashbox ? _parts.cashbox() : std::pair<QString, QString>{};
    auto writing = bloc->currentOrder(cashboxId, cashboxName);
    const std::optional<SaleOrderEntity> written = co_await std::move(writing);
    // A write that failed has told the cashier already.
    if (!written) co_return CheckoutStart{};
    bloc = _parts.bloc.lock();
    if (!bloc) co_return CheckoutStart{};
    // The amounts come from the cheque that was written, found again by its id.
    const auto index = bloc->state().chequeIndexOf(chequeId);
    if (!index) co_return CheckoutStart{};
    const GroceryChequeEntity cheque = bloc->state().cheques[*index];

    CheckoutOrder order;
    order.orderId = written->orderId.value_or(chequeId);
    order.chequeId = chequeId;
    TillPaymentOrder& h = order.payment;
    h.route = QStringLiteral("/payment");
    h.order = *written;
    h.customer = cheque.customer;
    h.subtotal = grocery_totals::totalWithoutDiscount(cheque) - grocery_totals::returnItemsTotal(cheque);
    h.debtAmount = grocery_totals::debtAmountForCheque(cheque, h.subtotal);
    // The cheque's own return, never a return the classic sale may still hold.
    h.returnItems = cheque.returnItems;
    h.parentPayments = cheque.parentPayments;
    if (!cheque.returnItems.empty())
        h.returnParent = TillReturnParent{cheque.parentEposInfo, cheque.parentLoyaltyPayment.toDouble(), cheque.parentCustomerDebt};
    // The debt sheet shows the cheque's own customer's debts, never those of a customer the sale
    // page looked up (a return picked from the menu tells the sale page of its customer).
    auto readingDebts = bloc->customerDebt(cheque.customer.id.value_or(QString()));
    h.customerDebt = co_await std::move(readingDebts);
    // The customer picked on the payment screen joins the cheque being paid (the one on screen
    // while the payment screen covers the page).
    h.onClientSelected.call = [weak = _parts.bloc, chequeId](const CustomerEntity& customer) {
        auto live = weak.lock();
        if (!live) return;
        const auto* shown = live->state().activeCheque();
        if (!shown || shown->chequeId != chequeId) {
            Log::w(QStringLiteral("QuickSaleCheckoutCart: the customer the payment screen picked came after cheque %1 was left").arg(chequeId));
            return;
        }
        live->add(GroceryAddClientEvent{customer});
    };
    // A sale is taken at once in the chosen type; money going back (a return or an exchange) is
    // counted out on the payment screen.
    if (request.preselect && chosen && (cheque.saleType == ChequeSaleType::sale || cheque.saleType == ChequeSaleType::postponeSale)) {
        h.preselectedType = *chosen;
        h.preselectedAmount = std::abs(chequeAmountToPay(cheque));
    }
    if (_parts.saleContext) order.sale = _parts.saleContext();
    co_return CheckoutStart{std::move(order), {}};
}

QCoro::Task<> QuickSaleCheckoutCart::closePaid(CheckoutOrder order) {
    auto bloc = _parts.bloc.lock();
    if (!bloc) co_return;
    // The paid cheque by its id: the cashier may be on another one by now. The checkout is over
    // once it is gone from the cheques, so a pay press after that cannot find it still open.
    const QString chequeId = order.chequeId;
    if (!bloc->state().chequeIndexOf(chequeId)) co_return;
    const Completer<bool> gone;
    // Both answers come on the next turn of the loop: the checkout goes on outside the cheque
    // book's delivery of its state.
    const Subscription watch = bloc->stream().listen([gone, chequeId](const GroceryState& s) {
        if (!s.chequeIndexOf(chequeId)) QTimer::singleShot(0, [gone] { gone.complete(true); });
    });
    QTimer::singleShot(kCloseWaitMs, [gone] { gone.complete(false); });
    bloc->add(GroceryDeleteChequeEvent{chequeId, true});
    bloc.reset();
    auto closing = gone.future();
    if (!co_await std::move(closing))
        Log::w(QStringLiteral("QuickSaleCheckoutCart: the paid cheque %1 is still open").arg(chequeId));
}

}  // namespace marvo
