/*
 * Moves a company's unsent orders and customers from the legacy store into the SQLite outbound
 * queue. run() is the guarded entry: it turns away an empty or already marked company and reports
 * a std::exception as 0. migrate() reads the legacy ids, then plans and stores the operations in
 * one transaction, where customers come first because orders may depend on them. Only afterwards
 * does it tell the legacy store what was taken, clear error types on orders and set the company
 * marker. A pass that fails earlier leaves the marker unset, and the lookups in the queue let a
 * repeat recognise work already stored.
 */
#include "features/sync_engine/public/legacy_outbound_migration.h"

#include <map>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/legacy_sync_state.h"
#include "core/local_source/sync_session_context.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/public/outbound_intent_service.h"

namespace marvo {
namespace {

using Kind = OutboundOperationKind;
const QString tag = QStringLiteral("LegacyOutboundMigration: ");

// A missing status compares unequal to both strings, so an absent value counts as resolved.
bool unresolved(const std::optional<QString>& status) {
    return status == QStringLiteral("PROCESS") || status == QStringLiteral("FAIL");
}

// A missing isPaid counts as unpaid and a missing deleted flag as not deleted. An order with
// status FAIL that is unpaid or deleted therefore owes no creation, though its edit or delete may
// still be pending.
bool owesCreate(const OrderSnapshot& order, const LegacyUnsentOrder& record) {
    return unresolved(record.syncStatus) && order.isPaid.value_or(false) && !order.deleted.value_or(false);
}

// Keeps an id only when the lookup returned it with false; confirmed ids and ids the lookup does
// not know are both left out. For a, b, a, c with a false, b true and c absent, the result is just
// a, since repeats collapse onto the first occurrence.
QStringList unconfirmed(Sql& sql, ConfirmableTable table, const QStringList& ids) {
    const auto confirmed = OutboundLeaseDao::serverConfirmed(sql, table, ids);
    QStringList out;
    for (const auto& id : ids) {
        const auto found = confirmed.find(id);
        if (found != confirmed.end() && !found->second && !out.contains(id)) out << id;
    }
    return out;
}

// The empty id is answered before the query, so an order or customer without an id never matches
// anything in the queue.
bool knownToQueue(Sql& sql, const QString& id) { return !id.isEmpty() && !OutboundOperationDao::referencing(sql, id).empty(); }


}  // namespace

// Answering false lets migrate() go on instead of postponing, so with this store a pass finds no
// records and still reaches the marker.
QCoro::Task<bool> EmptyLegacyIsarStore::hasLegacyBacklog() { co_return false; }
QCoro::Task<std::vector<LegacyUnsentOrder>> EmptyLegacyIsarStore::getLegacyUnsentOrders(QString) {
    Log::i(tag + QStringLiteral("the legacy store is not wired in yet — its queue reads as empty"));
    co_return std::vector<LegacyUnsentOrder>{};
}
QCoro::Task<QStringList> EmptyLegacyIsarStore::getLegacyUnsentCustomerIds(QString) { co_return QStringList{}; }
QCoro::Task<> EmptyLegacyIsarStore::markLegacyOrdersQueued(QSet<QString>) { co_return; }
QCoro::Task<> EmptyLegacyIsarStore::markLegacyCustomersQueued(QSet<QString>) { co_return; }
QCoro::Task<bool> EmptyLegacyIsarStore::forgetLegacyClientDebts(QSet<QString>) { co_return true; }

LegacyOutboundMigration::LegacyOutboundMigration(MarvoSqliteDatabase& db, LegacyIsarStore& legacy, LegacySyncState& state,
                                                 const SyncSessionContext& session, const OutboundIntentFactory& factory,
                                                 std::function<QString()> userId)
    : _db(db), _legacy(legacy), _state(state), _session(session), _factory(factory), _userId(std::move(userId)) {}

// Zero covers several outcomes: no company, already migrated, postponed, failed, or nothing to
// move. Callers cannot tell them apart from the result; the log separates the postponed and failed
// cases.
QCoro::Task<int> LegacyOutboundMigration::run(QString companyId) {
    if (companyId.isEmpty()) co_return 0;
    if (_state.isMarked(markerOf(companyId))) co_return 0;
    int built = 0;
    try {
        auto migrating = migrate(companyId);
        built = co_await migrating;
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("failed"), e);
        built = 0;
    }
    co_return built;
}

