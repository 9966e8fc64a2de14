/*
 * Checks LocalStorage, the typed settings kept in a KeyValueStore and a secure store, and the
 * adapters that pass its values to the server configuration and the sync code. Many tests write on
 * one side and read on the other, a typed setter against the raw key or a raw text against a typed
 * getter, which pins the key names and text forms. Tokens go to the secure store instead of the
 * table. Order matters at start: old rows are written first, then the dao is initialized, and the
 * store and LocalStorage are created last. The closing tests need no database and cover server
 * addresses and icons.
 */
#include <QSvgRenderer>

#include <functional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/env_config.h"
#include "core/config/server_environment.h"
#include "core/config/social_media_sources.h"

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "../database/database_test_support.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

// storage is declared last and so destroyed first, before the store and the secure store it was
// created with.
struct LocalStorageFixture : ::testing::Test {
    test::TempDatabase t;
    LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;

    void SetUp() override { start(); }
    void start(const QMap<QString, QString>& legacyRows = {}) {
        // replaceAll is refused once the dao is initialized, so these rows have to go in before
        // the next step.
        if (!legacyRows.isEmpty())
            runSync(t.db->write({"local_storage"}, [this, legacyRows](Sql& s) { dao.replaceAll(s, legacyRows); }));
        runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        storage = runSync(LocalStorage::create(*store, secure));
    }
};

}  // namespace

// No setter has run, so each value here is the getter's own fallback for a missing key. Changing
// one changes what a new installation starts with.
TEST_F(LocalStorageFixture, defaultsWithNoKeys) {
    EXPECT_EQ(storage->serverType(), "PROD");
    EXPECT_EQ(storage->retailCurrency(), "UZS");
    EXPECT_EQ(storage->supplyCurrency(), "USD");
    EXPECT_EQ(storage->keyboardType(), "cyrillic");
    EXPECT_EQ(storage->country(), "UZ");
    EXPECT_TRUE(storage->menuExpansion());
    EXPECT_EQ(storage->paperSize(), 80);
    EXPECT_EQ(storage->dbVersion(), 1);
    EXPECT_EQ(storage->orderSequence(), 0);
    EXPECT_EQ(storage->companyId(), "");
    // nullopt means the list was never stored, which callers can tell from a stored list without
    // sellers.
    EXPECT_EQ(storage->sellerUserIds(), std::nullopt);
    EXPECT_TRUE(storage->orderSyncAttempts().isEmpty());
    EXPECT_EQ(storage->marvoAccessToken(), "");
}

TEST_F(LocalStorageFixture, paperSizeAndOrderAttemptsReadOldForms) {
    // The first row is spelled out as std::pair because the element type is deduced from it; the
    // braces after it have no type of their own. Of two numbers the last counts, so "72/80 mm" is
    // 80. A bare "57" stays 57 and is not moved to a standard width, and "wide" has no number and
    // falls back to 80.
    for (const auto& [text, size] : {std::pair{"58 mm", 58}, {"72/80 mm", 80}, {"57", 57}, {"wide", 80}}) {
        runSync(store->put("paperSize", text));
        EXPECT_EQ(storage->paperSize(), size) << text;
        // True for "wide" as well: it tells that something is stored, not that it could be read.
        EXPECT_TRUE(storage->hasPaperSize());
    }
    // Each item is an order id, a colon and a count. "123:5" stands first on purpose: a search by
    // the prefix "12" without the colon would stop there and give 5.
    runSync(store->setStringList("orderSyncAttempts", {"123:5", "12:2"}));
    EXPECT_EQ(storage->getOrderSyncAttempts("12"), 2);
    runSync(store->setStringList("orderSyncAttempts", {"12:x"}));
    // A count that is not a number reads as 0, the same as an order with no attempts.
    EXPECT_EQ(storage->getOrderSyncAttempts("12"), 0);
    runSync(store->put("sellerUserIds", ""));
    // A row exists now, so the answer is a list and not nullopt.
    EXPECT_EQ(storage->sellerUserIds(), QStringList());
}

TEST_F(LocalStorageFixture, historyIdKeepsThePreviousShift) {
    runSync(storage->setHistoryId("A"));
    runSync(storage->setHistoryId("B"));
    EXPECT_EQ(storage->previousHistoryId(), QString("A"));
    // Setting the current id again must change nothing. If it shifted the ids regardless, the
    // previous one would become B and A would be lost.
    runSync(storage->setHistoryId("B"));
    EXPECT_EQ(storage->previousHistoryId(), QString("A"));
}

