// The end-of-session wipe of both stores and the legacy backlog the outbound side reads, on a real
// marvo.sqlite and a real legacy store file in a fresh documents folder.

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QUuid>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "features/sync_engine/outbound_sync/migration/legacy_outbound_store.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/async/clock.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_app_types.h"
#include "database/app_db/legacy_key_values.h"
#include "database/app_db/legacy_store_adapter.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/order_types.h"
#include "legacy_test_support.h"
#include "outbound/outbound_test_support.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace {

// Counts entries of exactly this level whose message contains the text. The viewer's history is
// shared by the whole process, so a test takes the count before and after an action and compares
// the two instead of expecting an absolute number.
int logged(LogLevel level, const QString& needle) {
    Log::init();
    const auto& history = Log::viewer().history();
    return int(std::count_if(history.begin(), history.end(),
                             [&](const LogEntry& e) { return e.level == level && e.message.contains(needle); }));
}

QString text(const char* s) { return QString::fromLatin1(s); }
// A null pointer becomes an unset optional, while an empty literal would become a set but empty
// string. The legacy builders rely on this: legacyOrder("o-old", "PROCESS") leaves the edit
// status, delete status and error type unset.
std::optional<QString> opt(const char* s) { return s ? std::optional<QString>(QString::fromLatin1(s)) : std::nullopt; }

// The key-value table with the writes of "dbVersion" lost: the start-up migration cannot finish.
class VersionLosingTable final : public KeyValueTable {
public:
    // Keeps a reference to the wrapped table and does not own it, so the table must outlive this
    // object. In Till the wrapped table is a DAO of the open database, which is why close() drops
    // this wrapper before the database.
    explicit VersionLosingTable(KeyValueTable& inner) : _inner(inner) {}
    [[nodiscard]] std::optional<QString> read(const QString& key) const override { return _inner.read(key); }
    [[nodiscard]] QSet<QString> keys() const override { return _inner.keys(); }
    // Key and value are taken by value because this is a coroutine: the copies live in its frame
    // and stay valid while it is suspended, whatever the caller does with its own strings.
    QCoro::Task<> write(QString key, QString value) override {
        // The lost write ends like a successful one, without an exception, so the caller can
        // notice it only by reading the key again. Writes of other keys, and removal of any key,
        // go through unchanged.
        if (key == QLatin1String("dbVersion")) co_return;
        auto w = _inner.write(key, value);
        co_await std::move(w);
    }
    QCoro::Task<> remove(QString key) override { return _inner.remove(std::move(key)); }
    [[nodiscard]] Stream<std::optional<QString>> watch(const QString& key) override { return _inner.watch(key); }

private:
    KeyValueTable& _inner;
};

// One workstation's two stores with the facade over them.
struct Till {
    // Members are destroyed in the reverse of this order, so each object is declared after the
    // ones it uses: the facade goes first, then the settings and stores, then the database, and
    // the folders last. Keep the order when adding a member.
    TempFolders folders;
    // When empty, the fixture uses its own fresh folder. The child process of the killed-wipe test
    // sets it before open(), so that it works on the files its parent has seeded.
    QString givenDocuments;
    std::unique_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<LegacyStore> legacy;
    // Not reset by close(), so it is the same object after a close and a new open(). It is not
    // part of the documents folder either, so a child process starts with one of its own.
    InMemorySecureStore secure;
    std::unique_ptr<VersionLosingTable> losing;
    std::unique_ptr<IsarStorageMirror> mirror;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<LocalStorage> settings;
    std::unique_ptr<AppDB> appDb;

    Till() { Log::init(); }
    QString documents() const { return givenDocuments.isEmpty() ? folders.documents() : givenDocuments; }

    // `facadeStore`: the legacy store the facade works on (the real one when absent).
    void open(bool loseVersion = false, std::shared_ptr<LegacyStore> facadeStore = {}) {
        // Builds the stack from the bottom up: database, legacy store, key-value table, mirror,
        // key-value store, settings, facade. Each layer holds a pointer or reference to an earlier
        // one, so the steps cannot be reordered freely. After close() the method can be called
        // again on the same folder.
        DatabaseOpenOptions options;
        options.path = documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
        legacy = AppDB::getInstance(documents());
        // The key-value table is initialised before the KeyValueStore and LocalStorage are built
        // over it.
        runSync(db->dao<LocalStorageDao>().initialize());
        mirror = std::make_unique<IsarStorageMirror>(legacy, *db);
        KeyValueTable* table = &db->dao<LocalStorageDao>();
        // The wrapper is slipped in between the KeyValueStore and the real table. Everything above
        // it works as usual except that "dbVersion" does not stick, which is what makes
        // failMigration() see an error.
        if (loseVersion) {
            losing = std::make_unique<VersionLosingTable>(*table);
            table = losing.get();
        }
        store = std::make_unique<KeyValueStore>(*table, mirror.get());
        settings = runSync(LocalStorage::create(*store, secure));
        // With a facadeStore only the facade works on that other store. The legacy member and the
        // mirror stay on the real one, so seedSession() and stateOf() still write and read the
        // real store and a test has to inspect the substitute directly.
        appDb = std::make_unique<AppDB>(facadeStore ? facadeStore : legacy, *db, *settings);
    }
    void close() {
        // Takes the objects down in the reverse order of open(), so nothing is left pointing at a
        // released layer, and closes the database explicitly before freeing it. It needs an open
        // fixture because it dereferences db. The killed-wipe test calls it so that the parent has
        // let go of both stores before the child opens the same files.
        appDb.reset();
        settings.reset();
        store.reset();
        mirror.reset();
        losing.reset();
        legacy.reset();
        runSync(db->close());
        db.reset();
    }
    // A start-up migration that stops with an error, so the legacy store may still hold work.
    void failMigration() { EXPECT_ANY_THROW(runSync(appDb->performMigrationDB())); }

    template <LegacyCollectionType T>
    QStringList legacyIds() {
        // Lists what identifies each row, which differs by collection: the deduplication key for
        // operations, the local id for favourites, the id elsewhere. The result is sorted, so
        // comparisons do not depend on the order in which the store returns rows.
        QStringList out;
        for (const auto& o : readLegacyCollection<T>(*legacy)) {
            // The choice has to be made at compile time because the record types differ: a plain
            // if would compile every branch for every type and fail, for example, on value_or()
            // for IsarStorage, whose id is a plain string.
            if constexpr (std::is_same_v<T, IsarOutboundOperation>) {
                out << o.deduplicationKey;
            } else if constexpr (std::is_same_v<T, IsarCompanyBookmark>) {
                out << o.localId;
            } else if constexpr (std::is_same_v<T, IsarStorage>) {
                out << o.id;
            } else {
                // A row without an id is listed as an empty string instead of being skipped, so it
                // still shows in the comparison.
                out << o.id.value_or(QString());
            }
        }
        out.sort();
        return out;
    }
    // A QSet has no defined iteration order, so ids are sorted before they are joined or compared
    // with a literal list.
    static QStringList sorted(QSet<QString> ids) {
        QStringList out = ids.values();
        out.sort();
        return out;
    }
    // Reads the table with plain SQL and without a status filter, so succeeded operations are
    // listed too. This is how the tests see that "k-cust" stays and "k-done" goes. It touches only
    // the operations table, so it still works after a test has dropped the dependency table.
    QStringList sqliteQueueKeys() {
        QStringList out;
        const auto rows = runSync(db->read([](Sql& sql) {
            QStringList keys;
            Query q = sql.query(QStringLiteral("SELECT deduplication_key FROM outbound_operations"));
            while (q.next()) keys << std::get<QString>(q.value(0));
            return keys;
        }));
        out = rows;
        out.sort();
        return out;
    }
    QStringList sqliteBookmarks() {
        QStringList out;
        for (const auto& b : runSync(db->dao<CompanyBookmarkDao>().getAll())) out << b.localId;
        out.sort();
        return out;
    }
};

