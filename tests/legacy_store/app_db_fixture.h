/*
 * Gives a start-up test a disposable machine: it plants rows in a legacy store, runs the start
 * sequence over a real SQLite file and looks at both sides afterwards. Workstation owns every
 * part; old() opens the legacy store on first use, so rows can be seeded before start() imports
 * from it. Each start() rebuilds the SQLite side while the legacy store, the secure store and the
 * clock live on, so a second call acts as a restart over the same data. migrate() needs a start()
 * before it, because it works on the AppDB built there. The seed functions write fixed ids, which
 * the tests look up again by fastHash.
 */
#pragma once

// The start-up facade's workstation: a fresh documents folder with the legacy store an earlier
// release left, the live stores and the secure store, and the rows the tests seed into it.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/daos/store_state_error.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_app_types.h"
#include "database/app_db/legacy_business_copy.h"
#include "database/app_db/legacy_customer_mapper.h"
#include "database/app_db/legacy_order_mapper.h"
#include "database/app_db/legacy_product_mapper.h"
#include "database/app_db/legacy_key_values.h"
#include "database/app_db/legacy_outbound_mapper.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/order_types.h"
#include "legacy_test_support.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

namespace marvo::test::app_db_fixture {

using namespace marvo;
using namespace marvo::legacy;

const QString accessKey = QString::fromLatin1(LocalStorage::accessTokenKey);
const QString refreshKey = QString::fromLatin1(LocalStorage::refreshTokenKey);

// Counts the entries the history holds at exactly this level whose message contains the needle.
// Nothing is cleared between tests, so where another test may log the same message, take the count
// first and expect that count plus one.
inline int logged(LogLevel level, const QString& needle) {
    Log::init();  // the history is kept only once the logger exists
    const auto& history = Log::viewer().history();
    return int(std::count_if(history.begin(), history.end(),
                             [&](const LogEntry& e) { return e.level == level && e.message.contains(needle); }));
}

// The key-value table with the writes of one key lost (a settings store that failed to persist).
class LosingTable final : public KeyValueTable {
public:
    // The inner table is held by reference and must outlive the wrapper.
    LosingTable(KeyValueTable& inner, QString lost) : _inner(inner), _lost(std::move(lost)) {}
    [[nodiscard]] std::optional<QString> read(const QString& key) const override { return _inner.read(key); }
    [[nodiscard]] QSet<QString> keys() const override { return _inner.keys(); }
    QCoro::Task<> write(QString key, QString value) override {
        // The lost write ends like a successful one: the caller sees no error, and a later read
        // returns whatever the inner table held before. Removing the same key still goes through.
        if (key == _lost) co_return;
        auto w = _inner.write(key, value);
        co_await std::move(w);
    }
    QCoro::Task<> remove(QString key) override { return _inner.remove(std::move(key)); }
    [[nodiscard]] Stream<std::optional<QString>> watch(const QString& key) override { return _inner.watch(key); }

private:
    KeyValueTable& _inner;
    QString _lost;
};

// One workstation's documents folder, started the way the root composition starts it.
struct Workstation {
    // The order of these members matters. They are destroyed from the last to the first, so appDb,
    // settings, store, mirror and the losing table go before the stores they are built on, and the
    // folder with the files goes last.
    TempFolders folders;
    QString givenDocuments;  // empty: the fresh folder
    // start() copies it into both the import and the AppDB, so a test has to set it before calling
    // start(). It receives the name of the point reached.
    std::function<void(const QString&)> checkpoint;
    std::unique_ptr<MarvoSqliteDatabase> db;
    // Not reset by start(): the first opener, old() or start(), creates it and later starts share
    // the same handle.
    std::shared_ptr<LegacyStore> legacy;
    InMemorySecureStore secure;
    std::unique_ptr<LosingTable> losing;
    std::unique_ptr<IsarStorageMirror> mirror;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<LocalStorage> settings;
    std::unique_ptr<AppDB> appDb;

    // Confirmation times of the copied rows come from it: two runs of one start compare equal.
    FakeClock clock;

    Workstation() {
        Log::init();
        // The installed clock replaces the one everybody asks, so only one Workstation may be
        // alive at a time: the first to be destroyed would take the clock away from the other.
        Clock::setInstance(&clock);
    }
    ~Workstation() { Clock::setInstance(nullptr); }
    // Clock holds the address of the member, so the object must stay where it is. Deleting the
    // copies also leaves it without a move.
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    QString documents() const { return givenDocuments.isEmpty() ? folders.documents() : givenDocuments; }

    // The legacy side as an earlier release left it.
    LegacyStore& old() {
        // Works before start() too; that is how a test leaves rows for the first import to find.
        if (!legacy) legacy = AppDB::getInstance(documents());
        return *legacy;
    }

