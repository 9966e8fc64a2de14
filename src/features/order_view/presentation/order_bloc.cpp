/*
 * Turns each stored version of one order into state for the page, and runs the user's actions on
 * that order. The watch adds SetOrder, whose handler fills the state and then asks for the
 * customer and the product conflicts through further events. followStatuses closes the circle: a
 * delivery change of a watched record adds the matching read again. Most actions go through
 * runAction, which drives actionStatus and turns a failure into an effect. Handlers overlap while
 * they wait, so they take a fresh state after a wait before they write to it.
 */
#include "features/order_view/presentation/order_bloc.h"

#include <QUuid>

#include <cmath>

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"

namespace marvo::order_view {

namespace {

// Compared for equality with an error's message in onSetOrder: errorSellers is filled only when
// the text matches exactly, spelling included.
const QString noShopAccess = QStringLiteral("no accees to shop");

// The user-facing text of a failed action; the trace goes to the log only.
QString messageOf(const std::exception_ptr& failure) {
    // An exception_ptr can be told apart by type only by throwing it again. OrderNotStoredError
    // gets its own text; anything else falls through the empty catch to the general parser.
    try {
        std::rethrow_exception(failure);
    } catch (const OrderNotStoredError&) {
        return l10n("ORDER_NOT_FOUND");
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(failure);
}

// A line counts only with a returned amount above zero, so an amount that is absent or 0 does not
// make a sale one with returns. Amounts of none, 0 and 0.5 give true because of the third line.
bool hasReturnedLines(const OrderEntity& order) {
    if (!order.orderDetail || !order.orderDetail->orderItems) return false;
    for (const auto& line : *order.orderDetail->orderItems)
        if (line.returnedMeasurementValue && line.returnedMeasurementValue->toDouble() > 0) return true;
    return false;
}

// Reads the ids out of an error's data. Data that is no array gives an empty list; entries that
// are not strings are left out and reported through the flag, which is only ever raised here, so
// the caller sets it to false first. ["a", null, "b"] gives a and b with the flag raised.
std::vector<QString> listedUserIds(const ErrorEntity& error, bool& absentSkipped) {
    std::vector<QString> out;
    const auto& data = error.data.json();
    if (!data.is_array()) return out;
    for (const auto& entry : data) {
        if (entry.is_string()) out.push_back(QString::fromStdString(entry.get<std::string>()));
        else absentSkipped = true;
    }
    return out;
}

}  // namespace

// One matching payment is enough, also when the order was paid in several parts.
bool isPaidWithMarvoPay(const OrderEntity& order) {
    if (!order.orderDetail || !order.orderDetail->orderPayments) return false;
    for (const auto& p : *order.orderDetail->orderPayments)
        if (p.companyPaymentType.paymentTypeId == QLatin1String(kMarvoPayPaymentTypeId)) return true;
    return false;
}

bool isActionLocked(const OrderEntity& order) {
    // Only the whole part of the quantity is compared: 1 and 1.4 lock the order here, while 0.9 or
    // no quantity leaves the decision to the payments.
    if (order.eposLogQty && std::trunc(*order.eposLogQty) == 1) return true;
    return isPaidWithMarvoPay(order);
}

bool mayDeleteOrder(const OrderEntity& order, bool hasDeleteRight) { return hasDeleteRight && !isActionLocked(order); }

OrderBloc::OrderBloc(std::shared_ptr<OrderRepository> repository, OrderSyncSeams sync)
    : Bloc(OrderState{}), _repository(std::move(repository)), _sync(std::move(sync)) {
    on<SetOrder>([this](SetOrder e, Emit emit) { return onSetOrder(std::move(e), std::move(emit)); });
    // Restartable, because the answer for an earlier customer must not land over that of a later
    // one.
    on<GetCustomer>([this](GetCustomer e, Emit emit) { return onGetCustomer(std::move(e), std::move(emit)); },
                    EventMode::restartable);
    on<GetCompany>([this](GetCompany e, Emit emit) -> QCoro::Task<> {
        auto reading = valueOrNothing(_repository->getCompany(e.companyId), QStringLiteral("Error getting company"));
        const auto company = co_await emit.guard(std::move(reading));
        // A company that could not be read leaves the state's company as it was.
        if (!company) co_return;
        auto next = emit.state();
        next.company = *company;
        emit(std::move(next));
    });
    on<RequestDelete>([this](RequestDelete, Emit emit) { return onRequestDelete(std::move(emit)); }, EventMode::droppable);
    // The id comes from the event and not from the state, so the order deleted is the one the
    // event was raised for.
    on<DeleteOrder>([this](DeleteOrder e, Emit emit) {
        return runAction(std::move(emit), _repository->deleteOrder(e.order.id.value_or(QString())), OrderDeleted{},
                         QStringLiteral("delete order"));
    });
    on<SafeDelete>([this](SafeDelete e, Emit emit) {
        // The effect is chosen before the action starts: deleteLocal true ends in OrderDeleted,
        // false in ServerVersionKept. runAction sends it only after a success.
        const OrderEffect done = e.deleteLocal ? OrderEffect(OrderDeleted{}) : OrderEffect(ServerVersionKept{});
        return runAction(std::move(emit), _repository->safeDelete(orderId(), e.deleteLocal), done,
                         QStringLiteral("safe delete"));
    });
    on<CancelDelete>([this](CancelDelete, Emit emit) {
        // With nullopt a success raises no effect; the page sees it in actionStatus alone.
        return runAction(std::move(emit), _repository->cancelDelete(orderId()), std::nullopt, QStringLiteral("cancel delete"));
    });
    on<AcceptLocalOrder>([this](AcceptLocalOrder, Emit emit) {
        return runAction(std::move(emit), _repository->acceptLocalOrder(orderId()), std::nullopt,
                         QStringLiteral("accept local order"));
    });
    on<AcceptWebOrder>([this](AcceptWebOrder e, Emit emit) {
        return runAction(std::move(emit), _repository->acceptWebOrder(std::move(e.webOrder)), std::nullopt,
                         QStringLiteral("accept web order"));
    });
    on<SaveOrder>([this](SaveOrder e, Emit emit) {
        return runAction(std::move(emit), _repository->markChanged(orderId(), e.skipFields), std::nullopt,
                         QStringLiteral("save order"));
    });
    on<RetrySync>([this](RetrySync, Emit emit) { return onRetrySync(std::move(emit)); });
    on<ChangeCustomerOrderEvent>([this](ChangeCustomerOrderEvent e, Emit emit) {
        return onReplaceCustomer(std::move(e), std::move(emit));
    });
    on<RequestReplaceCustomer>([](RequestReplaceCustomer, Emit emit) -> QCoro::Task<> {
        emit.effect(ChooseReplacementCustomer{emit.state().order});
        co_return;
    });
    on<RemoveOrderCustomer>([this](RemoveOrderCustomer, Emit emit) {
        const QString id = orderId();
        // The repository call is wrapped in a lambda because a QCoro task starts running as soon
        // as it is created. Passed as a task, the detachment would already be under way even when
        // a conflict is to be settled instead.
        return onCustomerDecision(std::move(emit), CustomerConflictResolution::detachFromTransactions,
                                  [this, id] { return _repository->changeCustomer(id, std::nullopt); },
                                  QStringLiteral("remove customer"));
    });
    on<AcceptWebCustomer>([this](AcceptWebCustomer, Emit emit) {
        const QString id = orderId();
        return onCustomerDecision(std::move(emit), CustomerConflictResolution::acceptServerCustomer,
                                  [this, id] { return _repository->acceptServerCustomer(id); },
                                  QStringLiteral("accept web customer"));
    });
    on<GetProductConflicts>([this](GetProductConflicts e, Emit emit) { return onGetProductConflicts(std::move(e), std::move(emit)); },
                            EventMode::restartable);
}

OrderBloc::~OrderBloc() {
    // The callbacks of all three subscriptions hold `this`, so they are ended before the members
    // they use are destroyed.
    _orderSubscription.cancel();
    _productStatuses.cancel();
    _customerStatus.cancel();
}

void OrderBloc::watchOrder(const QString& orderId) {
    _order = _repository->watchOrder(orderId);
    // Stored versions enter as events, so the state is changed by handlers only. A watch error is
    // logged and leaves the state untouched.
    _orderSubscription = _order.listen(
        [this](const std::optional<OrderEntity>& order) {
            if (order) add(SetOrder{*order});  // an order gone from the store keeps its last view
        },
        [](std::exception_ptr error) { Log::e(QStringLiteral("OrderBloc: order watch error"), error); });
}

// Empty while the state's order has no id, as before the first SetOrder has been handled.
QString OrderBloc::orderId() const { return state().order.id.value_or(QString()); }

// The outbound queue has the first word. When it does not hold the order, cannot be asked, or the
// order has no id, the status is derived from what the order itself records.
OutboundEntityStatus OrderBloc::statusOfOrder() const {
    const auto& order = state().order;
    const auto fallback = recordedOutboundStatus(order.createdOffline, order.serverConfirmedAtMs);
    if (!_sync.statusOf || !order.id) return fallback;
    const auto status = _sync.statusOf(*order.id);
    return status == OutboundEntityStatus::notQueued ? fallback : status;
}

QCoro::Task<> OrderBloc::onSetOrder(SetOrder e, Emit emit) {
    // A reference into the event, which the coroutine owns by value, so it stays valid across the
    // waits below.
    const OrderEntity& order = e.order;
    const QString customerId =
        order.orderDetail && order.orderDetail->customerId ? *order.orderDetail->customerId : QString();
    if (customerId.isEmpty()) {
        // Forgetting the id makes the same customer count as new if a later version of the order
        // names it again.
        _lastCustomerId.reset();
        auto next = emit.state();
        next.customer.reset();
        next.customerConflict.reset();
        emit(std::move(next));
    } else if (_lastCustomerId != customerId || !emit.state().customer) {
        // Reached when the customer changed or the state holds none. An order update with the same
        // customer already loaded therefore costs no new read.
        _lastCustomerId = customerId;
        add(GetCustomer{customerId});
    }
    if (order.orderDetail && order.orderDetail->cashboxId && !order.orderDetail->cashboxId->isEmpty()) {
        // The order is shown even if its cashbox cannot be read: the failure becomes an empty
        // value and the steps below go on.
        auto reading = valueOrNothing(_repository->getCashBox(*order.orderDetail->cashboxId),
                                      QStringLiteral("OrderBloc: cashbox"));
        const auto cashbox = co_await emit.guard(std::move(reading));
        if (cashbox) {
            auto next = emit.state();
            next.cashbox = *cashbox;
            emit(std::move(next));
        }
    }
    std::vector<UserEntity> sellers;
    for (const auto& error : order.errors.value_or(std::vector<ErrorEntity>{})) {
        if (error.message != noShopAccess) continue;
        bool skipped = false;
        for (const auto& id : listedUserIds(error, skipped)) {
            auto reading = valueOrNothing(_repository->getUser(id), QStringLiteral("OrderBloc: user"));
            // A user who cannot be read is left out of the list and does not stop the others.
            if (const auto user = co_await emit.guard(std::move(reading))) sellers.push_back(*user);
        }
    }
    bool canEdit = true;
    // Only an order the server has not confirmed can lose editing here, and only while its
    // delivery has failed or is blocked by a conflict. A confirmed order stays editable whatever
    // the queue says, as does one whose status cannot be asked.
    if (!order.serverConfirmedAtMs && _sync.statusOf && order.id) {
        const auto status = _sync.statusOf(*order.id);
        canEdit = status != OutboundEntityStatus::failed && status != OutboundEntityStatus::blockedByConflict;
    }
    // Taken after the waits above, so that a customer or cashbox written in the meantime is not
    // overwritten with older values.
    auto next = emit.state();
    next.getOrderStatus = Progress::success;
    next.order = order;
    next.canEdit = canEdit;
    next.errorSellers = std::move(sellers);
    emit(std::move(next));
    // Uses the conflicts of the last check for now; the check added next calls followStatuses
    // again with the new ones. The order must be in the state by then, because that check reads it
    // from there.
    followStatuses(order, emit.state().productConflicts);
    add(GetProductConflicts{order.id.value_or(QString())});
}

// Can be called at any time: a subscription is replaced only when the records it covers have
// changed.
void OrderBloc::followStatuses(const OrderEntity& order, const std::vector<ProductConflictOffer>& conflicts) {
    if (!_sync.watchStatuses) return;
    const QString id = order.id.value_or(QString());
    const QString customerId =
        order.orderDetail && order.orderDetail->customerId ? *order.orderDetail->customerId : QString();
    // The customer has a subscription of its own, so a change of its delivery reads the customer
    // again without repeating the product check.
    if (customerId != _watchedCustomerId) {
        _watchedCustomerId = customerId;
        _customerStatus.cancel();
        if (!customerId.isEmpty())
            _customerStatus = _sync.watchStatuses({{customerId, OutboundEntityKind::customer}},
                                                  [this, customerId] { add(GetCustomer{customerId}); });
    }
    std::vector<WatchedEntity> keys;
    // Drops empty ids and duplicates. Order o1 with lines p1, p1 and one without a product, plus a
    // conflict on p2, gives o1, p1, p2.
    auto keep = [&keys](const QString& key, OutboundEntityKind kind) {
        const WatchedEntity entity{key, kind};
        if (!key.isEmpty() && std::find(keys.begin(), keys.end(), entity) == keys.end()) keys.push_back(entity);
    };
    keep(id, OutboundEntityKind::order);
    if (order.orderDetail && order.orderDetail->orderItems)
        for (const auto& line : *order.orderDetail->orderItems) keep(line.productId.value_or(QString()), OutboundEntityKind::product);
    for (const auto& c : conflicts) keep(c.productId, OutboundEntityKind::product);
    // This stops an endless loop: watchStatuses reports the current states at once, each report
    // adds GetProductConflicts, and its handler comes back here. Subscribing anew without a change
    // would start the next round. The comparison includes the sequence of the keys.
    if (keys == _watchedEntities) return;
    _watchedEntities = keys;
    _productStatuses.cancel();
    if (!keys.empty()) _productStatuses = _sync.watchStatuses(keys, [this, id] { add(GetProductConflicts{id}); });
}

QCoro::Task<> OrderBloc::onGetProductConflicts(GetProductConflicts e, Emit emit) {
    auto checking = emit.state();
    // Only the flag is reset; the conflicts found earlier stay in the state while the new check
    // runs.
    checking.productConflictsChecked = false;
    emit(std::move(checking));
    std::vector<ProductConflictOffer> conflicts;
    if (_sync.productConflicts && !e.orderId.isEmpty()) {
        auto reading = attempt(_sync.productConflicts(e.orderId));
        const Attempt<std::vector<ProductConflictOffer>> read = co_await emit.guard(std::move(reading));
        if (read.failure) {
            Log::e(QStringLiteral("OrderBloc error: product conflicts"), read.failure);
            auto next = emit.state();
            // After a failure the check counts as done and the earlier conflicts are kept, since
            // an unanswered question does not show that they are gone.
            next.productConflictsChecked = true;
            emit(std::move(next));
            co_return;
        }
        conflicts = *read.value;
    }
    // Without a lookup function or an order id the list is empty here, which clears earlier
    // conflicts and marks the check as done.
    auto next = emit.state();
    next.productConflicts = conflicts;
    next.productConflictsChecked = true;
    emit(std::move(next));
    // A conflict may name a product that is not among the order's lines, so the watched set is
    // worked out again.
    followStatuses(emit.state().order, conflicts);
}

QCoro::Task<> OrderBloc::onRetrySync(Emit emit) {
    const QString id = orderId();
    const auto conflict = emit.state().customerConflict;
    // The lambda captures nothing and takes copies, which live in its coroutine frame. Its steps
    // thus work on one order and one conflict even if the state changes while they wait. An
    // exception in one step skips the rest and reaches runAction.
    auto retrying = [](OrderSyncSeams sync, QString id, std::optional<CustomerConflictOffer> conflict) -> QCoro::Task<> {
        if (conflict && sync.resolveCustomerConflict) {
            auto resolving = sync.resolveCustomerConflict(conflict->localCustomerId, CustomerConflictResolution::retryUnchanged);
            co_await resolving;
        }
        int retried = 0;
        if (sync.retryProductConflicts) {
            auto products = sync.retryProductConflicts(id);
            retried = co_await products;
        }
        // The plain retry is for an order with nothing else to settle. With no customer conflict
        // and two products retried it is skipped; with no conflict and none retried it runs.
        if (!conflict && retried == 0 && sync.retry) {
            auto again = sync.retry(id);
            co_await again;
        }
    };
    co_await runAction(std::move(emit), retrying(_sync, id, conflict), std::nullopt, QStringLiteral("retry sync"));
}

QCoro::Task<> OrderBloc::onCustomerDecision(Emit emit, CustomerConflictResolution resolution,
                                            std::function<QCoro::Task<>()> otherwise, QString what) {
    // A copy, since `emit` is moved away in the call below that still needs the conflict's
    // customer id.
    const auto conflict = emit.state().customerConflict;
    if (conflict && _sync.resolveCustomerConflict)
        co_await runAction(std::move(emit), _sync.resolveCustomerConflict(conflict->localCustomerId, resolution), std::nullopt,
                           std::move(what));
    else
        co_await runAction(std::move(emit), otherwise(), std::nullopt, std::move(what));
}

QCoro::Task<> OrderBloc::onReplaceCustomer(ChangeCustomerOrderEvent e, Emit emit) {
    const QString newDebtId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Only the id, the names and the phone numbers are carried over; the other fields keep their
    // defaults.
    CustomerEntity replacement;
    replacement.id = e.customer.id;
    replacement.firstName = e.customer.firstName;
    replacement.lastName = e.customer.lastName;
    replacement.phoneNumbers = e.customer.phoneNumbers;
    QString failed;
    // The steps end at initial, and the RetrySync added below then drives the same actionStatus
    // itself. The failure callback writes to a local of this coroutine, which outlives the
    // tracking because it is awaited here.
    auto replacing = emit.track(
        trackSteps(&OrderState::actionStatus).endingAt(Progress::initial),
        _repository->replaceCustomer(orderId(), replacement, newDebtId), {},
        [&failed](OrderState&, const std::exception_ptr& error) { failed = messageOf(error); },
        QStringLiteral("OrderBloc error: change customer"));
    const bool replaced = co_await std::move(replacing);
    // No retry follows a failed replacement, so the order is not sent again on its account.
    if (!replaced) {
        emit.effect(OrderActionFailed{failed});
        co_return;
    }
    add(RetrySync{});  // the order goes to the back office again with its new customer
}

QCoro::Task<> OrderBloc::onGetCustomer(GetCustomer e, Emit emit) {
    // Shared by readCustomer, which fills it, and both callbacks, which store it. A conflict that
    // was found therefore reaches the state even when reading the customer fails afterwards.
    std::optional<CustomerConflictOffer> offer;
    auto tracking = emit.track(
        &OrderState::getCustomerStatus, readCustomer(std::move(e.customerId), offer, emit),
        [&offer](OrderState& s, std::optional<CustomerEntity> customer) {
            s.customerConflict = offer;
            s.customer = std::move(customer);
        },
        [&offer](OrderState& s, const std::exception_ptr&) { s.customerConflict = offer; }, QStringLiteral("OrderBloc error"));
    co_await std::move(tracking);
}

QCoro::Task<std::optional<CustomerEntity>> OrderBloc::readCustomer(QString customerId, std::optional<CustomerConflictOffer>& offer,
                                                                   Emit emit) {
    if (_sync.customerConflictOf) {
        auto asking = valueOrNothing(_sync.customerConflictOf(customerId), QStringLiteral("OrderBloc: customer conflict"));
        // A failed conflict lookup counts as no conflict, so the customer is still read under the
        // order's own id.
        if (auto found = co_await emit.guard(std::move(asking))) offer = *found;
    }
    // Once the server's customer of the conflict is stored here, the order is shown with it.
    const QString readId = offer && offer->serverCustomerKnownLocally && offer->serverCustomerId ? *offer->serverCustomerId
                                                                                              : customerId;
    auto reading = _repository->getCustomer(readId);
    co_return co_await std::move(reading);
}

QCoro::Task<> OrderBloc::onRequestDelete(Emit emit) {
    // A copy, so that every check judges the same version of the order although the debt question
    // waits. The first check that fails gives the one reason shown.
    const OrderEntity order = emit.state().order;
    if (_sync.isOnline && !_sync.isOnline()) {
        emit.effect(DeletionRefused{DeleteRefusal::noConnection});
        co_return;
    }
    // Returned lines hold back only an order of type SALE; other types go on to the next checks.
    if (order.orderType == QStringLiteral("SALE") && hasReturnedLines(order)) {
        emit.effect(DeletionRefused{DeleteRefusal::saleWithReturns});
        co_return;
    }
    if (isPaidWithMarvoPay(order)) {
        emit.effect(DeletionRefused{DeleteRefusal::paidByQr});
        co_return;
    }
    // An order without a debt, or whose debt has no id, skips the question about repayments.
    if (order.debt && order.debt->id && !order.debt->id->isEmpty()) {
        // No answer is no permission: a repaid debt must not vanish with its sale.
        auto asking = attempt(_repository->debtHasRepayments(*order.debt->id));
        const Attempt<bool> repaid = co_await emit.guard(std::move(asking));
        if (repaid.failure) {
            Log::e(QStringLiteral("OrderBloc: debt details"), repaid.failure);
            emit.effect(DeletionRefused{DeleteRefusal::debtUnknown});
            co_return;
        }
        if (*repaid.value) {
            emit.effect(DeletionRefused{DeleteRefusal::debtRepaid});
            co_return;
        }
    }
    // The local variant is proposed only when the delivery has failed; with other statuses
    // deleteLocal is false. Nothing is deleted yet: the page's answer arrives as a separate event.
    emit.effect(ConfirmDeletion{statusOfOrder() == OutboundEntityStatus::failed});
}

QCoro::Task<> OrderBloc::runAction(Emit emit, QCoro::Task<> action, std::optional<OrderEffect> onSuccess, QString what) {
    // Filled by the failure callback and read after the wait, because the tracked run itself
    // returns only whether it succeeded.
    QString failed;
    auto running = emit.track(
        &OrderState::actionStatus, std::move(action), {},
        [&failed](OrderState&, const std::exception_ptr& error) { failed = messageOf(error); },
        QStringLiteral("OrderBloc error: ") + what);
    const bool done = co_await std::move(running);
    if (!done) {
        emit.effect(OrderActionFailed{failed});
        co_return;
    }
    // Sent after the tracking has finished, so the page gets the effect once the action is really
    // over.
    if (onSuccess) emit.effect(*onSuccess);
}

}  // namespace marvo::order_view
