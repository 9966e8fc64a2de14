/*
 * Handles the customer and seller events of a sale and puts their results into the cart's state.
 * Seller selection and removal change that state directly. Order writes take the cart's current
 * facts, await the till's order port and merge the written order back; customer and debt reads go
 * through their own ports. Each asynchronous event has an outer handler that catches failures and
 * an inner coroutine that does the work. Handlers overlap, so state is copied after the wait,
 * never before it.
 */
#include "features/sale/presentation/sale_customer_bloc.h"

#include <algorithm>
#include <utility>

#include "core/async/attempt.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "features/sale/presentation/counted_run.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"

namespace marvo {

using namespace sale_controller;

SaleCustomerBloc::SaleCustomerBloc(Inputs inputs)
    : SaleCartPart(std::move(inputs.cart), inputs.timers, QStringLiteral("SaleCustomerBloc")),
      _lookups(inputs.lookups),
      _orders(inputs.orders),
      _references(inputs.references) {
    // Every kind starts its handler at once (handlers overlap).
    constexpr bool writesOrder = true;
    // The flag marks the kinds whose handlers write to the order: setting and removing the
    // customer, and changing the seller. A new handler that calls the order port needs it too;
    // reads and pure state changes go without.
    handle<SetCustomerEvent>([this](SetCustomerEvent e, CartEmit cart) { return setCustomer(std::move(e), std::move(cart)); },
                             writesOrder);
    handle<RemoveCustomerEvent>([this](const RemoveCustomerEvent&, CartEmit cart) { return removeCustomer(std::move(cart)); },
                                writesOrder);
    handle<GetCustomerEvent>([this](GetCustomerEvent e, CartEmit cart) { return getCustomer(std::move(e), std::move(cart)); });
    handle<GetCustomerDebtEvent>(
        [this](GetCustomerDebtEvent e, CartEmit cart) { return getCustomerDebt(std::move(e), std::move(cart)); });
    handle<SelectSellerEvent>([this](const SelectSellerEvent& e, CartEmit cart) {
        selectSeller(e, cart);
        return finished();
    });
    handle<SetSellerEvent>([](const SetSellerEvent& e, CartEmit cart) {
        setSeller(e, cart);
        return finished();
    });
    handle<DeleteSellerEvent>([](const DeleteSellerEvent& e, CartEmit cart) {
        deleteSeller(e, cart);
        return finished();
    });
    handle<ChangeSellerEvent>([this](ChangeSellerEvent e, CartEmit cart) { return changeSeller(std::move(e), std::move(cart)); },
                              writesOrder);
}

SaleCustomerBloc::~SaleCustomerBloc() {
    // Handlers still waiting stop here, while the controller's fields are still there.
    SaleCustomerBloc::close();
}

// ---- Sellers ----------------------------------------------------------------------------------

void SaleCustomerBloc::selectSeller(const SelectSellerEvent& e, const CartEmit& cart) {
    auto next = cart.state();
    // Must be taken before the new seller is added, as the list is never empty afterwards. Picking
    // A with colour 2 on an empty list stores A and queues the takeover; picking A again with
    // colour 5 just recolours the entry.
    const bool first = next.sellers.empty();
    auto found = std::find_if(next.sellers.begin(), next.sellers.end(),
                              [&](const SaleSellerColour& s) { return s.user == e.seller; });
    if (found != next.sellers.end()) {
        found->colorIndex = e.colorIndex;
    } else {
        next.sellers.push_back({e.seller, e.colorIndex});
    }
    cart(next);
    // The first seller takes over the signed-in user's lines (handled after this emit).
    if (first) add(ChangeSellerEvent{next.userId, e.seller.id.value_or(QString())});
}

void SaleCustomerBloc::setSeller(const SetSellerEvent& e, const CartEmit& cart) {
    auto next = cart.state();
    next.selectedSeller = e.seller;
    cart(next);
}

void SaleCustomerBloc::deleteSeller(const DeleteSellerEvent& e, const CartEmit& cart) {
    auto next = cart.state();
    std::erase_if(next.sellers, [&](const SaleSellerColour& s) { return s.user == e.seller; });
    // The selection is a separate copy, so erasing the seller from the list would leave it
    // pointing at someone no longer offered. Once the list is empty, the next seller picked counts
    // as the first again.
    if (next.selectedSeller == e.seller) next.selectedSeller = UserEntity{};
    cart(next);
}

QCoro::Task<> SaleCustomerBloc::changeSeller(ChangeSellerEvent e, CartEmit cart) {
    // The attempt turns an exception into a value, so the code below can both log it and show it
    // to the user.
    auto running = attempt(writeSeller(std::move(e), cart));
    const Attempt<void> ran = co_await cart.guard(std::move(running));
    if (!ran.failure) co_return;
    report(QStringLiteral("change seller"), ran.failure);
    SaleShared::actionFailed(cart, cart.state(), userText(ran.failure));
}

QCoro::Task<> SaleCustomerBloc::writeSeller(ChangeSellerEvent e, CartEmit cart) {
    const SaleOrderFacts order = _cart.facts();
    auto sellerWrite = _orders.changeSeller(e.newSellerId, e.oldSellerId, order.orderId, order.availableAmounts);
    auto written = co_await cart.guard(std::move(sellerWrite));
    // The state is copied after the write, since another handler may have changed it meanwhile. If
    // a customer was set while this write was waiting, a copy taken earlier would put the old
    // customer back.
    auto next = cart.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    cart(next);
}

// ---- The customer -----------------------------------------------------------------------------

QCoro::Task<> SaleCustomerBloc::setCustomer(SetCustomerEvent e, CartEmit cart) {
    auto running = attempt(writeCustomer(std::move(e), cart));
    const Attempt<void> ran = co_await cart.guard(std::move(running));
    if (!ran.failure) co_return;
    SaleShared::actionFailed(cart, cart.state(), userText(ran.failure));
}

QCoro::Task<> SaleCustomerBloc::writeCustomer(SetCustomerEvent e, CartEmit cart) {
    // A customer without an id is sent to the write as an empty string, while the state further
    // down keeps the id unset.
    const QString customerId = e.customer.id.value_or(QString());
    const SaleOrderFacts order = _cart.facts();
    auto customerWrite = _orders.setCustomer(customerId, order.orderId, order.availableAmounts);
    auto written = co_await cart.guard(std::move(customerWrite));
    auto next = cart.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    // Set after the merge, so the chosen customer's id stands whatever the merge left there. The
    // id and the full customer change in one emit, so no listener sees one without the other.
    next.order.customerId = e.customer.id;
    next.customer = e.customer;
    cart(next);
}

QCoro::Task<> SaleCustomerBloc::removeCustomer(CartEmit cart) {
    auto running = attempt(writeNoCustomer(cart));
    const Attempt<void> ran = co_await cart.guard(std::move(running));
    if (!ran.failure) co_return;
    SaleShared::actionFailed(cart, cart.state(), userText(ran.failure));
}

QCoro::Task<> SaleCustomerBloc::writeNoCustomer(CartEmit cart) {
    const SaleOrderFacts order = _cart.facts();
    auto customerRemoval = _orders.removeCustomer(order.orderId, order.availableAmounts);
    auto written = co_await cart.guard(std::move(customerRemoval));
    auto next = cart.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    // Clearing has to follow the merge; done earlier, the merge could bring the id back.
    next.order.customerId.reset();
    next.customer = CustomerEntity{};
    cart(next);
}

QCoro::Task<> SaleCustomerBloc::getCustomer(GetCustomerEvent e, CartEmit cart) {
    auto running = attempt(readCustomer(std::move(e), cart));
    const Attempt<void> ran = co_await cart.guard(std::move(running));
    if (!ran.failure) co_return;
    // A failed read is only logged: the customer shown stays as it was and the user gets no
    // message.
    report(QStringLiteral("get customer"), ran.failure);
}

QCoro::Task<> SaleCustomerBloc::readCustomer(GetCustomerEvent e, CartEmit cart) {
    auto customerRead = _lookups.getCustomer(e.customerId);
    auto customer = co_await cart.guard(std::move(customerRead));
    auto next = cart.state();
    next.customer = customer;
    cart(next);
}

QCoro::Task<> SaleCustomerBloc::getCustomerDebt(GetCustomerDebtEvent e, CartEmit cart) {
    auto running = attempt(readCustomerDebt(std::move(e), cart));
    const Attempt<void> ran = co_await cart.guard(std::move(running));
    if (!ran.failure) co_return;
    report(QStringLiteral("get customer debt"), ran.failure);
    auto next = cart.state();
    // Unlike a failed customer read, this clears the debt, so that an amount read for an earlier
    // customer is not shown for the present one.
    next.customerDebt = CustomerDebtEntity{};
    cart(next);
}

QCoro::Task<> SaleCustomerBloc::readCustomerDebt(GetCustomerDebtEvent e, CartEmit cart) {
    // A missing id becomes an empty string because this port takes a plain string, whereas the
    // customer read passes the event's id on unchanged.
    const QString customerId = e.customerId.value_or(QString());
    auto debtRead = _references.getClientDebt(customerId);
    auto debt = co_await cart.guard(std::move(debtRead));
    auto next = cart.state();
    next.customerDebt = debt;
    cart(next);
}

}  // namespace marvo