// The base order is paid and has no error type and no future time, so nothing in the row itself
// asks for it to be kept; seedSession() changes one or two of these fields to get the parked,
// draft and erroneous orders. The customer is named in the order detail, not in the order.
OrderSnapshot sqliteOrder(const char* id, std::optional<QString> customer = std::nullopt) {
    OrderSnapshot o;
    o.id = text(id);
    o.companyId = QStringLiteral("company-1");
    o.isPaid = true;
    OrderDetailRecord detail;
    detail.orderId = text(id);
    detail.customerId = std::move(customer);
    o.orderDetail = detail;
    return o;
}

CustomerSnapshot sqliteCustomer(const char* id) {
    CustomerSnapshot c;
    c.id = text(id);
    c.companyId = QStringLiteral("company-1");
    return c;
}

ProductSnapshot sqliteProduct(const char* id) {
    ProductTableData row;
    row.id = text(id);
    row.name = text(id);
    return ProductSnapshot(row);
}

// The operation id is the key with "op-" in front. Dependencies name the operation id, not the
// key, so an operation that waits for "k-cust" must name "op-k-cust". The two times are fixed, so
// no test depends on the clock.
OutboundOperationRecord queued(const char* key, OutboundOperationKind kind, const char* entity, OutboundOperationStatus status,
                               std::vector<OutboundDependencyRecord> dependencies = {}) {
    OutboundOperationRecord r;
    r.operationId = QStringLiteral("op-") + text(key);
    r.deduplicationKey = text(key);
    r.companyId = QStringLiteral("company-1");
    r.kind = kind;
    r.entityId = text(entity);
    r.status = status;
    r.dependencies = std::move(dependencies);
    r.createdAtMs = r.updatedAtMs = 1000;
    return r;
}

// Kind and status are strings in the legacy record, unlike the enums of queued(). That lets a test
// store a kind that the current code does not know, such as "orderRefund".
IsarOutboundOperation legacyOperation(const char* key, const char* kind, const char* entity, const char* status) {
    IsarOutboundOperation op;
    op.operationId = QStringLiteral("op-") + text(key);
    op.deduplicationKey = text(key);
    op.companyId = QStringLiteral("company-1");
    op.kind = text(kind);
    op.entityId = text(entity);
    op.status = opt(status);
    return op;
}

// The three statuses are independent, and a null argument leaves its field unset. For example
// ("o-mixed", "FAIL", "SUCCESS", nullptr) is an order whose creation failed, whose edit was sent
// and which has no delete status at all.
IsarOrder legacyOrder(const char* id, const char* sync, const char* edit = nullptr, const char* del = nullptr,
                      const char* errorType = nullptr) {
    IsarOrder o;
    o.id = text(id);
    o.companyId = QStringLiteral("company-1");
    o.syncStatus = opt(sync);
    o.editStatus = opt(edit);
    o.deleteStatus = opt(del);
    o.errorType = opt(errorType);
    return o;
}

IsarCustomer legacyCustomer(const char* id, const char* sync, const char* company = "company-1") {
    IsarCustomer c;
    c.id = text(id);
    c.companyId = opt(company);
    c.syncStatus = opt(sync);
    // Any status brings an error text with it, "SUCCESS" included. The adapter test uses this to
    // check that marking a customer as queued clears the error as well as changing the status.
    if (sync) c.syncError = QStringLiteral("timeout");
    return c;
}

// Without a state the product has no unsent work of its own and survives a wipe only if something
// else needs it, as "p-dep" does. With the failed state, as on "p-old", it counts as legacy work
// itself.
IsarProduct legacyProduct(const char* id, std::optional<OutboundProductSyncState> state = std::nullopt) {
    IsarProduct p;
    p.id = text(id);
    p.outboundSyncState = state;
    return p;
}

// The status is stored exactly as spelled by the caller, so a test can mix "SUCCESS" and "success"
// in one store.
IsarCompanyBookmark legacyBookmark(const char* localId, const char* sync) {
    IsarCompanyBookmark b;
    b.localId = text(localId);
    b.companyId = QStringLiteral("company-1");
    b.entityType = QStringLiteral("product");
    b.entityId = QStringLiteral("p-1");
    b.syncStatus = text(sync);
    return b;
}

// All favourites made here share the same product, position and times. They differ in local id and
// sync state alone, so the state is what decides which of them a wipe removes.
CompanyBookmarkSnapshot sqliteBookmark(const char* localId, BookmarkSync sync) {
    CompanyBookmarkSnapshot b;
    b.localId = text(localId);
    b.companyId = QStringLiteral("company-1");
    b.entityType = QStringLiteral("product");
    b.entityId = QStringLiteral("p-1");
    b.position = 1;
    b.syncStatus = sync;
    b.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    b.serverUpdatedAt = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    return b;
}

