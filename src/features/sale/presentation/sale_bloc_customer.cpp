/*
 * Handles events for the customer, the sellers and the clearing of the cart. Handlers that reach
 * the store or the references wait for the answer, then take the state afresh, change a copy and
 * emit it; seller selection and the state reset work on the state alone and finish at once. Order
 * writes pass through mergeOrder, so the cart shows what was written. On failure stopIfEnded runs
 * before anything is reported or emitted.
 */
#include "features/sale/presentation/sale_bloc.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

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
#include "features/sale/presentation/sale_bloc_support.h"

namespace marvo {

using namespace sale_controller;

// The customer and the sellers.
void SaleBloc::registerCustomerHandlers() {
    // Handlers that write the order are registered with handleCartWrite so that
    // cartWritesSettled() waits for them. The reads and the purely local seller changes use handle
    // and count only in runningHandlers().
    handleCartWrite<SetCustomerEvent>([this](SetCustomerEvent e, Emit emit) { return onSetCustomer(std::move(e), std::move(emit)); });
    handleCartWrite<RemoveCustomerEvent>([this](const RemoveCustomerEvent&, Emit emit) { return onRemoveCustomer(std::move(emit)); });
    handle<GetCustomerEvent>([this](GetCustomerEvent e, Emit emit) { return onGetCustomer(std::move(e), std::move(emit)); });
    handle<GetCustomerDebtEvent>(
        [this](GetCustomerDebtEvent e, Emit emit) { return onGetCustomerDebt(std::move(e), std::move(emit)); });
    handle<SelectSellerEvent>([this](const SelectSellerEvent& e, Emit emit) {
        auto next = emit.state();
        // Read before the push below, which would make the list non-empty.
        const bool first = next.sellers.empty();
        // A seller is listed once, matched by user, so picking the same one again only changes the
        // colour. With A at colour 0, the event (A, 3) gives A:3, and (B, 1) then gives A:3, B:1.
        auto found = std::find_if(next.sellers.begin(), next.sellers.end(),
                                  [&](const SaleSellerColour& s) { return s.user == e.seller; });
        if (found != next.sellers.end()) {
            found->colorIndex = e.colorIndex;
        } else {
            next.sellers.push_back({e.seller, e.colorIndex});
        }
        emit(next);
        // The first seller takes over the signed-in user's lines (handled after this emit).
        if (first) add(ChangeSellerEvent{next.userId, e.seller.id.value_or(QString())});
        return finished();
    });
    // Changes only which seller is selected: the list of sellers and the order's lines stay as
    // they are.
    handle<SetSellerEvent>([](const SetSellerEvent& e, Emit emit) {
        auto next = emit.state();
        next.selectedSeller = e.seller;
        emit(next);
        return finished();
    });
    handle<DeleteSellerEvent>([](const DeleteSellerEvent& e, Emit emit) {
        auto next = emit.state();
        std::erase_if(next.sellers, [&](const SaleSellerColour& s) { return s.user == e.seller; });
        // A removed seller can't stay selected. When the last one goes the list is empty, so the
        // next SelectSellerEvent counts as the first again and queues another ChangeSellerEvent.
        if (next.selectedSeller == e.seller) next.selectedSeller = UserEntity{};
        emit(next);
        return finished();
    });
    handleCartWrite<ChangeSellerEvent>([this](ChangeSellerEvent e, Emit emit) { return onChangeSeller(std::move(e), std::move(emit)); });
}

// ---- Sellers, customer, clearing ------------------------------------------------------------

QCoro::Task<> SaleBloc::onChangeSeller(ChangeSellerEvent e, Emit emit) {
    try {
        // The new seller's id goes before the old one.
        auto sellerWrite = _orders.changeSeller(e.newSellerId, e.oldSellerId, orderId(), _availableAmounts);
        auto written = co_await emit.guard(std::move(sellerWrite));
        // Taken after the wait, not before: handlers run concurrently by default, and emitting a
        // copy from before the wait would undo what others emitted meanwhile.
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        fail(emit, QStringLiteral("change seller"), &SaleState::orderActionStatus);
    }
}

QCoro::Task<> SaleBloc::onSetCustomer(SetCustomerEvent e, Emit emit) {
    const QString customerId = e.customer.id.value_or(QString());
    // Fixed before the wait, so the write goes to the order that was current when the handler
    // began.
    const QString order = orderId();
    try {
        auto customerWrite = _orders.setCustomer(customerId, order, _availableAmounts);
        auto written = co_await emit.guard(std::move(customerWrite));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        // Set after the merge, so the event's customer wins over whatever the merge left. The
        // optional is copied as it is: a customer without an id leaves customerId unset, though
        // the store was passed an empty string.
        next.order.customerId = e.customer.id;
        next.customer = e.customer;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        // The state is passed as it stands now, with the order and customer untouched by this
        // handler.
        actionFailed(emit, emit.state(), userText(std::current_exception()));
    }
}

QCoro::Task<> SaleBloc::onRemoveCustomer(Emit emit) {
    try {
        auto customerRemoval = _orders.removeCustomer(orderId(), _availableAmounts);
        auto written = co_await emit.guard(std::move(customerRemoval));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        // The id and the customer entity are cleared together, after the merge, so the order and
        // the displayed customer agree.
        next.order.customerId.reset();
        next.customer = CustomerEntity{};
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        actionFailed(emit, emit.state(), userText(std::current_exception()));
    }
}

QCoro::Task<> SaleBloc::onGetCustomer(GetCustomerEvent e, Emit emit) {
    try {
        auto customerRead = _lookups.getCustomer(e.customerId);
        auto customer = co_await emit.guard(std::move(customerRead));
        auto next = emit.state();
        // Only the displayed customer changes; order.customerId is left alone. On failure the
        // previous customer stays and the error is just reported.
        next.customer = customer;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("get customer"), std::current_exception());
    }
}