TEST_F(LocalStorageFixture, tokensLiveInTheSecureStoreOnly) {
    runSync(storage->setProfile("access", "c1", "Shop", "refresh", "sub", "u1"));
    EXPECT_EQ(storage->marvoAccessToken(), "access");
    EXPECT_EQ(secure.entries().value("marvoAccessToken"), "access");
    EXPECT_EQ(secure.entries().value("marvoRefreshToken"), "refresh");
    // Searches by value and not by key, so a token stored in the table under any name would be
    // found.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM local_storage WHERE value IN ('access', 'refresh')"), SqlValue(qint64{0}));
}

TEST(LocalStorageStart, tokensOfEarlierReleasesMoveOutOfTheTable) {
    test::TempDatabase t;
    auto& dao = t.db->dao<LocalStorageDao>();
    // Puts the tokens where earlier releases kept them, through the one write the dao allows
    // before initialize.
    runSync(t.db->write({"local_storage"}, [&dao](Sql& s) {
        dao.replaceAll(s, {{"marvoAccessToken", "old-access"}, {"marvoRefreshToken", "old-refresh"}});
    }));
    runSync(dao.initialize());
    KeyValueStore store(dao);
    InMemorySecureStore secure;
    // The refresh token now exists in both places with different values, while the access token is
    // only in the table. This makes create choose.
    runSync(secure.write("marvoRefreshToken", "newer-refresh"));
    // create does the move: a token missing from the secure store is copied there, and one already
    // present wins over the old row. Both rows are deleted either way, which the count of 0 shows.
    auto storage = runSync(LocalStorage::create(store, secure));
    EXPECT_EQ(storage->marvoAccessToken(), "old-access");
    EXPECT_EQ(storage->marvoRefreshToken(), "newer-refresh");
    EXPECT_EQ(t.scalar("SELECT count(*) FROM local_storage"), SqlValue(qint64{0}));
}

TEST_F(LocalStorageFixture, clearKeepsTheDeviceAndDropsTheLogin) {
    runSync(storage->setProfile("access", "c1", "Shop", "refresh", "sub", "u1"));
    runSync(storage->setDeviceID("dev"));
    runSync(storage->setPrinter("lp0"));
    runSync(storage->setServerType("DEV"));
    runSync(storage->setHistoryId("h1"));
    // This key carries the company and user ids, yet it must outlive the login, so clear cannot
    // drop a key just because it belongs to a user.
    runSync(store->setStringList("bookmarkProducts_c1_u1", {"p1"}));
    runSync(storage->setOrderSequence(37));
    runSync(storage->clear());
    EXPECT_EQ(storage->deviceID(), "dev");
    EXPECT_EQ(storage->orderSequence(), 37) << "the till's cheque numbers go on from where they were";
    EXPECT_EQ(storage->printer(), QString("lp0"));
    // setProfile wrote the subdomain together with the company id, but only the company id is
    // dropped.
    EXPECT_EQ(storage->subDomain(), "sub");
    EXPECT_TRUE(store->get("bookmarkProducts_c1_u1"));
    EXPECT_EQ(storage->companyId(), "");
    EXPECT_EQ(storage->historyId(), std::nullopt);
    // The stored "DEV" is gone and the getter falls back to its default, so logging out also
    // leaves a test server.
    EXPECT_EQ(storage->serverType(), "PROD");
    EXPECT_EQ(storage->marvoAccessToken(), "");
    EXPECT_TRUE(secure.entries().isEmpty());
}

TEST_F(LocalStorageFixture, clearRemovesTheTokensEvenWhenARemovalFails) {
    runSync(storage->setProfile("access", "c1", "Shop", "refresh", "sub", "u1"));
    // Only the deletion of the companyId row fails; other deletions go through. This puts one
    // error in the middle of clear.
    t.exec("CREATE TRIGGER keep_company BEFORE DELETE ON local_storage WHEN OLD.key = 'companyId' "
           "BEGIN SELECT RAISE(ABORT, 'locked'); END;");
    // The error still reaches the caller, but only after the tokens and the remaining keys have
    // been removed. Stopping at the first failure would leave a login behind.
    EXPECT_THROW(runSync(storage->clear()), DbException);
    EXPECT_TRUE(secure.entries().isEmpty());
    EXPECT_EQ(storage->marvoAccessToken(), "");
    EXPECT_EQ(storage->userId(), "");  // the other keys went too
}

