/*
 * Checks that the adapter reads the current online state on demand and passes on only the changes
 * made after a listener attaches. Reports travel from the scripted monitor through
 * ConnectivityService to the adapter's change stream. The service has to be online before the
 * listener is added, or the first report would be seen as a change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/database_test_support.h"
#include "features/sync_engine/core/connectivity_sync_connectivity.h"

using namespace marvo;
using namespace marvo::test;

namespace {

class ScriptedMonitor final : public ReachabilityMonitor {
public:
    // Reports online as soon as it is started, which is what brings the service online in the
    // test.
    void start() override { report(true); }
    void report(bool connected) { Q_EMIT reachabilityChanged(connected); }
};

}  // namespace

TEST(SyncConnectivityTest, readsTheServiceNowAndReportsOnlyLaterChanges) {
    TempDatabase t;
    LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
    runSync(dao.initialize());
    KeyValueStore store(dao);
    InMemorySecureStore secure;
    auto settings = runSync(LocalStorage::create(store, secure));
    runSync(settings->setInternetConnection(false));

    auto monitor = std::make_shared<ScriptedMonitor>();
    ConnectivityService service(monitor, *settings);
    service.start();
    ASSERT_TRUE(waitUntil([&] { return service.isOnline(); }));

    ConnectivitySyncConnectivity connectivity(service);
    std::vector<bool> seen;
    auto subscription = connectivity.changes().listen([&](const bool& online) { seen.push_back(online); });
    EXPECT_TRUE(connectivity.isOnline());
    EXPECT_TRUE(seen.empty());  // came online before the listener: nothing replayed

    monitor->report(false);
    // Each change is awaited before the next report, so a quick offline and online pair cannot
    // merge and go unseen.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    monitor->report(true);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(connectivity.isOnline());
}
