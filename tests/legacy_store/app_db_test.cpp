// The facade over the legacy store at start-up, on real files in a fresh documents folder: the
// store left by an earlier release (written with the store's own writer), the settings import
// with the tokens, the ladder into a real marvo.sqlite, damaged records, the mirror, the unusable
// file and the diagnostic copy.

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

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace app_db_test {
using legacy::Section;

namespace {

// The tests seed the legacy store and look tokens up afterwards under LocalStorage's own key
// constants. The same text is the record key in the legacy store, the entry name in the secure
// store and the key asked of the settings table, so one pair of constants covers all three places.
const QString accessKey = QString::fromLatin1(LocalStorage::accessTokenKey);
const QString refreshKey = QString::fromLatin1(LocalStorage::refreshTokenKey);

// Counts the history entries of one level whose message contains the needle. The history belongs
// to the logger of the whole process and nothing here clears it between workstations, so a test
// either searches for text that it alone produces or takes a count first and compares with that
// count plus the new lines.
int logged(LogLevel level, const QString& needle) {
    Log::init();  // the history is kept only once the logger exists
    const auto& history = Log::viewer().history();
    return int(std::count_if(history.begin(), history.end(),
                             [&](const LogEntry& e) { return e.level == level && e.message.contains(needle); }));
}

// The key-value table with the writes of one key lost (a settings store that failed to persist).
class LosingTable final : public KeyValueTable {
public:
    // The inner table is held by reference and must outlive this object; in Workstation it is the
    // settings table of the open database.
    LosingTable(KeyValueTable& inner, QString lost) : _inner(inner), _lost(std::move(lost)) {}
    [[nodiscard]] std::optional<QString> read(const QString& key) const override { return _inner.read(key); }
    [[nodiscard]] QSet<QString> keys() const override { return _inner.keys(); }
    QCoro::Task<> write(QString key, QString value) override {
        // The task completes normally without storing anything, so the caller sees a successful
        // write while a later read still returns the old value. Removal of the same key is passed
        // on as usual.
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
    // The members are declared in the order they depend on each other, because destruction runs
    // backwards: the facade goes first, then the settings, the store, the mirror and the table
    // wrapper, then both databases, and the folders after everything that was opened in them. A
    // new member that refers to another belongs below it.
    TempFolders folders;
    QString givenDocuments;  // empty: the fresh folder
    // Receives the name of each point the import and the ladder report. start() hands it to both,
    // so it has to be set before start(); a function assigned later does not reach an AppDB that
    // already exists.
    std::function<void(const QString&)> checkpoint;
    std::unique_ptr<MarvoSqliteDatabase> db;
    // Stays open across repeated start() calls, which reopen marvo.sqlite alone. Records put
    // through old() between two starts are therefore visible to the next one. A test that lets
    // another process open the folder has to reset it first.
    std::shared_ptr<LegacyStore> legacy;
    // Lives as long as the workstation and not just for one start, so tokens moved by the first
    // start are still found by the second, as they would be in a real keychain.
    InMemorySecureStore secure;
    std::unique_ptr<LosingTable> losing;
    std::unique_ptr<IsarStorageMirror> mirror;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<LocalStorage> settings;
    std::unique_ptr<AppDB> appDb;

    // Confirmation times of the copied rows come from it: two runs of one start compare equal.
    FakeClock clock;

    // The clock instance is shared by the process. The workstation built last supplies the time,
    // and the destructor of any workstation clears it, so whatever depends on the time of one
    // workstation has to be finished before another is built beside it. The crash comparison takes
    // the reference state before it creates the next workstation for this reason.
    Workstation() {
        Log::init();
        Clock::setInstance(&clock);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // clock it points to still exists.
    ~Workstation() { Clock::setInstance(nullptr); }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    QString documents() const { return givenDocuments.isEmpty() ? folders.documents() : givenDocuments; }

    // The legacy side as an earlier release left it.
    LegacyStore& old() {
        // The store is opened at the first use, which lets a test write records before start() has
        // run. start() then finds the handle set and goes on with the same store, so those records
        // are what the import and the ladder read.
        if (!legacy) legacy = AppDB::getInstance(documents());
        return *legacy;
    }

    // Opens (or reopens) marvo.sqlite and the legacy store, imports, binds the settings store.
    void start(const QString& lostKey = {}) {
        // The old objects are taken down from the top: each of them works through references or
        // plain pointers to the ones reset after it. At the first start all of them are empty and
        // the resets do nothing.
        appDb.reset();
        settings.reset();
        store.reset();
        mirror.reset();
        losing.reset();
        // Closing is a task of its own and has to finish before the object is dropped, since the
        // same file is opened again a few lines further down.
        if (db) runSync(db->close());
        db.reset();
        DatabaseOpenOptions options;
        options.path = documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
        if (!legacy) legacy = AppDB::getInstance(documents());
        // The import works on the database directly, before the settings table is initialised and
        // before LocalStorage is created. Settings brought over from the legacy store, the company
        // id among them, are thus in place when the settings object is built on the table, and the
        // tokens are already in the secure store.
        LegacyReferenceImport import(legacy, *db, secure);
        import.checkpoint = checkpoint;
        runSync(import.run());
        runSync(db->dao<LocalStorageDao>().initialize());
        mirror = std::make_unique<IsarStorageMirror>(legacy, *db);
        KeyValueTable* table = &db->dao<LocalStorageDao>();
        // The losing table is put between the store and the real table after the import has run.
        // The import's own writes are unaffected; what gets lost are later writes through the
        // store, such as the version the ladder records after a rung.
        if (!lostKey.isEmpty()) {
            losing = std::make_unique<LosingTable>(*table, lostKey);
            table = losing.get();
        }
        // The store gets the mirror as a plain pointer next to its table, so from here on a put or
        // remove made through the store is repeated in the legacy store. Writes made straight
        // through a DAO bypass it.
        store = std::make_unique<KeyValueStore>(*table, mirror.get());
        settings = runSync(LocalStorage::create(*store, secure));
        appDb = std::make_unique<AppDB>(legacy, *db, *settings);
        appDb->checkpoint = checkpoint;
    }

    // Needs a preceding start(), which creates the facade. An exception thrown by a rung comes out
    // of runSync into the test, and the tests of a stuck or failing ladder catch it there.
    void migrate() { runSync(appDb->performMigrationDB()); }

    // Looks the setting up by the hash of its key, which is how the legacy store addresses these
    // records. The lookup runs inside a read of marvo.sqlite, so it needs a start() before it. The
    // lambda owns a copy of the store handle and of the key. No record gives nullopt, which the
    // tests use as proof that a value is gone.
    std::optional<QString> legacyValue(const QString& key) {
        auto record = runSync(db->read([l = legacy, key](Sql&) { return l->get<IsarStorage>(fastHash(key)); }));
        if (!record) return std::nullopt;
        return record->data;
    }
};

// The fill number is fixed, so two calls with the same id give equal objects. The migration test
// relies on this when it compares a copied name with that of a newly built application.
IsarApplication application(const QString& id) {
    IsarApplication a = filled<IsarApplication>(3);
    a.id = id;
    return a;
}

// The company has three cases: the default is a set id, nullopt is a shop whose company has to
// come from the settings, and an empty text is one that names none. The repeated phone number is
// intended: three legacy entries must become two rows.
IsarShop shop(const QString& id, std::optional<QString> company = QStringLiteral("company-1")) {
    IsarShop s = filled<IsarShop>(4);
    s.id = id;
    s.companyId = std::move(company);
    s.phoneNumbers = std::vector<QString>{QStringLiteral("+998 1"), QStringLiteral("+998 2"), QStringLiteral("+998 1")};
    return s;
}

// The entry carries its payment type id inside the company payment type and has no embedded
// payment type. The copy has to fall back to the nested id, which gives \"type-from-cpt\", and has
// no name to store.
IsarCashbox cashbox(const QString& id, const QString& shopId) {
    IsarCashbox c = filled<IsarCashbox>(5);
    c.id = id;
    c.shopId = shopId;
    c.companyId = QStringLiteral("company-1");
    PaymentTypes entry;
    entry.id = QStringLiteral("entry-1");
    entry.isActive = true;
    CompanyPaymentType cpt;
    cpt.id = QStringLiteral("cpt-1");
    cpt.paymentTypeId = QStringLiteral("type-from-cpt");
    entry.companyPaymentType = cpt;  // no embedded payment type
    c.paymentTypes = std::vector<PaymentTypes>{entry};
    return c;
}

IsarCompany company(const QString& id) {
    IsarCompany c = filled<IsarCompany>(6);
    c.id = id;
    return c;
}

// The status is passed as raw text because the legacy records hold it in more than one spelling.
// The entity id is derived from the local id, so bookmarks with different local ids also point at
// different products.
IsarCompanyBookmark bookmark(const QString& localId, const QString& syncStatus) {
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
void seedCompanyData(LegacyStore& old) {
    // The four settings take different ways at a start: the company id is kept, the product cursor
    // is dropped by the first rung, and the two tokens go to the secure store and disappear from
    // the legacy records.
    old.putAll(std::vector<IsarStorage>{{QStringLiteral("companyId"), QStringLiteral("company-1")},
                                        {QStringLiteral("lastUpdateDateProduct"), QStringLiteral("2024-01-01")},
                                        {accessKey, QStringLiteral("access-secret")},
                                        {refreshKey, QStringLiteral("refresh-secret")}});
    // Lower case and upper case of the same status; both have to arrive as BookmarkSync::success.
    old.putAll(std::vector<IsarCompanyBookmark>{bookmark(QStringLiteral("b-1"), QStringLiteral("success")),
                                                bookmark(QStringLiteral("b-2"), QStringLiteral("SUCCESS"))});
    // The second application has a null id and gives the copy a record it has to leave behind.
    old.putAll(std::vector<IsarApplication>{application(QStringLiteral("app-1")), application(QString())});
    // company-0 is put first so that a copy taking whichever company it reads first would be
    // noticed. The expected row is the one named by the companyId setting.
    old.putAll(std::vector<IsarCompany>{company(QStringLiteral("company-0")), company(QStringLiteral("company-1"))});
    // shop-2 has no company of its own and must get company-1 from the settings.
    old.putAll(std::vector<IsarShop>{shop(QStringLiteral("shop-1")), shop(QStringLiteral("shop-2"), std::nullopt)});
    old.putAll(std::vector<IsarCashbox>{cashbox(QStringLiteral("box-1"), QStringLiteral("shop-1"))});
}

// Pads the number to four digits, so 7 gives \"p-0007\" and 2050 gives \"p-2050\". Tests that name
// a product in SQL text or look one up by its number depend on this form.
QString productId(int i) { return QStringLiteral("p-%1").arg(i, 4, 10, QLatin1Char('0')); }

// The business rows of an earlier release: `products` cards (the first ones with every property,
// one created offline and not delivered, one without an id besides), orders in each delivery state,
// customers, client debts (one without an id) and the unsent queue naming some of them.
void seedBusinessRows(LegacyStore& old, int products) {
    std::vector<IsarProduct> cards;
    // The extra place is for the card without an id that is added after the loop. The function
    // needs at least two products, because card 1 is changed by its index.
    cards.reserve(std::size_t(products) + 1);
    for (int i = 0; i < products; ++i) {
        // The first twenty cards have their properties and nested lists filled, which makes the
        // copy write child rows too. The rest stay nearly empty, so a store of several thousand
        // cards is quick to build.
        IsarProduct p = i < 20 ? filled<IsarProduct>(i) : IsarProduct{};
        p.id = productId(i);
        p.name = QStringLiteral("Product %1").arg(i);
        p.barcode = QStringLiteral("47800%1").arg(i);
        // The filled values could make a card look undelivered. Clearing both fields makes every
        // card count as known to the server, and card 1 is then turned into the single exception.
        p.createdOffline = false;
        p.outboundRevision.reset();
        cards.push_back(std::move(p));
    }
    // This card was made on the device and is still waiting for delivery, so after the copy it
    // must have no server confirmation time, while the ordinary cards get the time of the start.
    cards[1].createdOffline = true;
    cards[1].outboundSyncState = OutboundProductSyncState::pending;
    IsarProduct withoutId;
    withoutId.id = QString();
    withoutId.name = QStringLiteral("no id");
    // It comes on top of the requested number: 4500 products mean 4501 records read and 4500 rows
    // written. The page counts in the tests include it.
    cards.push_back(withoutId);
    old.putAll(cards);

    // The four orders differ in what their status says. SUCCESS means made here and delivered, so
    // the row is both created offline and confirmed. FAIL leaves it unconfirmed. No status at all
    // is an order that came from the server. The last one has a null id and is skipped. Edit and
    // delete marks are cleared on the filled orders so that the creation status alone decides.
    IsarOrder sent = filled<IsarOrder>(1);
    sent.id = QStringLiteral("o-sent");
    sent.syncStatus = QStringLiteral("SUCCESS");
    sent.editStatus.reset();
    sent.deleteStatus.reset();
    IsarOrder unsent = filled<IsarOrder>(2);
    unsent.id = QStringLiteral("o-unsent");
    unsent.syncStatus = QStringLiteral("FAIL");
    unsent.editStatus.reset();
    unsent.deleteStatus.reset();
    IsarOrder fromServer;
    fromServer.id = QStringLiteral("o-server");
    fromServer.parkStatus = QStringLiteral("completed");
    IsarOrder noId;
    noId.id = QString();
    old.putAll(std::vector<IsarOrder>{sent, unsent, fromServer, noId});

    // The same distinction for customers: PROCESS is a creation still under way and gives no
    // confirmation time, and a missing status is a customer the server already knows.
    IsarCustomer waiting = filled<IsarCustomer>(3);
    waiting.id = QStringLiteral("c-unsent");
    waiting.syncStatus = QStringLiteral("PROCESS");
    IsarCustomer known = filled<IsarCustomer>(4);
    known.id = QStringLiteral("c-known");
    known.syncStatus.reset();
    old.putAll(std::vector<IsarCustomer>{waiting, known});

    // d-2 has no transaction list at all, which the mapper has to accept. The third debt has no id
    // and shows up just in the number of skipped ones.
    IsarClientDebt first = filled<IsarClientDebt>(5);
    first.id = QStringLiteral("d-1");
    IsarClientDebt second = filled<IsarClientDebt>(6);
    second.id = QStringLiteral("d-2");
    second.transactions.reset();
    IsarClientDebt debtWithoutId = filled<IsarClientDebt>(7);
    debtWithoutId.id.reset();
    old.putAll(std::vector<IsarClientDebt>{first, second, debtWithoutId});

    // The two operations name the order and the customer that were never delivered. When the queue
    // moves to SQLite, these legacy rows must be marked as delivered, because from then on the
    // SQLite queue is responsible for sending them.
    IsarOutboundOperation orderOp;
    orderOp.operationId = QStringLiteral("op-o");
    orderOp.deduplicationKey = QStringLiteral("order:o-unsent:create");
    orderOp.companyId = QStringLiteral("company-1");
    orderOp.kind = QStringLiteral("orderCreate");
    orderOp.entityId = QStringLiteral("o-unsent");
    orderOp.status = QStringLiteral("pending");
    orderOp.createdAtMs = 1000;
    orderOp.updatedAtMs = 1000;
    // Copied after the order operation is complete, so the company, status and times are the same
    // and just the identifying fields are replaced.
    IsarOutboundOperation customerOp = orderOp;
    customerOp.operationId = QStringLiteral("op-c");
    customerOp.deduplicationKey = QStringLiteral("customer:c-unsent:create");
    customerOp.kind = QStringLiteral("customerCreate");
    customerOp.entityId = QStringLiteral("c-unsent");
    old.putAll(std::vector<IsarOutboundOperation>{orderOp, customerOp});
}

}  // namespace

TEST(AppDbStart, MigratesTheReferenceDataOfAnEarlierReleaseAndKeepsTheTokensOutOfTheTable) {
    Workstation w;
    seedCompanyData(w.old());
    w.start();
    w.migrate();

    // 8 is the top of the ladder. A lower number would mean that a rung did not run or did not
    // record its version.
    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-1"));
    EXPECT_FALSE(w.store->get(QStringLiteral("lastUpdateDateProduct")));  // the first rung forgets the cursor

    // Tokens: in the secure store, never in the table, gone from the legacy store.
    EXPECT_EQ(w.secure.entries().value(accessKey), QStringLiteral("access-secret"));
    EXPECT_EQ(w.secure.entries().value(refreshKey), QStringLiteral("refresh-secret"));
    EXPECT_FALSE(w.store->get(accessKey));
    EXPECT_FALSE(w.store->get(refreshKey));
    EXPECT_FALSE(w.legacyValue(accessKey));
    EXPECT_FALSE(w.legacyValue(refreshKey));
    // The ladder's writes went through the mirror.
    EXPECT_EQ(w.legacyValue(QStringLiteral("dbVersion")), QStringLiteral("8"));

    const auto bookmarks = runSync(w.db->dao<CompanyBookmarkDao>().getAll());
    ASSERT_EQ(bookmarks.size(), 2u);
    for (const auto& b : bookmarks) EXPECT_EQ(b.syncStatus, BookmarkSync::success) << b.localId.toStdString();

    const auto apps = runSync(w.db->dao<ApplicationDao>().getAll());
    ASSERT_EQ(apps.size(), 1u);  // the one without an id stays behind
    EXPECT_EQ(apps[0].id, QStringLiteral("app-1"));
    EXPECT_EQ(apps[0].name, application(QStringLiteral("app-1")).name);

    const auto companies = runSync(w.db->dao<CompanyDao>().getAll());
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].id, QStringLiteral("company-1"));  // the current one, though read second

    auto shops = runSync(w.db->dao<ShopDao>().getAll());
    ASSERT_EQ(shops.size(), 2u);
    // Sorted before indexing, so that the checks do not depend on the order in which the DAO
    // returns rows.
    std::sort(shops.begin(), shops.end(), [](const auto& a, const auto& b) { return a.shop.id < b.shop.id; });
    EXPECT_EQ(shops[1].shop.companyId, QStringLiteral("company-1"));  // from the settings
    std::vector<QString> phones;
    for (const auto& p : shops[0].phoneNumbers) phones.push_back(p.phoneNumber);
    std::sort(phones.begin(), phones.end());
    EXPECT_EQ(phones, (std::vector<QString>{QStringLiteral("+998 1"), QStringLiteral("+998 2")}));

    const auto boxes = runSync(w.db->dao<CashboxDao>().getAll());
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0].paymentTypes.size(), 1u);
    // The cashbox was seeded without an embedded payment type: the id comes from its company
    // payment type, and the name stays empty instead of being invented.
    EXPECT_EQ(boxes[0].paymentTypes[0].paymentTypeId, QStringLiteral("type-from-cpt"));
    EXPECT_FALSE(boxes[0].paymentTypes[0].paymentTypeName);
}