QCoro::Task<> SaleBloc::onGetCustomerDebt(GetCustomerDebtEvent e, Emit emit) {
    try {
        const QString customerId = e.customerId.value_or(QString());
        auto debtRead = _references.getClientDebt(customerId);
        auto debt = co_await emit.guard(std::move(debtRead));
        auto next = emit.state();
        next.customerDebt = debt;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("get customer debt"), std::current_exception());
        auto next = emit.state();
        // Unlike a failed customer read, a failed debt read empties the value, so a debt loaded
        // earlier, perhaps for another customer, is not shown as this one's.
        next.customerDebt = CustomerDebtEntity{};
        emit(next);
    }
}

QCoro::Task<> SaleBloc::onClearItems(ClearItemsEvent e, Emit emit) {
    try {
        // The order comes from the event, not from orderId().
        const QString order = e.orderId.value_or(QString());
        auto itemsClearing = _orders.clearItems(order);
        auto written = co_await emit.guard(std::move(itemsClearing));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        // Lines are emptied after the merge, whatever it kept. Sellers go with them, while the
        // customer stays.
        next.order.items.clear();
        next.sellers.clear();
        next.selectedSeller = UserEntity{};
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        actionFailed(emit, emit.state(), userText(std::current_exception()));
    }
}

void SaleBloc::onClearState(const Emit& emit) {
    // Held outside SaleState, so the fresh state below would not reset it.
    _returnableDebtAmount = 0;
    const auto& current = emit.state();
    // Starts from defaults and copies over what outlives a sale. Anything not listed, such as the
    // order, customer, debt and sellers, is reset, so a new SaleState field that must survive
    // clearing has to be added here.
    SaleState next;
    next.getUserSelfStatus = current.getUserSelfStatus;
    next.user = current.user;
    next.shop = current.shop;
    next.loyaltyProgram = current.loyaltyProgram;
    next.cheques = current.cheques;
    next.cashBoxes = current.cashBoxes;
    next.users = current.users;
    next.permissions = current.permissions;
    next.financesEnabled = current.financesEnabled;
    // This and userId are read from the settings again instead of carried over; without a stored
    // value they become false and an empty string.
    next.wholesaleSwitch = settingsBool("wholesale", false);
    next.userId = _settings.get(QStringLiteral("userId")).value_or(QString());
    next.cashBoxStatus = current.cashBoxStatus;
    next.historyDevice = current.historyDevice;
    next.cashboxHasEpos = current.cashboxHasEpos;
    next.cashPaymentType = current.cashPaymentType;
    next.discountUnit = current.discountUnit;
    next.allowNegativeBalance = current.allowNegativeBalance;
    next.gs1Enabled = current.gs1Enabled;
    next.multipleBarcodesEnabled = current.multipleBarcodesEnabled;
    next.discountLimitSettings = current.discountLimitSettings;
    next.totalDiscountSyncToken = current.totalDiscountSyncToken;
    next.eposEnabled = current.eposEnabled;
    next.hasClosingRequest = current.hasClosingRequest;
    next.isOnline = current.isOnline;
    next.cashboxReconnectRequired = current.cashboxReconnectRequired;
    emit(next);
}

}  // namespace marvo
