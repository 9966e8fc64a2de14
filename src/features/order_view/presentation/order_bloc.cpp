#include "features/order_view/presentation/order_bloc.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"

namespace marvo::order_view {

namespace {

const QString noShopAccess = QStringLiteral("no accees to shop");

// The user-facing text of a failed action; the trace goes to the log only.
QString messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OrderNotStoredError&) {
        return l10n("ORDER_NOT_FOUND");
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(failure);
}

bool hasReturnedLines(const OrderEntity& order) {
    if (!order.orderDetail || !order.orderDetail->orderItems) return false;
    for (const auto& line : *order.orderDetail->orderItems)
        if (line.returnedMeasurementValue && line.returnedMeasurementValue->toDouble() > 0) return true;
    return false;
}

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

bool isPaidWithMarvoPay(const OrderEntity& order) {
    if (!order.orderDetail || !order.orderDetail->orderPayments) return false;
    for (const auto& p : *order.orderDetail->orderPayments)
        if (p.companyPaymentType.paymentTypeId == QLatin1String(marvoPayPaymentTypeId)) return true;
    return false;
}

bool isActionLocked(const OrderEntity& order) {
    if (order.eposLogQty && std::trunc(*order.eposLogQty) == 1) return true;
    return isPaidWithMarvoPay(order);
}

OrderBloc::OrderBloc(std::shared_ptr<OrderRepository> repository, OrderSyncSeams sync)
    : Bloc(OrderState{}), _repository(std::move(repository)), _sync(std::move(sync)) {
    on<SetOrder>([this](SetOrder e, Emit emit) { return onSetOrder(std::move(e), std::move(emit)); });
    on<GetCustomer>([this](GetCustomer e, Emit emit) { return onGetCustomer(std::move(e), std::move(emit)); },
                    EventMode::restartable);
    on<GetCompany>([this](GetCompany e, Emit emit) -> QCoro::Task<> {
        auto reading = valueOrNothing(_repository->getCompany(e.companyId), QStringLiteral("Error getting company"));
        const auto company = co_await emit.guard(std::move(reading));
        if (!company) co_return;
        auto next = emit.state();
        next.company = *company;
        emit(std::move(next));
    });
    on<RequestDelete>([this](RequestDelete, Emit emit) { return onRequestDelete(std::move(emit)); }, EventMode::droppable);
    on<DeleteOrder>([this](DeleteOrder e, Emit emit) {
        return runAction(std::move(emit), _repository->deleteOrder(e.order.id.value_or(QString())), OrderDeleted{},
                         QStringLiteral("delete order"));
    });
    on<SafeDelete>([this](SafeDelete e, Emit emit) {
        const OrderEffect done = e.deleteLocal ? OrderEffect(OrderDeleted{}) : OrderEffect(ServerVersionKept{});
        return runAction(std::move(emit), _repository->safeDelete(orderId(), e.deleteLocal), done,
                         QStringLiteral("safe delete"));
    });
    on<CancelDelete>([this](CancelDelete, Emit emit) {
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
    on<RetrySync>([this](RetrySync, Emit emit) -> QCoro::Task<> {
        if (!_sync.retry) co_return;
        co_await runAction(std::move(emit), _sync.retry(orderId()), std::nullopt, QStringLiteral("retry sync"));
    });
    on<ChangeCustomerOrderEvent>([this](ChangeCustomerOrderEvent e, Emit emit) {
        return runAction(std::move(emit), _repository->changeCustomer(orderId(), e.customer), std::nullopt,
                         QStringLiteral("change customer"));
    });
    on<RemoveOrderCustomer>([this](RemoveOrderCustomer, Emit emit) {
        return runAction(std::move(emit), _repository->changeCustomer(orderId(), std::nullopt), std::nullopt,
                         QStringLiteral("remove customer"));
    });
}

OrderBloc::~OrderBloc() { _orderSubscription.cancel(); }

void OrderBloc::watchOrder(const QString& orderId) {
    _order = _repository->watchOrder(orderId);
    _orderSubscription = _order.listen(
        [this](const std::optional<OrderEntity>& order) {
            if (order) add(SetOrder{*order});  // an order gone from the store keeps its last view
        },
        [](std::exception_ptr error) { Log::e(QStringLiteral("OrderBloc: order watch error"), error); });
}

QString OrderBloc::orderId() const { return state().order.id.value_or(QString()); }

OutboundEntityStatus OrderBloc::statusOfOrder() const {
    const auto& order = state().order;
    const auto fallback = recordedOutboundStatus(order.createdOffline, order.serverConfirmedAtMs);
    if (!_sync.statusOf || !order.id) return fallback;
    const auto status = _sync.statusOf(*order.id);
    return status == OutboundEntityStatus::notQueued ? fallback : status;
}

QCoro::Task<> OrderBloc::onSetOrder(SetOrder e, Emit emit) {
    const OrderEntity& order = e.order;
    const QString customerId =
        order.orderDetail && order.orderDetail->customerId ? *order.orderDetail->customerId : QString();
    if (customerId.isEmpty()) {
        _lastCustomerId.reset();
        auto next = emit.state();
        next.customer.reset();
        emit(std::move(next));
    } else if (_lastCustomerId != customerId || !emit.state().customer) {
        _lastCustomerId = customerId;
        add(GetCustomer{customerId});
    }
    if (order.orderDetail && order.orderDetail->cashboxId && !order.orderDetail->cashboxId->isEmpty()) {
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
            if (const auto user = co_await emit.guard(std::move(reading))) sellers.push_back(*user);
        }
    }
    bool canEdit = true;
    if (!order.serverConfirmedAtMs && _sync.statusOf && order.id) {
        const auto status = _sync.statusOf(*order.id);
        canEdit = status != OutboundEntityStatus::failed && status != OutboundEntityStatus::blockedByConflict;
    }
    auto next = emit.state();
    next.getOrderStatus = Progress::success;
    next.order = order;
    next.canEdit = canEdit;
    next.errorSellers = std::move(sellers);
    emit(std::move(next));
}

QCoro::Task<> OrderBloc::onGetCustomer(GetCustomer e, Emit emit) {
    auto busy = emit.state();
    busy.getCustomerStatus = Progress::inProgress;
    emit(std::move(busy));
    auto reading = attempt(_repository->getCustomer(e.customerId));
    const Attempt<std::optional<CustomerEntity>> read = co_await emit.guard(std::move(reading));
    auto next = emit.state();
    if (read.failure) {
        Log::e(QStringLiteral("OrderBloc error"), read.failure);
        next.getCustomerStatus = Progress::failure;
    } else {
        next.customer = *read.value;
        next.getCustomerStatus = Progress::success;
    }
    emit(std::move(next));
}

QCoro::Task<> OrderBloc::onRequestDelete(Emit emit) {
    const OrderEntity order = emit.state().order;
    if (_sync.isOnline && !_sync.isOnline()) {
        emit.effect(DeletionRefused{DeleteRefusal::noConnection});
        co_return;
    }
    if (order.orderType == QStringLiteral("SALE") && hasReturnedLines(order)) {
        emit.effect(DeletionRefused{DeleteRefusal::saleWithReturns});
        co_return;
    }
    if (isPaidWithMarvoPay(order)) {
        emit.effect(DeletionRefused{DeleteRefusal::paidByQr});
        co_return;
    }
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
    emit.effect(ConfirmDeletion{statusOfOrder() == OutboundEntityStatus::failed});
}

QCoro::Task<> OrderBloc::runAction(Emit emit, QCoro::Task<> action, std::optional<OrderEffect> onSuccess, QString what) {
    auto busy = emit.state();
    busy.actionStatus = Progress::inProgress;
    emit(std::move(busy));
    auto running = attempt(std::move(action));
    const Attempt<void> done = co_await emit.guard(std::move(running));
    auto next = emit.state();
    if (done.failure) {
        Log::e(QStringLiteral("OrderBloc error: ") + what, done.failure);
        next.actionStatus = Progress::failure;
        emit(std::move(next));
        emit.effect(OrderActionFailed{messageOf(done.failure)});
        co_return;
    }
    next.actionStatus = Progress::success;
    emit(std::move(next));
    if (onSuccess) emit.effect(*onSuccess);
}

}  // namespace marvo::order_view