TEST(AppDbStart, ASecondStartReadsNothingAgainAndKeepsWhatSqliteHolds) {
    Workstation w;
    seedCompanyData(w.old());
    w.start();
    w.migrate();
    // Changes made in the legacy store after the first start never come over again.
    w.old().put(IsarStorage{QStringLiteral("companyId"), QStringLiteral("company-9")});
    // The second application is added when the ladder already stands at 8. The rung that copies
    // applications does not run again, so the count stays at one.
    w.old().put(application(QStringLiteral("app-2")));
    w.start();
    w.migrate();
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-1"));
    EXPECT_EQ(runSync(w.db->dao<ApplicationDao>().getAll()).size(), 1u);
    EXPECT_EQ(w.settings->dbVersion(), 8);
}

TEST(AppDbStart, TheLadderStartsFromTheStoredVersion) {
    struct Case {
        const char* stored;  // "" for none
        bool reopened;       // marvo.sqlite existed before this start
        qint64 final;
        bool applicationCopied;
        const char* warning;  // "" for none
    };
    // No version, \"1\" and a text that is no number all climb from the first rung. An existing
    // database at 5 continues above the application rung, so the application is not copied. A
    // version above 1 with a database created by this very open is not believed: the rungs are
    // replayed with a warning, since the new file cannot hold what they copied. 12 is above the
    // top and stays. For 0 and -3 there is no step, so the version goes to 8 with a warning and
    // without a copy.
    const Case cases[] = {
        {"", false, 8, true, ""},
        {"1", false, 8, true, ""},
        {"abc", false, 8, true, ""},
        {"5", true, 8, false, ""},
        {"5", false, 8, true, "created by this open while the ladder stood at 5"},
        {"8", true, 8, false, ""},
        {"12", true, 12, false, ""},
        {"8", false, 8, true, "created by this open while the ladder stood at 8"},
        {"0", false, 8, false, "no migration step for version 0"},
        {"-3", false, 8, false, "no migration step for version -3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("stored ") + c.stored + (c.reopened ? ", reopened" : ""));
        Workstation w;
        // The first start creates marvo.sqlite and uses up the one import, so the second one meets
        // an existing file. The application is put in afterwards, which makes its presence in
        // SQLite show whether the copying rung ran again.
        if (c.reopened) w.start();  // the file now exists
        w.old().put(application(QStringLiteral("app-1")));
        if (*c.stored) w.old().put(IsarStorage{QStringLiteral("dbVersion"), QString::fromLatin1(c.stored)});
        if (c.reopened) {
            // The guard is already set by the first start: the version goes in through the settings.
            runSync(w.store->put(QStringLiteral("dbVersion"), QString::fromLatin1(c.stored)));
        }
        // Several cases may log the same text into the shared history, so the count is taken
        // before the start and must grow by exactly one.
        const int before = *c.warning ? logged(LogLevel::warning, QString::fromLatin1(c.warning)) : 0;
        w.start();
        w.migrate();
        EXPECT_EQ(w.settings->dbVersion(), c.final);
        // The row count tells whether the rung was really run, which the final version alone does
        // not: most cases end at 8 with or without the copy.
        EXPECT_EQ(runSync(w.db->dao<ApplicationDao>().getAll()).size(), c.applicationCopied ? 1u : 0u);
        if (*c.warning) {
            EXPECT_EQ(logged(LogLevel::warning, QString::fromLatin1(c.warning)), before + 1);
        }
    }
}

TEST(AppDbStart, ALostVersionWriteStopsTheClimbInsteadOfLooping) {
    Workstation w;
    // The table drops every write of the version. The first rung therefore finishes its work, but
    // the version read back is still 1, and the climb must notice that nothing advanced.
    w.start(QStringLiteral("dbVersion"));
    try {
        // FAIL is reached just when migrate() returns normally. The message is compared word for
        // word, because it names the rung and the version at which the ladder stood.
        w.migrate();
        FAIL() << "the climb went on";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "performMigrationDB is stuck at database version 1: the step for it returned without advancing the "
                     "version (now 1). Refusing to run it again in a loop.");
    }
    // The facade keeps reporting an unfinished migration after the exception, so a caller that has
    // caught it can still tell that the store is not ready.
    EXPECT_TRUE(w.appDb->migrationUnfinished());
}

