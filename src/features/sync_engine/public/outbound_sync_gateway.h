#pragma once

// The outbound side as the session offers it to other features: the gateway that the session's
// start, the main window (unsent work, closed shifts) and the order view (retries, conflicts)
// work through, and the stores it stands on.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "features/sync_engine/public/customer_conflict.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_status.h"
#include "features/sync_engine/public/product_conflict.h"
#include "shared/domain/order_entity.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;
class OutboundOperationDao;
class OutboundStatusReader;
class OutboundSyncEngine;

// What a logout would lose. The backlog of the legacy store is either counted or unknown, never
// taken as nothing when it could not be read.
struct OutboundExitSummary {
    int unresolvedCount = 0;           // unresolved operations plus the counted legacy backlog
    bool hasPermanentFailures = false;  // some operation failed for good and needs the user
    bool legacyUnknown = false;         // the legacy backlog could not be counted
    // The unresolved operations of the queue by kind (the legacy backlog and rows of an unknown
    // form are in the count alone).
    std::map<OutboundOperationKind, int> unresolvedByKind;
    [[nodiscard]] bool isClear() const { return unresolvedCount == 0 && !legacyUnknown; }
    bool operator==(const OutboundExitSummary&) const = default;
};

// The legacy store's queue as the gateway needs it. The program has no legacy store yet: the
// stand-in below is never in use and moves nothing.
class LegacyOutboundStore {
public:
    virtual ~LegacyOutboundStore() = default;
    // Moves the legacy queue of the company into the outbound queue once; never throws.
    virtual QCoro::Task<int> migrate(QString companyId) = 0;
    // Whether this run opened the legacy store at all.
    [[nodiscard]] virtual bool inUse() const = 0;
    // Unsent entries the legacy store still holds; throws when it cannot tell.
    virtual QCoro::Task<int> backlogSize() = 0;
};

class NoLegacyOutboundStore final : public LegacyOutboundStore {
public:
    QCoro::Task<int> migrate(QString companyId) override;
    [[nodiscard]] bool inUse() const override { return false; }
    QCoro::Task<int> backlogSize() override { co_return 0; }
};

// An entity whose delivery state a screen follows.
struct OutboundEntityReference {
    QString id;
    OutboundEntityKind kind = OutboundEntityKind::order;
    bool operator==(const OutboundEntityReference&) const = default;
};

// Where an order was made.
struct OrderShift {
    std::optional<QString> shopId;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    bool operator==(const OrderShift&) const = default;
};

// The order side of moving sales off a closed cash shift.
class OrderShiftMoves {
public:
    virtual ~OrderShiftMoves() = default;
    // None when the order is not stored.
    virtual QCoro::Task<std::optional<OrderShift>> shiftOf(QString orderId) = 0;
    // Moves the waiting orders of the old shift (parked baskets and orders whose creation is still
    // queued) onto the new shift and cashbox in one transaction, raising their revisions and those
    // of their open operations (running ones keep theirs). The moved ids; none on failure (logged),
    // with nothing changed.
    virtual QCoro::Task<std::optional<QStringList>> changeHistoryIds(QString cashboxId, QString newCashboxHistoryId,
                                                      QString oldCashboxHistoryId) = 0;
};

// Over the order and queue stores of the local database.
class DatabaseOrderShiftMoves final : public OrderShiftMoves {
public:
    explicit DatabaseOrderShiftMoves(MarvoSqliteDatabase& db) : _db(db) {}
    QCoro::Task<std::optional<OrderShift>> shiftOf(QString orderId) override;
    QCoro::Task<std::optional<QStringList>> changeHistoryIds(QString cashboxId, QString newCashboxHistoryId,
                                                             QString oldCashboxHistoryId) override;

private:
    MarvoSqliteDatabase& _db;
};

// The session's one object between the screens (sales, shifts, logout) and the outbound queue and
// engine. It keeps no state of its own: every command reads the queue anew.
class OutboundSyncGateway {
public:
    // The last error code of an order creation refused because its cash shift is closed.
    static constexpr const char* closedShiftCode = "20048";

