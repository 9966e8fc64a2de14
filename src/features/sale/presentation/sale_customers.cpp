/*
 * Turns customer, seller and line-clearing events into new cart states. Edits of the picked
 * sellers are emitted at once; work that needs orders, lookups or references runs as a pair of
 * coroutines, where an inner step awaits and emits, and an outer handler catches its failure
 * through attempt() and decides how it shows. The inner steps copy emit.state() after the wait, so
 * changes made meanwhile are not overwritten. Order writes return an order that is merged into the
 * current one before the customer or lines are adjusted.
 */
#include "features/sale/presentation/sale_customers.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/attempt.h"
#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/sale_helpers.h"
#include "features/till/public/till_values.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_bloc_support.h"

namespace marvo {

using namespace sale_controller;

// The members are references taken once from `shared`, so `shared` and the objects it hands out
// must outlive this one.
SaleCustomers::SaleCustomers(SaleShared& shared)
    : _shared(shared),
      _lookups(shared.lookups()),
      _orders(shared.orders()),
      _references(shared.references()),
      _availableAmounts(shared.availableAmounts()) {}

void SaleCustomers::selectSeller(const SelectSellerEvent& e, const Emit& emit) {
    auto next = emit.state();
    // Must be read before the push_back below, which makes the list non-empty.
    const bool first = next.sellers.empty();
    // Picking a seller already in the list only recolours the entry: with [A:1], an event for A
    // with colour 3 gives [A:3], not a second A.
    auto found = std::find_if(next.sellers.begin(), next.sellers.end(),
                              [&](const SaleSellerColour& s) { return s.user == e.seller; });
    if (found != next.sellers.end()) {
        found->colorIndex = e.colorIndex;
    } else {
        next.sellers.push_back({e.seller, e.colorIndex});
    }
    emit(next);
    // The first seller takes over the signed-in user's lines (handled after this emit).
    if (first) _shared.send(ChangeSellerEvent{next.userId, e.seller.id.value_or(QString())});
}

void SaleCustomers::setSeller(const SetSellerEvent& e, const Emit& emit) {
    auto next = emit.state();
    next.selectedSeller = e.seller;
    emit(next);
}

// Sends no ChangeSellerEvent, so removing a seller from the list does not reassign order lines
// here.
void SaleCustomers::deleteSeller(const DeleteSellerEvent& e, const Emit& emit) {
    auto next = emit.state();
    std::erase_if(next.sellers, [&](const SaleSellerColour& s) { return s.user == e.seller; });
    // Keeps the selection from naming a user who has just left the list; an empty UserEntity
    // stands for nobody selected.
    if (next.selectedSeller == e.seller) next.selectedSeller = UserEntity{};
    emit(next);
}

// ---- Sellers, customer, clearing ------------------------------------------------------------

QCoro::Task<> SaleCustomers::changeSeller(ChangeSellerEvent e, Emit emit) {
    // The event is moved in, but the emitter is copied, because it is needed again for the guard
    // and for reporting a failure.
    auto running = attempt(writeSeller(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    // On success the inner step has already emitted the new state, so nothing is left to do.
    if (!ran.failure) co_return;
    _shared.fail(emit, QStringLiteral("change seller"), &SaleState::orderActionStatus, ran.failure);
}

QCoro::Task<> SaleCustomers::writeSeller(ChangeSellerEvent e, Emit emit) {
    // The call takes the new seller first and the old one second, the reverse of the field order
    // in ChangeSellerEvent; both are strings, so a swap would still compile.
    auto sellerWrite = _orders.changeSeller(e.newSellerId, e.oldSellerId, _shared.orderId(), _availableAmounts);
    auto written = co_await emit.guard(std::move(sellerWrite));
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    emit(next);
}

QCoro::Task<> SaleCustomers::setCustomer(SetCustomerEvent e, Emit emit) {
    auto running = attempt(writeCustomer(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    // The customer enters the state only after the write succeeds, so a failed write passes on the
    // state with the customer it had.
    SaleShared::actionFailed(emit, emit.state(), userText(ran.failure));
}

QCoro::Task<> SaleCustomers::writeCustomer(SetCustomerEvent e, Emit emit) {
    // A customer without an id is written as an empty string, while the state below keeps the id
    // unset.
    const QString customerId = e.customer.id.value_or(QString());
    const QString order = _shared.orderId();
    auto customerWrite = _orders.setCustomer(customerId, order, _availableAmounts);
    auto written = co_await emit.guard(std::move(customerWrite));
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    // Set after the merge, so the chosen customer's id stands whatever the merged order carried.
    next.order.customerId = e.customer.id;
    next.customer = e.customer;
    emit(next);
}

QCoro::Task<> SaleCustomers::removeCustomer(Emit emit) {
    auto running = attempt(writeNoCustomer(emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    SaleShared::actionFailed(emit, emit.state(), userText(ran.failure));
}

QCoro::Task<> SaleCustomers::writeNoCustomer(Emit emit) {
    auto customerRemoval = _orders.removeCustomer(_shared.orderId(), _availableAmounts);
    auto written = co_await emit.guard(std::move(customerRemoval));
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    // Has to follow the merge, which could otherwise leave an id on the order.
    next.order.customerId.reset();
    next.customer = CustomerEntity{};
    emit(next);
}

QCoro::Task<> SaleCustomers::getCustomer(GetCustomerEvent e, Emit emit) {
    auto running = attempt(readCustomer(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    // A failed read is only reported; the customer in the state stays as it was.
    _shared.report(QStringLiteral("get customer"), ran.failure);
}

QCoro::Task<> SaleCustomers::readCustomer(GetCustomerEvent e, Emit emit) {
    auto customerRead = _lookups.getCustomer(e.customerId);
    auto customer = co_await emit.guard(std::move(customerRead));
    auto next = emit.state();
    next.customer = customer;
    emit(next);
}

QCoro::Task<> SaleCustomers::getCustomerDebt(GetCustomerDebtEvent e, Emit emit) {
    auto running = attempt(readCustomerDebt(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    _shared.report(QStringLiteral("get customer debt"), ran.failure);
    auto next = emit.state();
    // Replaces the debt with an empty one on failure, so an earlier customer's figure does not
    // stay beside the current one.
    next.customerDebt = CustomerDebtEntity{};
    emit(next);
}

QCoro::Task<> SaleCustomers::readCustomerDebt(GetCustomerDebtEvent e, Emit emit) {
    // An unset id does not skip the read; it is made with an empty string.
    const QString customerId = e.customerId.value_or(QString());
    auto debtRead = _references.getClientDebt(customerId);
    auto debt = co_await emit.guard(std::move(debtRead));
    auto next = emit.state();
    next.customerDebt = debt;
    emit(next);
}

QCoro::Task<> SaleCustomers::clearItems(ClearItemsEvent e, Emit emit) {
    auto running = attempt(writeNoItems(std::move(e), emit));
    const Attempt<void> ran = co_await emit.guard(std::move(running));
    if (!ran.failure) co_return;
    SaleShared::actionFailed(emit, emit.state(), userText(ran.failure));
}

QCoro::Task<> SaleCustomers::writeNoItems(ClearItemsEvent e, Emit emit) {
    // Works on the order named by the event, not on _shared.orderId() as the other order writes
    // here do.
    const QString order = e.orderId.value_or(QString());
    auto itemsClearing = _orders.clearItems(order);
    auto written = co_await emit.guard(std::move(itemsClearing));
    auto next = emit.state();
    next.order = SaleShared::mergeOrder(next.order, written);
    // Lines are emptied after the merge so that none survive it. With the sellers emptied too, the
    // next one picked counts as first in selectSeller and again sends ChangeSellerEvent.
    next.order.items.clear();
    next.sellers.clear();
    next.selectedSeller = UserEntity{};
    emit(next);
}

}  // namespace marvo