TEST(AppDbStart, AShopOrCashboxWithoutACompanyAnywhereIsSkippedWithAWarning) {
    Workstation w;
    // The company record is there, but the companyId setting is not. The copied company is no
    // substitute: a shop that names no company is still skipped.
    w.old().put(company(QStringLiteral("company-1")));
    w.old().putAll(std::vector<IsarShop>{shop(QStringLiteral("shop-ok")), shop(QStringLiteral("shop-orphan"), QString())});
    IsarCashbox orphan = cashbox(QStringLiteral("box-orphan"), QStringLiteral("shop-ok"));
    // Its shop belongs to company-1, yet the cashbox is skipped: the company is taken from the
    // record itself or from the settings and not by way of the shop.
    orphan.companyId = std::nullopt;
    w.old().putAll(std::vector<IsarCashbox>{cashbox(QStringLiteral("box-ok"), QStringLiteral("shop-ok")), orphan});
    w.start();  // no "companyId" in the settings
    w.migrate();
    // Skipped records do not hold the ladder back; it reaches the top and the well-formed shop and
    // cashbox arrive.
    EXPECT_EQ(w.settings->dbVersion(), 8);
    const auto shops = runSync(w.db->dao<ShopDao>().getAll());
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].shop.id, QStringLiteral("shop-ok"));
    const auto boxes = runSync(w.db->dao<CashboxDao>().getAll());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].cashbox.id, QStringLiteral("box-ok"));
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("the shop shop-orphan of")), 1);
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("the cashbox box-orphan of")), 1);
}

namespace {

// Reads three bytes, lowest first. The bytes 01 02 00 give 1 + 2 * 256 = 513. The cast to quint8
// comes before the widening because char may be signed, and a byte above 0x7F would otherwise fill
// the upper bits. The caller makes sure that at + 2 lies inside the array.
quint32 u24At(const QByteArray& b, quint32 at) {
    return quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8) | (quint32(quint8(b[at + 2])) << 16);
}
// The counterpart of u24At: it overwrites three bytes in place and leaves the size alone. Bits
// above the 24th are dropped.
void setU24(QByteArray& b, quint32 at, quint32 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
    b[at + 2] = char((v >> 16) & 0xFF);
}

// One way of spoiling an encoded record. The function is a plain pointer, so the lambdas in the
// table capture nothing and get all positions as arguments.
struct Damage {
    const char* name;
    // Changes a good record; `text` and `list` are the slots of a text and a list property (list 0:
    // the type has none).
    void (*apply)(QByteArray& b, quint32 text, quint32 list);
};

// The cases follow the layout of a record. The first two bytes hold the size of the static part,
// low byte first. A text or list slot in that part holds a three-byte offset; at that offset
// stands a three-byte length or count, with the content behind it. The bad UTF-8 case therefore
// writes at the offset plus 3, the first byte of the text. A type without a list has its text
// length overwritten in the last case instead.
const Damage damages[] = {
    {"static size 0", [](QByteArray& b, quint32, quint32) { b[0] = b[1] = 0; }},
    {"static size past the end",
     [](QByteArray& b, quint32, quint32) {
         // One more than the record has, the smallest static size that no longer fits.
         const auto n = quint32(b.size() + 1);
         b[0] = char(n & 0xFF);
         b[1] = char(n >> 8);
     }},
    {"offset into the static part", [](QByteArray& b, quint32 text, quint32) { setU24(b, text, 2); }},
    {"offset past the end", [](QByteArray& b, quint32 text, quint32) { setU24(b, text, quint32(b.size())); }},
    {"text length 0xFFFFFF", [](QByteArray& b, quint32 text, quint32) { setU24(b, u24At(b, text), 0xFFFFFF); }},
    {"bad UTF-8", [](QByteArray& b, quint32 text, quint32) { b[u24At(b, text) + 3] = char(0xFF); }},
    {"list count 0xFFFFFF",
     [](QByteArray& b, quint32 text, quint32 list) { setU24(b, list ? u24At(b, list) : u24At(b, text), 0xFFFFFF); }},
};

// Puts the good object, then damaged copies of its record under other keys (one per damage and
// one per shorter length); returns how many damaged records went in.
template <LegacyCollectionType T>
int injectDamaged(LegacyStore& store, const T& good, const char* textProperty, const char* listProperty) {
    const LegacyTypeInfo& type = legacyType<T>();
    // The good record keeps the key that its id gives it and must survive the start, although the
    // spoiled copies lie in the same collection.
    const qint64 key = store.put(good);
    const QByteArray bytes = *store.getRaw(type, key);
    const auto& offsets = store.layouts().of(type).offsets;
    // The layout lists the offsets by property id, so the position of a slot is looked up and not
    // written into the test. An added property in the type does not break the damages.
    const quint32 text = offsets[std::size_t(type.property(QLatin1String(textProperty))->id)];
    // 0 can serve as \"no list\" because the static size occupies the first bytes of a record and
    // no slot begins there.
    const quint32 list = listProperty ? offsets[std::size_t(type.property(QLatin1String(listProperty))->id)] : 0;
    int n = 0;
    qint64 next = 1;
    for (const auto& d : damages) {
        // QByteArray shares its data until one side is changed; the first write in apply()
        // detaches the copy, so `bytes` stays good for the next damage.
        QByteArray b = bytes;
        d.apply(b, text, list);
        store.putRaw(type, next++, b);
        ++n;
    }
    // Cut short at every length (at most about 60 of them for a large record, spread over it, so the
    // log lines of one test stay well inside the log's history).
    const qsizetype step = std::max<qsizetype>(1, bytes.size() / 60);
    // Begins with the empty record and ends below the full length, since the uncut bytes would be
    // a good record. With 600 bytes the step is 10 and the lengths are 0, 10 and so on up to 590,
    // which makes 60 records; a record of 50 bytes is cut at each of its 50 lengths.
    for (qsizetype length = 0; length < bytes.size(); length += step) {
        store.putRaw(type, next++, bytes.left(length));
        ++n;
    }
    // The test compares this number with the warnings for the type, so each record put here has to
    // be one that the reader refuses.
    return n;
}

}  // namespace

namespace {

// Writes the same byte order as setU24 but makes the array longer. It is used for the counts and
// lengths that follow the static part.
void appendU24(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
    b.append(char((v >> 16) & 0xFF));
}

// The static part of a record of `type` with every property null but the object list at `slot`,
// which holds one record of `length` bytes right behind it.
QByteArray holderOfOne(const LegacyLayouts& layouts, const LegacyTypeInfo& type, const char* listProperty, quint32 length) {
    const LegacyLayout& layout = layouts.of(type);
    // Filled with zeros, so every slot has the offset 0 and reads as null until one is set.
    QByteArray b(qsizetype(layout.staticSize), '\0');
    b[0] = char(layout.staticSize & 0xFF);
    b[1] = char(layout.staticSize >> 8);
    // The list begins right where the static part ends, so its offset equals the static size.
    setU24(b, layout.offsets[std::size_t(type.property(QLatin1String(listProperty))->id)], layout.staticSize);
    appendU24(b, 1);
    // The length in front of a nested record is stored one higher than its number of bytes. Count
    // and length take three bytes each; these are the 6 bytes that deepPermissions adds for every
    // level.
    appendU24(b, length + 1);
    return b;
}

// The raw record of a user's permissions whose one permission nests `depth` children deep: the
// store's own writer refuses such a record, so it is put together byte by byte.
QByteArray deepPermissions(const LegacyLayouts& layouts, int depth) {
    const LegacyTypeInfo& permission = legacyType<Permission>();
    // The innermost permission has no children and consists of its static part alone.
    const quint32 leaf = layouts.of(permission).staticSize;
    std::vector<quint32> lengths{leaf};  // lengths[i]: a permission with i levels below it
    // Each level adds its own static part and the 6 bytes of list header to the level below. With
    // a static size S the lengths are S, 2S + 6, 3S + 12 and so on. They are worked out from the
    // inside first because an outer record states the length of everything nested in it. The
    // largest one has to fit into three bytes, which limits the depth.
    for (int i = 1; i <= depth; ++i) lengths.push_back(layouts.of(permission).staticSize + 6 + lengths.back());
    QByteArray out = holderOfOne(layouts, legacyType<IsarUserPermissions>(), "sections",
                                 layouts.of(legacyType<Section>()).staticSize + 6 + lengths.back());
    out += holderOfOne(layouts, legacyType<Section>(), "permissions", lengths.back());
    out.reserve(out.size() + qsizetype(lengths.back()));
    // Written from the outside in: the round for i emits a permission and announces a child of
    // lengths[i - 1] bytes, which the next round then supplies. The last round announces the leaf,
    // which is appended after the loop. Building it in a loop also keeps the test itself from
    // recursing 10000 levels.
    for (int i = depth; i >= 1; --i) out += holderOfOne(layouts, permission, "children", lengths[std::size_t(i) - 1]);
    QByteArray innermost(qsizetype(leaf), '\0');
    innermost[0] = char(leaf & 0xFF);
    innermost[1] = char(leaf >> 8);
    return out + innermost;
}

}  // namespace

