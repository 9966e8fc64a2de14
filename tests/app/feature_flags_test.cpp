/*
 * Runs the feature flag client against a local fake server to check when it asks, what it sends
 * and what it answers before, during and after a fetch. The fixture stores a company, serves one
 * flag that is on and one that is off, and builds a configuration around an address chosen by the
 * test. Each test shortens the timings before start(), then turns the event loop until the effect
 * appears. A flag reads as off whenever no fetched answer says otherwise.
 */
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include "core/config/env_config.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/database_test_support.h"
#include "support/fake_back_office.h"
#include "support/loop_gaps.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, but the cases looped over within one test share
// its settings and its server.
struct FlagsFixture : ::testing::Test {
    test::TempDatabase t;
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> settings;
    test::FakeBackOffice server;

    void SetUp() override {
        LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
        test::runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        settings = test::runSync(LocalStorage::create(*store, secure));
        test::runSync(settings->setCompanyId("company-7"));
        // The server accepts any key, so a wrong one shows up in the check of the recorded header
        // and not as a refused request.
        server.requireAuth = false;
        server.json("GET", "/flags",
                    test::Json{{"toggles", test::Json::array({test::Json{{"name", "sales-quick-create-product"},
                                                                         {"enabled", true}},
                                                              test::Json{{"name", "something-else"},
                                                                         {"enabled", false}}})}});
    }
    // Both keys are always present and different, so the header tells which one the client picked.
    EnvConfig env(const QString& url) const {
        return EnvConfig({{"VITE_APP_UNLEASH_URL", url},
                          {"VITE_APP_UNLEASH_TOKEN", "prod-key"},
                          {"VITE_APP_UNLEASH_DEV_TOKEN", "dev-key"}});
    }
};

TEST_F(FlagsFixture, readsOffUntilTheFirstFetchThenTheCompanysFlagsWithTheKeyOfTheServerType) {
    struct Case {
        const char* serverType;  // empty: none stored
        const char* key;
    };
    // The case without a stored type has to come first: the settings are shared by all rounds, and
    // an empty type stores nothing, so it would inherit the type of an earlier round.
    for (const Case c : {Case{"", "prod-key"}, Case{"PROD", "prod-key"}, Case{"STAGING", "dev-key"}}) {
        SCOPED_TRACE(c.serverType);
        if (*c.serverType) test::runSync(settings->setServerType(c.serverType));
        const EnvConfig config = env(server.apiBase() + "/flags");
        FeatureFlagsService flags(*settings, config);
        // The first value is the wait before the first fetch. The second is far longer than the
        // test, which expects a single request.
        flags.setTimings(10ms, 60s);
        // The server's record grows over the rounds, so each one counts from where it began.
        const std::size_t before = server.requests("/flags").size();
        flags.start();
        flags.start();  // the second start does nothing
        // No event loop has turned since start(), so no answer can have arrived yet.
        EXPECT_FALSE(flags.isSalesQuickCreateProductEnabled()) << "a flag read on before anything was fetched";
        ASSERT_TRUE(test::waitUntil([&] { return flags.isSalesQuickCreateProductEnabled(); }));
        // A flag sent as off and a flag the server never mentioned both read as off.
        EXPECT_FALSE(flags.isEnabled("something-else"));
        EXPECT_FALSE(flags.isEnabled("unknown-flag"));
        const auto seen = server.requests("/flags");
        // Exactly one new request also shows that the second start() did not set off a fetch of
        // its own.
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().header("Authorization"), c.key);
        EXPECT_EQ(seen.back().query.queryItemValue("company_id"), "company-7");
        EXPECT_EQ(seen.back().query.queryItemValue("appName"), "marvo-admin");
        flags.dispose();
    }
}

