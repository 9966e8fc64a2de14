#include <gtest/gtest.h>

#include <vector>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/database_test_support.h"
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

}  // namespace