TEST(AppDbStart, DamagedRecordsAreSkippedWithOneLogLineEachAndTheGoodOnesArrive) {
    Workstation w;
    LegacyStore& old = w.old();
    old.put(IsarStorage{QStringLiteral("companyId"), QStringLiteral("company-1")});
    // Settings and bookmarks have no list property, so the last damage strikes their text instead.
    // Each call returns how many warnings its type must produce later.
    const int settings = injectDamaged(old, IsarStorage{QStringLiteral("printer"), QStringLiteral("kitchen")}, "data", nullptr);
    const int bookmarks = injectDamaged(old, bookmark(QStringLiteral("b-good"), QStringLiteral("SUCCESS")), "localId", nullptr);
    const int apps = injectDamaged(old, application(QStringLiteral("app-good")), "name", "phoneNumbers");
    // Company records are not damaged here. The shops and cashboxes that follow need a company
    // they can belong to, and a loss there would hide whether their own damaged copies were
    // skipped.
    old.put(company(QStringLiteral("company-1")));
    const int shops = injectDamaged(old, shop(QStringLiteral("shop-good")), "name", "phoneNumbers");
    const int boxes = injectDamaged(old, cashbox(QStringLiteral("box-good"), QStringLiteral("shop-good")), "name", "paymentTypes");
    IsarProduct card = filled<IsarProduct>(11);
    card.id = QStringLiteral("p-good");
    const int products = injectDamaged(old, card, "name", "additionalBarcodes");
    IsarOrder order = filled<IsarOrder>(12);
    order.id = QStringLiteral("o-good");
    const int orders = injectDamaged(old, order, "orderNumber", "debtPayments");
    IsarCustomer customer = filled<IsarCustomer>(13);
    customer.id = QStringLiteral("c-good");
    const int customers = injectDamaged(old, customer, "firstName", "phoneNumbers");
    IsarClientDebt clientDebt = filled<IsarClientDebt>(14);
    clientDebt.id = QStringLiteral("d-good");
    const int debts = injectDamaged(old, clientDebt, "comment", "payments");
    // A permission tree far deeper than any record nests: read without running out of stack.
    old.putRaw(legacyType<IsarUserPermissions>(), fastHash(QStringLiteral("user-deep")), deepPermissions(old.layouts(), 10000));

    w.start();
    w.migrate();

    // A damaged record costs just itself: the ladder reaches the top although every collection
    // prepared above holds dozens of them.
    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_EQ(w.store->get(QStringLiteral("printer")), QStringLiteral("kitchen"));
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-1"));
    const auto marks = runSync(w.db->dao<CompanyBookmarkDao>().getAll());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].localId, QStringLiteral("b-good"));
    const auto appRows = runSync(w.db->dao<ApplicationDao>().getAll());
    ASSERT_EQ(appRows.size(), 1u);
    EXPECT_EQ(appRows[0].id, QStringLiteral("app-good"));
    ASSERT_EQ(runSync(w.db->dao<ShopDao>().getAll()).size(), 1u);
    ASSERT_EQ(runSync(w.db->dao<CashboxDao>().getAll()).size(), 1u);

    const auto lines = [](const char* type) {
        // The needle contains the type name, so the counts of the collections do not mix.
        return logged(LogLevel::warning, QStringLiteral("the %1 record with key").arg(QLatin1String(type)));
    };
    // Allows for warnings that reach the history after migrate() has returned. The wait accepts at
    // least the expected number; the exact comparison below then also catches a record reported
    // twice.
    EXPECT_TRUE(waitUntil([&] { return lines("IsarCashbox") >= boxes; }));
    EXPECT_EQ(lines("IsarStorage"), settings);
    EXPECT_EQ(lines("IsarCompanyBookmark"), bookmarks);
    EXPECT_EQ(lines("IsarApplication"), apps);
    EXPECT_EQ(lines("IsarShop"), shops);
    EXPECT_EQ(lines("IsarCashbox"), boxes);

    // Comparing the whole set of ids shows both that the good record arrived and that no row was
    // made out of a damaged one.
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().getIds()), QSet<QString>{QStringLiteral("p-good")});
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().getIds()), QSet<QString>{QStringLiteral("o-good")});
    EXPECT_EQ(runSync(w.db->dao<CustomerDao>().getIds()), QSet<QString>{QStringLiteral("c-good")});
    EXPECT_EQ(runSync(w.db->dao<ClientDebtDao>().getIds()), QSet<QString>{QStringLiteral("d-good")});
    EXPECT_EQ(lines("IsarProduct"), products);
    EXPECT_EQ(lines("IsarOrder"), orders);
    EXPECT_EQ(lines("IsarCustomer"), customers);
    EXPECT_EQ(lines("IsarClientDebt"), debts);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    // The import's read of the permission book skips the deep record with its line.
    EXPECT_FALSE(runSync(w.db->dao<UserPermissionsDao>().get()));
    EXPECT_TRUE(waitUntil([&] { return lines("IsarUserPermissions") == 1; }));
}

TEST(AppDbMirror, RepeatsPutsAndRemovesInCallOrderAndLogsAFailedLegacyWrite) {
    Workstation w;
    w.start();
    // Put then remove, started together: the legacy store ends without the key.
    auto put = w.store->put(QStringLiteral("printer"), QStringLiteral("kitchen"));
    // A QCoro task begins to run when it is called, so both operations are under way before the
    // first is waited for. If the mirror did not keep the call order, the put could land after the
    // remove and bring the key back.
    auto remove = w.store->remove(QStringLiteral("printer"));
    runSync(std::move(put));
    runSync(std::move(remove));
    EXPECT_FALSE(w.legacyValue(QStringLiteral("printer")));
    runSync(w.store->put(QStringLiteral("language"), QStringLiteral("uz")));
    EXPECT_EQ(w.legacyValue(QStringLiteral("language")), QStringLiteral("uz"));
    // A record another key's hash happens to share is not the key's: it stays.
    w.old().putRaw(legacyType<IsarStorage>(), fastHash(QStringLiteral("ghost")),
                   encode(IsarStorage{QStringLiteral("other"), QStringLiteral("x")}, w.old().layouts()));
    runSync(w.store->remove(QStringLiteral("ghost")));
    // The record stands under the hash of \"ghost\" but carries the key \"other\". The mirror has
    // to compare the stored key before deleting; going by the hash alone would destroy a different
    // setting.
    EXPECT_TRUE(w.old().getRaw(legacyType<IsarStorage>(), fastHash(QStringLiteral("ghost"))));

    // A legacy store that cannot take the write: logged, the caller and SQLite unaffected.
    QTemporaryDir elsewhere;
    // This legacy store is opened with the product collection alone, so a setting has no place in
    // it and the mirrored write fails without any damaged file.
    std::shared_ptr<LegacyStore> without = LegacyStore::open(elsewhere.path(), {&legacyType<IsarProduct>()});
    IsarStorageMirror failing(without, *w.db);
    // Declared after the mirror it points to, so it is destroyed first.
    KeyValueStore store(w.db->dao<LocalStorageDao>(), &failing);
    runSync(store.put(QStringLiteral("scale"), QStringLiteral("com3")));
    // The value is readable from SQLite although the legacy write failed: the mirror's error is
    // logged and does not come back to the caller of put().
    EXPECT_EQ(store.get(QStringLiteral("scale")), QStringLiteral("com3"));
    EXPECT_TRUE(waitUntil([] { return logged(LogLevel::error, QStringLiteral("IsarStorageMirror: put scale did not reach")) == 1; }));
}

