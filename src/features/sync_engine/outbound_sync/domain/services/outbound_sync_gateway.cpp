/*
 * Puts the outbound queue, the engine that sends it, the order store and the status reader behind
 * one set of calls. Queries read the queue's records directly, while retries and conflict
 * decisions go through the engine, and moving orders to another shift goes through the order
 * store. An order's or customer's operations are found by deduplication keys built from its id,
 * and settled ones are passed over. The engine's closed-shift notices are filtered against the
 * current settings and passed on as a stream until dispose(). start() has a fixed order, with the
 * engine last.
 */
#include "features/sync_engine/public/outbound_sync_gateway.h"

#include <QSet>

#include <algorithm>
#include <map>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/outbound_operation_status.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/services/session/session_engine.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_delivery_values.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

namespace marvo {
namespace {

using OpStatus = OutboundOperationStatus;
using OpKind = OutboundOperationKind;

// An empty status gives false, so callers skip such a record just like a settled one. findRefused
// relies on failedPermanent being among the open statuses, as it looks for refused operations in a
// load restricted to them.
bool isUnresolved(const std::optional<OpStatus>& status) {
    return status && std::find(openOutboundStatuses.begin(), openOutboundStatuses.end(), *status) != openOutboundStatuses.end();
}

// Built from the same list that isUnresolved tests, so a query by these statuses and a later check
// of a single record agree.
OutboundOperationDao::Statuses unresolvedStatuses() {
    return {openOutboundStatuses.begin(), openOutboundStatuses.end()};
}

// An empty string counts as no value, so an id stored as "" is treated like a missing one.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// The order of the rows matters: retryOrder walks them from top to bottom, so an order's creation
// is requeued before its edit and its deletion.
const std::pair<OpKind, QString (*)(const QString&)> orderKeys[] = {{OpKind::orderCreate, &OutboundDeduplicationKeys::orderCreate},
                                                                   {OpKind::orderEdit, &OutboundDeduplicationKeys::orderEdit},
                                                                   {OpKind::orderDelete, &OutboundDeduplicationKeys::orderDelete}};

}  // namespace

// Does no work on the queue and ignores the company id; start() discards the result, so the 0 only
// lets startup go on.
QCoro::Task<int> NoLegacyOutboundStore::migrate(QString) {
    logStandInOnce(QStringLiteral("The legacy outbound migration"));
    co_return 0;
}

// ---- DatabaseOrderShiftMoves ----

QCoro::Task<std::optional<OrderShift>> DatabaseOrderShiftMoves::shiftOf(QString orderId) {
    // nullopt means the order is not stored. An order stored without detail gives an OrderShift
    // whose fields are left at their defaults.
    auto read = _db.dao<OrderDao>().get(orderId);
    const std::optional<OrderSnapshot> order = co_await read;
    if (!order) co_return std::nullopt;
    OrderShift shift;
    if (order->orderDetail) {
        shift.shopId = order->orderDetail->shopId;
        shift.cashboxId = order->orderDetail->cashboxId;
        shift.cashboxHistoryId = order->orderDetail->cashboxHistoryId;
    }
    co_return shift;
}

QCoro::Task<std::optional<QStringList>> DatabaseOrderShiftMoves::changeHistoryIds(QString cashboxId,
                                                                                  QString newCashboxHistoryId,
                                                                                  QString oldCashboxHistoryId) {
    // The queue tables are named besides the order tables because the move also changes the
    // orders' waiting operations.
    QStringList tables = OrderDao::allTables();
    tables += OutboundOperationDao::queueTables();
    // One transaction in the order store: the unsent and parked orders of the old shift, their
    // revision raised, and their waiting order operations following it.
    auto move = [cashboxId, newCashboxHistoryId, oldCashboxHistoryId](Sql& sql) {
        // An empty old shift id is passed on as "none given" rather than as a shift whose id is
        // the empty string.
        const std::optional<QString> old =
            oldCashboxHistoryId.isEmpty() ? std::nullopt : std::optional<QString>(oldCashboxHistoryId);
        return OrderDao::moveUnsentToShift(sql, cashboxId, newCashboxHistoryId, old);
    };
    // Stays empty only when the write throws, which keeps failure apart from a move that found
    // nothing: zero moved orders is an empty list, and the gateway reports that as success.
    std::optional<QStringList> moved;
    try {
        auto write = _db.write(tables, move);
        moved = co_await write;
    } catch (...) {
        Log::e(QStringLiteral("OrderOutboundRepository: moving orders onto the new shift failed"), std::current_exception());
    }
    co_return moved;
}

// ---- OutboundSyncGateway ----

OutboundSyncGateway::OutboundSyncGateway(Parts parts) : _p(std::move(parts)) {
    Stream<ClosedHistoryData> out = _closedShifts;
    // Held by the gateway: the listener ends with it, so it never reads settings that are gone.
    _notices = _p.engine->notices().listen([this, out](const OutboundEngineNotice& notice) {
        if (notice.kind != OutboundEngineNotice::Kind::historyClosed) return;
        // The settings are read when the notice arrives, so it is judged by the shift and shop of
        // that moment. A notice without a history id is dropped, but one without a shop id passes.
        if (!isOwnHistory(notice.cashboxHistoryId) || !isActiveShop(notice.shopId)) return;
        out.add(ClosedHistoryData{notice.shopId, notice.cashboxId, notice.cashboxHistoryId});
    });
}

OutboundSyncGateway::~OutboundSyncGateway() = default;

// Ends the engine listener, after which closed shifts no longer reach the gateway's stream.
void OutboundSyncGateway::dispose() { _notices.cancel(); }

// The previous shift counts as own too: refusals for its sales can still turn up after a new shift
// has been opened, and strandedClosedShift looks for exactly those.
bool OutboundSyncGateway::isOwnHistory(const std::optional<QString>& historyId) const {
    if (!present(historyId)) return false;
    return historyId == _p.settings->historyId() || historyId == _p.settings->previousHistoryId();
}

// Only two known and different ids are a mismatch. Notice shop A with current shop B gives false;
// with either side missing or empty the answer is true.
bool OutboundSyncGateway::isActiveShop(const std::optional<QString>& shopId) const {
    const std::optional<QString> current = _p.settings->currentShopId();
    return !present(shopId) || !present(current) || shopId == current;
}

// Each step is awaited before the next, and one that throws stops the rest. The engine comes last
// because its start runs the first pass, which must not begin before the migration has finished.
QCoro::Task<> OutboundSyncGateway::start() {
    auto reader = _p.reader;
    auto engine = _p.engine;
    auto legacy = _p.legacy;
    auto refresh = reader->refresh();
    co_await refresh;
    auto migrate = legacy->migrate(_p.settings->companyId());
    co_await migrate;
    auto follow = reader->start();
    co_await follow;
    auto run = engine->start();
    co_await run;
}

// Searches the company's open operations for a sale refused over a closed shift and returns the
// shift of the first one that acceptHistory lets through. An error is logged and also ends in
// nullopt, so callers cannot tell it from finding nothing.
QCoro::Task<std::optional<ClosedHistoryData>> OutboundSyncGateway::findRefused(std::function<bool(const QString&)> acceptHistory) {
    try {
        auto queue = _p.queue;
        auto orders = _p.orders;
        auto load = queue->getByStatuses(_p.settings->companyId(), unresolvedStatuses());
        const OutboundOperationDao::Records open = co_await load;
        for (const OutboundOperationRecord& operation : open) {
            // Refused edits and deletions do not count, nor do creations that failed for good with
            // another error code.
            if (operation.kind != OpKind::orderCreate || operation.status != OpStatus::failedPermanent ||
                operation.lastErrorCode != QLatin1String(closedShiftCode))
                continue;
            // The shift is taken from the order as stored now, not from the refused operation, so
            // an order that has since been moved is judged by its new shift.
            auto read = orders->shiftOf(operation.entityId);
            const std::optional<OrderShift> shift = co_await read;
            if (!shift || !present(shift->cashboxHistoryId) || !isActiveShop(shift->shopId) ||
                !acceptHistory(*shift->cashboxHistoryId))
                continue;
            Log::i(QStringLiteral("OutboundSyncGateway: sales are parked on the closed shift ") + *shift->cashboxHistoryId +
                   QStringLiteral(" [order=") + operation.entityId + QStringLiteral(", currentShift=") +
                   _p.settings->historyId().value_or(QString()) + u']');
            // One parked sale is enough to name the shift; further shifts with parked sales show
            // up only in a later call, once this one no longer matches.
            co_return ClosedHistoryData{shift->shopId, shift->cashboxId, shift->cashboxHistoryId};
        }
    } catch (...) {
        Log::e(QStringLiteral("OutboundSyncGateway: looking for sales parked on a closed shift failed"), std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ClosedHistoryData>> OutboundSyncGateway::refusedClosedShift() {
    // Accepts every shift id, including ones that are neither this register's current nor its
    // previous shift; the shop check in findRefused still applies.
    std::function<bool(const QString&)> any = [](const QString&) { return true; };
    auto find = findRefused(any);
    co_return co_await find;
}

QCoro::Task<std::optional<ClosedHistoryData>> OutboundSyncGateway::strandedClosedShift() {
    const std::optional<QString> current = _p.settings->historyId();
    // Taking the current shift out of the own ones leaves just the previous. With current S2 and
    // previous S1, a sale on S1 is accepted, while S2 and an older S0 are not.
    std::function<bool(const QString&)> previousOnly = [this, current](const QString& historyId) {
        return historyId != current && isOwnHistory(historyId);
    };
    auto find = findRefused(previousOnly);
    co_return co_await find;
}

// The move comes before the retries, so a requeued creation finds its order already on the new
// shift. True means the move went through, even for zero orders. False means that it failed, or
// that a lookup or retry after it threw, in which case the orders have already moved.
QCoro::Task<bool> OutboundSyncGateway::changeHistoryIds(QString cashboxId, QString newCashboxHistoryId,
                                                        QString oldCashboxHistoryId) {
    try {
        auto queue = _p.queue;
        auto engine = _p.engine;
        auto orders = _p.orders;
        auto move = orders->changeHistoryIds(cashboxId, newCashboxHistoryId, oldCashboxHistoryId);
        const std::optional<QStringList> result = co_await move;
        // After a failed move the list is empty, so the loop does nothing and the missing result
        // makes the return value false.
        const QStringList moved = result.value_or(QStringList());
        Log::i(QStringLiteral("OutboundSyncGateway: moved ") + QString::number(moved.size()) +
               QStringLiteral(" order(s) from shift ") + oldCashboxHistoryId + QStringLiteral(" onto ") +
               newCashboxHistoryId + QStringLiteral(" [cashboxId=") + cashboxId + u']');
        for (const QString& id : moved) {
            auto lookup = queue->getByDeduplicationKey(OutboundDeduplicationKeys::orderCreate(id));
            const std::optional<OutboundOperationRecord> creation = co_await lookup;
            // A moved order may have no creation in the queue or one that is already settled;
            // neither needs another send.
            if (!creation || !isUnresolved(creation->status)) continue;
            auto retry = engine->retry(creation->operationId);
            co_await retry;
        }
        co_return result.has_value();
    } catch (...) {
        Log::e(QStringLiteral("OutboundSyncGateway: moving orders onto the new shift failed"), std::current_exception());
    }
    co_return false;
}

// Counts the work of every company, not only the session's. Errors from the queue itself reach the
// caller; only a failing legacy count is caught.
QCoro::Task<OutboundExitSummary> OutboundSyncGateway::exitSummary() {
    auto queue = _p.queue;
    auto legacy = _p.legacy;
    auto load = queue->getByStatusesInEveryCompany();
    const OutboundOperationDao::Records open = co_await load;
    OutboundExitSummary summary;
    for (const OutboundOperationRecord& operation : open) {
        // Checked again here so that the total rests on the same open statuses as the other calls,
        // whichever rows the query's default selects.
        if (!isUnresolved(operation.status)) continue;
        summary.unresolvedCount += 1;
        summary.unresolvedByKind[operation.kind] += 1;
        summary.hasPermanentFailures = summary.hasPermanentFailures || operation.status == OpStatus::failedPermanent;
    }
    // Rows another build wrote in a form this one cannot read are still work the server may lack.
    auto unreadable = queue->countUnreadableUnsettled();
    // These rows raise the total but have no entry in unresolvedByKind, as do the legacy ones
    // below. With 3 readable, 2 unreadable and 4 legacy items the total is 9, while the kinds add
    // up to 3.
    summary.unresolvedCount += co_await unreadable;
    if (legacy->inUse()) {
        try {
            auto count = legacy->backlogSize();
            summary.unresolvedCount += co_await count;
        } catch (...) {
            Log::e(QStringLiteral("OutboundSyncGateway.exitSummary: the legacy side could not be surveyed"),
                   std::current_exception());
            // The total then leaves out the legacy side and is only a lower bound; the flag tells
            // the caller so.
            summary.legacyUnknown = true;
        }
    }
    co_return summary;
}

Stream<outbound::OutboundEntityStatus> OutboundSyncGateway::statusOf(QString customerId) const {
    if (customerId.isEmpty()) return {};
    // The snapshot is narrowed to this customer before distinct(), so the comparison is between
    // the customer's statuses and not between whole snapshots.
    return _p.reader->snapshots()
        .map([customerId](const outbound::OutboundStatusSnapshot& snapshot) {
            return snapshot.of(customerId, OutboundEntityKind::customer);
        })
        .distinct();
}

Stream<std::vector<outbound::OutboundEntityStatus>> OutboundSyncGateway::watchStatuses(
    std::vector<OutboundEntityReference> references) const {
    // Removing empty ids shifts the positions: references A, "", B yield two statuses, with B's at
    // index 1. Callers must match results to the filtered list, not to the one they passed.
    std::erase_if(references, [](const OutboundEntityReference& r) { return r.id.isEmpty(); });
    if (references.empty()) return {};
    return _p.reader->snapshots()
        .map([references](const outbound::OutboundStatusSnapshot& snapshot) {
            std::vector<outbound::OutboundEntityStatus> statuses;
            statuses.reserve(references.size());
            for (const auto& r : references) statuses.push_back(snapshot.of(r.id, r.kind));
            return statuses;
        })
        .distinct();
}

// Returns a reference rather than a copy, so its lifetime and content are the reader's affair.
const outbound::OutboundStatusSnapshot& OutboundSyncGateway::getStatusSnapshot() const { return _p.reader->read(); }

// Returns the kinds that were requeued. An error is not caught here: it reaches the caller, and
// operations retried before it stay retried.
QCoro::Task<std::vector<OutboundOperationKind>> OutboundSyncGateway::retryOrder(QString orderId) {
    auto queue = _p.queue;
    auto engine = _p.engine;
    std::vector<OutboundOperationKind> retried;
    for (const auto& [kind, keyOf] : orderKeys) {
        auto lookup = queue->getByDeduplicationKey(keyOf(orderId));
        const std::optional<OutboundOperationRecord> operation = co_await lookup;
        if (!operation || !isUnresolved(operation->status)) continue;
        auto retry = engine->retry(operation->operationId);
        co_await retry;
        retried.push_back(kind);
    }
    if (retried.empty()) Log::i(QStringLiteral("OutboundSyncGateway: nothing to retry for order ") + orderId);
    co_return retried;
}

// Walks from the order's own operations through the operations they wait for, and offers each
// conflicting product once. If an order's edit waits for its creation and the creation needs
// product P, P is found by way of the creation.
QCoro::Task<std::vector<ProductConflictOffer>> OutboundSyncGateway::getProductConflicts(QString orderId) {
    std::vector<ProductConflictOffer> offers;
    if (orderId.isEmpty()) co_return offers;
    auto queue = _p.queue;
    auto offerOf = _p.productConflictOffer;
    try {
        std::vector<OutboundOperationRecord> work;
        for (const auto& [kind, keyOf] : orderKeys) {
            auto lookup = queue->getByDeduplicationKey(keyOf(orderId));
            if (auto found = co_await lookup) work.push_back(std::move(*found));
        }
        QSet<QString> seen;
        QSet<QString> offered;
        while (!work.empty()) {
            const OutboundOperationRecord operation = std::move(work.back());
            work.pop_back();
            // The seen set ends the walk when operations wait for each other in a circle, and
            // spares a parent shared by several operations a second visit. A settled operation is
            // not followed, as its dependencies hold nothing back any more.
            if (!isUnresolved(operation.status) || seen.contains(operation.operationId)) continue;
            seen.insert(operation.operationId);
            for (const auto& dependency : operation.dependencies) {
                if (const auto* waits = std::get_if<OutboundOperationDependencyRecord>(&dependency)) {
                    auto lookup = queue->getByOperationId(waits->operationId);
                    if (auto found = co_await lookup) work.push_back(std::move(*found));
                    continue;
                }
                const auto& entity = std::get<OutboundEntityDependencyRecord>(dependency);
                // Only products that produced an offer are remembered; one without an offer is
                // looked up again when another operation names it.
                if (entity.entityType != OutboundEntityType::product || offered.contains(entity.entityId)) continue;
                auto lookup = queue->getByDeduplicationKey(OutboundDeduplicationKeys::productCreate(entity.entityId));
                const auto create = co_await lookup;
                if (!create) continue;
                const auto asOperation = StoredOutboundOperationMapper::toDomain(*create);
                // Skips a creation that cannot be mapped to the domain or is not in conflict.
                // Without an offer function nothing can be offered, so the result stays empty.
                if (!asOperation || !asOperation->isProductConflict() || !offerOf) continue;
                auto asking = offerOf(*asOperation);
                if (auto offer = co_await asking) {
                    offered.insert(entity.entityId);
                    offers.push_back(std::move(*offer));
                }
            }
        }
    } catch (...) {
        Log::e(QStringLiteral("OutboundSyncGateway: reading the product conflicts of order ") + orderId + QStringLiteral(" failed"),
               std::current_exception());
        // Offers gathered before the error are dropped, so the caller gets the full list or none.
        co_return std::vector<ProductConflictOffer>{};
    }
    co_return offers;
}

// The result equals the number of conflicting products, since getProductConflicts lists each
// product once. Zero may also mean that reading the conflicts failed.
QCoro::Task<int> OutboundSyncGateway::retryProductConflicts(QString orderId) {
    auto engine = _p.engine;
    auto reading = getProductConflicts(orderId);
    const std::vector<ProductConflictOffer> offers = co_await reading;
    if (offers.empty()) {
        Log::i(QStringLiteral("OutboundSyncGateway: no product conflict to retry for order ") + orderId);
        co_return 0;
    }
    for (const auto& offer : offers) {
        // The default decision is retryUnchanged, with no edited fields and without cancelling
        // dependent transactions.
        auto retrying = engine->resolveProductConflict(offer.operationId, ProductConflictDecision{});
        co_await retrying;
    }
    co_return static_cast<int>(offers.size());
}

// Unlike the product walk, this checks only that the creation failed for good; whether the refusal
// is a conflict to be offered is left to the offer function, which may return nothing.
QCoro::Task<std::optional<CustomerConflictOffer>> OutboundSyncGateway::customerConflictOf(QString customerId) {
    if (customerId.isEmpty() || !_p.customerConflictOffer) co_return std::nullopt;
    auto queue = _p.queue;
    auto offerOf = _p.customerConflictOffer;
    try {
        auto lookup = queue->getByDeduplicationKey(OutboundDeduplicationKeys::customerCreate(customerId));
        const auto create = co_await lookup;
        if (!create || create->status != OutboundOperationStatus::failedPermanent) co_return std::nullopt;
        const auto asOperation = StoredOutboundOperationMapper::toDomain(*create);
        if (!asOperation) co_return std::nullopt;
        auto asking = offerOf(*asOperation);
        // Awaited inside the try block, so an error thrown while the offer is being made is logged
        // here and becomes nullopt.
        co_return co_await asking;
    } catch (...) {
        Log::e(QStringLiteral("OutboundSyncGateway: reading the customer conflict of ") + customerId + QStringLiteral(" failed"),
               std::current_exception());
    }
    co_return std::nullopt;
}

// The conflict is read afresh and the operation id taken from that offer. A decision that arrives
// after the creation was settled or requeued is therefore logged and dropped, not applied.
QCoro::Task<> OutboundSyncGateway::resolveCustomerConflict(QString localCustomerId, CustomerConflictResolution resolution) {
    auto engine = _p.engine;
    auto reading = customerConflictOf(localCustomerId);
    const auto offer = co_await reading;
    if (!offer) {
        Log::i(QStringLiteral("OutboundSyncGateway: no customer conflict to resolve for ") + localCustomerId);
        co_return;
    }
    auto resolving = engine->resolveCustomerConflict(offer->operationId, resolution);
    co_await resolving;
}

}  // namespace marvo