    // Opens (or reopens) marvo.sqlite and the legacy store, imports, binds the settings store.
    void start(const QString& lostKey = {}) {
        // Users go before what they use, and the database last. Its close is waited for, so the
        // file is released before it is opened again below; on the first call there is no database
        // to close.
        appDb.reset();
        settings.reset();
        store.reset();
        mirror.reset();
        losing.reset();
        if (db) runSync(db->close());
        db.reset();
        DatabaseOpenOptions options;
        options.path = documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
        if (!legacy) legacy = AppDB::getInstance(documents());
        // The import is a local that does its work once per start. The settings objects below are
        // built only after it has finished, so they sit on top of the imported values.
        LegacyReferenceImport import(legacy, *db, secure);
        import.checkpoint = checkpoint;
        runSync(import.run());
        runSync(db->dao<LocalStorageDao>().initialize());
        mirror = std::make_unique<IsarStorageMirror>(legacy, *db);
        KeyValueTable* table = &db->dao<LocalStorageDao>();
        // The wrapper goes in after the import and only under the KeyValueStore, so the import's
        // own writes are not lost. An empty key means no wrapper, and the next start() without a
        // key drops it again.
        if (!lostKey.isEmpty()) {
            losing = std::make_unique<LosingTable>(*table, lostKey);
            table = losing.get();
        }
        store = std::make_unique<KeyValueStore>(*table, mirror.get());
        settings = runSync(LocalStorage::create(*store, secure));
        appDb = std::make_unique<AppDB>(legacy, *db, *settings);
        appDb->checkpoint = checkpoint;
    }

    // Blocks until the migration ends and lets its exception through, which the failing-copy test
    // relies on.
    void migrate() { runSync(appDb->performMigrationDB()); }