TEST(AppDbOpen, AnUnusableFileIsMovedAsideKeptAndReportedAndAnEmptyStoreOpens) {
    struct Case {
        const char* name;
        void (*spoil)(const QString& path);
    };
    const Case cases[] = {
        {"not a store",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"a newer container version",
         [](const QString& path) {
             // A real store is created with the regular collections and closed again before the
             // file is patched, so that everything in it except the version is genuine.
             auto store = LegacyStore::open(QFileInfo(path).absolutePath(), AppDB::collections());
             store->put(IsarStorage{QStringLiteral("k"), QStringLiteral("v")});
             store.reset();
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(60);  // SQLite's header: the user version
             // SQLite keeps this header number in four bytes with the highest first, so these
             // bytes read as 2.
             f.write(QByteArray::fromHex("00000002"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolders folders;
        const QString path = folders.documents() + QStringLiteral("/marvo_db.isar");
        QDir().mkpath(folders.documents());
        c.spoil(path);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The complete content is remembered before the facade touches the file, because the moved
        // file has to be the same byte for byte.
        const QByteArray before = original.readAll();
        original.close();

        std::exception_ptr reported;
        // The problem is handed to the callback and not thrown: getInstance still returns a
        // usable, empty store. The test has to see both, the report and the store.
        auto store = AppDB::getInstance(folders.documents(), [&](std::exception_ptr e) { reported = e; });
        EXPECT_TRUE(reported);
        EXPECT_EQ(store->count<IsarStorage>(), 0u);
        // The name set aside begins with the original one and has a varying ending, so it is
        // searched by pattern. Exactly one match means the file was moved once.
        const QStringList aside = QDir(folders.documents()).entryList({QStringLiteral("marvo_db.isar.unusable.*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(QDir(folders.documents()).filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), before);
    }
}

TEST(AppDbDiagnostics, TheCopyHoldsNeitherTokensNorPasswordsAndTheLiveStoreKeepsThem) {
    Workstation w;
    IsarUser user = filled<IsarUser>(2);
    user.id = QStringLiteral("user-1");
    user.password = QStringLiteral("pw-Zq81x");
    w.old().put(user);
    w.old().putAll(std::vector<IsarStorage>{{accessKey, QStringLiteral("tok-Aa91")},
                                            {QStringLiteral("language"), QStringLiteral("ru")}});
    // The import moves the token out; one that came back (a deletion that failed) must not reach
    // the copy either.
    w.start();
    // Written straight into the legacy store after the import, so nothing takes it out again
    // before the copy is made. The copy has to remove tokens by itself and cannot rely on the
    // import.
    w.old().put(IsarStorage{accessKey, QStringLiteral("tok-Aa91")});

    QTemporaryDir out;
    const QString copyPath = out.path() + QStringLiteral("/copy.isar");
    runSync(w.appDb->copyLegacyStore(copyPath));

    QFile f(copyPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The search goes over the raw bytes of the file and not over its records. A value that was
    // deleted but still lies in a free page would be found as well.
    EXPECT_FALSE(bytes.contains("tok-Aa91"));
    EXPECT_FALSE(bytes.contains("pw-Zq81x"));
    // The folder holds the copy and nothing else, so no journal or temporary file with the
    // uncensored content stays beside it.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("copy.isar")});

    QTemporaryDir readBack;
    // LegacyStore::open takes a folder and expects the file under its usual name, so the copy is
    // placed under that name in an empty folder. Reading it back shows that it is still a valid
    // store.
    ASSERT_TRUE(QFile::copy(copyPath, readBack.path() + QStringLiteral("/marvo_db.isar")));
    auto copy = LegacyStore::open(readBack.path(), AppDB::collections());
    const auto users = copy->findAll<IsarUser>();
    ASSERT_EQ(users.objects.size(), 1u);
    // A password is taken out of its record and the user stays with the other fields, while the
    // access token's record is missing altogether. Ordinary settings such as the language remain.
    EXPECT_FALSE(users.objects[0].second.password);
    EXPECT_EQ(users.objects[0].second.firstName, user.firstName);
    EXPECT_FALSE(copy->get<IsarStorage>(fastHash(accessKey)));
    EXPECT_EQ(copy->get<IsarStorage>(fastHash(QStringLiteral("language")))->data, QStringLiteral("ru"));

    EXPECT_EQ(w.old().get<IsarUser>(fastHash(QStringLiteral("user-1")))->password, QStringLiteral("pw-Zq81x"));
    EXPECT_EQ(w.legacyValue(accessKey), QStringLiteral("tok-Aa91"));
}

// The payment types' tokens are kept in three collections of the legacy store; the diagnostic
// copy holds none of them. The copy is read as plain bytes (free pages included) and back.
TEST(AppDbDiagnostics, TheCopyHoldsNoPaymentTypeTokenWhereverThePaymentTypeIsKept) {
    Workstation w;
    // copyLegacyStore belongs to the facade, which exists after a start. The records are put in
    // afterwards and migrate() is not called, so the copy is the one operation that works on them.
    w.start();
    IsarCompanyPaymentType type = filled<IsarCompanyPaymentType>(4);
    type.id = QStringLiteral("cpt-1");
    type.token = QStringLiteral("ptk-company-Qx71");
    IsarCashbox cashbox = filled<IsarCashbox>(5);
    cashbox.id = QStringLiteral("cb-1");
    ASSERT_TRUE(cashbox.paymentTypes && !cashbox.paymentTypes->empty());
    int n = 0;
    // All tokens begin with \"ptk-\", so one search covers them, while the rest of each name tells
    // where it came from. The first entry is filled with 6 and gets number 1, the next is filled
    // with 7 and gets number 2.
    for (auto& entry : *cashbox.paymentTypes) {
        entry.companyPaymentType = filled<CompanyPaymentType>(6 + n);
        entry.companyPaymentType->token = QStringLiteral("ptk-cashbox-%1-Wc52").arg(++n);
    }
    // An entry without a company payment type has no token to clear. The copy has to step over it
    // and keep it, which the comparison of the list sizes checks.
    cashbox.paymentTypes->push_back(PaymentTypes{QStringLiteral("pt-none"), std::nullopt, true});
    IsarOrder order = filled<IsarOrder>(7);
    order.id = QStringLiteral("order-1");
    ASSERT_TRUE(order.orderDetail);
    // Two filled payments and an empty one, so the copy meets payments with and without a company
    // payment type in the same order.
    order.orderDetail->orderPayments = std::vector<OrderPayment>{filled<OrderPayment>(8), filled<OrderPayment>(9), OrderPayment{}};
    n = 0;
    for (auto& payment : *order.orderDetail->orderPayments) {
        if (!payment.companyPaymentType) continue;
        payment.companyPaymentType->token = QStringLiteral("ptk-order-%1-Ro93").arg(++n);
    }
    // An order whose payment list is missing altogether, the case in which the copy has to stop
    // one level earlier.
    IsarOrder cashOnly = filled<IsarOrder>(10);
    cashOnly.id = QStringLiteral("order-2");
    cashOnly.orderDetail->orderPayments.reset();
    w.old().put(type);
    w.old().put(cashbox);
    w.old().putAll(std::vector<IsarOrder>{order, cashOnly});

    QTemporaryDir out;
    const QString copyPath = out.path() + QStringLiteral("/copy.isar");
    runSync(w.appDb->copyLegacyStore(copyPath));

    QFile f(copyPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("ptk-")) << "a payment type's token is in the copy";
    // The counter-check of the search above: an id that belongs in the copy is found as plain
    // bytes, so a missing token means that it is absent and not that the text is stored
    // unreadably.
    EXPECT_TRUE(bytes.contains("order-2"));

    QTemporaryDir readBack;
    ASSERT_TRUE(QFile::copy(copyPath, readBack.path() + QStringLiteral("/marvo_db.isar")));
    auto copy = LegacyStore::open(readBack.path(), AppDB::collections());
    const auto copiedType = copy->get<IsarCompanyPaymentType>(fastHash(QStringLiteral("cpt-1")));
    ASSERT_TRUE(copiedType);
    EXPECT_FALSE(copiedType->token);
    EXPECT_EQ(copiedType->name, type.name);
    const auto copiedCashbox = copy->get<IsarCashbox>(fastHash(QStringLiteral("cb-1")));
    ASSERT_TRUE(copiedCashbox && copiedCashbox->paymentTypes);
    // Clearing tokens must not drop or shorten anything around them: the list keeps its size, and
    // the name beside the removed token is unchanged.
    ASSERT_EQ(copiedCashbox->paymentTypes->size(), cashbox.paymentTypes->size());
    EXPECT_EQ((*copiedCashbox->paymentTypes)[0].companyPaymentType->name, (*cashbox.paymentTypes)[0].companyPaymentType->name);
    const auto copiedOrder = copy->get<IsarOrder>(fastHash(QStringLiteral("order-1")));
    ASSERT_TRUE(copiedOrder);
    EXPECT_EQ(copiedOrder->orderDetail->orderPayments->size(), 3u);
    EXPECT_EQ((*copiedOrder->orderDetail->orderPayments)[0].paidAmount, (*order.orderDetail->orderPayments)[0].paidAmount);
    EXPECT_TRUE(copy->get<IsarOrder>(fastHash(QStringLiteral("order-2"))));

    // The live store keeps them.
    EXPECT_EQ(w.old().get<IsarCompanyPaymentType>(fastHash(QStringLiteral("cpt-1")))->token, type.token);
    // The tokens are removed from the copy alone. The running application still needs them, so the
    // live records must be unchanged after the copy.
    EXPECT_EQ(w.old().get<IsarOrder>(fastHash(QStringLiteral("order-1")))->orderDetail->orderPayments->front().companyPaymentType->token,
              QStringLiteral("ptk-order-1-Ro93"));
}

namespace {

// Everything a start leaves in SQLite and the settings, in one comparable text.
QString stateOf(Workstation& w) {
    // Every fact becomes one line, and the lines are sorted before they are joined. The order in
    // which the DAOs and the legacy store return rows therefore does not matter, and a failed
    // comparison shows which line differs.
    QStringList out;
    out << QStringLiteral("dbVersion=%1 unfinished=%2").arg(w.settings->dbVersion()).arg(w.appDb->migrationUnfinished());
    QStringList keys = w.store->getKeys().values();
    keys.sort();
    for (const auto& k : keys) out << k + QLatin1Char('=') + w.store->get(k).value_or(QString());
    for (const auto& b : runSync(w.db->dao<CompanyBookmarkDao>().getAll())) out << QStringLiteral("bookmark ") + b.localId;
    for (const auto& a : runSync(w.db->dao<ApplicationDao>().getAll())) out << QStringLiteral("application ") + a.id;
    for (const auto& c : runSync(w.db->dao<CompanyDao>().getAll())) out << QStringLiteral("company ") + c.id;
    for (const auto& s : runSync(w.db->dao<ShopDao>().getAll()))
        out << QStringLiteral("shop %1 phones %2").arg(s.shop.id).arg(s.phoneNumbers.size());
    for (const auto& c : runSync(w.db->dao<CashboxDao>().getAll()))
        out << QStringLiteral("cashbox %1 types %2").arg(c.cashbox.id).arg(c.paymentTypes.size());
    // The attempt count is part of the state because a move of the queue that was interrupted and
    // repeated must not add attempts.
    if (const auto op = runSync(w.db->dao<OutboundOperationDao>().getByDeduplicationKey(QStringLiteral("k-seed")))) {
        out << QStringLiteral("queued %1 attempts %2").arg(op->entityId).arg(op->attemptCount);
    }
    out << QStringLiteral("legacy queue %1").arg(w.old().count<IsarOutboundOperation>());
    QSet<QString> productIds = runSync(w.db->dao<ProductDao>().getIds());
    std::vector<QString> ids(productIds.begin(), productIds.end());
    for (const auto& p : runSync(w.db->dao<ProductDao>().getAll(ids))) {
        out << QStringLiteral("product %1 %2 %3 prices %4")
                   .arg(p.product().id)
                   .arg(p.product().serverConfirmedAtMs.value_or(-1))
                   .arg(p.product().name.value_or(QString()))
                   .arg(p.shopPrices().size());
    }
    for (const auto& o : runSync(w.db->dao<OrderDao>().getAllOrders())) {
        out << QStringLiteral("order %1 %2 offline %3 lines %4")
                   .arg(o.id.value_or(QString()))
                   .arg(o.serverConfirmedAtMs.value_or(-1))
                   .arg(o.createdOffline)
                   .arg(o.orderDetail && o.orderDetail->orderItems ? o.orderDetail->orderItems->size() : 0);
    }
    const QSet<QString> customerIds = runSync(w.db->dao<CustomerDao>().getIds());
    for (const auto& c : runSync(w.db->dao<CustomerDao>().getAll(QStringList(customerIds.begin(), customerIds.end()))))
        out << QStringLiteral("customer %1 %2").arg(c.id.value_or(QString())).arg(c.serverConfirmedAtMs.value_or(-1));
    const QSet<QString> debtIds = runSync(w.db->dao<ClientDebtDao>().getIds());
    for (const auto& d : runSync(w.db->dao<ClientDebtDao>().getAll(QStringList(debtIds.begin(), debtIds.end()))))
        out << QStringLiteral("debt %1 %2 transactions %3").arg(d.id.value_or(QString()), d.companyId).arg(d.transactions.size());
    // The marks set on the legacy rows belong to the result as well: a kill between moving the
    // queue and marking the rows has to be made good by the next start.
    for (const auto& [key, o] : w.old().findAll<IsarOrder>().objects)
        out << QStringLiteral("legacy order %1 %2").arg(o.id.value_or(QString()), o.syncStatus.value_or(QStringLiteral("-")));
    for (const auto& [key, c] : w.old().findAll<IsarCustomer>().objects)
        out << QStringLiteral("legacy customer %1 %2").arg(c.id.value_or(QString()), c.syncStatus.value_or(QStringLiteral("-")));
    // Tells whether the adoption is still outstanding, which an interrupted start could leave
    // behind even when all the rows are there.
    out << QStringLiteral("adoption pending %1").arg(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    out.sort();
    return out.join(QLatin1Char('\n'));
}

// A pending operation with one attempt behind it, naming an order for which no legacy row is
// seeded. It has to be moved all the same, and stateOf shows it with its attempts.
void seedQueue(LegacyStore& old) {
    IsarOutboundOperation op;
    op.operationId = QStringLiteral("op-seed");
    op.deduplicationKey = QStringLiteral("k-seed");
    op.companyId = QStringLiteral("company-1");
    op.kind = QStringLiteral("orderCreate");
    op.entityId = QStringLiteral("order-seed");
    op.status = QStringLiteral("pending");
    op.attemptCount = 1;
    old.put(op);
}

// Runs the disabled test below in a second process of this same program and passes the folder and
// the point through environment variables. The caller expects -1, the result for a child that was
// killed.
int runStartChild(const QString& documents, const QString& point) {
    return runSelfAsKilledChild(QStringLiteral("AppDbCrashChild.DISABLED_Start"), QStringLiteral("APPDB_CRASH_DOCS"), documents, QStringLiteral("APPDB_CRASH_AT"), point);
}

}  // namespace

// Run only as the child of the test below: starts the workstation in the given folder and kills
// the process at the given point.
TEST(AppDbCrashChild, DISABLED_Start) {
    // The DISABLED_ prefix keeps GoogleTest from running this test in a normal run. Without the
    // two variables there is nothing to start, so it fails at once.
    const char* documents = std::getenv("APPDB_CRASH_DOCS");
    const char* point = std::getenv("APPDB_CRASH_AT");
    ASSERT_TRUE(documents && point);
    Workstation w;
    w.givenDocuments = QString::fromLocal8Bit(documents);
    const QString at = QString::fromLocal8Bit(point);
    w.checkpoint = [at](const QString& reached) {
        // SIGKILL cannot be caught: no destructor runs and no file is closed in order. What the
        // next start finds is just what had reached the disk by then.
        if (reached == at) std::raise(SIGKILL);
    };
    w.start();
    w.migrate();
}

namespace {

// Each start is killed at one point in a child process; the next start in the same folder must
// leave both stores as one uninterrupted start does.
void expectKilledStartsEndLikeAnUninterruptedOne(int products, const std::vector<const char*>& points) {
    // One start without interruption supplies the expected text. It is seeded with the same calls
    // as the killed ones and read before the next workstation takes over the clock.
    Workstation reference;
    seedCompanyData(reference.old());
    seedQueue(reference.old());
    seedBusinessRows(reference.old(), products);
    reference.start();
    reference.migrate();
    const QString expected = stateOf(reference);

    for (const char* point : points) {
        SCOPED_TRACE(point);
        Workstation w;
        seedCompanyData(w.old());
        seedQueue(w.old());
        seedBusinessRows(w.old(), products);
        w.legacy.reset();  // the child opens the folder itself
        // -1 also proves that the point was reached. A misspelt or removed point would let the
        // child finish normally, and the comparison below would then pass without having tested a
        // kill.
        EXPECT_EQ(runStartChild(w.documents(), QString::fromLatin1(point)), -1);
        w.start();
        w.migrate();
        EXPECT_EQ(stateOf(w), expected);
        // Tokens: the child's secure store (in memory here, unlike the keychain) died with it; a
        // kill before their legacy records are deleted leaves them there for the next start, which
        // moves them. In no case do they reach the table or stay in the legacy store.
        if (QString::fromLatin1(point).startsWith(QLatin1String("import"))) {
            EXPECT_EQ(w.secure.entries().value(accessKey), QStringLiteral("access-secret"));
            EXPECT_EQ(w.secure.entries().value(refreshKey), QStringLiteral("refresh-secret"));
        }
        EXPECT_FALSE(w.store->get(accessKey));
        EXPECT_FALSE(w.legacyValue(accessKey));
    }
}

}  // namespace

// The points are spread over a few tests so that each child-process run stays well inside the
// time a test may take on a loaded machine.
TEST(AppDbStart, AStartKilledAtAnyPointEndsLikeAnUninterruptedOneAtTheNextStart) {
    // The names have to match the text that the import and the ladder report, letter for letter. A
    // new point is covered when its name is added to one of these lists.
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"import before commit", "import after commit", "rung 1 done"});
}

TEST(AppDbStart, AStartKilledAfterAReferenceRungEndsLikeAnUninterruptedOne) {
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"rung 2 done", "rung 3 done", "rung 4 done", "rung 5 done"});
}

TEST(AppDbStart, AStartKilledAfterABusinessRungOrInsideTheAdoptionEndsLikeAnUninterruptedOne) {
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"rung 6 done", "rung 7 done", "inside the adoption"});
}

TEST(AppDbStart, AStartKilledAroundTheQueueMoveEndsLikeAnUninterruptedOne) {
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"queue moved", "inside the legacy deletion"});
}

TEST(AppDbStart, AStartKilledBetweenTwoPagesOfTheProductCopyEndsLikeAnUninterruptedOne) {
    // Products enough for a second page.
    expectKilledStartsEndLikeAnUninterruptedOne(int(LegacyBusinessCopy::pageSize) + 1, {"between copy pages"});
}

namespace {

// The update time has 123 milliseconds, so a mapper that rounds to seconds would be noticed. The
// server time is the epoch itself, a set value of 0 and not a missing one.
CompanyBookmarkSnapshot favourite(const QString& localId, const QString& companyId, BookmarkSync sync) {
    CompanyBookmarkSnapshot b;
    b.localId = localId;
    b.companyId = companyId;
    b.entityType = QStringLiteral("product");
    b.entityId = localId + QStringLiteral("-p");
    b.position = 3;
    b.syncStatus = sync;
    b.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    b.serverUpdatedAt = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    return b;
}

// The fill number is fixed, so debts differ in id and amount alone. A test can tell by the amount
// which record it has and compare the remaining fields with a newly built one.
IsarClientDebt debt(const QString& id, double amount) {
    IsarClientDebt d = filled<IsarClientDebt>(8);
    d.id = id;
    d.amount = amount;
    return d;
}

}  // namespace

TEST(AppDbLegacyWrites, CompanyBookmarksAreReplacedInBothStoresAndAFailingLegacyWriteKeepsSqlite) {
    Workstation w;
    w.start();
    w.old().putAll(std::vector<IsarCompanyBookmark>{bookmark(QStringLiteral("old-1"), QStringLiteral("SUCCESS"))});
    // A bookmark of another company in the same collection. Replacing the favourites of company-1
    // has to leave it alone.
    IsarCompanyBookmark foreign = bookmark(QStringLiteral("foreign-1"), QStringLiteral("SUCCESS"));
    foreign.companyId = QStringLiteral("company-2");
    w.old().put(foreign);

    runSync(w.appDb->replaceCompanyBookmarks(QStringLiteral("company-1"),
                                             {favourite(QStringLiteral("new-1"), QStringLiteral("company-1"), BookmarkSync::success),
                                              favourite(QStringLiteral("new-2"), QStringLiteral("company-1"), BookmarkSync::process)}));
    const auto legacyMarks = w.old().findAll<IsarCompanyBookmark>();
    std::vector<QString> ids;
    // Id and status in one text, so one comparison shows that old-1 is gone, that the foreign one
    // stayed and that the new ones carry the legacy spelling in capitals.
    for (const auto& [key, b] : legacyMarks.objects) ids.push_back(b.localId + QLatin1Char(':') + b.syncStatus);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("foreign-1:SUCCESS"), QStringLiteral("new-1:SUCCESS"),
                                         QStringLiteral("new-2:PROCESS")}));
    const auto stored = w.old().get<IsarCompanyBookmark>(fastHash(QStringLiteral("new-1")));
    EXPECT_EQ(stored->updatedAtMs, 1700000000123);
    // The foreign bookmark is not among the two: it was put into the legacy store after the import
    // had run, so SQLite never received it.
    EXPECT_EQ(runSync(w.db->dao<CompanyBookmarkDao>().getAll()).size(), 2u);

    // A legacy store that refuses the write: logged, SQLite has the new favourites, no failure.
    QTemporaryDir elsewhere;
    // Again a store with the product collection alone, this time behind a second facade that
    // shares the database and settings of the first.
    AppDB failing(LegacyStore::open(elsewhere.path(), {&legacyType<IsarProduct>()}), *w.db, *w.settings);
    runSync(failing.replaceCompanyBookmarks(QStringLiteral("company-1"),
                                            {favourite(QStringLiteral("new-3"), QStringLiteral("company-1"), BookmarkSync::success)}));
    const auto marks = runSync(w.db->dao<CompanyBookmarkDao>().getAll());
    // The earlier two favourites are replaced by new-3 although the legacy write failed, so SQLite
    // does not wait for the legacy store or undo its change.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].localId, QStringLiteral("new-3"));
    EXPECT_TRUE(waitUntil([] { return logged(LogLevel::error, QStringLiteral("AppDB: the bookmarks of company-1 did not reach")) == 1; }));
}