// A session's data in both stores:
// - the SQLite queue: an unresolved order creation "k-order" of o-op waiting for the succeeded
//   customer creation "k-cust" of c-op and for the product p-dep; a succeeded "k-done" of o-gone;
// - a parked basket o-parked of c-parked, an order o-err with an error type, an unpaid draft
//   o-draft of c-draft (the sale on the screen);
// - o-unq in both stores, unsent in the legacy store and named by no operation, of customer c-unq;
// - legacy-only unsent work: the order o-old, the customer c-old with its unmoved creation
//   "k-old", the product p-old;
// - favourites in every state and spelling, reference records, a kept and a session setting.
void seedSession(Till& t) {
    // Needs an opened fixture. The legacy rows go into t.legacy, which is the real store even when
    // the facade was given another one. The ids here are repeated literally in the expected states
    // of several tests, so a row added here changes those too.
    auto& db = *t.db;
    // "p-dep" is named by a dependency of the pending order creation and so has to survive;
    // "p-gone" is named by nothing and has to go. Pairs like this test both sides of the rule.
    for (const char* p : {"p-dep", "p-gone"}) runSync(db.dao<ProductDao>().addUpdate(sqliteProduct(p)));
    for (const char* c : {"c-op", "c-parked", "c-unq", "c-gone", "c-draft"}) runSync(db.dao<CustomerDao>().put(sqliteCustomer(c)));
    runSync(db.dao<OrderDao>().put(sqliteOrder("o-op", QStringLiteral("c-op"))));
    OrderSnapshot parked = sqliteOrder("o-parked", QStringLiteral("c-parked"));
    parked.isPaid = false;
    // The future time is what sets the parked basket apart from the unpaid draft below; the two
    // are otherwise built alike and are both expected to survive keepUnresolved.
    parked.futureTime = QStringLiteral("2026-12-20T10:00:00.000");
    runSync(db.dao<OrderDao>().put(parked));
    OrderSnapshot draft = sqliteOrder("o-draft", QStringLiteral("c-draft"));
    draft.isPaid = false;
    runSync(db.dao<OrderDao>().put(draft));
    OrderSnapshot failed = sqliteOrder("o-err");
    failed.errorType = QStringLiteral("retry limit reached");
    runSync(db.dao<OrderDao>().put(failed));
    // Nothing in SQLite says that this order is unsent: the row looks like "o-gone", which goes.
    // It is kept because its legacy row has the status "FAIL", so the wipe must look at both
    // stores before it deletes from either.
    runSync(db.dao<OrderDao>().put(sqliteOrder("o-unq", QStringLiteral("c-unq"))));
    runSync(db.dao<OrderDao>().put(sqliteOrder("o-gone", QStringLiteral("c-gone"))));
    // Tests that keeping follows the dependency edges. "k-order" is pending and names op-k-cust
    // and the product p-dep, so the succeeded "k-cust" must stay with it. "k-done" has also
    // succeeded, but no operation waits for it, so it goes along with its order and customer.
    const OutboundOperationDao::Records queue = {
        queued("k-order", OutboundOperationKind::orderCreate, "o-op", OutboundOperationStatus::pending,
               {OutboundOperationDependencyRecord{QStringLiteral("op-k-cust")},
                OutboundEntityDependencyRecord{OutboundEntityType::product, QStringLiteral("p-dep")}}),
        queued("k-cust", OutboundOperationKind::customerCreate, "c-op", OutboundOperationStatus::succeeded),
        queued("k-done", OutboundOperationKind::orderCreate, "o-gone", OutboundOperationStatus::succeeded),
    };
    runSync(db.write(OutboundOperationDao::queueTables(), [queue](Sql& sql) { OutboundOperationDao::saveAll(sql, queue); }));
    // Of these three only "s-synced" goes in a wipe. The other two stay under both policies,
    // because expectedState() has them as a fixed line.
    runSync(db.dao<CompanyBookmarkDao>().replaceAll(
        {sqliteBookmark("s-synced", BookmarkSync::success), sqliteBookmark("s-process", BookmarkSync::process),
         sqliteBookmark("s-fail", BookmarkSync::fail)}));
    CompanyTableData company;
    company.id = QStringLiteral("company-1");
    runSync(db.dao<CompanyDao>().replace(company));
    ClientDebtSnapshot debt;
    debt.id = QStringLiteral("d-1");
    debt.companyId = QStringLiteral("company-1");
    runSync(db.dao<ClientDebtDao>().put(debt));

    // Several ids exist in both stores on purpose. The legacy "o-op" is marked as sent, yet it has
    // to stay in the legacy store too because the SQLite queue still needs that order. "o-old",
    // "c-old" and "p-old" have no SQLite row, so deleting them loses the work unless the migration
    // has completed.
    LegacyStore& old = *t.legacy;
    old.putAll(std::vector<IsarProduct>{legacyProduct("p-dep"), legacyProduct("p-gone"),
                                        legacyProduct("p-old", OutboundProductSyncState::failed)});
    old.putAll(std::vector<IsarOrder>{legacyOrder("o-op", "SUCCESS"), legacyOrder("o-gone", "SUCCESS"),
                                      legacyOrder("o-unq", "FAIL"), legacyOrder("o-old", "PROCESS")});
    old.putAll(std::vector<IsarCustomer>{legacyCustomer("c-op", "SUCCESS"), legacyCustomer("c-gone", "SUCCESS"),
                                         legacyCustomer("c-old", "PROCESS")});
    old.putAll(std::vector<IsarOutboundOperation>{legacyOperation("k-order", "orderCreate", "o-op", "pending"),
                                                  legacyOperation("k-old", "customerCreate", "c-old", "pending"),
                                                  legacyOperation("k-finished", "orderCreate", "o-gone", "succeeded")});
    // Both spellings of success mean a delivered favourite and are removed. "l-process" and
    // "l-fail" stay, whichever policy is used.
    old.putAll(std::vector<IsarCompanyBookmark>{legacyBookmark("l-upper", "SUCCESS"), legacyBookmark("l-lower", "success"),
                                                legacyBookmark("l-process", "PROCESS"), legacyBookmark("l-fail", "FAIL")});
    IsarShop shop;
    shop.id = QStringLiteral("shop-1");
    old.put(shop);
    IsarClientDebt legacyDebt;
    legacyDebt.id = QStringLiteral("d-1");
    old.put(legacyDebt);
    // Written straight into the legacy store, this stands for a setting that the wipe does not
    // keep.
    old.put(IsarStorage{QStringLiteral("sessionLeftover"), QStringLiteral("x")});
    // This one goes through the KeyValueStore, whose mirror copies it into the legacy store. That
    // is why "legacy settings printerName" is expected afterwards although nothing here puts it
    // there directly.
    runSync(t.store->put(QStringLiteral("printerName"), QStringLiteral("kitchen")));
}

// Everything the wipe decides about, in one comparable text.
QString stateOf(Till& t) {
    // One line per subject, made of a fixed prefix and the sorted ids. A set with no ids leaves
    // the prefix with its trailing space, so tests look for "sqlite orders \n" to prove that it is
    // empty. Where the newline is part of the search text, it also stops a longer list from
    // matching by its beginning.
    QStringList out;
    out << QStringLiteral("sqlite products ") + Till::sorted(runSync(t.db->dao<ProductDao>().getIds())).join(u',');
    out << QStringLiteral("sqlite orders ") + Till::sorted(runSync(t.db->dao<OrderDao>().getIds())).join(u',');
    out << QStringLiteral("sqlite customers ") + Till::sorted(runSync(t.db->dao<CustomerDao>().getIds())).join(u',');
    out << QStringLiteral("sqlite queue ") + t.sqliteQueueKeys().join(u',');
    out << QStringLiteral("sqlite favourites ") + t.sqliteBookmarks().join(u',');
    out << QStringLiteral("sqlite companies %1").arg(runSync(t.db->dao<CompanyDao>().getAll()).size());
    out << QStringLiteral("sqlite debts %1").arg(runSync(t.db->dao<ClientDebtDao>().getIds()).size());
    out << QStringLiteral("legacy products ") + t.legacyIds<IsarProduct>().join(u',');
    out << QStringLiteral("legacy orders ") + t.legacyIds<IsarOrder>().join(u',');
    out << QStringLiteral("legacy customers ") + t.legacyIds<IsarCustomer>().join(u',');
    out << QStringLiteral("legacy queue ") + t.legacyIds<IsarOutboundOperation>().join(u',');
    out << QStringLiteral("legacy favourites ") + t.legacyIds<IsarCompanyBookmark>().join(u',');
    out << QStringLiteral("legacy settings ") + t.legacyIds<IsarStorage>().join(u',');
    // The legacy shops and debts share the last line, which has no newline after it; a search for
    // this line must not include one.
    out << QStringLiteral("legacy shops %1 debts %2").arg(t.legacy->count<IsarShop>()).arg(t.legacy->count<IsarClientDebt>());
    return out.join(u'\n');
}

