/*
 * Sends order operations to the server and routes operations of every kind to the delivery
 * registered for them. Before a send, validation checks that the order still exists and that its
 * revision is the one the operation was queued for. The send picks the remote call by kind, brings
 * each result into one variable and has it classified in one place, which gives the outcome and at
 * most one notice for the engine. The router holds pairs of kind and delivery and passes both
 * calls on to the match.
 */
#include "features/sync_engine/outbound_sync/data/repositories/order_outbound_repository_impl.h"

#include <algorithm>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_response_classifier.h"

namespace marvo {
namespace {

OutboundError dangling(const QString& id) {
    return OutboundError::invariantViolation(QStringLiteral("dangling_source"),
                                             QStringLiteral("the order %1 no longer exists locally").arg(id));
}

// The server says it has no such order: HTTP 404, or a verdict that says so.
bool saysNotFound(const OrderOfflineResult& result) {
    // Only an answer that refuses the operation can say not found; an unknown outcome never does.
    // One error is enough: code 404 with any text, or another code with a text such as "Order Not
    // Found".
    const auto* answered = std::get_if<OrderOfflineAnswered>(&result);
    if (!answered || !answered->refused) return false;
    return std::any_of(answered->errors.begin(), answered->errors.end(), [](const OrderOfflineError& e) {
        return e.code == 404 || e.message.contains(QLatin1String("not found"), Qt::CaseInsensitive);
    });
}

// Tells whether the operation was queued to wait for a customer. The send uses it to decide if a
// customer unknown to the server deserves a notice.
bool carriesCustomerDependency(const OutboundOperation& operation) {
    for (const auto& d : operation.dependencies) {
        const auto* entity = std::get_if<EntityExistsDependency>(&d);
        if (entity && entity->entityType == OutboundEntityType::customer) return true;
    }
    return false;
}

}  // namespace

OrderOutboundRepositoryImpl::OrderOutboundRepositoryImpl(OrderDao& orders, OutboundOperationDao& queue,
                                                         std::shared_ptr<OrderOutboundRemoteDataSource> remote)
    : _orders(orders), _queue(queue), _remote(std::move(remote)) {}

QCoro::Task<std::optional<OutboundError>> OrderOutboundRepositoryImpl::validate(OutboundOperation operation) {
    auto reading = _orders.get(operation.entityId);
    const auto order = co_await reading;
    if (!order) co_return dangling(operation.entityId);
    // A delete or an eposLogUpload passes at any revision, though the order must still exist
    // locally, as the check above comes first. Other kinds pass here only on an exact match.
    if (operation.kind == OutboundOperationKind::orderDelete || operation.kind == OutboundOperationKind::eposLogUpload ||
        order->localRevision == operation.sourceRevision)
        co_return std::nullopt;
    if (operation.kind == OutboundOperationKind::orderCreate) {
        // A newer revision travels with a follow-up edit or delete; the create carries the order as it is now.
        auto followUps = _queue.getByEntityIds(QStringList{operation.entityId},
                                               {OutboundOperationStatus::pending, OutboundOperationStatus::running,
                                                OutboundOperationStatus::blocked, OutboundOperationStatus::retryWait,
                                                OutboundOperationStatus::failedPermanent});
        const auto found = co_await followUps;
        // A create queued at revision 3 for an order now at 4 passes when an edit or delete is
        // found in one of the listed states. Without one, nothing would carry the later change as
        // its own operation, and the mismatch below is reported.
        for (const auto& r : found)
            if (r.kind == OutboundOperationKind::orderEdit || r.kind == OutboundOperationKind::orderDelete)
                co_return std::nullopt;
    }
    co_return OutboundError::invariantViolation(QStringLiteral("revision_mismatch"),
                                                QStringLiteral("order revision changed before sending"));
}

QCoro::Task<OutboundSendOutcome> OrderOutboundRepositoryImpl::send(OutboundOperation operation) {
    // Every branch below fills this, which the classification relies on when it dereferences it.
    std::optional<OrderOfflineResult> result;
    if (operation.kind == OutboundOperationKind::orderDelete) {
        auto removing = _remote->remove(operation.entityId);
        // A not-found answer counts as done only after an earlier attempt that may have landed. On
        // a first attempt the refusal stays and is classified like any other.
        result = co_await removing;
        // Whether the answer came over HTTP or in the websocket verdict, the queue's record tells
        // whether an earlier attempt may have deleted the order already.
        if (saysNotFound(*result) && operation.earlierAttemptMayHaveLanded()) {
            // The earlier attempt deleted it: what this one was for is done.
            Log::i(QStringLiteral("OrderOutboundRepository: order %1 is already gone from the server after an attempt "
                                  "whose answer was lost — its deletion is done")
                       .arg(operation.entityId));
            result = OrderOfflineAnswered{};
        }
    } else {
        auto reading = _orders.get(operation.entityId);
        const auto order = co_await reading;
        if (!order) {
            // An order that has gone is put into a result too, so it takes the same way through
            // the classifier as the remote answers.
            result = OrderOfflineUnknown{dangling(operation.entityId)};
        } else if (operation.kind == OutboundOperationKind::orderCreate) {
            // An unset skipOfd flag counts as true; only an explicit false turns it off.
            auto creating = _remote->createOffline(*order, operation.flags.skipOfd.value_or(true));
            result = co_await creating;
        } else if (operation.kind == OutboundOperationKind::orderEdit) {
            auto editing = _remote->edit(*order, operation);
            result = co_await editing;
        } else {
            // Any kind not named above ends up here. A new kind given to this delivery needs its
            // own branch, or its order would go to uploadEposLog.
            auto uploading = _remote->uploadEposLog(*order);
            result = co_await uploading;
        }
    }
    const OrderClassification c = OutboundResponseClassifier::classifyOrder(*result);
    OutboundSendOutcome out{c.result, c.rawErrorJson, std::nullopt};
    // The order is read again because the local read above is gone with its branch, and a delete
    // made none. If the order or its detail is missing, the notice goes out without the shop and
    // shift ids.
    if (c.historyClosed) {
        auto reading = _orders.get(operation.entityId);
        const auto order = co_await reading;
        const auto detail = order ? order->orderDetail : std::nullopt;
        OutboundEngineNotice notice;
        notice.kind = OutboundEngineNotice::Kind::historyClosed;
        notice.operationId = operation.operationId;
        notice.entityId = operation.entityId;
        notice.message = QStringLiteral("the cash shift of order %1 is closed on the server").arg(operation.entityId);
        if (detail) {
            notice.shopId = detail->shopId;
            notice.cashboxId = detail->cashboxId;
            notice.cashboxHistoryId = detail->cashboxHistoryId;
        }
        out.notice = notice;
    } else if (c.unknownCustomer && !carriesCustomerDependency(operation)) {
        // This is reached only when the shift is not reported closed. An operation that did wait
        // for a customer raises no notice here.
        OutboundEngineNotice notice;
        notice.kind = OutboundEngineNotice::Kind::invariantViolation;
        notice.operationId = operation.operationId;
        notice.entityId = operation.entityId;
        notice.message = QStringLiteral("the server does not know the customer of order %1, which waited for no customer")
                             .arg(operation.entityId);
        out.notice = notice;
    }
    co_return out;
}

QCoro::Task<std::optional<OutboundOrderShift>> OrderOutboundRepositoryImpl::shiftOf(OutboundOperation operation) {
    auto reading = _orders.get(operation.entityId);
    const auto order = co_await reading;
    // An order that is not there gives null, while an order without detail gives a shift with its
    // default fields, so a caller can tell the two apart.
    if (!order) co_return std::nullopt;
    if (!order->orderDetail) co_return OutboundOrderShift{};
    co_return OutboundOrderShift{order->orderDetail->shopId, order->orderDetail->cashboxId, order->orderDetail->cashboxHistoryId};
}

QCoro::Task<QStringList> OrderOutboundRepositoryImpl::changeHistoryIds(QString cashboxId, QString newCashboxHistoryId,
                                                                      std::optional<QString> oldCashboxHistoryId) {
    // The exception is kept so that it can be logged and thrown on outside the handler. The try
    // block leaves only by returning or throwing, so the pointer is set when it is rethrown, and
    // the caller sees the original exception.
    std::exception_ptr failure;
    try {
        auto moving = _orders.moveUnsentToShift(cashboxId, newCashboxHistoryId, oldCashboxHistoryId);
        QStringList moved = co_await moving;
        co_return moved;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("OrderOutboundRepository: moving orders onto the new shift failed"), failure);
    std::rethrow_exception(failure);
}

void OutboundKindRouter::add(OutboundOperationKind kind, std::shared_ptr<OutboundDelivery> delivery) {
    // Duplicates are not refused. The look-up returns the first match, so a second delivery for a
    // kind gets no operations, yet it still counts in the worst case.
    _deliveries.emplace_back(kind, std::move(delivery));
}

std::shared_ptr<OutboundDelivery> OutboundKindRouter::of(OutboundOperationKind kind) const {
    for (const auto& [k, d] : _deliveries)
        if (k == kind) return d;
    return nullptr;
}

// The longest of the registered deliveries sets the figure: 428,000 ms beside 90,000 ms gives
// 428,000. With none registered it is 0.
std::chrono::milliseconds OutboundKindRouter::worstCaseSend() const {
    std::chrono::milliseconds worst{0};
    for (const auto& [k, d] : _deliveries) worst = std::max(worst, d->worstCaseSend());
    return worst;
}

QCoro::Task<std::optional<OutboundError>> OutboundKindRouter::validate(OutboundOperation operation) {
    // The local shared pointer keeps the delivery alive while its task is suspended.
    auto delivery = of(operation.kind);
    if (!delivery)
        co_return OutboundError::invariantViolation(QStringLiteral("local_validation"),
                                                    QStringLiteral("nothing delivers ") + QString::fromLatin1(enumName(operation.kind)));
    auto checking = delivery->validate(operation);
    co_return co_await checking;
}

QCoro::Task<OutboundSendOutcome> OutboundKindRouter::send(OutboundOperation operation) {
    // A missing delivery is checked for again, so that a send without a prior validation ends in a
    // failed outcome and not in a null call.
    auto delivery = of(operation.kind);
    if (!delivery)
        co_return OutboundSendOutcome{OutboundFailed{OutboundError::invariantViolation(
                                          QStringLiteral("local_validation"), QStringLiteral("nothing delivers ") + QString::fromLatin1(enumName(operation.kind)))},
                                      std::nullopt, std::nullopt};
    auto sending = delivery->send(operation);
    co_return co_await sending;
}

}  // namespace marvo
