/*
 * Moves business records from the legacy store into SQLite in two ways. The bulk copies walk a
 * whole legacy collection page by page inside one SQLite write, convert each record with its
 * mapper and pass the snapshots to the collection's DAO. The adoption starts from the ids that
 * unresolved outbound operations name and fetches just those rows that SQLite lacks, inside a
 * transaction the caller has open. Both leave the legacy store unchanged and do not overwrite a
 * row SQLite held beforehand. A failed row write surfaces as a StoreStateError, which the caller
 * has to let through for the transaction to be undone.
 */
#include "database/app_db/legacy_business_copy.h"

#include "database/app_db/legacy_backlog.h"

#include <QHash>

#include <algorithm>

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/store_state_error.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_customer_mapper.h"
#include "database/app_db/legacy_order_mapper.h"
#include "database/app_db/legacy_product_mapper.h"
#include "database/legacy/legacy_hash.h"
#include "database/legacy/legacy_store.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/order_types.h"

namespace marvo {

using namespace legacy;

namespace {

QString label() { return QLatin1String(legacyStoreLabel); }

// An id that is null and one that is empty text count alike as no id; neither could be matched
// against the ids SQLite holds.
bool presentId(const std::optional<QString>& id) { return id && !id->isEmpty(); }

// A write of the copy or the adoption whose failure becomes the state error of `failureText`,
// after the store's own error line.
template <class F>
void writeOrFail(F write, const char* storeErrorText, const char* failureText) {
    // Only exceptions derived from std::exception are logged and replaced by the state error;
    // anything else passes through unchanged. Nothing is swallowed, so the enclosing transaction
    // sees the failure either way.
    try {
        write();
    } catch (const std::exception& e) {
        Log::e(QString::fromLatin1(storeErrorText), LogError(e));
        throw StoreStateError(failureText);
    }
}

// Tally of one collection. Records already in SQLite and records that could not be decoded appear
// in neither number, so the two need not add up to the size of the legacy collection.
struct CopyCount {
    std::size_t copied = 0;
    std::size_t withoutId = 0;
};

// The pages of one collection, in the caller's transaction.
template <LegacyCollectionType T, class Snapshot, class Convert, class Write>
CopyCount copyPages(Sql& sql, LegacyStore& legacy, const std::function<void(const QString&)>& checkpoint,
                    const QSet<QString>& held, Convert convert, Write write, const char* storeErrorText,
                    const char* failureText) {
    CopyCount count;
    const std::size_t n = legacy.count<T>();
    // Offsets count legacy records, not copied rows, so skipped records do not shift the next
    // page, and the copy never changes the legacy store while it walks it. With 4500 records the
    // pages start at 0, 2000 and 4000, and the checkpoint runs twice.
    for (std::size_t offset = 0; offset < n; offset += LegacyBusinessCopy::pageSize) {
        if (offset > 0 && checkpoint) checkpoint(QStringLiteral("between copy pages"));
        auto page = legacy.findAll<T>(std::nullopt, offset, LegacyBusinessCopy::pageSize);
        logUnreadableLegacyRecords<T>(page.errors);
        // A page with neither records nor errors means the store ended before the count taken
        // above, so the walk stops. A page holding nothing but unreadable records must not stop
        // it, because later pages may still be good.
        if (page.objects.empty() && page.errors.empty()) break;
        std::vector<Snapshot> snapshots;
        snapshots.reserve(page.objects.size());
        for (const auto& [key, record] : page.objects) {
            if (!presentId(record.id)) {
                ++count.withoutId;
                continue;
            }
            // The held set is not extended as pages are written; it describes SQLite as it was
            // before the first page. A row found there wins over the legacy one, which keeps
            // changes made since an earlier copy.
            if (held.contains(*record.id)) continue;
            snapshots.push_back(convert(record));
        }
        // Happens on a repeated run, when a whole page is already in SQLite: no write is issued,
        // but the following pages are still examined.
        if (snapshots.empty()) continue;
        writeOrFail([&] { write(sql, snapshots); }, storeErrorText, failureText);
        // Reached only after the page's write succeeded, since writeOrFail throws otherwise.
        count.copied += snapshots.size();
    }
    return count;
}

// The legacy records stored under the given ids; absent ones, unreadable ones (logged) and ones
// stored under another id's key are left out.
template <LegacyCollectionType T>
std::vector<T> legacyRecordsOf(LegacyStore& legacy, const QStringList& ids) {
    // Legacy records are keyed by a hash of their text id, so the ids are hashed first and the
    // records fetched by number.
    std::vector<qint64> keys;
    keys.reserve(std::size_t(ids.size()));
    for (const auto& id : ids) keys.push_back(fastHash(id));
    auto fetched = legacy.getAll<T>(keys);
    logUnreadableLegacyRecords<T>(fetched.errors);
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<T> out;
    for (auto& record : fetched.objects) {
        // Two different texts can share a hash, so the record's own id has to be one of those
        // asked for. Slots without a record are empty and are dropped here too, which is why the
        // result can be shorter than the id list.
        if (record && record->id && wanted.contains(*record->id)) out.push_back(std::move(*record));
    }
    return out;
}

// A QSet has no stable iteration order; sorting makes the lookups and the adopted rows come in the
// same order for the same ids.
QStringList nonEmptySorted(const QSet<QString>& ids) {
    QStringList out;
    for (const auto& id : ids)
        if (!id.isEmpty()) out << id;
    out.sort();
    return out;
}

// Keeps the order of `ids`. It shares its name with the coroutine declared in legacy_backlog.h;
// the argument types select this one.
QStringList missingFrom(const QStringList& ids, const QSet<QString>& present) {
    QStringList out;
    for (const auto& id : ids)
        if (!present.contains(id)) out << id;
    return out;
}

// An operation without a status counts as resolved, so it does not cause any row to be adopted.
bool unresolved(const std::optional<OutboundOperationStatus>& status) {
    return status && std::find(openOutboundStatuses.begin(), openOutboundStatuses.end(), *status) != openOutboundStatuses.end();
}

}  // namespace

// ---- the copies

LegacyBusinessCopy::LegacyBusinessCopy(std::shared_ptr<LegacyStore> legacy, MarvoSqliteDatabase& db,
                                       const std::function<void(const QString&)>& checkpoint)
    : _legacy(std::move(legacy)), _db(db), _checkpoint(checkpoint) {}

// Asks one table at a time and stops at the first that has rows, so customers are counted only
// when products and orders are both empty. Client debts are not considered.
QCoro::Task<bool> LegacyBusinessCopy::holdsBusinessRows() {
    auto products = _db.dao<ProductDao>().count();
    if (co_await std::move(products) > 0) co_return true;
    auto orders = _db.dao<OrderDao>().count();
    if (co_await std::move(orders) > 0) co_return true;
    auto customers = _db.dao<CustomerDao>().count();
    co_return co_await std::move(customers) >= 1;
}

QCoro::Task<> LegacyBusinessCopy::seedOwnInboundCursors(QSet<QString> resources) {
    // Catches everything, not just std::exception, because the caller relies on this task
    // finishing normally: lost cursors cost a repeated download, not data.
    std::exception_ptr failure;
    try {
        auto seed = _db.dao<SyncMetadataDao>().seedOwnCursors(std::move(resources));
        co_await std::move(seed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(QStringLiteral("performMigrationDB: the inbound cursors could not be carried over — the bootstraps download the "
                              "collections again"),
               LogError(failure));
    }
}

QCoro::Task<> LegacyBusinessCopy::copyLegacyProducts() {
    // The job captures its own copies of the shared pointer and the callback, so it does not touch
    // this object while it runs. `_checkpoint` itself is a reference, so the function given to the
    // constructor must outlive this object.
    auto legacy = _legacy;
    auto checkpoint = _checkpoint;
    return _db.write(ProductDao::tables(), [legacy, checkpoint](Sql& sql) {
        // Read inside the same write as the copy, so no other row can be committed between
        // learning which ids exist and putting the missing ones.
        const QSet<QString> held = ProductDao::getIds(sql);
        copyPages<IsarProduct, ProductSnapshot>(
            sql, *legacy, checkpoint, held, [](const IsarProduct& p) { return IsarProductTableMapper::toSqliteSnapshot(p); },
            [](Sql& s, const std::vector<ProductSnapshot>& rows) { ProductDao::putAll(s, rows); }, "import product error",
            "failed to migrate the products into SQLite");
    });
}

QCoro::Task<> LegacyBusinessCopy::copyLegacyOrders() {
    auto legacy = _legacy;
    auto checkpoint = _checkpoint;
    return _db.write(OrderDao::allTables(), [legacy, checkpoint](Sql& sql) {
        const QSet<QString> held = OrderDao::getIds(sql);
        copyPages<IsarOrder, OrderSnapshot>(
            sql, *legacy, checkpoint, held, [](const IsarOrder& o) { return IsarOrderTableMapper::toSqliteSnapshot(o); },
            [](Sql& s, const std::vector<OrderSnapshot>& rows) { OrderDao::putAll(s, rows); }, "import order error",
            "failed to migrate the orders into SQLite");
    });
}

QCoro::Task<> LegacyBusinessCopy::copyLegacyCustomers() {
    auto legacy = _legacy;
    auto checkpoint = _checkpoint;
    return _db.write(CustomerDao::tables(), [legacy, checkpoint](Sql& sql) {
        const QSet<QString> held = CustomerDao::getIds(sql);
        copyPages<IsarCustomer, CustomerSnapshot>(
            sql, *legacy, checkpoint, held,
            [](const IsarCustomer& c) { return LegacyCustomerSnapshotMapper::toSqliteSnapshot(c); },
            [](Sql& s, const std::vector<CustomerSnapshot>& rows) { CustomerDao::putAll(s, rows); }, "import customer error",
            "failed to migrate the customers into SQLite");
    });
}

// Works like the other copies, with two differences: the company id is stamped on each debt,
// because legacy debts carry none, and the tally is awaited and logged.
QCoro::Task<> LegacyBusinessCopy::copyLegacyClientDebts(QString companyId) {
    auto legacy = _legacy;
    auto checkpoint = _checkpoint;
    auto copy = _db.write(ClientDebtDao::tables(), [legacy, checkpoint, companyId](Sql& sql) {
        // An empty collection skips reading the ids SQLite holds; the zero tally is still logged
        // below.
        if (legacy->count<IsarClientDebt>() == 0) return CopyCount{};
        const QSet<QString> held = ClientDebtDao::getIds(sql);
        return copyPages<IsarClientDebt, ClientDebtSnapshot>(
            sql, *legacy, checkpoint, held,
            [&companyId](const IsarClientDebt& d) { return LegacyClientDebtTableMapper::toSqliteSnapshot(d, companyId); },
            [](Sql& s, const std::vector<ClientDebtSnapshot>& rows) { ClientDebtDao::putAll(s, rows); },
            "import client debts error", "failed to migrate the client debts into SQLite");
    });
    const CopyCount count = co_await std::move(copy);
    Log::i(QStringLiteral("performMigrationDB: copied %1 client debt(s) out of %2, %3 without an id skipped")
               .arg(count.copied)
               .arg(label())
               .arg(count.withoutId));
}

// ---- the adoption

QStringList LegacyBusinessCopy::adoptionTables() {
    // The tables of the three adopted collections may overlap, so repeated names are removed.
    // Client debts are absent because the adoption does not touch them.
    QStringList tables = ProductDao::tables();
    tables << OrderDao::allTables() << CustomerDao::tables();
    tables.removeDuplicates();
    return tables;
}

// Two sources decide what is needed: operations already in the SQLite queue, including those they
// wait for, and the unresolved ones among `fresh`. Their ids are united, so a row named by both is
// looked up once. If product A is named by the queue and A and B by fresh operations, A and B are
// checked and only those missing from SQLite are fetched.
void LegacyBusinessCopy::adoptRowsTheQueueNames(Sql& sql, LegacyStore& legacy, const std::vector<OutboundOperationRecord>& fresh,
                                                const std::function<void(const QString&)>& checkpoint) {
    const LegacyRowsNamed queued = rowsNamedByUnresolvedQueue(sql);
    std::vector<OutboundOperationRecord> open;
    for (const auto& r : fresh)
        if (unresolved(r.status)) open.push_back(r);
    const LegacyRowsNamed moved = rowsNamedBy(open);
    adoptLegacyProducts(sql, legacy, queued.productIds | moved.productIds);
    adoptLegacyOrders(sql, legacy, queued.orderIds | moved.orderIds);
    adoptLegacyCustomers(sql, legacy, queued.customerIds | moved.customerIds);
    if (checkpoint) checkpoint(QStringLiteral("inside the adoption"));
}

// The three adoption methods follow the same steps: drop empty ids, subtract the rows SQLite has,
// fetch the rest from the legacy store, convert and write. Each returns early once nothing
// remains, so a start with no gaps does no legacy read.
void LegacyBusinessCopy::adoptLegacyProducts(Sql& sql, LegacyStore& legacy, const QSet<QString>& ids) {
    const QStringList kept = nonEmptySorted(ids);
    if (kept.isEmpty()) return;
    QSet<QString> present;
    for (const auto& row : ProductDao::byIds(sql, std::vector<QString>(kept.begin(), kept.end()))) present.insert(row.id);
    const QStringList missing = missingFrom(kept, present);
    if (missing.isEmpty()) return;
    const auto found = legacyRecordsOf<IsarProduct>(legacy, missing);
    // Ids that neither store holds end here without an error; an operation may name a row that
    // exists nowhere locally.
    if (found.empty()) return;
    Log::w(QStringLiteral("performMigrationDB: adopting %1 card(s) a rolled-back build left in %2").arg(found.size()).arg(label()));
    std::vector<ProductSnapshot> snapshots;
    for (const auto& p : found) snapshots.push_back(IsarProductTableMapper::toSqliteSnapshot(p));
    writeOrFail([&] { ProductDao::putAll(sql, snapshots); }, "import product error",
                "failed to adopt the products the outbound queue names");
}

void LegacyBusinessCopy::adoptLegacyOrders(Sql& sql, LegacyStore& legacy, const QSet<QString>& ids) {
    const QStringList kept = nonEmptySorted(ids);
    if (kept.isEmpty()) return;
    QSet<QString> present;
    for (const auto& row : OrderDao::byIds(sql, kept)) present.insert(row.id);
    const QStringList missing = missingFrom(kept, present);
    if (missing.isEmpty()) return;
    const auto found = legacyRecordsOf<IsarOrder>(legacy, missing);
    if (found.empty()) return;
    Log::w(QStringLiteral("performMigrationDB: adopting %1 sale(s) a rolled-back build left in %2").arg(found.size()).arg(label()));
    std::vector<OrderSnapshot> snapshots;
    for (const auto& o : found) snapshots.push_back(IsarOrderTableMapper::toSqliteSnapshot(o));
    // Unlike the products and customers, the orders are put inside a further transaction nested in
    // the caller's. Final success still depends on the caller's commit.
    writeOrFail([&] { sql.transaction([&] { OrderDao::putAll(sql, snapshots); }); }, "import order error",
                "failed to adopt the orders the outbound queue names");
}

void LegacyBusinessCopy::adoptLegacyCustomers(Sql& sql, LegacyStore& legacy, const QSet<QString>& ids) {
    const QStringList kept = nonEmptySorted(ids);
    if (kept.isEmpty()) return;
    QSet<QString> present;
    // Customer rows come back with an optional id, so it is checked before use, unlike the product
    // and order rows.
    for (const auto& c : CustomerDao::getAll(sql, kept))
        if (c.id) present.insert(*c.id);
    const QStringList missing = missingFrom(kept, present);
    if (missing.isEmpty()) return;
    const auto found = legacyRecordsOf<IsarCustomer>(legacy, missing);
    if (found.empty()) return;
    Log::w(QStringLiteral("performMigrationDB: adopting %1 customer(s) a rolled-back build left in %2").arg(found.size()).arg(label()));
    std::vector<CustomerSnapshot> snapshots;
    for (const auto& c : found) snapshots.push_back(LegacyCustomerSnapshotMapper::toSqliteSnapshot(c));
    writeOrFail([&] { CustomerDao::putAll(sql, snapshots); }, "import customer error",
                "failed to adopt the customers the outbound queue names");
}

}  // namespace marvo