    struct Parts {
        std::shared_ptr<OutboundOperationDao> queue;
        std::shared_ptr<OutboundSyncEngine> engine;
        std::shared_ptr<OutboundStatusReader> reader;
        std::shared_ptr<LegacyOutboundStore> legacy;
        std::shared_ptr<OrderShiftMoves> orders;
        std::shared_ptr<LocalStorage> settings;
        // The offer of a parked product creation; none when the operation is no product conflict.
        std::function<QCoro::Task<std::optional<ProductConflictOffer>>(OutboundOperation)> productConflictOffer;
        // The offer of a customer creation refused over its phone; none for any other operation.
        std::function<QCoro::Task<std::optional<CustomerConflictOffer>>(OutboundOperation)> customerConflictOffer;
    };
    explicit OutboundSyncGateway(Parts parts);
    ~OutboundSyncGateway();
    OutboundSyncGateway(const OutboundSyncGateway&) = delete;
    OutboundSyncGateway& operator=(const OutboundSyncGateway&) = delete;

    // Once per session: first status snapshot, legacy queue moved, status followed, engine started.
    // Errors reach the caller.
    QCoro::Task<> start();

    // Closed cash shifts that still hold sales of this workstation, in the current shop.
    [[nodiscard]] Stream<ClosedHistoryData> closedShifts() const { return _closedShifts; }
    // The shift of the first sale the server refused as booked on a closed shift; never throws.
    QCoro::Task<std::optional<ClosedHistoryData>> refusedClosedShift();
    // The same, only for refusals on the previous shift of this workstation.
    QCoro::Task<std::optional<ClosedHistoryData>> strandedClosedShift();
    // Moves the sales of the old shift onto the new one and retries their creation; never throws.
    // False when the move or a retry failed (logged): the caller must not take the shift as done.
    QCoro::Task<bool> changeHistoryIds(QString cashboxId, QString newCashboxHistoryId, QString oldCashboxHistoryId);
    // What a logout would lose, over every company's queue (a logout wipes them all). A failing
    // queue read reaches the caller; a failing legacy count gives `legacyUnknown`.
    QCoro::Task<OutboundExitSummary> exitSummary();
    // The delivery state of a customer, each change once; an empty id never emits.
    [[nodiscard]] Stream<outbound::OutboundEntityStatus> statusOf(QString customerId) const;
    // The states of the references with an id, in their order, each change of the list once; none
    // with an id: a stream that never emits.
    [[nodiscard]] Stream<std::vector<outbound::OutboundEntityStatus>> watchStatuses(
        std::vector<OutboundEntityReference> references) const;
    // The status reader's latest snapshot, without waiting.
    [[nodiscard]] const outbound::OutboundStatusSnapshot& getStatusSnapshot() const;
    // Retries the order's open create, edit and delete operations; the kinds retried, in that order.
    QCoro::Task<std::vector<OutboundOperationKind>> retryOrder(QString orderId);

    // The product conflicts that hold the order back, through its operations and what they wait
    // for, each product once, in the order found; never throws (logged, empty).
    QCoro::Task<std::vector<ProductConflictOffer>> getProductConflicts(QString orderId);
    // Sends every product of those conflicts again unchanged, one after another; how many.
    // Errors of the engine reach the caller.
    QCoro::Task<int> retryProductConflicts(QString orderId);

    // The conflict offer of the customer's refused creation; none when its creation is not parked
    // on a phone conflict. Never throws (logged, none).
    QCoro::Task<std::optional<CustomerConflictOffer>> customerConflictOf(QString customerId);
    // Settles the customer's phone conflict as the user decided; without a conflict of that
    // customer it logs that there is nothing to resolve. Errors of the engine reach the caller.
    QCoro::Task<> resolveCustomerConflict(QString localCustomerId, CustomerConflictResolution resolution);

    // Stops following the engine's notices (the session ends).
    void dispose();

private:
    QCoro::Task<std::optional<ClosedHistoryData>> findRefused(std::function<bool(const QString&)> acceptHistory);
    [[nodiscard]] bool isOwnHistory(const std::optional<QString>& historyId) const;
    [[nodiscard]] bool isActiveShop(const std::optional<QString>& shopId) const;

    Parts _p;
    Stream<ClosedHistoryData> _closedShifts;
    Subscription _notices;
};

}  // namespace marvo