QString expectedState(const char* sqliteProducts, const char* sqliteOrders, const char* sqliteCustomers, const char* sqliteQueue,
                      const char* legacyProducts, const char* legacyOrders, const char* legacyCustomers, const char* legacyQueue) {
    // Must repeat the order and wording of stateOf() exactly, because the two texts are compared
    // whole. The eight arguments are the parts that depend on the policy and the migration; the
    // lines written out here are the same for every case.
    QStringList out;
    out << QStringLiteral("sqlite products ") + text(sqliteProducts);
    out << QStringLiteral("sqlite orders ") + text(sqliteOrders);
    out << QStringLiteral("sqlite customers ") + text(sqliteCustomers);
    out << QStringLiteral("sqlite queue ") + text(sqliteQueue);
    out << QStringLiteral("sqlite favourites s-fail,s-process");
    out << QStringLiteral("sqlite companies 0");
    out << QStringLiteral("sqlite debts 0");
    out << QStringLiteral("legacy products ") + text(legacyProducts);
    out << QStringLiteral("legacy orders ") + text(legacyOrders);
    out << QStringLiteral("legacy customers ") + text(legacyCustomers);
    out << QStringLiteral("legacy queue ") + text(legacyQueue);
    out << QStringLiteral("legacy favourites l-fail,l-process");
    out << QStringLiteral("legacy settings printerName");
    out << QStringLiteral("legacy shops 0 debts 0");
    return out.join(u'\n');
}

}  // namespace