// A session that ends (or a client that goes) while a fetch waits for the service's answer ends
// that fetch: it would otherwise wait for good for a reply that went with the client.
TEST_F(FlagsFixture, aFetchUnderWayEndsWhenTheClientStopsOrGoes) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disposed");
        const EnvConfig config = env(server.apiBase() + "/flags");
        auto flags = std::make_unique<FeatureFlagsService>(*settings, config);
        flags->setTimings(1ms, 60s);
        // Set before start(), so that the very first request is the one held back.
        server.holdNext("GET", "/flags");
        flags->start();
        // Waiting for the server to hold the request makes sure that the fetch is really under way
        // when the client is stopped.
        ASSERT_TRUE(test::waitUntil([&] { return server.heldAnswers() == 1; }));
        ASSERT_TRUE(flags->isFetching());
        if (destroy) {
            // (A fetch left waiting here is a leak the sanitizer names at the program's exit.)
            flags.reset();
        } else {
            flags->dispose();
            // Checked without turning the event loop, so dispose() itself has to end the fetch.
            EXPECT_FALSE(flags->isFetching()) << "the fetch still waits after the client stopped";
            EXPECT_FALSE(flags->isSalesQuickCreateProductEnabled());
        }
        // Lets the held answer go, so the next round can wait for exactly one of its own.
        server.releaseHeld();
    }
}

TEST_F(FlagsFixture, aSessionThatEndsBeforeTheFirstFetchNeverAsksAndFailuresMeanOff) {
    {
        const EnvConfig config = env(server.apiBase() + "/flags");
        FeatureFlagsService flags(*settings, config);
        // The fetch would be due after 200 ms and the pause below lasts 400 ms, so a timer that
        // survived dispose() would be caught by the server.
        flags.setTimings(200ms, 60s);
        flags.start();
        flags.dispose();
        // The pause is awaited so that the event loop keeps turning; a sleeping thread would also
        // hold back the timers under test.
        test::runSync([]() -> QCoro::Task<> {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(400);
            co_await pause;
        }());
        EXPECT_TRUE(server.requests("/flags").empty());
        EXPECT_FALSE(flags.isRunning());
    }
    // Three ways to fail: a path the server was given no answer for, an address where no server is
    // expected, and no address at all. Each has to leave the flag off without bringing the client
    // down.
    for (const QString& url : {QString(server.apiBase() + "/missing"), QString("http://127.0.0.1:1/flags"), QString()}) {
        SCOPED_TRACE(url.toStdString());
        const EnvConfig config = env(url);
        FeatureFlagsService flags(*settings, config);
        flags.setTimings(1ms, 60s);
        flags.start();
        test::runSync([]() -> QCoro::Task<> {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(300);
            co_await pause;
        }());
        EXPECT_FALSE(flags.isSalesQuickCreateProductEnabled());
    }
}

// The flags are read off the window's thread: while a large answer is read, the window's event
// loop keeps turning.
TEST_F(FlagsFixture, aLargeAnswerIsReadOffTheWindowsThread) {
    test::Json toggles = test::Json::array();
    for (int i = 0; i < 150'000; ++i) toggles.push_back({{"name", "flag-" + std::to_string(i)}, {"enabled", i % 2 == 0}});
    // The awaited flag is the last of 150,001 entries, so seeing it on means that the list was
    // read to its end.
    toggles.push_back({{"name", "sales-quick-create-product"}, {"enabled", true}});
    const QByteArray body = QByteArray::fromStdString(test::Json{{"toggles", toggles}}.dump());
    // Drops the large tree, since only its text is needed from here on.
    toggles = test::Json();
    // Takes the place of the small answer that the fixture registered for the same path.
    server.route("GET", "/flags", [&body](const test::SeenRequest&) { return test::FakeReply{200, body}; });
    const EnvConfig config = env(server.apiBase() + "/flags");
    FeatureFlagsService flags(*settings, config);
    flags.setTimings(1ms, 60s);
    // Created before start(), so that the whole fetch falls within the measurement.
    test::LoopCpuGaps loop;
    flags.start();
    ASSERT_TRUE(test::waitUntil([&] { return flags.isSalesQuickCreateProductEnabled(); }, 30'000));
    // The answer may take up to 30 seconds to arrive, but no single stretch of work may hold the
    // loop for 100 ms.
    EXPECT_LT(loop.longestMs(), 100) << "reading the flags held the window's thread";
    // Even numbers were sent as on and odd ones as off, so these two show that the values were
    // read along with the names.
    EXPECT_TRUE(flags.isEnabled("flag-0"));
    EXPECT_FALSE(flags.isEnabled("flag-1"));
    flags.dispose();
}

}  // namespace
