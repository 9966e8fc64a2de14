#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/database_test_support.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"

using namespace marvo;

namespace {

// A monitor that reports what the test says; like the system's, it reports its status at start.
class ScriptedMonitor final : public ReachabilityMonitor {
public:
    explicit ScriptedMonitor(bool connected) : _connected(connected) {}
    void start() override { report(_connected); }
    void report(bool connected) {
        _connected = connected;
        Q_EMIT reachabilityChanged(connected);
    }

private:
    bool _connected;
};

struct ConnectivityFixture : ::testing::Test {
    test::TempDatabase t;
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> settings;

    void SetUp() override {
        LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
        test::runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        settings = test::runSync(LocalStorage::create(*store, secure));
    }
};

TEST_F(ConnectivityFixture, aStartAfterAnOfflineRunFollowsTheMonitorAndSubscribersGetTheCurrentValueAtOnce) {
    EXPECT_TRUE(settings->internetConnection()) << "first start ever counts as online";
    test::runSync(settings->setInternetConnection(false));  // the last run ended offline

    auto monitor = std::make_shared<ScriptedMonitor>(true);
    ConnectivityService service(monitor, *settings);
    std::vector<bool> seen;
    service.subscribe(&service, [&](bool online) { seen.push_back(online); });
    EXPECT_EQ(seen, std::vector<bool>{false}) << "a subscriber must learn the current value";
    EXPECT_FALSE(service.isOnline());

    service.start();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; })) << "the start stayed offline";
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(service.isOnline());
    ASSERT_TRUE(test::waitUntil([&] { return settings->internetConnection(); }));

    monitor->report(true);  // no change: nothing published
    monitor->report(false);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_FALSE(seen.back());
}

TEST_F(ConnectivityFixture, theNetworkSwitchWinsOverTheMonitor) {
    auto monitor = std::make_shared<ScriptedMonitor>(true);
    ConnectivityService service(monitor, *settings);
    service.start();
    std::vector<bool> seen;
    service.subscribe(&service, [&](bool online) { seen.push_back(online); });
    seen.clear();

    test::runSync(service.setDebugNetworkEnabled(false));
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_FALSE(service.isOnline());
    EXPECT_FALSE(settings->internetConnection());

    monitor->report(false);
    monitor->report(true);  // connected again, but the switch is still off
    QCoreApplication::processEvents();
    EXPECT_FALSE(service.isOnline());

    test::runSync(service.setDebugNetworkEnabled(true));
    EXPECT_TRUE(service.isOnline());
    EXPECT_TRUE(seen.back());
}

// A restart drops the service while a change it heard is still being stored: the store's write ends
// afterwards and must not publish from the service that is gone.
TEST_F(ConnectivityFixture, aServiceDroppedWhileStoringAChangePublishesNothingOnceTheWriteEnds) {
    auto monitor = std::make_shared<ScriptedMonitor>(true);
    auto service = std::make_unique<ConnectivityService>(monitor, *settings);
    service->start();
    ASSERT_TRUE(test::waitUntil([&] { return settings->internetConnection(); }));
    QObject listener;
    int heard = 0;
    service->subscribe(&listener, [&](bool) { ++heard; });
    heard = 0;

    monitor->report(false);  // the flag's write is under way
    ASSERT_TRUE(settings->internetConnection()) << "the write ended at once; nothing is left under way";
    service.reset();
    ASSERT_TRUE(test::waitUntil([&] { return !settings->internetConnection(); })) << "the write never ended";
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(heard, 0);
}

// The program's exit lets a status still being stored land, as it lets the scopes' disposals end:
// a write left under way would hold the stores for good.
TEST_F(ConnectivityFixture, theExitLetsAStatusBeingStoredLand) {
    auto monitor = std::make_shared<ScriptedMonitor>(true);
    auto service = std::make_unique<ConnectivityService>(monitor, *settings);
    service->start();
    ASSERT_TRUE(test::waitUntil([&] { return settings->internetConnection(); }));
    monitor->report(false);  // the flag's write is under way
    ASSERT_TRUE(settings->internetConnection()) << "the write ended at once; nothing is left under way";
    service.reset();
    EXPECT_TRUE(finishDisposals(10000));
    EXPECT_FALSE(settings->internetConnection()) << "the exit did not wait for the status being stored";
}

// The back office answers or it does not: what one probe says, over a real socket on loopback.
TEST(ReachabilityProbe, countsAnyAnswerOfTheBackOfficeAndNothingElse) {
    test::FakeBackOffice server;
    ASSERT_TRUE(server.isListening());
    const QString base = server.apiBase();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::optional<QString> address;
        bool reachable;
    };
    const std::vector<Case> cases = {
        {"an answer of the back office, even 404", [] {}, base, true},
        {"the back office's own error", [&] { server.failNext(QStringLiteral("/api"), 500); }, base, true},
        {"a gateway without its back office", [&] { server.failNext(QStringLiteral("/api"), 502); }, base, false},
        {"a gateway that is busy", [&] { server.failNext(QStringLiteral("/api"), 503); }, base, false},
        {"a gateway that waited in vain", [&] { server.failNext(QStringLiteral("/api"), 504); }, base, false},
        {"every connection closed unanswered", [&] { server.dropNext(QStringLiteral("/api"), 5); }, base, false},
        {"no answer within the time", [&] { server.hangNext(QStringLiteral("/api")); }, base, false},
        {"the back office down", [&] { server.stopped = true; }, base, false},
        {"nothing listening", [] {}, QStringLiteral("http://127.0.0.1:1/api"), false},
        {"no address in the environment", [] {}, QString(), false},
        {"no company chosen yet", [] {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        server.stopped = false;
        c.arrange();
        auto probe = makeHttpReachabilityProbe([&] { return c.address; }, 400);
        EXPECT_EQ(test::runSync(probe()), c.reachable) << c.what;
    }
}

// A probe that says what the test sets and counts how often it was asked.
struct CountingProbe {
    std::shared_ptr<bool> answer = std::make_shared<bool>(true);
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    std::function<QCoro::Task<bool>()> function() const {
        return [answer = answer, asked = asked]() -> QCoro::Task<bool> {
            ++*asked;
            co_return *answer;
        };
    }
};

TEST(ReachabilityProbe, theSystemReportsALostNetworkAtOnceAndAFoundOneIsAskedOfTheBackOffice) {
    CountingProbe probe;
    auto system = std::make_shared<ScriptedMonitor>(true);
    auto monitor = makeProbeReachabilityMonitor(probe.function(), 100, system);
    std::vector<bool> seen;
    QObject::connect(monitor.get(), &ReachabilityMonitor::reachabilityChanged, [&](bool c) { seen.push_back(c); });
    monitor->start();
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(seen.back());
    const int askedAtStart = *probe.asked;

    system->report(false);
    EXPECT_EQ(seen.back(), false) << "a lost network needs no probe";
    EXPECT_EQ(*probe.asked, askedAtStart);

    *probe.answer = false;  // the network is back, the back office is not
    system->report(true);
    ASSERT_TRUE(test::waitUntil([&] { return *probe.asked > askedAtStart; }));
    test::waitUntil([] { return false; }, 30);
    EXPECT_EQ(seen.back(), false);

    *probe.answer = true;  // the next round of the probe finds it
    ASSERT_TRUE(test::waitUntil([&] { return seen.back(); }, 3000)) << "the back office came back but was not asked";
}

}  // namespace