TEST_F(LocalStorageFixture, serverTypeMapsToEnvironmentAndUnknownIsProductionNeverQa) {
    // One config serves all rows, so it has to read the server type at each call and not keep the
    // one it was built with.
    LocalStorageServerConfig config(*storage);
    for (const auto& [type, env] : {std::pair{"PROD", ServerEnvironment::production},
                                    {"STAGING", ServerEnvironment::staging},
                                    {"DEV", ServerEnvironment::development},
                                    {"QA", ServerEnvironment::qualityAssurance},
                                    {"qa", ServerEnvironment::production},
                                    {"SOMETHING", ServerEnvironment::production}}) {
        // The match is exact: "QA" selects quality assurance, while "qa" and "SOMETHING" both end
        // at production.
        runSync(storage->setServerType(type));
        EXPECT_EQ(config.environment(), env) << type;
    }
}

TEST_F(LocalStorageFixture, syncSessionContextReadsTheStoredSessionFactsAnewEachTime) {
    // Built before anything is stored. The expectations after the setters hold only if each getter
    // goes back to the storage.
    LocalStorageSyncSessionContext context(*storage);
    EXPECT_EQ(context.companyId(), "");
    EXPECT_EQ(context.deviceId(), "");
    runSync(storage->setCompanyId("c-1"));
    runSync(storage->setDeviceID("dev-7"));
    runSync(storage->setIsAdmin(true));
    runSync(storage->setOrderPrefix("K1-"));
    runSync(storage->setOrderSequence(42));
    runSync(storage->setLastDateTimeOnline("2024-03-05T10:00:00Z"));
    EXPECT_EQ(context.companyId(), "c-1");
    EXPECT_EQ(context.deviceId(), "dev-7");
    EXPECT_TRUE(context.isAdmin());
    EXPECT_EQ(context.orderPrefix(), "K1-");
    EXPECT_EQ(context.orderSequence(), 42);
    EXPECT_EQ(context.lastDateTimeOnline(), "2024-03-05T10:00:00Z");
}

TEST_F(LocalStorageFixture, syncSettingsWriterStoresEachValueUnderItsKey) {
    LocalStorageSyncSettingsWriter writer(*storage);
    using Write = std::function<QCoro::Task<>(SyncSettingsWriter&)>;
    // Joined with the store's own separator, so the expected text follows if that constant
    // changes.
    const QString list = QStringList{"u1", "u2"}.join(QLatin1String(KeyValueStore::listSeparator));
    // Each row has the raw key, the call and the text expected under that key. The calls go
    // through the SyncSettingsWriter interface, as the sync code sees it. For gs1Enabled an absent
    // value is written as "false" and does not leave the old one standing.
    const std::vector<std::tuple<const char*, Write, QString>> rows = {
        {"multipleBarcodesEnabled", [](SyncSettingsWriter& w) { return w.writeMultipleBarcodesEnabled(true); }, "true"},
        {"gs1Enabled", [](SyncSettingsWriter& w) { return w.writeGs1Enabled(std::nullopt); }, "false"},
        {"permitNegativeMarginality", [](SyncSettingsWriter& w) { return w.writePermitNegativeMarginality(true); }, "true"},
        {"allowNegativeBalance", [](SyncSettingsWriter& w) { return w.writeAllowNegativeBalance(false); }, "false"},
        {"orderSequence", [](SyncSettingsWriter& w) { return w.writeOrderSequence(17); }, "17"},
        {"orderPrefix", [](SyncSettingsWriter& w) { return w.writeOrderPrefix("K2-"); }, "K2-"},
        {"timeZone", [](SyncSettingsWriter& w) { return w.writeTimeZone("Asia/Tashkent"); }, "Asia/Tashkent"},
        {"sellerUserIds", [](SyncSettingsWriter& w) { return w.writeSellerUserIds({"u1", "u2"}); }, list},
        {"deviceID", [](SyncSettingsWriter& w) { return w.writeDeviceId("dev-9"); }, "dev-9"},
        {"serverUtcTimeDifference", [](SyncSettingsWriter& w) { return w.writeServerUtcTimeDifference(-3600); }, "-3600"},
    };
    for (const auto& [key, write, stored] : rows) {
        // Seeds a text that no row expects, so a write that does nothing or goes to another key
        // fails the comparison.
        runSync(store->put(key, "stale"));
        runSync(write(writer));
        EXPECT_EQ(store->get(key), stored) << key;
    }
}