    // Reads the legacy record, stored under the hash of its key, inside a read of the SQLite
    // database. It therefore needs a started workstation, even though the value does not come from
    // SQLite.
    std::optional<QString> legacyValue(const QString& key) {
        auto record = runSync(db->read([l = legacy, key](Sql&) { return l->get<IsarStorage>(fastHash(key)); }));
        if (!record) return std::nullopt;
        return record->data;
    }
};

inline IsarApplication application(const QString& id) {
    IsarApplication a = filled<IsarApplication>(3);
    a.id = id;
    return a;
}

// Passing std::nullopt gives a shop that belongs to no company; leaving the argument out gives one
// of company-1.
inline IsarShop shop(const QString& id, std::optional<QString> company = QStringLiteral("company-1")) {
    IsarShop s = filled<IsarShop>(4);
    s.id = id;
    s.companyId = std::move(company);
    // The third number repeats the first, so whatever copies the list meets a duplicate.
    s.phoneNumbers = std::vector<QString>{QStringLiteral("+998 1"), QStringLiteral("+998 2"), QStringLiteral("+998 1")};
    return s;
}

inline IsarCashbox cashbox(const QString& id, const QString& shopId) {
    IsarCashbox c = filled<IsarCashbox>(5);
    c.id = id;
    c.shopId = shopId;
    c.companyId = QStringLiteral("company-1");
    PaymentTypes entry;
    // The type id of this entry is found only inside companyPaymentType, as "type-from-cpt", so a
    // reader has to fall back to it.
    entry.id = QStringLiteral("entry-1");
    entry.isActive = true;
    CompanyPaymentType cpt;
    cpt.id = QStringLiteral("cpt-1");
    cpt.paymentTypeId = QStringLiteral("type-from-cpt");
    entry.companyPaymentType = cpt;  // no embedded payment type
    c.paymentTypes = std::vector<PaymentTypes>{entry};
    return c;
}

inline IsarCompany company(const QString& id) {
    IsarCompany c = filled<IsarCompany>(6);
    c.id = id;
    return c;
}

// Built field by field rather than filled, so optional fields not set here stay empty. The entity
// id follows from the local id: "b-1" gives "b-1-product". The status is raw text so that a test
// can choose its spelling.
inline IsarCompanyBookmark bookmark(const QString& localId, const QString& syncStatus) {
    IsarCompanyBookmark b;
    b.localId = localId;
    b.companyId = QStringLiteral("company-1");
    b.entityType = QStringLiteral("product");
    b.entityId = localId + QStringLiteral("-product");
    b.position = 1;
    b.syncStatus = syncStatus;
    b.updatedAtMs = 0;
    b.serverUpdatedAtMs = 1700000000000;
    return b;
}

// What an earlier release with the reference data of one company left behind.
inline void seedCompanyData(LegacyStore& old) {
    // The tokens lie here as ordinary key values; after a start they are expected in the secure
    // store and no longer here.
    old.putAll(std::vector<IsarStorage>{{QStringLiteral("companyId"), QStringLiteral("company-1")},
                                        {QStringLiteral("lastUpdateDateProduct"), QStringLiteral("2024-01-01")},
                                        {accessKey, QStringLiteral("access-secret")},
                                        {refreshKey, QStringLiteral("refresh-secret")}});
    // The same status in two spellings, since legacy rows carry it as text.
    old.putAll(std::vector<IsarCompanyBookmark>{bookmark(QStringLiteral("b-1"), QStringLiteral("success")),
                                                bookmark(QStringLiteral("b-2"), QStringLiteral("SUCCESS"))});
    // The second application has an empty id.
    old.putAll(std::vector<IsarApplication>{application(QStringLiteral("app-1")), application(QString())});
    // The companyId setting above names company-1, so company-0 is a company that is stored but
    // not the current one.
    old.putAll(std::vector<IsarCompany>{company(QStringLiteral("company-0")), company(QStringLiteral("company-1"))});
    old.putAll(std::vector<IsarShop>{shop(QStringLiteral("shop-1")), shop(QStringLiteral("shop-2"), std::nullopt)});
    old.putAll(std::vector<IsarCashbox>{cashbox(QStringLiteral("box-1"), QStringLiteral("shop-1"))});
}

// Pads to four digits: 7 gives "p-0007" and 4499 gives "p-4499".
inline QString productId(int i) { return QStringLiteral("p-%1").arg(i, 4, 10, QLatin1Char('0')); }

// The business rows of an earlier release: `products` cards (the first ones with every property,
// one created offline and not delivered, one without an id besides), orders in each delivery state,
// customers, client debts (one without an id) and the unsent queue naming some of them.
inline void seedBusinessRows(LegacyStore& old, int products) {
    // `products` must be at least 2, because cards[1] is changed below. The store ends up with one
    // record more than that, the card without an id.
    std::vector<IsarProduct> cards;
    cards.reserve(std::size_t(products) + 1);
    for (int i = 0; i < products; ++i) {
        IsarProduct p = i < 20 ? filled<IsarProduct>(i) : IsarProduct{};
        p.id = productId(i);
        p.name = QStringLiteral("Product %1").arg(i);
        p.barcode = QStringLiteral("47800%1").arg(i);
        // Overrides what filled() put there, so that card 1 below is the only one waiting for
        // delivery.
        p.createdOffline = false;
        p.outboundRevision.reset();
        cards.push_back(std::move(p));
    }
    cards[1].createdOffline = true;
    cards[1].outboundSyncState = OutboundProductSyncState::pending;
    IsarProduct withoutId;
    withoutId.id = QString();
    withoutId.name = QStringLiteral("no id");
    cards.push_back(withoutId);
    old.putAll(cards);

    IsarOrder sent = filled<IsarOrder>(1);
    sent.id = QStringLiteral("o-sent");
    // The edit and delete states are cleared on both filled orders, so the sync status alone tells
    // sent from unsent.
    sent.syncStatus = QStringLiteral("SUCCESS");
    sent.editStatus.reset();
    sent.deleteStatus.reset();
    IsarOrder unsent = filled<IsarOrder>(2);
    unsent.id = QStringLiteral("o-unsent");
    unsent.syncStatus = QStringLiteral("FAIL");
    unsent.editStatus.reset();
    unsent.deleteStatus.reset();
    // Not filled: it has neither a sync status nor an order detail, as opposed to the two orders
    // above.
    IsarOrder fromServer;
    fromServer.id = QStringLiteral("o-server");
    fromServer.parkStatus = QStringLiteral("completed");
    IsarOrder noId;
    noId.id = QString();
    old.putAll(std::vector<IsarOrder>{sent, unsent, fromServer, noId});

    IsarCustomer waiting = filled<IsarCustomer>(3);
    waiting.id = QStringLiteral("c-unsent");
    waiting.syncStatus = QStringLiteral("PROCESS");
    IsarCustomer known = filled<IsarCustomer>(4);
    known.id = QStringLiteral("c-known");
    // No status at all, which the copy is expected to treat as known to the server.
    known.syncStatus.reset();
    old.putAll(std::vector<IsarCustomer>{waiting, known});

    IsarClientDebt first = filled<IsarClientDebt>(5);
    first.id = QStringLiteral("d-1");
    IsarClientDebt second = filled<IsarClientDebt>(6);
    second.id = QStringLiteral("d-2");
    // A debt whose transaction list is absent, next to one that keeps its filled list.
    second.transactions.reset();
    IsarClientDebt debtWithoutId = filled<IsarClientDebt>(7);
    debtWithoutId.id.reset();
    old.putAll(std::vector<IsarClientDebt>{first, second, debtWithoutId});

    IsarOutboundOperation orderOp;
    orderOp.operationId = QStringLiteral("op-o");
    orderOp.deduplicationKey = QStringLiteral("order:o-unsent:create");
    orderOp.companyId = QStringLiteral("company-1");
    orderOp.kind = QStringLiteral("orderCreate");
    orderOp.entityId = QStringLiteral("o-unsent");
    orderOp.status = QStringLiteral("pending");
    orderOp.createdAtMs = 1000;
    orderOp.updatedAtMs = 1000;
    // Takes company, status and times from the order's entry; only the identity, the kind and the
    // target differ. Both entries name rows seeded above as undelivered.
    IsarOutboundOperation customerOp = orderOp;
    customerOp.operationId = QStringLiteral("op-c");
    customerOp.deduplicationKey = QStringLiteral("customer:c-unsent:create");
    customerOp.kind = QStringLiteral("customerCreate");
    customerOp.entityId = QStringLiteral("c-unsent");
    old.putAll(std::vector<IsarOutboundOperation>{orderOp, customerOp});
}

}  // namespace marvo::test::app_db_fixture