QCoro::Task<int> LegacyOutboundMigration::migrate(QString companyId) {
    auto probing = _legacy.hasLegacyBacklog();
    // Leaves before the marker is set, so the next run probes again rather than treating the
    // company as done.
    if (co_await probing) {
        Log::w(tag + QStringLiteral("the legacy side still holds unsent work marvo.sqlite lacks — postponed"));
        co_return 0;
    }
    // Both legacy reads happen before the write because the transaction body is a plain lambda and
    // cannot await.
    auto customersReading = _legacy.getLegacyUnsentCustomerIds(companyId);
    const QStringList customerIds = co_await customersReading;
    auto ordersReading = _legacy.getLegacyUnsentOrders(companyId);
    const auto records = co_await ordersReading;
    std::map<QString, LegacyUnsentOrder> byOrder;
    // One record per order id: if the store returns an id twice, the later record replaces the
    // earlier one.
    for (const auto& r : records) byOrder[r.orderId] = r;

    const QString device = _session.deviceId();
    // The callback may be unset; customer creations then carry an empty user id.
    const QString user = _userId ? _userId() : QString();
    const OutboundIntentFactory& factory = _factory;
    struct Plan {
        std::vector<OutboundOperation> operations;
        QSet<QString> customersTakenOver, customersQueued, ordersTakenOver, ordersQueued;
    };
    // Customer tables are named beside the queue's because the plan may rewrite customer rows.
    // Orders are only read inside this write.
    QStringList tables = OutboundOperationDao::queueTables();
    tables << CustomerDao::tables();
    auto planning = _db.write(TableNames(tables), [&, companyId, customerIds, byOrder, device, user](Sql& sql) {
        // Deciding what is already covered and storing what is not share one transaction, so the
        // rows written match the queue state the decision was based on.
        return sql.transaction([&]() -> Plan {
            Plan plan;
            // Customers first: an order may wait for one of them.
            std::vector<CustomerSnapshot> unsentCustomers;
            // A listed customer that SQLite does not return lands in neither set, so it is not
            // reported to the legacy store as queued.
            for (const auto& c : CustomerDao::getAll(sql, customerIds)) {
                const QString id = c.id.value_or(QString());
                if (id.isEmpty()) continue;
                if (knownToQueue(sql, id)) plan.customersTakenOver.insert(id);
                else {
                    unsentCustomers.push_back(c);
                    // This set also steers customerOf below: orders built in this pass wait for
                    // these customers whatever their confirmation says, so it must be filled
                    // before the orders are planned.
                    plan.customersQueued.insert(id);
                }
            }
            QStringList orderIds;
            for (const auto& [id, r] : byOrder) orderIds << id;
            std::vector<std::pair<LegacyUnsentOrder, OrderSnapshot>> unsent;
            for (const auto& order : OrderDao::hydrateIds(sql, orderIds)) {
                const QString id = order.id.value_or(QString());
                const auto found = byOrder.find(id);
                if (found == byOrder.end()) continue;
                // When a creation is owed, only a queued creation counts as cover. A paid order
                // with status FAIL and just an edit in the queue is still unsent, because the edit
                // does not create the order. Without an owed creation, any queued operation
                // referring to the order is enough.
                const bool covered =
                    owesCreate(order, found->second)
                        ? OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderCreate(id)).has_value()
                        : knownToQueue(sql, id);
                if (covered) plan.ordersTakenOver.insert(id);
                else unsent.emplace_back(found->second, order);
            }
            // Gives the customer an order must wait for, or nothing. The queued set is checked
            // first because a stale confirmation is cleared only later, when the operations are
            // stored; asking the server state alone would miss that customer here.
            auto customerOf = [&](const OrderSnapshot& o) -> std::optional<QString> {
                const auto id = o.orderDetail ? o.orderDetail->customerId : std::nullopt;
                if (!id || id->isEmpty()) return std::nullopt;
                if (plan.customersQueued.contains(*id)) return id;
                if (unconfirmed(sql, ConfirmableTable::customers, {*id}).isEmpty()) return std::nullopt;
                return id;
            };
            // Order lines may repeat a product, and unconfirmed() collapses them: lines p1, p1, p2
            // with only p2 confirmed give a single dependency on p1.
            auto productsOf = [&](const OrderSnapshot& o) {
                QStringList ids;
                if (o.orderDetail && o.orderDetail->orderItems)
                    for (const auto& l : *o.orderDetail->orderItems)
                        if (l.productId && !l.productId->isEmpty()) ids << *l.productId;
                return unconfirmed(sql, ConfirmableTable::products, ids);
            };
            std::vector<OutboundOperation> orderOps;
            std::map<QString, QString> parentOf;
            for (const auto& [record, order] : unsent) {
                const QString id = record.orderId;
                const auto shopId = order.orderDetail ? order.orderDetail->shopId : std::nullopt;
                const auto userId = order.orderDetail ? order.orderDetail->userId : std::nullopt;
                // An empty parent id names no parent: unrelated orders must not share one history.
                const bool hasParent = order.parentId && !order.parentId->isEmpty();
                if (owesCreate(order, record)) {
                    const bool qr = order.eposInfo && order.eposInfo->qrCodeUrl && !order.eposInfo->qrCodeUrl->isEmpty();
                    OutboundIntentFactory::OrderCreateInput in;
                    in.companyId = companyId;
                    in.deviceId = device;
                    in.hasFiscalQr = qr;
                    // An order without a parent roots its own history: order 7 gets root 7 and
                    // sequence 0. A child of 7 gets root 7 and sequence 1. The root is the direct
                    // parent's id; no further ancestors are looked up.
                    in.historyRootId = hasParent ? *order.parentId : id;
                    in.unconfirmedCustomerId = customerOf(order);
                    in.unconfirmedProductIds = productsOf(order);
                    in.orderId = id;
                    in.sequence = hasParent ? 1 : 0;
                    in.shopId = shopId;
                    in.userId = userId;
                    in.skipOfd = !qr;
                    in.sourceRevision = order.localRevision;
                    const auto intents = factory.orderCreate(in);
                    // One creation can yield several intents. Only the orderCreate one inherits
                    // the legacy attempt count and records the parent link.
                    for (auto op : intents.all()) {
                        if (op.kind == Kind::orderCreate) {
                            const qint64 attempts = _state.orderSyncAttemptsOf(id);
                            // With 3 legacy attempts the operation starts at attemptCount 3 and a
                            // fresh update time; with none, the factory's values stand.
                            if (attempts > 0) {
                                op.attemptCount = attempts;
                                op.updatedAtUtc = factory.nowUtc();
                            }
                            if (hasParent) parentOf[id] = *order.parentId;
                        }
                        orderOps.push_back(op);
                    }
                }
                // Each status is judged on its own, so an order with a failed edit and a delete in
                // PROCESS gets both operations, edit first, in addition to any creation.
                for (const auto& [kind, status] : {std::pair{Kind::orderEdit, record.editStatus}, std::pair{Kind::orderDelete, record.deleteStatus}}) {
                    if (!unresolved(status)) continue;
                    OutboundIntentFactory::OrderMutationInput in;
                    in.companyId = companyId;
                    in.deviceId = device;
                    in.kind = kind;
                    in.orderId = id;
                    in.shopId = shopId;
                    in.userId = userId;
                    in.sourceRevision = order.localRevision;
                    // Only an edit waits for products and the customer. A delete gets no entity
                    // dependencies here and can only be held back by the order's creation.
                    if (kind == Kind::orderEdit) {
                        for (const auto& p : productsOf(order))
                            in.entityDependencies.emplace_back(EntityExistsDependency{OutboundEntityType::product, p});
                        if (const auto c = customerOf(order))
                            in.entityDependencies.emplace_back(EntityExistsDependency{OutboundEntityType::customer, *c});
                    }
                    orderOps.push_back(factory.orderMutation(in));
                }
            }
            // Creation ids are collected in a full pass before any linking, because a child order
            // may stand ahead of its parent in the list.
            std::map<QString, QString> createOf;
            for (const auto& op : orderOps)
                if (op.kind == Kind::orderCreate) createOf[op.entityId] = op.operationId;
            for (auto& op : orderOps) {
                if (op.kind == Kind::orderEdit || op.kind == Kind::orderDelete) {
                    if (const auto c = createOf.find(op.entityId); c != createOf.end())
                        op.dependencies.emplace_back(OperationSucceededDependency{c->second});
                } else if (op.kind == Kind::orderCreate) {
                    const auto parent = parentOf.find(op.entityId);
                    if (parent == parentOf.end()) continue;
                    // A child waits for its parent only if the parent's creation is built in this
                    // same pass. With A and its child B both unsent, B depends on A's operation
                    // id; if A is not among them, B gets no such dependency.
                    if (const auto c = createOf.find(parent->second); c != createOf.end())
                        op.dependencies.emplace_back(OperationSucceededDependency{c->second});
                }
            }
            // Taken from the built operations, not from the unsent list: an unpaid order whose
            // only open status is its creation produces none and is not reported as queued.
            for (const auto& op : orderOps) plan.ordersQueued.insert(op.entityId);
            plan.operations = orderOps;
            for (const auto& c : unsentCustomers) {
                const auto shop = c.registeredShop ? c.registeredShop->id : std::nullopt;
                // Customer creations stand behind the orders in the list; what an order waits for
                // was already recorded on it through customerOf.
                plan.operations.push_back(factory.customerCreate(companyId, c.id.value_or(QString()), device, shop, user));
            }

            // Store them: a customer whose creation is queued now counts as unknown to the server.
            std::vector<OutboundOperationRecord> records;
            for (const auto& op : plan.operations) {
                const auto record = OutboundOperationRecordMapper::toRecord(op);
                // This check must run before appendAll. Afterwards the key would be found for the
                // new operation too, and the confirmation would never be cleared.
                if (op.kind == Kind::customerCreate && !OutboundOperationDao::getByDeduplicationKey(sql, record.deduplicationKey)) {
                    if (auto c = CustomerDao::find(sql, op.entityId); c && c->serverConfirmedAtMs) {
                        c->serverConfirmedAtMs.reset();
                        CustomerDao::putAll(sql, {*c});
                    }
                }
                records.push_back(record);
            }
            OutboundOperationDao::appendAll(sql, records);

            // Edits and deletes already waiting make way for the order's open creation.
            std::vector<OutboundOperationRecord> held;
            for (const auto& [orderId, createId] : createOf) {
                // Read back after the append, so the dependency added below names the operation
                // the queue really holds. A creation that is absent, without status or terminal
                // blocks nothing.
                const auto stored = OutboundOperationDao::getByDeduplicationKey(sql, OutboundDeduplicationKeys::orderCreate(orderId));
                if (!stored || !stored->status || isTerminal(*stored->status)) continue;
                for (const auto& key : {OutboundDeduplicationKeys::orderEdit(orderId), OutboundDeduplicationKeys::orderDelete(orderId)}) {
                    auto m = OutboundOperationDao::getByDeduplicationKey(sql, key);
                    // Finished operations need no ordering and a running one is already under way,
                    // so neither is changed.
                    if (!m || !m->status || isTerminal(*m->status) || *m->status == OutboundOperationStatus::running) continue;
                    const OutboundDependencyRecord dep = OutboundOperationDependencyRecord{stored->operationId};
                    // An edit or delete linked earlier in this pass already carries the
                    // dependency; skipping it avoids a duplicate entry and a needless save.
                    if (std::find(m->dependencies.begin(), m->dependencies.end(), dep) != m->dependencies.end()) continue;
                    m->dependencies.push_back(dep);
                    held.push_back(*m);
                }
            }
            if (!held.empty()) OutboundOperationDao::saveAll(sql, held);
            return plan;
        });
    });
    const Plan plan = co_await planning;

    // Runs after the queue write has completed, so the legacy store is not told about work that
    // failed to be stored. Items found in the queue are reported along with the new ones.
    auto markingCustomers = _legacy.markLegacyCustomersQueued(plan.customersQueued + plan.customersTakenOver);
    co_await markingCustomers;
    auto markingOrders = _legacy.markLegacyOrdersQueued(plan.ordersQueued + plan.ordersTakenOver);
    co_await markingOrders;

    auto parkedReading = _db.dao<OrderDao>().getOrdersWithErrorType(companyId);
    auto parked = co_await parkedReading;
    if (!parked.empty()) {
        for (auto& o : parked) o.errorType.reset();
        // Counted before the vector is moved into the bulk write, since its size cannot be relied
        // on afterwards.
        const auto count = parked.size();
        auto writing = _db.dao<OrderDao>().addUpdateBulk(std::move(parked));
        co_await writing;
        Log::i(tag + QStringLiteral("unparked %1 order(s) held by the old retry limit").arg(count));
    }
    // Set last: an exception in any step above skips it, and a later run goes through the whole
    // pass again.
    auto marking = _state.mark(markerOf(companyId));
    co_await marking;
    // Counts the operations planned in this pass, customer creations included; items that were
    // already in the queue add nothing.
    const int built = static_cast<int>(plan.operations.size());
    Log::i(tag + QStringLiteral("moved %1 intent(s) into the outbound queue").arg(built));
    co_return built;
}

}  // namespace marvo