TEST_F(LocalStorageFixture, legacySyncStateReadsTheOldCursorsAttemptsAndFlags) {
    LocalStorageLegacySyncState legacy(*storage);
    // With no old keys the snapshot equals a default-built one, and the calls below find no mark
    // and 0 attempts.
    EXPECT_EQ(legacy.readCursors(), LegacyCursorSnapshot{});
    EXPECT_FALSE(legacy.isMarked("outbound_migration_v2"));
    EXPECT_EQ(legacy.orderSyncAttemptsOf("o1"), 0);

    runSync(store->put("lastUpdateDateProduct", "2024-01-01"));
    runSync(store->put("lastUpdateDateOrder", "2024-01-02"));
    runSync(store->put("lastUpdateDateCustomer", "2024-01-03"));
    runSync(store->put("lastUpdateClientDebts", "2024-01-04"));
    runSync(store->setBool("initialDownload", true));
    runSync(store->put("serverUtcTimeDifference", "18000"));
    // Two traps in one list: "o12:9" shares the prefix "o1", and o1 itself appears twice. The
    // first exact match counts, so the result is 4 and not 7.
    runSync(store->setStringList("orderSyncAttempts", {"o12:9", "o1:4", "o1:7"}));
    EXPECT_EQ(legacy.readCursors(), (LegacyCursorSnapshot{"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04", true, 18000}));
    EXPECT_EQ(legacy.orderSyncAttemptsOf("o1"), 4);  // "o12:" is another order
    runSync(store->put("serverUtcTimeDifference", "soon"));
    // A difference that is not a number gives nullopt and not 0, since 0 would pass for a real
    // difference.
    EXPECT_EQ(legacy.readCursors().serverUtcTimeDifference, std::nullopt);

    // A mark is a plain "true" stored under the marker's own name, so the name must not collide
    // with a settings key.
    runSync(legacy.mark("outbound_migration_v2"));
    EXPECT_TRUE(legacy.isMarked("outbound_migration_v2"));
    EXPECT_EQ(store->get("outbound_migration_v2"), "true");
}

TEST(ServerAddresses, productionIsPerCompanyOthersAreFixed) {
    const EnvConfig env({{"MARVO_API_DOMAIN_PRODUCTION", "api.shop.test"},
                         {"MARVO_API_URL_STAGING", "https://st.test/api"},
                         {"MARVO_WEB_SUFFIX_QA", ".qa.shop.test"},
                         {"MARVO_WS_URL_DEVELOPMENT", "wss://dev.shop.test/ws"},
                         {"MARVO_EPOS_DEV_URL", "https://dev.shop.test/epos"}});
    // For production the company becomes the first label of the host, and the scheme and path are
    // added around the configured domain. For staging the configured address is returned as it
    // stands and "acme" is ignored.
    EXPECT_EQ(apiUrl(ServerEnvironment::production, env, "acme"), "https://acme.api.shop.test/api/");
    EXPECT_EQ(apiUrl(ServerEnvironment::staging, env, "acme"), "https://st.test/api");
    // The configured suffix begins with its own dot, so the subdomain is put in front without a
    // separator.
    EXPECT_EQ(refererUrl(ServerEnvironment::qualityAssurance, env, "sub"), "https://sub.qa.shop.test");
    EXPECT_EQ(websocketUrl(ServerEnvironment::development, env), "wss://dev.shop.test/ws");
    // None of the variables above supplies this one: production talks to a fixed port on the same
    // computer, while staging takes the configured development address.
    EXPECT_EQ(fiscalModuleUrl(ServerEnvironment::production, env), "http://127.0.0.1:8092/v1/send-epos");
    EXPECT_EQ(fiscalModuleUrl(ServerEnvironment::staging, env), "https://dev.shop.test/epos");
    // Pins the distribution this build declares. The choice has an effect on data: pilot keeps a
    // database file it cannot use, legacy does not.
    EXPECT_EQ(DesktopDistributionInfo::current, DesktopDistribution::pilot);
    EXPECT_TRUE(keepsUnusableDatabaseFile(DesktopDistribution::pilot));
    EXPECT_FALSE(keepsUnusableDatabaseFile(DesktopDistribution::legacy));
}

TEST(SocialMediaSources, everyIconIsAnSvgThatRenders) {
    for (const QString& svg : {SocialMediaSources::loadTelegramSvg(), SocialMediaSources::loadInternetSvg(),
                               SocialMediaSources::loadFacebookSvg(), SocialMediaSources::loadInstagramSvg()}) {
        // isValid is false when the text is empty or cannot be parsed as SVG. The first 60
        // characters in the message show which icon failed.
        QSvgRenderer renderer(svg.toUtf8());
        EXPECT_TRUE(renderer.isValid()) << svg.left(60).toStdString();
    }
}