TEST(AppDbWipe, KeepsInBothStoresExactlyWhatUnsentWorkNeeds) {
    struct Case {
        const char* name;
        OutboundRetentionPolicy policy;
        // Passed to open() as loseVersion, and also decides whether failMigration() runs. Both are
        // needed: the first makes the version write disappear, the second performs the run that
        // stops on it.
        bool migrationUnfinished;
        QString expected;
    };
    // To trace one entry: "c-op" survives in SQLite because k-order is pending, k-order creates
    // o-op, and o-op is an order of c-op. "c-parked" survives in SQLite only, since the legacy
    // store has no row for it, so the legacy customers of that case are just "c-op".
    const Case cases[] = {
        {"nothing kept", OutboundRetentionPolicy::discardEverything, false, expectedState("", "", "", "", "", "", "", "")},
        {"nothing kept, even with legacy work left", OutboundRetentionPolicy::discardEverything, true,
         expectedState("", "", "", "", "", "", "", "")},
        // The succeeded customer creation that the order waits for stays with its customer; the
        // parked basket, the unpaid draft, the erroneous order and the unqueued legacy order stay
        // with their customers; the legacy-only work goes (the migration completed, SQLite holds all).
        {"unresolved work kept", OutboundRetentionPolicy::keepUnresolved, false,
         expectedState("p-dep", "o-draft,o-err,o-op,o-parked,o-unq", "c-draft,c-op,c-parked,c-unq", "k-cust,k-order", "p-dep", "o-op,o-unq", "c-op",
                       "k-order")},
        // While the migration is unfinished the legacy work SQLite lacks stays in the legacy store.
        {"unresolved work kept with the legacy backlog", OutboundRetentionPolicy::keepUnresolved, true,
         expectedState("p-dep", "o-draft,o-err,o-op,o-parked,o-unq", "c-draft,c-op,c-parked,c-unq", "k-cust,k-order", "p-dep,p-old",
                       "o-old,o-op,o-unq", "c-old,c-op", "k-old,k-order")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Till t;
        t.open(c.migrationUnfinished);
        seedSession(t);
        if (c.migrationUnfinished) t.failMigration();
        runSync(t.appDb->clear(c.policy));
        // Compared as std::string, so that gtest can show two differing multi-line states as a
        // line-by-line difference.
        EXPECT_EQ(stateOf(t).toStdString(), c.expected.toStdString());
    }
}

TEST(AppDbWipe, KeepUnresolvedWithNothingUnsentEqualsDiscardingEverything) {
    QString states[2];
    const OutboundRetentionPolicy policies[] = {OutboundRetentionPolicy::keepUnresolved, OutboundRetentionPolicy::discardEverything};
    // Each policy gets a fixture of its own with the same rows: an order, its customer and a
    // legacy operation, all of them already sent. Only the policy can then make the two final
    // states differ.
    for (int i = 0; i < 2; ++i) {
        Till t;
        t.open();
        runSync(t.db->dao<OrderDao>().put(sqliteOrder("o-1", QStringLiteral("c-1"))));
        runSync(t.db->dao<CustomerDao>().put(sqliteCustomer("c-1")));
        t.legacy->put(legacyOrder("o-1", "SUCCESS"));
        t.legacy->put(legacyOperation("k-1", "orderCreate", "o-1", "succeeded"));
        runSync(t.appDb->clear(policies[i]));
        states[i] = stateOf(t);
    }
    EXPECT_EQ(states[0].toStdString(), states[1].toStdString());
    // Equality alone would also hold if neither wipe had deleted anything. This shows that the
    // order is really gone.
    EXPECT_TRUE(states[0].contains(QStringLiteral("sqlite orders \n")));
}

// A goods receipt accepted offline and not yet delivered survives the end of the session with its
// lines, its delivery and the product made offline that the delivery waits for; a delivered
// receipt, a draft and every other row go.
TEST(AppDbWipe, AnUndeliveredGoodsReceiptKeepsItsLinesItsDeliveryAndTheProductItWaitsFor) {
    // The ASSERT macros inside return from this lambda only, and the lambda must therefore return
    // void. The caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop the test as well when the
    // seed fails.
    const auto seedReceipts = [](Till& t) {
        auto& db = *t.db;
        for (const char* p : {"p-new", "p-known"}) runSync(db.dao<ProductDao>().addUpdate(sqliteProduct(p)));
        auto& imports = db.dao<ProductImportDao>();
        for (const char* id : {"r-unsent", "r-sent", "r-draft"}) {
            runSync(imports.createDraft(header(text(id), QStringLiteral("company-1"))));
            for (const char* p : {"p-new", "p-known"}) ASSERT_TRUE(runSync(imports.addToLine(line(text(id), text(p), 2), at(1))));
        }
        // "r-draft" is left out here and so remains a draft. Together with the queue below this
        // gives the three cases: accepted and waiting, accepted and delivered, not accepted.
        for (const char* id : {"r-unsent", "r-sent"}) ASSERT_TRUE(runSync(imports.acceptDraft(text(id), at(2))));
        // The product "p-new" is a dependency of the waiting receipt and has an unresolved
        // creation of its own. "p-known" is on the same receipt's lines but is named by no
        // operation, so it is expected to go while the line that mentions it stays.
        const OutboundOperationDao::Records queue = {
            queued("k-pnew", OutboundOperationKind::productCreate, "p-new", OutboundOperationStatus::retryWait),
            queued("k-r-unsent", OutboundOperationKind::productImportAccept, "r-unsent", OutboundOperationStatus::pending,
                   {OutboundEntityDependencyRecord{OutboundEntityType::product, QStringLiteral("p-new")}}),
            queued("k-r-sent", OutboundOperationKind::productImportAccept, "r-sent", OutboundOperationStatus::succeeded),
        };
        runSync(db.write(OutboundOperationDao::queueTables(), [queue](Sql& sql) { OutboundOperationDao::saveAll(sql, queue); }));
    };
    // Gives each receipt as id/line count, for example "r-unsent/2". The LEFT JOIN matters: a
    // receipt that has lost its lines shows as "r-unsent/0", while an inner join would hide it. An
    // empty table gives an empty text.
    const auto receiptsOf = [](Till& t) {
        return runSync(t.db->read([](Sql& sql) {
            QStringList out;
            Query q = sql.query(QStringLiteral("SELECT i.id, COUNT(l.id) FROM product_imports i LEFT JOIN product_import_items l "
                                               "ON l.import_id = i.id GROUP BY i.id ORDER BY i.id"));
            while (q.next()) out << sqlValueText(q.value(0)) + u'/' + QString::number(std::get<qint64>(q.value(1)));
            return out.join(u',');
        }));
    };
    struct Case {
        const char* name;
        OutboundRetentionPolicy policy;
        const char* receipts;  // id/line count
        const char* products;
        const char* queue;
    };
    const Case cases[] = {
        {"unresolved work kept", OutboundRetentionPolicy::keepUnresolved, "r-unsent/2", "p-new", "k-pnew,k-r-unsent"},
        {"nothing kept", OutboundRetentionPolicy::discardEverything, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Till t;
        t.open();
        ASSERT_NO_FATAL_FAILURE(seedReceipts(t));
        // Proves that the seed put two lines on each of the three receipts, so the shorter result
        // after the wipe comes from the wipe and not from an incomplete seed.
        ASSERT_EQ(receiptsOf(t), QStringLiteral("r-draft/2,r-sent/2,r-unsent/2"));
        runSync(t.appDb->clear(c.policy));
        EXPECT_EQ(receiptsOf(t), text(c.receipts));
        EXPECT_EQ(Till::sorted(runSync(t.db->dao<ProductDao>().getIds())).join(u','), text(c.products));
        EXPECT_EQ(t.sqliteQueueKeys().join(u','), text(c.queue));
    }
}

TEST(AppDbWipe, AFailingStepDoesNotStopTheOthersAndTheWipeReportsTheFirstFailure) {
    struct Case {
        const char* name;
        const char* trigger;        // SQL that makes one SQLite step fail; none: the legacy write fails
        const char* logLine;        // the failure's log line
        const char* sqliteLeft;     // what the failed step left in SQLite
    };
    // SQLite triggers run once per affected row, so each refusal needs at least one row in its
    // table, which seedSession() provides. RAISE(ABORT) undoes the refused statement, and so the
    // text in sqliteLeft still lists the rows that were there, such as all six orders.
    const Case cases[] = {
        {"company clear refused", "CREATE TRIGGER refuse BEFORE DELETE ON company BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "AppDB: clearing the company SQLite cache failed", "sqlite companies 1"},
        {"order clear refused", "CREATE TRIGGER refuse BEFORE DELETE ON orders BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "AppDB: clearing the order SQLite rows failed", "sqlite orders o-draft,o-err,o-gone,o-op,o-parked,o-unq"},
        {"reference books refused", "CREATE TRIGGER refuse BEFORE DELETE ON company_bookmarks BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "AppDB: clearing the reference books failed", "sqlite favourites s-fail,s-process,s-synced"},
        {"legacy write refused", nullptr, "AppDB: clearing the legacy store failed", "sqlite companies 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Till t;
        // A legacy store without the order collection cannot run the legacy write.
        std::shared_ptr<LegacyStore> partial;
        // This store holds products and nothing else. The wipe of it can begin but fails when it
        // comes to a collection that is missing.
        if (!c.trigger) partial = LegacyStore::open(t.folders.documents() + QStringLiteral("/partial"), {&legacyType<IsarProduct>()});
        t.open(false, partial);
        seedSession(t);
        // A row in the one collection this store does have. If the legacy wipe were not a single
        // transaction, this row would be deleted before the failure.
        if (partial) partial->put(legacyProduct("p-partial"));
        // The trigger is created after the seed, so it acts on the deletes of the wipe and not on
        // the replace calls that seedSession() makes. The lambda carries its own copy of the SQL
        // text.
        if (c.trigger) runSync(t.db->write({}, [sql = text(c.trigger)](Sql& s) { s.exec(sql); }));
        // Earlier cases and tests in this process may have logged the same line, so the check
        // below is for exactly one more and not for a total of one.
        const int before = logged(LogLevel::error, text(c.logLine));

        EXPECT_ANY_THROW(runSync(t.appDb->clear(OutboundRetentionPolicy::discardEverything)));

        EXPECT_EQ(logged(LogLevel::error, text(c.logLine)), before + 1);
        const QString state = stateOf(t);
        EXPECT_TRUE(state.contains(text(c.sqliteLeft))) << state.toStdString();
        // Every other step ran: the client debts (the last cache) and the queue are gone.
        EXPECT_TRUE(state.contains(QStringLiteral("sqlite debts 0"))) << state.toStdString();
        EXPECT_TRUE(state.contains(QStringLiteral("sqlite queue \n"))) << state.toStdString();
        if (partial) {
            // Rolled back as a whole: the legacy store the facade works on keeps its rows.
            EXPECT_EQ(partial->count<IsarProduct>(), 1u);
            EXPECT_TRUE(state.contains(QStringLiteral("sqlite products \n"))) << state.toStdString();
        } else {
            // In the trigger cases the facade works on the real legacy store, and this shows that
            // it was still cleared although a SQLite step had failed.
            EXPECT_TRUE(state.contains(QStringLiteral("legacy shops 0 debts 0"))) << state.toStdString();
        }
    }
}

// After an expired token the wipe keeps what unsent work needs. When that cannot be read, the rows
// it could need (products, orders, customers, the queue) stay in both stores, every other row
// goes, and the failure comes out at the end.
TEST(AppDbWipe, WhenTheRowsToKeepCannotBeFoundOnlyThoseStayAndTheWipeFailsAtTheEnd) {
    struct Case {
        const char* name;
        bool legacyUnreadable;  // a legacy store without the queue collection; else the SQLite queue is unreadable
    };
    // The two ways in which finding the rows to keep can fail: one in each store. The expectations
    // on the SQLite side are the same for both.
    const Case cases[] = {{"legacy backlog unreadable", true}, {"SQLite queue unreadable", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Till t;
        std::shared_ptr<LegacyStore> partial;
        if (c.legacyUnreadable)
            partial = LegacyStore::open(t.folders.documents() + QStringLiteral("/partial"), {&legacyType<IsarProduct>()});
        t.open(c.legacyUnreadable, partial);
        seedSession(t);
        if (partial) partial->put(legacyProduct("p-partial"));
        if (c.legacyUnreadable) t.failMigration();
        // Dropping the dependency table leaves the operations table in place. The wipe can no
        // longer read the queue with its edges, while stateOf() can still list the keys and
        // compare them before and after.
        if (!c.legacyUnreadable)
            runSync(t.db->write({}, [](Sql& s) { s.exec(QStringLiteral("DROP TABLE outbound_operation_dependencies")); }));
        // Taken after the damage and just before the wipe, so the comparison below covers what the
        // wipe itself changed.
        const QString before = stateOf(t);

        EXPECT_ANY_THROW(runSync(t.appDb->clear(OutboundRetentionPolicy::keepUnresolved)));

        const QString after = stateOf(t);
        // These prefixes must match the wording in stateOf(), trailing space included. A prefix
        // that is not found gives an empty text on both sides, and the comparison would then say
        // nothing.
        for (const char* kept : {"sqlite products ", "sqlite orders ", "sqlite customers ", "sqlite queue ", "legacy products ",
                                 "legacy orders ", "legacy customers ", "legacy queue "}) {
            const auto lineOf = [kept](const QString& state) {
                for (const QString& line : state.split(u'\n'))
                    if (line.startsWith(QLatin1String(kept))) return line;
                return QString();
            };
            EXPECT_EQ(lineOf(after).toStdString(), lineOf(before).toStdString());
        }
        EXPECT_TRUE(after.contains(QStringLiteral("sqlite companies 0"))) << after.toStdString();
        EXPECT_TRUE(after.contains(QStringLiteral("sqlite debts 0"))) << after.toStdString();
        // The newline ends the match right after "s-process". Without it, a list that still
        // contained "s-synced" would match as well.
        EXPECT_TRUE(after.contains(QStringLiteral("sqlite favourites s-fail,s-process\n"))) << after.toStdString();
        if (partial) {
            EXPECT_EQ(partial->count<IsarProduct>(), 1u);  // its write could not run: rolled back whole
        } else {
            EXPECT_TRUE(after.contains(QStringLiteral("legacy shops 0 debts 0"))) << after.toStdString();
            EXPECT_TRUE(after.contains(QStringLiteral("legacy favourites l-fail,l-process\n"))) << after.toStdString();
        }
    }
}

TEST(AppDbWipe, DamagedLegacyRecordsNeitherFailTheWipeNorGetLost) {
    Till t;
    t.open();
    seedSession(t);
    // Cut short: nothing in them can be read.
    const QByteArray damaged = QByteArray::fromHex("0500ff");
    // Orders are stored under the hash of their id, so this replaces the seeded "o-op" record. Its
    // content no longer reveals an id, and the wipe has to recognise it by its key: the hash of an
    // id that the SQLite queue still needs.
    t.legacy->putRaw(legacyType<IsarOrder>(), fastHash(QStringLiteral("o-op")), damaged);   // kept by its id
    // The key 77 is not the hash of an id to keep, so the record counts as one that nothing needs.
    t.legacy->putRaw(legacyType<IsarOrder>(), 77, damaged);                                // not kept
    t.legacy->putRaw(legacyType<IsarCustomer>(), 78, damaged);
    t.legacy->putRaw(legacyType<IsarOutboundOperation>(), 79, damaged);
    t.legacy->putRaw(legacyType<IsarCompanyBookmark>(), 80, damaged);                       // state unknown: kept
    t.legacy->putRaw(legacyType<IsarStorage>(), 81, damaged);                               // key not kept

    // The read must pass over the damaged records without an exception and still find the readable
    // ones, such as "o-old".
    const LegacyBacklog backlog = runSync(t.appDb->legacyBacklog(false));
    EXPECT_TRUE(backlog.orderIds.contains(QStringLiteral("o-old")));

    runSync(t.appDb->clear(OutboundRetentionPolicy::keepUnresolved));
    // The bytes are compared unchanged: a kept record that cannot be read must not be rewritten or
    // emptied.
    EXPECT_EQ(t.legacy->getRaw(legacyType<IsarOrder>(), fastHash(QStringLiteral("o-op"))), damaged);
    EXPECT_FALSE(t.legacy->getRaw(legacyType<IsarOrder>(), 77));
    EXPECT_FALSE(t.legacy->getRaw(legacyType<IsarCustomer>(), 78));
    EXPECT_FALSE(t.legacy->getRaw(legacyType<IsarOutboundOperation>(), 79));
    EXPECT_EQ(t.legacy->getRaw(legacyType<IsarCompanyBookmark>(), 80), damaged);
    EXPECT_FALSE(t.legacy->getRaw(legacyType<IsarStorage>(), 81));
    EXPECT_EQ(t.legacyIds<IsarStorage>(), QStringList{QStringLiteral("printerName")});
}

// ---- a wipe killed half-way ----

namespace {

// Starts this test program again for the disabled test below and hands over the folder and the
// point through two environment variables. The test name and both variable names must match those
// used in AppDbWipeChild.
int runWipeChild(const QString& documents, const QString& point) {
    return runSelfAsKilledChild(QStringLiteral("AppDbWipeChild.DISABLED_Wipe"), QStringLiteral("APPDB_WIPE_DOCS"), documents, QStringLiteral("APPDB_WIPE_AT"), point);
}

}  // namespace

// Run only as the child of the test below: wipes the stores in the given folder and kills the
// process at the given point.
TEST(AppDbWipeChild, DISABLED_Wipe) {
    const char* documents = std::getenv("APPDB_WIPE_DOCS");
    const char* point = std::getenv("APPDB_WIPE_AT");
    // Run by hand without the variables, the test stops here, before any store is opened.
    ASSERT_TRUE(documents && point);
    Till t;
    t.givenDocuments = QString::fromLocal8Bit(documents);
    t.open();
    const QString at = QString::fromLocal8Bit(point);
    // The facade calls this hook with the name of each point it reaches. SIGKILL cannot be caught,
    // so no destructor, rollback or close runs, and the files stay as they were at that moment. A
    // name that is never reached lets the wipe finish and the child end normally.
    t.appDb->checkpoint = [at](const QString& reached) {
        if (reached == at) std::raise(SIGKILL);
    };
    runSync(t.appDb->clear(OutboundRetentionPolicy::keepUnresolved));
}

TEST(AppDbWipe, AWipeKilledHalfWayEndsLikeAnUninterruptedOneWhenRunAgain) {
    // An uninterrupted wipe of the same seed supplies the expected state, so this test needs no
    // literal list of its own and follows changes to seedSession().
    Till reference;
    reference.open();
    seedSession(reference);
    runSync(reference.appDb->clear(OutboundRetentionPolicy::keepUnresolved));
    const QString expected = stateOf(reference);

    // The first point lies within the legacy write, which must then count as not done. The second
    // lies after it, so the repeated wipe starts from a legacy store that has already been reduced
    // and still has to reach the same decisions for SQLite.
    for (const char* point : {"inside the wipe of the legacy store", "legacy store wiped"}) {
        SCOPED_TRACE(point);
        Till t;
        t.open();
        seedSession(t);
        // The child must have the files to itself, so the parent closes both stores first and
        // opens them again after the child has died.
        t.close();
        EXPECT_EQ(runWipeChild(t.documents(), text(point)), -1);
        t.open();
        if (text(point) == QLatin1String("inside the wipe of the legacy store")) {
            // The killed legacy write left the legacy store as it was.
            EXPECT_EQ(t.legacyIds<IsarOrder>(), (QStringList{QStringLiteral("o-gone"), QStringLiteral("o-old"), QStringLiteral("o-op"),
                                                              QStringLiteral("o-unq")}));
        }
        runSync(t.appDb->clear(OutboundRetentionPolicy::keepUnresolved));
        EXPECT_EQ(stateOf(t).toStdString(), expected.toStdString());
    }
}

// ---- the backlog and the outbound side's view ----

TEST(AppDbBacklog, CountsTheLegacyWorkSqliteDoesNotHold) {
    struct Case {
        const char* name;
        // Decides about "o-unq", which is unsent in the legacy store but also has a SQLite row.
        // With the exclusion it is not counted; without it the order ids are o-flag, o-old and
        // o-unq.
        bool excludeHeldRows;
        QStringList operationKeys, productIds, orderIds, customerIds;
    };
    auto list = [](std::initializer_list<const char*> ids) {
        QStringList out;
        for (const char* id : ids) out << text(id);
        return out;
    };
    const Case cases[] = {
        // k-order is held by the SQLite queue, k-finished succeeded, k-unknown has an unknown kind
        // and k-badedge an edge that cannot be typed: none counts, nor what they name. c-old
        // counts through its unmoved creation; the held rows count only without the exclusion.
        {"held rows excluded", true, list({"k-old"}), list({"p-old"}), list({"o-flag", "o-old"}), list({"c-old"})},
        {"held rows included", false, list({"k-old"}), list({"p-old"}), list({"o-flag", "o-old", "o-unq"}), list({"c-old"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Till t;
        t.open();
        seedSession(t);
        // All three statuses sent, but an error type: still counted.
        t.legacy->put(legacyOrder("o-flag", "SUCCESS", "SUCCESS", "SUCCESS", "validation"));
        t.legacy->put(legacyOperation("k-unknown", "orderRefund", "o-unknown", "pending"));
        // An ordinary order creation apart from its one edge: "supplier" is not an entity type
        // that the reader knows. Neither the operation nor its order "o-badedge" may appear in the
        // backlog.
        IsarOutboundOperation badEdge = legacyOperation("k-badedge", "orderCreate", "o-badedge", "failedPermanent");
        IsarOutboundDependency edge;
        edge.type = QStringLiteral("entity");
        edge.entityType = QStringLiteral("supplier");
        edge.entityId = QStringLiteral("s-1");
        badEdge.dependencies.push_back(edge);
        t.legacy->put(badEdge);

        const LegacyBacklog b = runSync(t.appDb->legacyBacklog(c.excludeHeldRows));
        EXPECT_EQ(Till::sorted(b.operationKeys), c.operationKeys);
        EXPECT_EQ(Till::sorted(b.productIds), c.productIds);
        EXPECT_EQ(Till::sorted(b.orderIds), c.orderIds);
        EXPECT_EQ(Till::sorted(b.customerIds), c.customerIds);
        // The size is the sum of the four sets: 1 + 1 + 2 + 1 = 5 with held rows excluded and 6
        // with them. "c-old" adds two to it, once as a customer and once through its operation
        // "k-old".
        EXPECT_EQ(b.size(), int(c.operationKeys.size() + c.productIds.size() + c.orderIds.size() + c.customerIds.size()));
    }
}

// An order and a customer with the same id are two separate pieces of work, so size() adds up the
// sets and does not merge them.
TEST(AppDbBacklog, AnIdInTwoSetsCountsTwice) {
    LegacyBacklog b;
    b.orderIds = {QStringLiteral("x")};
    b.customerIds = {QStringLiteral("x")};
    EXPECT_EQ(b.size(), 2);
    EXPECT_FALSE(b.isEmpty());
    EXPECT_TRUE(LegacyBacklog{}.isEmpty());
}

TEST(AppDbLegacyAdapter, ReadsAndMarksTheLegacyRowsForTheOutboundMigration) {
    Till t;
    t.open(true);
    seedSession(t);
    t.legacy->put(legacyOrder("o-mixed", "FAIL", "SUCCESS", nullptr));
    // This order has an error type, but its one status is sent, so it must not appear among the
    // unsent orders below. The backlog count treats an error type differently, as "o-flag" shows
    // in the test above.
    t.legacy->put(legacyOrder("o-sent", "SUCCESS", nullptr, nullptr, "validation"));
    // Belongs to another company and must not show up when the unsent customers of company-1 are
    // asked for.
    t.legacy->put(legacyCustomer("c-other", "PROCESS", "company-2"));
    // The adapter wants a shared pointer, but the fixture owns the facade. The empty deleter makes
    // the pointer a mere view, so the facade is not deleted twice; the adapter must not be used
    // after the fixture closes.
    AppDbLegacyIsarStore adapter(std::shared_ptr<AppDB>(t.appDb.get(), [](AppDB*) {}));

    // The migration has not run yet: nothing is read.
    EXPECT_FALSE(runSync(adapter.hasLegacyBacklog()));
    t.failMigration();
    EXPECT_TRUE(runSync(adapter.hasLegacyBacklog()));

    QStringList orders;
    // Writes each order as id:sync/edit/delete with "-" for an unset status. In this way
    // "o-mixed:FAIL/SUCCESS/-" shows that the adapter passes on the three statuses separately and
    // does not turn an unset one into a value.
    for (const auto& o : runSync(adapter.getLegacyUnsentOrders(QStringLiteral("company-1"))))
        orders << o.orderId + u':' + o.syncStatus.value_or(QStringLiteral("-")) + u'/' + o.editStatus.value_or(QStringLiteral("-")) +
                      u'/' + o.deleteStatus.value_or(QStringLiteral("-"));
    orders.sort();
    EXPECT_EQ(orders, (QStringList{QStringLiteral("o-mixed:FAIL/SUCCESS/-"), QStringLiteral("o-old:PROCESS/-/-"),
                                   QStringLiteral("o-unq:FAIL/-/-")}));
    QStringList customers = runSync(adapter.getLegacyUnsentCustomerIds(QStringLiteral("company-1")));
    EXPECT_EQ(customers, QStringList{QStringLiteral("c-old")});

    // The list also holds an empty id, and the next one a customer that does not exist. Neither
    // may cause a failure or keep the other rows from being marked.
    runSync(adapter.markLegacyOrdersQueued({QStringLiteral("o-mixed"), QStringLiteral("o-sent"), QString()}));
    runSync(adapter.markLegacyCustomersQueued({QStringLiteral("c-old"), QStringLiteral("c-missing")}));
    const auto mixed = t.legacy->get<IsarOrder>(fastHash(QStringLiteral("o-mixed")));
    EXPECT_EQ(mixed->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(mixed->editStatus, QStringLiteral("SUCCESS"));
    // Marking turns the failed status into "SUCCESS" but does not fill in one that was unset; a
    // delete status here would claim a deletion that never took place.
    EXPECT_EQ(mixed->deleteStatus, std::nullopt);
    const auto sent = t.legacy->get<IsarOrder>(fastHash(QStringLiteral("o-sent")));
    // Marking an order leaves its error type alone, unlike the sync error of a customer, which is
    // cleared.
    EXPECT_EQ(sent->errorType, QStringLiteral("validation"));
    const auto customer = t.legacy->get<IsarCustomer>(fastHash(QStringLiteral("c-old")));
    EXPECT_EQ(customer->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(customer->syncError, std::nullopt);
    EXPECT_TRUE(runSync(adapter.getLegacyUnsentCustomerIds(QStringLiteral("company-1"))).isEmpty());

    // The result is true although "d-none" has no row: forgetting a debt that is not there counts
    // as done.
    EXPECT_TRUE(runSync(adapter.forgetLegacyClientDebts({QStringLiteral("d-1"), QStringLiteral("d-none")})));
    EXPECT_EQ(t.legacy->count<IsarClientDebt>(), 0u);
}

// The gateway's legacy side as the session composition builds it, over the real facade.
struct GatewayLegacySide {
    // The fixture must be open before this is built and stay open while it is used, because the
    // members point into it. They are initialised in the order of declaration, and the later ones
    // take the earlier ones, so the order matters.
    Till& t;
    // A view with an empty deleter, as the facade belongs to the fixture. The database is handed
    // to the store below in the same way.
    std::shared_ptr<AppDB> appDb{t.appDb.get(), [](AppDB*) {}};
    std::shared_ptr<LocalStorageSyncSessionContext> session = std::make_shared<LocalStorageSyncSessionContext>(*t.settings);
    std::shared_ptr<LocalStorageLegacySyncState> state = std::make_shared<LocalStorageLegacySyncState>(*t.settings);
    std::shared_ptr<OutboundIntentService> intents = std::make_shared<OutboundIntentService>(
        *t.db, *session, OutboundIntentFactory(Clock::instance(), [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
        [] { return QStringLiteral("user-1"); });
    AppDbLegacyOutboundStore store{{appDb, std::make_shared<AppDbLegacyIsarStore>(appDb), state, session,
                                    std::shared_ptr<MarvoSqliteDatabase>(t.db.get(), [](MarvoSqliteDatabase*) {}), intents,
                                    [] { return QStringLiteral("user-1"); }}};
};

TEST(AppDbLegacyOutboundStore, MovesTheLegacyUnsentWorkIntoTheQueueOnceTheStartUpMigrationCompleted) {
    Till t;
    t.open();
    OrderSnapshot sale = sqliteOrder("o-1", QStringLiteral("c-1"));
    runSync(t.db->dao<OrderDao>().put(sale));
    runSync(t.db->dao<CustomerDao>().put(sqliteCustomer("c-1")));
    // The legacy rows contribute the unsent statuses, while the order with its customer link is in
    // SQLite. One row is failed and the other in progress, and both have to be moved.
    t.legacy->put(legacyOrder("o-1", "FAIL"));
    t.legacy->put(legacyCustomer("c-1", "PROCESS"));
    GatewayLegacySide side{t};

    EXPECT_FALSE(side.store.inUse());
    // At least one operation for the order and one for the customer. The exact number is left
    // open, and the two expected keys are checked by name instead.
    EXPECT_GE(runSync(side.store.migrate(QStringLiteral("company-1"))), 2);
    const QStringList keys = t.sqliteQueueKeys();
    EXPECT_TRUE(keys.contains(OutboundDeduplicationKeys::orderCreate(QStringLiteral("o-1")))) << keys.join(u' ').toStdString();
    EXPECT_TRUE(keys.contains(OutboundDeduplicationKeys::customerCreate(QStringLiteral("c-1")))) << keys.join(u' ').toStdString();
    // Once queued, the legacy rows are marked as sent. Without that they would still be listed as
    // unsent, and the next move would pick them up again.
    EXPECT_EQ(t.legacy->get<IsarOrder>(fastHash(QStringLiteral("o-1")))->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(t.legacy->get<IsarCustomer>(fastHash(QStringLiteral("c-1")))->syncStatus, QStringLiteral("SUCCESS"));
}

TEST(AppDbLegacyOutboundStore, WhileTheStartUpMigrationIsUnfinishedTheBacklogIsCountedAndTheMoveWaits) {
    Till t;
    t.open(true);
    seedSession(t);
    t.failMigration();
    GatewayLegacySide side{t};

    EXPECT_TRUE(side.store.inUse());
    const LegacyBacklog backlog = runSync(t.appDb->legacyBacklog());
    EXPECT_EQ(runSync(side.store.backlogSize()), backlog.size());
    // "o-unq" is unsent as well but has a SQLite row, so it is missing from this count: the
    // backlog excludes held rows unless told otherwise.
    EXPECT_EQ(backlog.size(), 4);  // k-old, p-old, o-old, c-old
    EXPECT_EQ(runSync(side.store.migrate(QStringLiteral("company-1"))), 0);
    // "o-unq" belongs to company-1, is unsent and exists in SQLite, so it is the row that a move
    // made too early would take. Its unchanged status and the missing queue key together show that
    // nothing was moved, not even halfway.
    EXPECT_EQ(t.legacy->get<IsarOrder>(fastHash(QStringLiteral("o-unq")))->syncStatus, QStringLiteral("FAIL"));
    EXPECT_FALSE(t.sqliteQueueKeys().contains(OutboundDeduplicationKeys::orderCreate(QStringLiteral("o-unq"))));
}