TEST(AppDbLegacyWrites, TheDebtMoveNeverOverwritesAnotherDebt) {
    struct Case {
        const char* name;
        const char* oldId;
        const char* newId;
        bool result;
        std::vector<QString> idsAfter;  // sorted
    };
    // d-1 and d-2 exist in every case. true means that nothing stands in the way, which includes
    // an unknown debt and an empty id, where nothing is changed. false is returned just when the
    // new id already belongs to another debt; both records then stay as they were.
    const Case cases[] = {
        {"moves", "d-1", "d-9", true, {QStringLiteral("d-2"), QStringLiteral("d-9")}},
        {"no such debt", "d-5", "d-9", true, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
        {"empty new id", "d-1", "", true, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
        {"empty old id", "", "d-9", true, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
        {"new id taken", "d-1", "d-2", false, {QStringLiteral("d-1"), QStringLiteral("d-2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workstation w;
        w.start();
        w.old().putAll(std::vector<IsarClientDebt>{debt(QStringLiteral("d-1"), 10), debt(QStringLiteral("d-2"), 20)});
        CustomerIsar debtor;
        debtor.id = QStringLiteral("customer-new");
        debtor.name = QStringLiteral("New");
        const bool result = runSync(w.appDb->changeLegacyClientDebtId(QString::fromLatin1(c.oldId), QString::fromLatin1(c.newId), debtor));
        EXPECT_EQ(result, c.result);
        std::vector<QString> ids;
        for (const auto& [key, d] : w.old().findAll<IsarClientDebt>().objects) {
            ids.push_back(*d.id);
            // The key of a record is the hash of its id, so a move has to store the debt again
            // under the new key. Changing the id in place would leave it where no lookup by id
            // finds it.
            EXPECT_EQ(key, fastHash(*d.id));
            if (*d.id == QLatin1String("d-9")) {
                // The move also replaces the customer by the given one. Amount and comment come
                // from the old record.
                EXPECT_EQ(d.customer, debtor);
                EXPECT_EQ(d.amount, 10.0);
                EXPECT_EQ(d.comment, debt(QStringLiteral("d-1"), 10).comment);
            }
            if (*d.id == QLatin1String("d-2")) {
                // The untouched debt keeps its own amount, which shows in the last case that d-1
                // was not written over it.
                EXPECT_EQ(d.amount, 20.0);
            }
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.idsAfter);
    }
    // Counted over all five cases together: the taken id is the one that logs, and the harmless
    // cases stay silent.
    EXPECT_EQ(logged(LogLevel::error, QStringLiteral("AppDB: the legacy client debt d-1 stayed under its id")), 1);
}

TEST(AppDbLegacyWrites, ForgettingDebtsDeletesTheOnesStoredUnderTheirIds) {
    Workstation w;
    w.start();
    w.old().putAll(std::vector<IsarClientDebt>{debt(QStringLiteral("d-1"), 10), debt(QStringLiteral("d-2"), 20)});
    // One existing id, one unknown and one null. The unknown and the null id are passed over
    // without turning the result into a failure, and d-2, which was not named, remains.
    EXPECT_TRUE(runSync(w.appDb->forgetLegacyClientDebts({QStringLiteral("d-1"), QStringLiteral("d-x"), QString()})));
    const auto left = w.old().findAll<IsarClientDebt>().objects;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].second.id, QStringLiteral("d-2"));
    // A list without a single usable id is a success too, as there is nothing to delete.
    EXPECT_TRUE(runSync(w.appDb->forgetLegacyClientDebts({QString()})));
}

TEST(AppDbStart, ALegacyStoreWithoutSettingsOrFavouritesLeavesTheSettingsSqliteHolds) {
    // A database from a build before the import: its settings are in SQLite, the legacy store is
    // new and empty.
    Workstation w;
    {
        // The database is made by hand and not with start(), so no import has run in it yet when
        // it already holds a company id. It is closed again because start() opens the same file.
        DatabaseOpenOptions options;
        options.path = w.documents() + QStringLiteral("/marvo.sqlite");
        auto db = runSync(MarvoSqliteDatabase::open(true, options));
        runSync(db->dao<LocalStorageDao>().initialize());
        runSync(db->dao<LocalStorageDao>().write(QStringLiteral("companyId"), QStringLiteral("company-7")));
        runSync(db->close());
    }
    w.start();
    // An import that finds no settings must not clear those in SQLite. It still counts as done, so
    // the legacy value written next is ignored at the following start.
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-7"));
    w.old().put(IsarStorage{QStringLiteral("companyId"), QStringLiteral("company-legacy")});
    w.start();  // the guard is set: a later legacy change never comes over
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-7"));
}

namespace {

// The operation id is derived from the key, so operations with different keys never share one.
// Both times are 1000, far below the clock, which makes a later update visible.
IsarOutboundOperation queued(const QString& key, const QString& kind, const QString& entityId, qint64 attempts,
                             const QString& status = QStringLiteral("pending")) {
    IsarOutboundOperation op;
    op.operationId = key + QStringLiteral("-op");
    op.deduplicationKey = key;
    op.companyId = QStringLiteral("company-1");
    op.kind = kind;
    op.entityId = entityId;
    op.status = status;
    op.attemptCount = attempts;
    op.createdAtMs = 1000;
    op.updatedAtMs = 1000;
    return op;
}

}  // namespace

TEST(AppDbStart, TheLegacyQueueMovesIntoSqliteOnceTheLadderIsAtTheTop) {
    Workstation w;
    // An operation that was being sent when the earlier release ended. Nobody holds its lease any
    // more, so it must arrive as pending without owner, lease end or failure class, and the
    // interrupted try is counted: 2 becomes 3.
    IsarOutboundOperation running = queued(QStringLiteral("k-run"), QStringLiteral("orderCreate"), QStringLiteral("order-1"), 2,
                                           QStringLiteral("running"));
    running.leaseOwner = QStringLiteral("old-device");
    running.leaseUntilMs = 5000;
    running.lastFailureClass = QStringLiteral("offline");
    const IsarOutboundOperation behind = queued(QStringLiteral("k-behind"), QStringLiteral("orderEdit"), QStringLiteral("order-2"), 5);
    const IsarOutboundOperation ahead = queued(QStringLiteral("k-ahead"), QStringLiteral("customerCreate"), QStringLiteral("customer-1"), 5);
    // No such kind exists on the SQLite side. The entry cannot be mapped, so it has to stay in the
    // legacy queue with a warning and must not be lost.
    const IsarOutboundOperation unknown = queued(QStringLiteral("k-unknown"), QStringLiteral("orderPrint"), QStringLiteral("order-3"), 0);
    w.old().putAll(std::vector<IsarOutboundOperation>{running, behind, ahead, unknown});
    w.start();
    // SQLite already holds two of them: one with fewer attempts than the legacy entry, one with more.
    OutboundOperationRecord heldBehind = *LegacyOutboundOperationRecordMapper::toSqliteRecord(behind);
    heldBehind.attemptCount = 2;
    // The error code exists in the SQLite row alone. If it is still there afterwards, the row was
    // kept and just its attempts were raised.
    heldBehind.lastErrorCode = QStringLiteral("E1");
    OutboundOperationRecord heldAhead = *LegacyOutboundOperationRecordMapper::toSqliteRecord(ahead);
    heldAhead.attemptCount = 7;
    ASSERT_TRUE(runSync(w.db->dao<OutboundOperationDao>().importAll({heldBehind, heldAhead})));
    w.migrate();
    ASSERT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());

    auto& queue = w.db->dao<OutboundOperationDao>();
    const auto moved = runSync(queue.getByDeduplicationKey(QStringLiteral("k-run")));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, OutboundOperationStatus::pending);
    EXPECT_EQ(moved->attemptCount, 3);
    EXPECT_FALSE(moved->leaseOwner);
    EXPECT_FALSE(moved->leaseUntilMs);
    EXPECT_FALSE(moved->lastFailureClass);
    EXPECT_GT(moved->updatedAtMs, 1000);
    const auto raised = runSync(queue.getByDeduplicationKey(QStringLiteral("k-behind")));
    // The higher attempt count wins: SQLite had 2 and the legacy entry 5, which gives 5. For
    // k-ahead it is 7 against 5, so SQLite's 7 stays.
    EXPECT_EQ(raised->attemptCount, 5);
    EXPECT_EQ(raised->lastErrorCode, QStringLiteral("E1"));
    EXPECT_EQ(runSync(queue.getByDeduplicationKey(QStringLiteral("k-ahead")))->attemptCount, 7);
    EXPECT_FALSE(runSync(queue.getByDeduplicationKey(QStringLiteral("k-unknown"))));

    const auto left = w.old().findAll<IsarOutboundOperation>().objects;
    // Entries that have arrived are deleted from the legacy queue, including those SQLite already
    // held. The one that could not be mapped is what remains.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].second.deduplicationKey, QStringLiteral("k-unknown"));
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("outbound operation k-unknown has the unknown kind \"orderPrint\"")), 1);
}

