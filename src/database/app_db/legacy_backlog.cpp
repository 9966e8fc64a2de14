/*
 * Works out which legacy rows and queue operations still carry unsent work, and settles the legacy
 * statuses once that work is queued elsewhere. Legacy reads and writes run as jobs of `_db.read`,
 * which puts them on the database worker; the coroutines await one job after another and combine
 * the id sets between them. `rowsNamedBy` turns queue operations into the rows they need, and both
 * the backlog and the walk over the SQLite queue end in it. The free functions ending in `In` do
 * the marking without opening a write, which their `AppDB` counterparts do around them.
 */
#include "database/app_db/legacy_backlog.h"

#include <QHash>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_app_types.h"
#include "database/app_db/legacy_outbound_mapper.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/legacy_query_filters.h"
#include "database/legacy/types/order_types.h"

namespace marvo {

using namespace legacy;

namespace {

// The same two texts are spelled out in `isUnsentLegacyStatus`. The filters find rows by this list
// and the marking functions settle them by that test, so the two must change together.
const std::vector<QString> unsentTexts = {QStringLiteral("PROCESS"), QStringLiteral("FAIL")};

// The legacy queue's statuses of work not yet done.
LegacyFilter unresolvedOperation() {
    // "failedPermanent" is included, so an operation that failed for good still counts as
    // unresolved and the rows it names are still reported.
    return LegacyFilter::anyOf("status", {QStringLiteral("pending"), QStringLiteral("running"), QStringLiteral("blocked"),
                                          QStringLiteral("retryWait"), QStringLiteral("failedPermanent")});
}

// The three statuses are independent and one unsent status is enough: an order with syncStatus
// "SUCCESS" and deleteStatus "FAIL" matches.
LegacyFilter unsentOrder() {
    return LegacyFilter::anyOf("syncStatus", unsentTexts) || LegacyFilter::anyOf("editStatus", unsentTexts) ||
           LegacyFilter::anyOf("deleteStatus", unsentTexts);
}

LegacyFilter unsentCustomer() { return LegacyFilter::anyOf("syncStatus", unsentTexts); }

// Products carry an enum state instead of the status texts; conflict and failed count as unsent
// just like pending and syncing.
LegacyFilter unsentProduct() {
    return IsarProductQueryFilter::outboundSyncStateEqualTo(OutboundProductSyncState::pending) ||
           IsarProductQueryFilter::outboundSyncStateEqualTo(OutboundProductSyncState::syncing) ||
           IsarProductQueryFilter::outboundSyncStateEqualTo(OutboundProductSyncState::conflict) ||
           IsarProductQueryFilter::outboundSyncStateEqualTo(OutboundProductSyncState::failed);
}

// The matching records of one collection; undecodable ones are logged and left out.
template <LegacyCollectionType T>
std::vector<T> readMatching(LegacyStore& store, const LegacyFilter& filter) {
    auto page = store.findAll<T>(filter);
    // The caller receives the decoded rows alone, so the log is the one place where a skipped
    // record shows.
    logUnreadableLegacyRecords<T>(page.errors);
    std::vector<T> out;
    out.reserve(page.objects.size());
    for (auto& [key, object] : page.objects) out.push_back(std::move(object));
    return out;
}

// Null and empty ids are passed on as they are; `missingFrom` drops them.
template <LegacyCollectionType T>
std::vector<std::optional<QString>> idsOf(const std::vector<T>& rows) {
    std::vector<std::optional<QString>> ids;
    ids.reserve(rows.size());
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

// Changes "PROCESS" and "FAIL" only. A null status stays null, so an edit or deletion that was
// never requested does not turn into a successful one.
void settle(std::optional<QString>& status) {
    if (isUnsentLegacyStatus(status)) status = QStringLiteral("SUCCESS");
}

// The objects stored under the ids' keys whose own id is one of them, in one batched read.
template <LegacyCollectionType T>
std::vector<T> byOwnIds(LegacyStore& store, const QSet<QString>& ids) {
    std::vector<qint64> keys;
    keys.reserve(std::size_t(ids.size()));
    // Records are looked up by the hash of their id, not by the id text itself.
    for (const auto& id : ids) keys.push_back(fastHash(id));
    auto fetch = store.getAll<T>(keys);
    logUnreadableLegacyRecords<T>(fetch.errors);
    std::vector<T> out;
    for (auto& o : fetch.objects) {
        // A key with no record gives an empty entry. The id is compared again because two ids can
        // share a hash, and without the test a different row could be marked as sent.
        if (o && o->id && ids.contains(*o->id)) out.push_back(std::move(*o));
    }
    return out;
}

QSet<QString> nonEmpty(QSet<QString> ids) {
    // A null and an empty QString compare equal and hash alike, so this one removal covers both.
    ids.remove(QString());
    return ids;
}

}  // namespace

// An absent status means nothing is waiting to be sent. The comparison is case-sensitive.
bool isUnsentLegacyStatus(const std::optional<QString>& status) {
    return status && (*status == QLatin1String("PROCESS") || *status == QLatin1String("FAIL"));
}

// Set union for each kind of row, so ids present on both sides are kept once.
void LegacyRowsNamed::add(const LegacyRowsNamed& other) {
    customerIds += other.customerIds;
    importIds += other.importIds;
    operationKeys += other.operationKeys;
    orderIds += other.orderIds;
    productIds += other.productIds;
}

// Collects the key of each operation, the row it acts on and the products and customers it depends
// on. For example, an orderCreate for order o1 with a customer dependency c1 gives orderIds {o1}
// and customerIds {c1}.
LegacyRowsNamed rowsNamedBy(const std::vector<OutboundOperationRecord>& operations) {
    LegacyRowsNamed r;
    for (const auto& op : operations) {
        r.operationKeys.insert(op.deduplicationKey);
        switch (op.kind) {
        case OutboundOperationKind::productCreate: r.productIds.insert(op.entityId); break;
        case OutboundOperationKind::customerCreate: r.customerIds.insert(op.entityId); break;
        case OutboundOperationKind::orderCreate:
        case OutboundOperationKind::orderEdit:
        case OutboundOperationKind::orderDelete:
        case OutboundOperationKind::eposLogUpload: r.orderIds.insert(op.entityId); break;
        case OutboundOperationKind::productImportAccept: r.importIds.insert(op.entityId); break;
        }
        for (const auto& dependency : op.dependencies) {
            const auto* entity = std::get_if<OutboundEntityDependencyRecord>(&dependency);
            // Dependencies on other operations name no row themselves and are passed over here;
            // `rowsNamedByUnresolvedQueue` resolves them to operations beforehand.
            if (!entity || entity->entityId.isEmpty()) continue;
            if (entity->entityType == OutboundEntityType::product) r.productIds.insert(entity->entityId);
            if (entity->entityType == OutboundEntityType::customer) r.customerIds.insert(entity->entityId);
        }
    }
    return r;
}

// Walks the dependencies breadth first. If unresolved A waits for B and B waits for C, the first
// round fetches B, the second C, and the third finds nothing wanted and stops; the rows of all
// three are returned, even if B and C are already done.
LegacyRowsNamed rowsNamedByUnresolvedQueue(Sql& sql) {
    QHash<QString, OutboundOperationRecord> byId;
    std::vector<OutboundOperationRecord> last = OutboundOperationDao::getByStatusesInEveryCompany(sql);
    for (const auto& op : last) byId.insert(op.operationId, op);
    // What the operations read last wait for, until a read brings nothing new (a cycle ends too:
    // an operation already in the map is never asked for again).
    while (!last.empty()) {
        QStringList wanted;
        // Keeps an operation that several others of this level wait for from being requested
        // twice.
        QSet<QString> asked;
        for (const auto& op : last) {
            for (const auto& dependency : op.dependencies) {
                const auto* other = std::get_if<OutboundOperationDependencyRecord>(&dependency);
                if (!other || byId.contains(other->operationId) || asked.contains(other->operationId)) continue;
                asked.insert(other->operationId);
                wanted << other->operationId;
            }
        }
        if (wanted.isEmpty()) break;
        // An id the queue has no record of brings nothing back, so a dangling dependency just ends
        // its own branch.
        last = OutboundOperationDao::getByOperationIds(sql, wanted);
        for (const auto& op : last) byId.insert(op.operationId, op);
    }
    std::vector<OutboundOperationRecord> all;
    all.reserve(std::size_t(byId.size()));
    // The hash yields its values in no particular order, which is harmless because `rowsNamedBy`
    // only fills sets.
    for (const auto& op : byId) all.push_back(op);
    return rowsNamedBy(all);
}

// Returns the distinct, non-empty ids the loader does not report. With ids null, "", a, b, b and a
// loader giving {b, c} the result is {a}. Both arguments are taken by value because the coroutine
// can suspend, and its frame must own them until it resumes.
QCoro::Task<QSet<QString>> missingFrom(std::vector<std::optional<QString>> ids, std::function<QCoro::Task<QSet<QString>>()> loader) {
    QSet<QString> wanted;
    for (const auto& id : ids)
        if (id && !id->isEmpty()) wanted.insert(*id);
    // Without a loader nothing is subtracted, and without ids the loader is not run at all.
    if (wanted.isEmpty() || !loader) co_return wanted;
    auto load = loader();
    const QSet<QString> held = co_await std::move(load);
    wanted -= held;
    co_return wanted;
}

QCoro::Task<LegacyBacklog> AppDB::legacyBacklog(bool excludeHeldRows) {
    // The jobs capture this shared pointer instead of `this`, so the store stays alive for as long
    // as a job holds it.
    auto legacy = _legacy;
    // The SQLite handle is ignored; the job serves to reach the worker thread on which the legacy
    // store may be used.
    auto readQueue = _db.read([legacy](Sql&) { return readMatching<IsarOutboundOperation>(*legacy, unresolvedOperation()); });
    const std::vector<IsarOutboundOperation> operations = co_await std::move(readQueue);

    QSet<QString> held;
    if (!operations.empty()) {
        QStringList keys;
        for (const auto& op : operations) keys << op.deduplicationKey;
        auto read = _db.dao<OutboundOperationDao>().getByDeduplicationKeys(keys);
        for (const auto& r : co_await std::move(read)) held.insert(r.deduplicationKey);
    }
    std::vector<OutboundOperationRecord> unmoved;
    for (const auto& op : operations) {
        // An operation SQLite already has under the same key counts as moved. One the mapper gives
        // no record for is left out too.
        if (op.deduplicationKey.isEmpty() || held.contains(op.deduplicationKey)) continue;
        if (auto record = LegacyOutboundOperationRecordMapper::toSqliteRecord(op)) unmoved.push_back(std::move(*record));
    }
    // Rows named by unmoved operations enter the result here unconditionally. `excludeHeldRows`
    // affects only the ids found by the scans below, so a row named here is reported even when
    // SQLite holds it.
    LegacyRowsNamed r = rowsNamedBy(unmoved);

    auto readOrders = _db.read([legacy](Sql&) {
        // Orders with a non-empty error type are taken as well, even if none of their statuses is
        // unsent. `getLegacyUnsentOrders` does not apply this wider condition.
        const LegacyFilter withError = !(IsarOrderQueryFilter::errorTypeEqualTo(QString()) || IsarOrderQueryFilter::errorTypeIsNull());
        return idsOf(readMatching<IsarOrder>(*legacy, unsentOrder() || withError));
    });
    const auto orderIds = co_await std::move(readOrders);
    auto readCustomers = _db.read([legacy](Sql&) { return idsOf(readMatching<IsarCustomer>(*legacy, unsentCustomer())); });
    const auto customerIds = co_await std::move(readCustomers);
    auto readProducts = _db.read([legacy](Sql&) { return idsOf(readMatching<IsarProduct>(*legacy, unsentProduct())); });
    const auto productIds = co_await std::move(readProducts);

    MarvoSqliteDatabase* db = &_db;
    using Loader = std::function<QCoro::Task<QSet<QString>>()>;
    // An empty loader switches the subtraction off. With unsent orders o1 and o2, of which SQLite
    // holds o2, the scan adds o1 when `excludeHeldRows` is true and both when it is false.
    const Loader products = excludeHeldRows ? Loader([db] { return db->dao<ProductDao>().getIds(); }) : Loader();
    const Loader orders = excludeHeldRows ? Loader([db] { return db->dao<OrderDao>().getIds(); }) : Loader();
    const Loader customers = excludeHeldRows ? Loader([db] { return db->dao<CustomerDao>().getIds(); }) : Loader();
    auto missingProducts = missingFrom(productIds, products);
    r.productIds += co_await std::move(missingProducts);
    auto missingOrders = missingFrom(orderIds, orders);
    r.orderIds += co_await std::move(missingOrders);
    auto missingCustomers = missingFrom(customerIds, customers);
    r.customerIds += co_await std::move(missingCustomers);

    // The values are matched by position, so swapping two id sets of the same type would still
    // compile. `importIds` is not passed on; an import shows up through its operation key alone.
    co_return LegacyBacklog{r.operationKeys, r.productIds, r.orderIds, r.customerIds};
}

QCoro::Task<std::vector<LegacyUnsentOrder>> AppDB::getLegacyUnsentOrders(QString companyId) {
    auto legacy = _legacy;
    return _db.read([legacy, companyId](Sql&) {
        std::vector<LegacyUnsentOrder> out;
        for (auto& o : readMatching<IsarOrder>(*legacy, IsarOrderQueryFilter::companyIdEqualTo(companyId) && unsentOrder())) {
            if (!o.id || o.id->isEmpty()) continue;
            // All three statuses are handed over, as the filter does not tell which of them made
            // the order match.
            out.push_back({*o.id, o.syncStatus, o.editStatus, o.deleteStatus});
        }
        return out;
    });
}

QCoro::Task<QStringList> AppDB::getLegacyUnsentCustomerIds(QString companyId) {
    auto legacy = _legacy;
    return _db.read([legacy, companyId](Sql&) {
        QStringList out;
        for (const auto& c : readMatching<IsarCustomer>(*legacy, IsarCustomerQueryFilter::companyIdEqualTo(companyId) && unsentCustomer())) {
            if (c.id && !c.id->isEmpty()) out << *c.id;
        }
        return out;
    });
}

// Opens no write itself, so the caller must provide one. Statuses FAIL, null and SUCCESS become
// SUCCESS, null and SUCCESS; the order's other fields are written back as they were read.
void markLegacyOrdersQueuedIn(LegacyStore& legacy, const QSet<QString>& orderIds) {
    std::vector<IsarOrder> changed;
    for (auto& o : byOwnIds<IsarOrder>(legacy, orderIds)) {
        if (!isUnsentLegacyStatus(o.syncStatus) && !isUnsentLegacyStatus(o.editStatus) && !isUnsentLegacyStatus(o.deleteStatus))
            continue;
        settle(o.syncStatus);
        settle(o.editStatus);
        settle(o.deleteStatus);
        changed.push_back(std::move(o));
    }
    if (!changed.empty()) legacy.putAll(changed);
}

void markLegacyCustomersQueuedIn(LegacyStore& legacy, const QSet<QString>& customerIds) {
    std::vector<IsarCustomer> changed;
    for (auto& c : byOwnIds<IsarCustomer>(legacy, customerIds)) {
        if (!isUnsentLegacyStatus(c.syncStatus)) continue;
        c.syncStatus = QStringLiteral("SUCCESS");
        // The old error is cleared together with the status, so a settled customer does not keep
        // the message of a failed attempt.
        c.syncError.reset();
        changed.push_back(std::move(c));
    }
    if (!changed.empty()) legacy.putAll(changed);
}

QCoro::Task<> AppDB::markLegacyOrdersQueued(QSet<QString> orderIds) {
    orderIds = nonEmpty(std::move(orderIds));
    // Returns before a job is queued or a legacy write opened for nothing.
    if (orderIds.isEmpty()) co_return;
    auto legacy = _legacy;
    // "Read" refers to SQLite, which this job leaves alone; the change goes to the legacy store,
    // in a single write.
    auto mark = _db.read([legacy, orderIds](Sql&) {
        legacy->write([&] { markLegacyOrdersQueuedIn(*legacy, orderIds); });
    });
    co_await std::move(mark);
}

QCoro::Task<> AppDB::markLegacyCustomersQueued(QSet<QString> customerIds) {
    customerIds = nonEmpty(std::move(customerIds));
    if (customerIds.isEmpty()) co_return;
    auto legacy = _legacy;
    auto mark = _db.read([legacy, customerIds](Sql&) {
        legacy->write([&] { markLegacyCustomersQueuedIn(*legacy, customerIds); });
    });
    co_await std::move(mark);
}

QCoro::Task<LegacyRowsNamed> AppDB::rowsNamedByUnresolvedQueue() {
    // The `marvo::` prefix is required: inside the class the plain name finds this member
    // function, which hides the free one.
    auto read = _db.read([](Sql& sql) { return marvo::rowsNamedByUnresolvedQueue(sql); });
    co_return co_await std::move(read);
}

// Narrows the ids in three steps. If a, b and c are unsent in the legacy store, SQLite holds a and
// b, and an operation references b, the result is {a}.
QCoro::Task<QSet<QString>> AppDB::unqueuedLegacyOrderIds() {
    auto legacy = _legacy;
    auto read = _db.read([legacy](Sql&) {
        QSet<QString> ids;
        for (const auto& o : readMatching<IsarOrder>(*legacy, unsentOrder()))
            if (o.id && !o.id->isEmpty()) ids.insert(*o.id);
        return ids;
    });
    QSet<QString> ids = co_await std::move(read);
    if (ids.isEmpty()) co_return ids;
    auto held = _db.dao<OrderDao>().getIds();
    // Orders SQLite has no row of drop out here.
    ids &= co_await std::move(held);
    auto unreferenced = _db.read([ids](Sql& sql) {
        QSet<QString> out;
        for (const auto& id : ids)
            if (OutboundOperationDao::referencing(sql, id).empty()) out.insert(id);
        return out;
    });
    co_return co_await std::move(unreferenced);
}

QCoro::Task<QSet<QString>> AppDB::unqueuedLegacyCustomerIds() {
    auto legacy = _legacy;
    auto read = _db.read([legacy](Sql&) {
        QSet<QString> ids;
        for (const auto& c : readMatching<IsarCustomer>(*legacy, unsentCustomer()))
            if (c.id && !c.id->isEmpty()) ids.insert(*c.id);
        return ids;
    });
    const QSet<QString> ids = co_await std::move(read);
    if (ids.isEmpty()) co_return ids;
    auto unreferenced = _db.read([ids](Sql& sql) {
        QSet<QString> out;
        // Fetching the rows by id also answers which customers SQLite holds, so this check and the
        // search for references share one job, unlike for orders.
        for (const auto& c : CustomerDao::getAll(sql, ids.values())) {
            if (!c.id || !ids.contains(*c.id)) continue;
            if (OutboundOperationDao::referencing(sql, *c.id).empty()) out.insert(*c.id);
        }
        return out;
    });
    co_return co_await std::move(unreferenced);
}

}  // namespace marvo
