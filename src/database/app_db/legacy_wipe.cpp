// The wipe of both local stores at the end of a session.

#include <QSet>

#include <exception>
#include <functional>
#include <utility>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/bookmark_sync.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/cheque_table.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tables/company_currency_table.h"
#include "core/database_sqlite/tables/company_payment_type_table.h"
#include "core/database_sqlite/tables/user_permissions_table.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_app_types.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/order_types.h"

namespace marvo {

using namespace legacy;

namespace {

// In the caller's legacy write: the collection emptied but for the records stored under the
// kept ids' keys, which go back byte for byte (a damaged one is kept as it is, not read).
template <LegacyCollectionType T>
void clearLegacyExcept(LegacyStore& store, const QSet<QString>& keep) {
    // The type description is all that the raw calls need, so no record is decoded on the way out
    // or back.
    const LegacyTypeInfo& type = legacyType<T>();
    std::vector<std::pair<qint64, QByteArray>> kept;
    for (const auto& id : keep) {
        // Records are stored under the hash of their id, so the id alone finds them.
        const qint64 key = fastHash(id);
        // An id without a record here is passed over. That is normal, as the kept ids are gathered
        // from SQLite as well as from the legacy store.
        if (auto bytes = store.getRaw(type, key)) kept.emplace_back(key, std::move(*bytes));
    }
    // The kept bytes have to be out before this line, because it empties the collection, kept
    // records included.
    store.clear<T>();
    for (const auto& [key, bytes] : kept) store.putRaw(type, key, bytes);
}

// Synchronised favourites; the settings store's mirror and earlier releases spell the state
// differently, and both are gone after a wipe.
const std::vector<QString> syncedBookmark = {QStringLiteral("SUCCESS"), QStringLiteral("success")};

void clearLegacy(LegacyStore& store, const std::optional<LegacyRowsNamed>& keep, const QSet<QString>& settingsKept,
                 const std::function<void(const QString&)>& hook) {
    store.write([&] {
        // Empty sets and no value mean opposite things: with empty sets these four collections are
        // emptied, with no value they are left untouched. importIds is not used here; only the
        // SQLite side trims goods receipts.
        if (keep) {
            clearLegacyExcept<IsarProduct>(store, keep->productIds);
            clearLegacyExcept<IsarOrder>(store, keep->orderIds);
            clearLegacyExcept<IsarCustomer>(store, keep->customerIds);
            clearLegacyExcept<IsarOutboundOperation>(store, keep->operationKeys);
        }
        // Called in the middle of the write, after the four trimmed collections and before all the
        // others.
        if (hook) hook(QStringLiteral("inside the wipe of the legacy store"));

        // From here on the collections are emptied whatever keep holds, client debts included.
        store.clear<IsarShop>();
        store.clear<IsarCompanyPaymentType>();
        store.clear<IsarUser>();
        store.clear<IsarUserPermissions>();
        store.clear<IsarCompany>();
        store.clear<IsarCompanyCurrency>();
        store.clear<IsarCheque>();
        store.clear<IsarLoyaltyProgram>();
        store.clear<IsarGiftCards>();
        store.clear<IsarCashbox>();
        store.clear<IsarClientDebt>();
        store.clear<IsarBrand>();
        store.clear<IsarProductCharacteristic>();
        store.clear<IsarProductCategory>();
        store.clear<IsarSupplier>();
        store.clear<IsarProductSku>();
        store.clear<IsarMeasurementUnit>();
        store.clear<IsarApplication>();

        // A favourite whose state cannot be read may not be synchronised yet: it stays.
        const auto synced = store.findAll<IsarCompanyBookmark>(LegacyFilter::anyOf("syncStatus", syncedBookmark));
        // Unreadable records are reported apart from the objects, so their keys never reach the
        // list of deletions below.
        for (const auto& e : synced.errors) {
            Log::w(QStringLiteral("AppDB: the IsarCompanyBookmark record with key %1 in %2 cannot be read and is kept")
                       .arg(e.key)
                       .arg(QLatin1String(legacyStoreLabel)),
                   LogError(e.message));
        }
        // Only the keys are needed, and they are deleted together in one call.
        std::vector<qint64> doomed;
        for (const auto& [key, bookmark] : synced.objects) doomed.push_back(key);
        store.deleteAll<IsarCompanyBookmark>(doomed);

        // The mirror keeps the keys the settings store kept; compared by key, so a record that
        // cannot be read goes too unless its key is kept.
        QSet<qint64> keptKeys;
        // Hashed the same way as the records' own keys, so the two can be compared directly. With
        // a, b and c in the mirror and only b kept by the settings store, a and c are deleted.
        for (const auto& k : settingsKept) keptKeys.insert(fastHash(k));
        const auto settings = store.findAll<IsarStorage>();
        // The list still holds the favourites' keys and must be emptied before it is used for
        // another collection.
        doomed.clear();
        for (const auto& [key, record] : settings.objects)
            if (!keptKeys.contains(key)) doomed.push_back(key);
        for (const auto& e : settings.errors)
            if (!keptKeys.contains(e.key)) doomed.push_back(e.key);
        store.deleteAll<IsarStorage>(doomed);
    });
}

// Runs one SQLite step; its failure is logged under `message` and kept in `first` when it is the
// first one.
QCoro::Task<> guardedStep(QString message, std::function<QCoro::Task<>()> step, std::exception_ptr* first) {
    // The exception is stored so that logging and recording happen after the handler has ended.
    // Nothing is rethrown, which lets the caller go on to its next step.
    std::exception_ptr failure;
    try {
        // The step is called inside the try, so one that throws before it returns a task is caught
        // too. step is a by-value parameter and lives in this coroutine's frame, which keeps the
        // closure alive while its task runs.
        auto run = step();
        co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    Log::e(message, LogError(failure));
    // An earlier failure is never overwritten, so one pointer can be handed through all the steps
    // in turn. It has to stay valid until this task is done.
    if (!*first) *first = failure;
}

// Nothing is cleared until the returned function is called. Its body is a coroutine that reads db
// through the closure, so the function object must outlive the running task; guardedStep sees to
// that by holding its own copy.
template <class Dao>
std::function<QCoro::Task<>()> clearAll(MarvoSqliteDatabase* db) {
    return [db]() -> QCoro::Task<> {
        auto run = db->dao<Dao>().clear();
        co_await std::move(run);
    };
}

// Names the tables of the reference transaction in clearSqliteExcept, favourites included. A DAO
// added to that transaction needs its tables added here.
QStringList referenceTables() {
    QStringList tables = UserDao::tables();
    tables += schemaRegistry().withCascades(tablesOf<UserPermissionsTableData>());
    tables += tablesOf<CompanyPaymentTypeTableData>();
    tables += schemaRegistry().withCascades(tablesOf<CompanyCurrencyTableData>());
    tables += schemaRegistry().withCascades(tablesOf<ChequeTableData>());
    tables += LoyaltyProgramDao::tables();
    tables += CatalogCategoryDao::tables();
    tables += BrandDao::tables();
    tables += SupplierDao::tables();
    tables += ProductCharacteristicDao::tables();
    tables += MeasurementUnitDao::tables();
    tables += tablesOf<CompanyBookmarkTableData>();
    // The lists are put together independently, so a table named by two of them would otherwise
    // appear twice.
    tables.removeDuplicates();
    return tables;
}

}  // namespace

// Collects the ids of every row that unsent or unpaid work still needs, as a union over the queue,
// the legacy store and the orders in SQLite. It reads both stores, so it has to finish before
// either is wiped.
QCoro::Task<LegacyRowsNamed> AppDB::unresolvedGraph() {
    auto queue = rowsNamedByUnresolvedQueue();
    LegacyRowsNamed r = co_await std::move(queue);
    // The legacy backlog counts only while the migration is unfinished. It adds to four of the
    // sets; importIds comes from the queue alone.
    if (_migrationUnfinished) {
        auto read = legacyBacklog();
        const LegacyBacklog b = co_await std::move(read);
        r.operationKeys += b.operationKeys;
        r.productIds += b.productIds;
        r.orderIds += b.orderIds;
        r.customerIds += b.customerIds;
    }
    auto parkedRead = _db.dao<OrderDao>().getParkedIds();
    const QStringList parkedSqlite = co_await std::move(parkedRead);
    // Orders are gathered in a set of their own first, because their customers are looked up
    // below. A set also absorbs an order that is both parked and unpaid.
    QSet<QString> parked(parkedSqlite.begin(), parkedSqlite.end());
    // Drafts and the sale on the screen: a session the server ended hands them to the next
    // sign-in of the same company (another company's sign-in clears them).
    auto unpaidRead = _db.dao<OrderDao>().getUnpaidIds();
    const QStringList unpaid = co_await std::move(unpaidRead);
    parked.unite(QSet<QString>(unpaid.begin(), unpaid.end()));
    auto unqueuedOrders = unqueuedLegacyOrderIds();
    parked += co_await std::move(unqueuedOrders);
    r.orderIds += parked;
    // An order that stays needs its customer, so the customers of the orders gathered above are
    // kept as well. With no such orders the query is skipped.
    if (!parked.isEmpty()) {
        auto customers = _db.dao<OrderDao>().getCustomerIdsOf(parked);
        r.customerIds += co_await std::move(customers);
    }
    auto unqueuedCustomers = unqueuedLegacyCustomerIds();
    r.customerIds += co_await std::move(unqueuedCustomers);
    // An empty id names no row. Removing it once at the end covers all the sources above.
    for (QSet<QString>* ids : {&r.customerIds, &r.importIds, &r.operationKeys, &r.orderIds, &r.productIds}) ids->remove(QString());
    co_return r;
}

QCoro::Task<> AppDB::clearLegacyExcept(std::optional<LegacyRowsNamed> keep) {
    // Throws while the key-value table is not loaded: the mirror cannot be trimmed then.
    const QSet<QString> settingsKept = _db.dao<LocalStorageDao>().keys();
    // The lambda gets its own copy of the store pointer, so it does not reach through this while
    // it runs.
    auto legacy = _legacy;
    // The Sql argument is ignored: the read serves to run the wipe on the database worker, where
    // the legacy store may be used. The settings keys were taken beforehand and travel with the
    // lambda.
    auto run = _db.read([legacy, keep, settingsKept, hook = checkpoint](Sql&) { clearLegacy(*legacy, keep, settingsKept, hook); });
    co_await std::move(run);
}

// Runs the SQLite steps one after another, each under guardedStep, so a failing step does not stop
// those after it. The earliest failure ends up in first, which may already hold one from before
// this call.
QCoro::Task<> AppDB::clearSqliteExcept(std::optional<LegacyRowsNamed> keep, std::exception_ptr* first) {
    MarvoSqliteDatabase* db = &_db;
    // Without a value the products, orders, customers, goods receipts and queue are skipped
    // entirely. With empty sets each clearExcept runs with nothing to spare.
    if (keep) {
        // The lambda holds its own copy of the ids and returns the DAO's task as it is. The four
        // steps after it have the same shape.
        auto products = guardedStep(
            QStringLiteral("AppDB: clearing the product SQLite cache failed"),
            [db, ids = keep->productIds] { return db->dao<ProductDao>().clearExcept(ids); }, first);
        co_await std::move(products);
        auto orders = guardedStep(
            QStringLiteral("AppDB: clearing the order SQLite rows failed"),
            [db, ids = keep->orderIds] { return db->dao<OrderDao>().clearExcept(ids); }, first);
        co_await std::move(orders);
        auto customers = guardedStep(
            QStringLiteral("AppDB: clearing the customer SQLite rows failed"),
            [db, ids = keep->customerIds] { return db->dao<CustomerDao>().clearExcept(ids); }, first);
        co_await std::move(customers);
        auto imports = guardedStep(
            QStringLiteral("AppDB: clearing the product import SQLite rows failed"),
            [db, ids = keep->importIds] { return db->dao<ProductImportDao>().clearExcept(ids); }, first);
        co_await std::move(imports);
        auto outbound = guardedStep(
            QStringLiteral("AppDB: clearing the outbound queue failed"),
            [db, keys = keep->operationKeys] { return db->dao<OutboundOperationDao>().clearExcept(keys); }, first);
        co_await std::move(outbound);
    }

    // These tables are cleared whatever keep holds. The label goes only into the log message:
    // cashbox gives "AppDB: clearing the cashbox SQLite cache failed".
    const std::pair<const char*, std::function<QCoro::Task<>()>> caches[] = {
        {"price-tag template", clearAll<PriceTagTemplateDao>(db)}, {"application", clearAll<ApplicationDao>(db)},
        {"cashbox", clearAll<CashboxDao>(db)},                     {"product settings", clearAll<ProductSettingsDao>(db)},
        {"company", clearAll<CompanyDao>(db)},                     {"client debt", clearAll<ClientDebtDao>(db)},
    };
    for (const auto& [label, step] : caches) {
        auto cache = guardedStep(QStringLiteral("AppDB: clearing the %1 SQLite cache failed").arg(QLatin1String(label)), step, first);
        co_await std::move(cache);
    }

    // One step and one transaction for all the reference books and the favourites, so they are
    // cleared together or not at all, and a failure is logged once.
    auto references = guardedStep(
        QStringLiteral("AppDB: clearing the reference books failed"),
        [db] {
            return db->write(referenceTables(), [](Sql& sql) {
                sql.transaction([&] {
                    UserDao::clear(sql);
                    UserPermissionsDao::clear(sql);
                    CompanyPaymentTypeDao::clear(sql);
                    CompanyCurrencyDao::clear(sql);
                    ChequeDao::clear(sql);
                    LoyaltyProgramDao::clear(sql);
                    CatalogCategoryDao::clear(sql);
                    BrandDao::clear(sql);
                    SupplierDao::clear(sql);
                    ProductCharacteristicDao::clear(sql);
                    MeasurementUnitDao::clear(sql);
                    // Favourites are read first and then written back without the synchronised
                    // ones: of three with one synchronised, two remain. They stay under either
                    // form of keep, as in the legacy store.
                    auto favourites = CompanyBookmarkDao::getAll(sql);
                    std::erase_if(favourites, [](const CompanyBookmarkSnapshot& b) { return b.syncStatus == BookmarkSync::success; });
                    CompanyBookmarkDao::replaceAll(sql, favourites);
                });
            });
        },
        first);
    co_await std::move(references);
}

// Works in a fixed order: collect what must stay, wipe the legacy store, then clear SQLite. The
// collecting comes first because it reads the rows that the later steps remove.
QCoro::Task<> AppDB::clear(OutboundRetentionPolicy policy) {
    // Without the graph nothing that unsent work may need can be told apart: those rows all stay,
    // every other step still runs (the next user must not inherit the rest), and the error is
    // raised at the end.
    std::optional<LegacyRowsNamed> keep = LegacyRowsNamed{};
    std::exception_ptr graphFailure;
    // Under any other policy keep stays a value with empty sets, so nothing is spared for unsent
    // work.
    if (policy == OutboundRetentionPolicy::keepUnresolved) {
        try {
            auto graph = unresolvedGraph();
            keep = co_await std::move(graph);
        } catch (...) {
            graphFailure = std::current_exception();
            // Essential after a failure: keep still holds the empty sets it started with, and
            // those would wipe exactly the rows whose need is unknown. Without a value both stores
            // leave them alone.
            keep.reset();
            Log::e(QStringLiteral("AppDB: reading what unsent work needs failed; products, orders, customers, goods "
                                  "receipts and the queue keep all their rows"),
                   LogError(graphFailure));
        }
    }

    // The legacy store is wiped in one write (all or nothing); whatever becomes of it, every
    // SQLite step runs, so the next user never sees this account's rows in either store.
    std::exception_ptr first = graphFailure;
    try {
        // Passed as a copy, because the SQLite steps need the same ids afterwards.
        auto legacy = clearLegacyExcept(keep);
        co_await std::move(legacy);
    } catch (...) {
        // A failure to read the graph came earlier and stays the one that is raised; this one is
        // then only logged.
        if (!first) first = std::current_exception();
        Log::e(QStringLiteral("AppDB: clearing %1 failed, it keeps its rows").arg(QLatin1String(legacyStoreLabel)),
               LogError(std::current_exception()));
    }
    // Reached after a failed legacy wipe too, so it marks a point in the sequence and not a
    // success.
    if (checkpoint) checkpoint(QStringLiteral("legacy store wiped"));
    // The last use of keep, so it is moved. The pointer to first stays valid because the task is
    // awaited in this same frame.
    auto sqlite = clearSqliteExcept(std::move(keep), &first);
    co_await std::move(sqlite);
    // Raises the earliest failure once every step has had its turn. If the legacy wipe and the
    // cashbox step both fail, the caller gets the legacy error and the cashbox one is only in the
    // log.
    if (first) std::rethrow_exception(first);
}

}  // namespace marvo