TEST(AppDbStart, MovingTheQueueMarksTheLegacyRowsItActsOn) {
    Workstation w;
    w.old().putAll(std::vector<IsarOutboundOperation>{
        queued(QStringLiteral("k-1"), QStringLiteral("orderCreate"), QStringLiteral("order-1"), 0),
        queued(QStringLiteral("k-2"), QStringLiteral("customerCreate"), QStringLiteral("customer-1"), 0)});
    w.start();
    // Only the marks are looked at here, so the rows are put in after the ladder has passed the
    // copies (the adoption of the second start brings them over with the queue).
    runSync(w.store->put(QStringLiteral("dbVersion"), QStringLiteral("8")));
    IsarOrder order;
    order.id = QStringLiteral("order-1");
    order.syncStatus = QStringLiteral("FAIL");
    order.editStatus = QStringLiteral("SUCCESS");
    IsarCustomer customer;
    customer.id = QStringLiteral("customer-1");
    customer.syncStatus = QStringLiteral("PROCESS");
    customer.syncError = QStringLiteral("timeout");
    w.old().put(order);
    w.old().put(customer);
    // A new database with a version above 1 replays the ladder: the database is reopened first.
    w.start();
    w.migrate();
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    const auto o = w.old().get<IsarOrder>(fastHash(QStringLiteral("order-1")));
    // The failed creation is now the business of the SQLite queue, so its mark changes from FAIL
    // to SUCCESS. The edit mark already said SUCCESS, and the delete mark was never set and stays
    // empty.
    EXPECT_EQ(o->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(o->editStatus, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(o->deleteStatus);
    const auto c = w.old().get<IsarCustomer>(fastHash(QStringLiteral("customer-1")));
    EXPECT_EQ(c->syncStatus, QStringLiteral("SUCCESS"));
    // The old error text goes together with the mark, since it described the attempt of the
    // earlier release.
    EXPECT_FALSE(c->syncError);
}

namespace {

SyncMetadataTableCompanion cursor(const QString& resource, const QString& watermark) {
    SyncMetadataTableCompanion row;
    // Just the two columns given here are set in the companion; the others stay absent from the
    // write.
    row.set(&SyncMetadataTableData::resource, resource);
    row.set(&SyncMetadataTableData::lastSuccessfulWatermarkUtc, std::optional<QString>(watermark));
    return row;
}

}  // namespace

TEST(AppDbStart, A4500ProductStoreArrivesWholeInAFreshDatabaseInPagesOfTwoThousand) {
    Workstation w;
    seedCompanyData(w.old());
    seedBusinessRows(w.old(), 4500);
    const QString debtLine = QStringLiteral("copied 2 client debt(s) out of the legacy store, 1 without an id skipped");
    const int debtLinesBefore = logged(LogLevel::info, debtLine);
    int pageTurns = 0;
    w.checkpoint = [&](const QString& point) {
        // The other points of the import and the ladder come through the same function, so it
        // counts by name.
        if (point == QLatin1String("between copy pages")) ++pageTurns;
    };
    w.start();
    // The cursors of the earlier release's synchronisation, found in the new file's bookkeeping.
    runSync(w.db->dao<SyncMetadataDao>().upsert(cursor(QStringLiteral("productsDelta"), QStringLiteral("2024-05-01T00:00:00Z"))));
    runSync(w.db->dao<SyncMetadataDao>().upsert(cursor(QStringLiteral("clientDebts"), QStringLiteral("2024-05-02T00:00:00Z"))));
    // A newly created file asks for the adoption by itself. The check comes before the ladder,
    // because its end is expected to clear the flag.
    ASSERT_TRUE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    w.migrate();

    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    EXPECT_EQ(pageTurns, 2);  // products: 2000, 2000 and 501 records

    const qint64 now = w.clock.nowMs();
    auto& products = w.db->dao<ProductDao>();
    EXPECT_EQ(runSync(products.count()), 4500);
    EXPECT_FALSE(runSync(products.getIds()).contains(QString()));
    const IsarProduct legacyCard = *w.old().get<IsarProduct>(fastHash(productId(7)));
    const ProductSnapshot card = *runSync(products.find(productId(7)));
    // The expected card is made by the same mapper and with the same time. The comparison thus
    // tests the way through the pages and the database and not the mapping rules.
    const ProductSnapshot expected = IsarProductTableMapper::toSqliteSnapshot(legacyCard, now);
    EXPECT_EQ(card.product().name, expected.product().name);
    EXPECT_EQ(card.product().serverConfirmedAtMs, now);
    // The lower-case name has to equal what the DAO itself would compute, since rows written by
    // the copy and by normal use are searched in the same column.
    EXPECT_EQ(card.product().nameLower, ProductDao::lowered(*expected.product().name));
    // A card that is neither archived nor deleted has to be visible, or it would be in the
    // database without appearing anywhere.
    EXPECT_TRUE(card.product().isVisible || card.product().isArchived.value_or(false) || card.product().deleted.value_or(false));
    EXPECT_EQ(card.shopPrices().size(), expected.shopPrices().size());
    EXPECT_EQ(card.currencyPrices().size(), expected.currencyPrices().size());
    EXPECT_EQ(card.categoryParentIds().size(), expected.categoryParentIds().size());
    EXPECT_FALSE(runSync(products.find(productId(1)))->product().serverConfirmedAtMs);  // made here, not delivered
    EXPECT_EQ(runSync(products.find(productId(4499)))->product().barcode, QStringLiteral("478004499"));

    const auto orders = runSync(w.db->dao<OrderDao>().getAllOrders());
    // Four legacy orders were seeded; the one with a null id is left out.
    ASSERT_EQ(orders.size(), 3u);
    for (const auto& o : orders) {
        SCOPED_TRACE(o.id->toStdString());
        const auto legacyOrder = w.old().get<IsarOrder>(fastHash(*o.id));
        if (*o.id == QLatin1String("o-unsent")) {
            EXPECT_FALSE(o.serverConfirmedAtMs);
            EXPECT_TRUE(o.createdOffline);
        } else {
            EXPECT_EQ(o.serverConfirmedAtMs, now);
            // Both remaining orders are confirmed, but just o-sent was made on this device. The
            // two fields are independent: made here does not mean undelivered.
            EXPECT_EQ(o.createdOffline, *o.id == QLatin1String("o-sent"));
        }
        EXPECT_EQ(o.orderDetail.has_value(), legacyOrder->orderDetail.has_value());
        if (o.orderDetail) {
            EXPECT_EQ(o.orderDetail->orderItems->size(), legacyOrder->orderDetail->orderItems->size());
            EXPECT_EQ(o.orderDetail->totalPrice, legacyOrder->orderDetail->totalPrice);
        }
    }

    auto& customers = w.db->dao<CustomerDao>();
    const auto people = runSync(customers.getAll({QStringLiteral("c-unsent"), QStringLiteral("c-known")}));
    ASSERT_EQ(people.size(), 2u);
    for (const auto& c : people) {
        EXPECT_EQ(c.serverConfirmedAtMs.has_value(), *c.id == QLatin1String("c-known")) << c.id->toStdString();
    }

    const auto debts = runSync(w.db->dao<ClientDebtDao>().getAll({QStringLiteral("d-1"), QStringLiteral("d-2")}));
    ASSERT_EQ(debts.size(), 2u);
    for (const auto& d : debts) {
        EXPECT_EQ(d.companyId, QStringLiteral("company-1"));
        // The whole snapshot is compared. The company comes from the settings and is passed to the
        // mapper.
        EXPECT_EQ(d, LegacyClientDebtTableMapper::toSqliteSnapshot(*w.old().get<IsarClientDebt>(fastHash(*d.id)), QStringLiteral("company-1")));
    }
    EXPECT_TRUE(waitUntil([&] { return logged(LogLevel::info, debtLine) == debtLinesBefore + 1; }));

    // The cursors were carried over to the current synchronisation's names before the copies.
    auto& sync = w.db->dao<SyncMetadataDao>();
    EXPECT_EQ(runSync(sync.read(QStringLiteral("sqlite.productsDelta")))->lastSuccessfulWatermarkUtc,
              QStringLiteral("2024-05-01T00:00:00Z"));
    EXPECT_EQ(runSync(sync.read(QStringLiteral("sqlite.clientDebts")))->lastSuccessfulWatermarkUtc,
              QStringLiteral("2024-05-02T00:00:00Z"));

    // The queue moved, its legacy entries gone and the rows it acts on marked.
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    EXPECT_TRUE(runSync(w.db->dao<OutboundOperationDao>().getByDeduplicationKey(QStringLiteral("order:o-unsent:create"))));
    EXPECT_EQ(w.old().get<IsarOrder>(fastHash(QStringLiteral("o-unsent")))->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(w.old().get<IsarCustomer>(fastHash(QStringLiteral("c-unsent")))->syncStatus, QStringLiteral("SUCCESS"));
    // Tokens: only in the secure store.
    EXPECT_EQ(w.secure.entries().value(accessKey), QStringLiteral("access-secret"));
    EXPECT_FALSE(w.store->get(accessKey));
    EXPECT_FALSE(w.legacyValue(accessKey));

    // A second start copies nothing again, and a legacy card changed meanwhile stays as SQLite has it.
    IsarProduct changed = legacyCard;
    // The change is made in the legacy store after the copy. If the second start read the cards
    // again, the name in SQLite would change with it.
    changed.name = QStringLiteral("changed in the legacy store");
    w.old().put(changed);
    w.start();
    w.migrate();
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 4500);
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().find(productId(7)))->product().name, legacyCard.name);
}

TEST(AppDbStart, AnExistingDatabaseKeepsTheRowsItHoldsAndGetsThePlainQueueMove) {
    Workstation w;
    seedCompanyData(w.old());
    seedBusinessRows(w.old(), 30);
    w.start();
    // A database of an earlier build of this release: the ladder stood at 6, one card and one
    // debt already in SQLite, and nothing to adopt.
    ProductTableData held;
    held.id = productId(3);
    held.name = QStringLiteral("as SQLite has it");
    // Card 3 is in SQLite with a different name and without the other fields. The copy must not
    // replace or complete it, since SQLite may hold newer data than the legacy store.
    ASSERT_TRUE(runSync(w.db->dao<ProductDao>().importAll({ProductSnapshot(held)})));
    ClientDebtSnapshot heldDebt;
    heldDebt.id = QStringLiteral("d-1");
    heldDebt.companyId = QStringLiteral("company-1");
    heldDebt.comment = QStringLiteral("as SQLite has it");
    runSync(w.db->dao<ClientDebtDao>().put(heldDebt));
    runSync(w.db->dao<SyncMetadataDao>().upsert(cursor(QStringLiteral("productsDelta"), QStringLiteral("2024-05-01T00:00:00Z"))));
    runSync(w.db->dao<SyncMetadataDao>().writeLegacyRowAdoptionPending(false));
    // At 6 the rungs that copy the business rows are still ahead, so they run against tables that
    // already hold something.
    runSync(w.store->put(QStringLiteral("dbVersion"), QStringLiteral("6")));
    const int adoptionsBefore = logged(LogLevel::warning, QStringLiteral("performMigrationDB: adopting"));
    w.start();
    w.migrate();

    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    // 31 legacy records, of which one has no id and one is already in SQLite: 29 rows are added to
    // the held one. For the debts, d-2 joins the held d-1.
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 30);
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().find(productId(3)))->product().name, QStringLiteral("as SQLite has it"));
    EXPECT_EQ(runSync(w.db->dao<ClientDebtDao>().getAll({QStringLiteral("d-1")}))[0].comment, QStringLiteral("as SQLite has it"));
    EXPECT_EQ(runSync(w.db->dao<ClientDebtDao>().getIds()).size(), 2u);
    // SQLite held business rows: its own cursors stand, nothing is carried over.
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().read(QStringLiteral("sqlite.productsDelta"))));
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    // With the flag written as false the queue is moved without looking for missing rows, so no
    // adoption line may be logged.
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("performMigrationDB: adopting")), adoptionsBefore);
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
}

TEST(AppDbStart, TheAdoptionBringsOverTheLegacyRowsTheQueueNamesAndSqliteLacks) {
    Workstation w;
    w.start();  // a new file: the database asks for the adoption
    // At the top no copying rung runs any more. Whatever arrives in SQLite in this test was
    // brought by the adoption.
    runSync(w.store->put(QStringLiteral("dbVersion"), QStringLiteral("8")));
    // The legacy rows a rolled-back build left: named by the legacy queue, by the SQLite queue (and
    // what it waits for), or by nothing.
    IsarProduct named = filled<IsarProduct>(1);
    named.id = QStringLiteral("p-named");
    IsarProduct waitedFor = filled<IsarProduct>(2);
    waitedFor.id = QStringLiteral("p-dependency");
    IsarProduct unnamed = filled<IsarProduct>(3);
    unnamed.id = QStringLiteral("p-unnamed");
    w.old().putAll(std::vector<IsarProduct>{named, waitedFor, unnamed});
    IsarOrder legacyOnly = filled<IsarOrder>(4);
    legacyOnly.id = QStringLiteral("o-legacy");
    IsarOrder held = filled<IsarOrder>(5);
    held.id = QStringLiteral("o-held");
    IsarOrder ofSucceeded = filled<IsarOrder>(6);
    ofSucceeded.id = QStringLiteral("o-succeeded");
    w.old().putAll(std::vector<IsarOrder>{legacyOnly, held, ofSucceeded});
    IsarCustomer customer = filled<IsarCustomer>(7);
    customer.id = QStringLiteral("c-named");
    w.old().put(customer);
    // An operation that failed for good still needs its row, so the customer is adopted. One that
    // succeeded needs nothing further, and its order stays behind.
    w.old().putAll(std::vector<IsarOutboundOperation>{
        queued(QStringLiteral("k-product"), QStringLiteral("productCreate"), QStringLiteral("p-named"), 0),
        queued(QStringLiteral("k-customer"), QStringLiteral("customerCreate"), QStringLiteral("c-named"), 0, QStringLiteral("failedPermanent")),
        queued(QStringLiteral("k-done"), QStringLiteral("orderCreate"), QStringLiteral("o-succeeded"), 1, QStringLiteral("succeeded"))});
    w.start();
    // SQLite: the held order (as SQLite has it) and an unresolved edit of the legacy-only order that
    // waits for a product.
    OrderSnapshot heldInSqlite;
    heldInSqlite.id = QStringLiteral("o-held");
    heldInSqlite.orderNumber = QStringLiteral("as SQLite has it");
    ASSERT_TRUE(runSync(w.db->dao<OrderDao>().importAll({heldInSqlite})));
    OutboundOperationRecord edit = *LegacyOutboundOperationRecordMapper::toSqliteRecord(
        queued(QStringLiteral("k-edit"), QStringLiteral("orderEdit"), QStringLiteral("o-legacy"), 0));
    // The edit names the order o-legacy and also waits for a product. Both have to be brought
    // over, or the operation would wait for a card that SQLite does not have.
    edit.dependencies = {OutboundEntityDependencyRecord{OutboundEntityType::product, QStringLiteral("p-dependency")}};
    // Names an order that SQLite already holds, so it must not lead to a second copy or an
    // overwrite.
    OutboundOperationRecord heldEdit = *LegacyOutboundOperationRecordMapper::toSqliteRecord(
        queued(QStringLiteral("k-held"), QStringLiteral("orderEdit"), QStringLiteral("o-held"), 0));
    ASSERT_TRUE(runSync(w.db->dao<OutboundOperationDao>().importAll({edit, heldEdit})));
    ASSERT_TRUE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    const auto adopted = [](const char* what) {
        // The counts are part of the text: two cards (p-named and p-dependency), one sale
        // (o-legacy) and one customer (c-named).
        return logged(LogLevel::warning, QStringLiteral("performMigrationDB: adopting %1 a rolled-back build left in").arg(QLatin1String(what)));
    };
    const int cards = adopted("2 card(s)");
    const int sales = adopted("1 sale(s)");
    const int people = adopted("1 customer(s)");
    w.migrate();

    EXPECT_FALSE(w.appDb->migrationUnfinished());
    EXPECT_FALSE(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    const QSet<QString> productIds = runSync(w.db->dao<ProductDao>().getIds());
    EXPECT_EQ(productIds, (QSet<QString>{QStringLiteral("p-named"), QStringLiteral("p-dependency")}));
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().getIds()), (QSet<QString>{QStringLiteral("o-legacy"), QStringLiteral("o-held")}));
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().get(QStringLiteral("o-held")))->orderNumber, QStringLiteral("as SQLite has it"));
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().get(QStringLiteral("o-legacy")))->orderNumber, legacyOnly.orderNumber);
    EXPECT_EQ(runSync(w.db->dao<CustomerDao>().getIds()), QSet<QString>{QStringLiteral("c-named")});
    // The finished operation and the one that failed for good leave the legacy queue as well, not
    // just the pending one.
    EXPECT_EQ(w.old().count<IsarOutboundOperation>(), 0u);
    EXPECT_EQ(adopted("2 card(s)"), cards + 1);
    EXPECT_EQ(adopted("1 sale(s)"), sales + 1);
    EXPECT_EQ(adopted("1 customer(s)"), people + 1);
}

TEST(AppDbStart, AFailingCopyLeavesTheLadderAtItsRungAndNothingOfTheCollection) {
    Workstation w;
    seedCompanyData(w.old());
    seedBusinessRows(w.old(), 2100);
    w.start();
    // The second page cannot be written: the first is rolled back with it.
    runSync(w.db->write(ProductDao::tables(), [](Sql& sql) {
        // The trigger refuses a single card, and ABORT makes that insert fail with an error. The
        // copy thus breaks off after other rows have already been written, the situation in which
        // a partial collection could remain.
        sql.exec(QStringLiteral("CREATE TRIGGER refuse_second_page BEFORE INSERT ON products WHEN NEW.id = 'p-2050' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    const int errorsBefore = logged(LogLevel::error, QStringLiteral("product, order and customer migration error"));
    // The database error leaves the ladder as a StoreStateError, and the version stays at 6, the
    // rung that could not finish.
    EXPECT_THROW(w.migrate(), StoreStateError);
    EXPECT_EQ(w.settings->dbVersion(), 6);
    EXPECT_TRUE(w.appDb->migrationUnfinished());
    // Not one of the cards is left, although all but one could have been written. The next run of
    // the rung thus starts from an empty table.
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 0);
    EXPECT_EQ(logged(LogLevel::error, QStringLiteral("product, order and customer migration error")), errorsBefore + 1);
    // Once the cause is gone the next start runs the rung again and brings everything.
    runSync(w.db->write(ProductDao::tables(), [](Sql& sql) { sql.exec(QStringLiteral("DROP TRIGGER refuse_second_page")); }));
    w.start();
    w.migrate();
    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_EQ(runSync(w.db->dao<ProductDao>().count()), 2100);
}

}  // namespace app_db_test
