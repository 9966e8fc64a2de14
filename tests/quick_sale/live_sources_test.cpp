// The quick sale follows its live sources in a session: the sources are changed where they live
// (database tables, the settings store, the connectivity monitor, the application's key and layer
// streams) and the controller's state follows.
#include <gtest/gtest.h>

#include <QWidget>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/utils/functions/app_streams.h"
#include "features/quick_sale/di/quick_sale_live_sources.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/till_session_references.h"
#include "quick_sale/quick_sale_fixture.h"

namespace marvo::test {
namespace {

// The id of the application row behind eposEnabled: writing this row with appCompanyStatus 1 turns
// the flag on in both tests that check it.
const QString kEpos = QStringLiteral("dd2462f2-099d-49be-be54-830bd06212ba");

class ScriptedMonitor final : public ReachabilityMonitor {
public:
    // Starting reports no connection, so a test's first report(true) is a change from offline and
    // not a repeat of the same state.
    void start() override { report(false); }
    void report(bool connected) { Q_EMIT reachabilityChanged(connected); }
};

// Members are destroyed in reverse order: live goes first, then the services and connectivity it
// was built from, then local, with secure last. The database and settings belong to the base and
// outlast them all, so a new member must be declared after whatever it is built over.
struct LiveWorld : QuickSaleWorld {
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> local;
    std::shared_ptr<ScriptedMonitor> monitor = std::make_shared<ScriptedMonitor>();
    std::shared_ptr<ConnectivityService> connectivity;
    std::shared_ptr<TillSessionReferences> services;
    std::unique_ptr<GroceryLiveSourcesOverSession> live;

    LiveWorld() {
        set(QStringLiteral("companyId"), QStringLiteral("C1"));
        // The row carries the same id as the companyId setting above, and the discount limits
        // written by the tests are stored under C1 too.
        t.exec(QStringLiteral("INSERT INTO company (id) VALUES ('C1')"));
        local = std::make_shared<LocalStorage>(*settings, secure);
        connectivity = std::make_shared<ConnectivityService>(monitor, *local);
        connectivity->start();
        // The last part is a raw pointer and keeps nothing alive; local is declared before
        // services and so outlives it.
        services = std::make_shared<TillSessionReferences>(TillSessionReferences::Parts{
            std::make_shared<SaleReferenceData>(*t.db, *local), std::make_shared<DiscountLimitRepository>(*t.db, *local), local.get()});
        live = std::make_unique<GroceryLiveSourcesOverSession>(services, connectivity, local);
    }
    // The controllers are members of the base, which by itself would destroy them only after live
    // and the other members here were gone. Resetting them in this body reverses that.
    ~LiveWorld() {
        // A test that never calls openFollowing, such as the one for the switches stream, may have
        // no controller to flush.
        if (bloc) flush();
        effectsHeard = {};
        // The controllers go before the sources they follow.
        clientBloc.reset();
        favouritesBloc.reset();
        bloc.reset();
    }
    // The controllers follow the sources before the initial event is added, and the settling lets
    // the opening run out, so that what a test changes afterwards is what moves the state.
    void openFollowing() {
        build();
        controllers().follow(*live);
        bloc->add(GroceryInitialEvent{});
        settle();
    }
};

PermissionNodeSnapshot permission(const char* slug, bool active) {
    PermissionNodeSnapshot p;
    p.id = QString::fromLatin1(slug);
    p.slug = QString::fromLatin1(slug);
    p.isActive = active;
    return p;
}

TEST(QuickSaleLiveSources, theStateFollowsTheSessionsSources) {
    LiveWorld w;
    w.openFollowing();
    // The flag is off before the row is written, so the true awaited below can only come from that
    // write.
    EXPECT_FALSE(w.state().eposEnabled);

    ApplicationTableData epos;
    epos.id = kEpos;
    epos.appCompanyStatus = 1;
    // The write itself is finished when runSync returns, but the state learns of it through a
    // stream, hence the wait on the next line.
    runSync(w.t.db->dao<ApplicationDao>().replaceAll({epos}));
    EXPECT_TRUE(waitUntil([&] { return w.state().eposEnabled; })) << "the fiscal module's flag";

    w.set(QStringLiteral("gs1Enabled"), QStringLiteral("true"));
    EXPECT_TRUE(waitUntil([&] { return w.state().gs1Enabled; }));
    w.set(QStringLiteral("multipleBarcodesEnabled"), QStringLiteral("true"));
    EXPECT_TRUE(waitUntil([&] { return w.state().multipleBarcodesEnabled; }));

    PermissionSectionSnapshot section;
    section.id = QStringLiteral("sec-1");
    section.key = QStringLiteral("main");
    auto sales = permission("sales", true);
    // Both permissions are nested under sales, yet the checks below find them directly by slug:
    // the state holds the tree flattened. The inactive one stays in the map with its flag off and
    // is not left out.
    sales.children = {permission("discount-limit", true), permission("product-create", false)};
    section.permissions = {sales};
    UserPermissionsSnapshot tree;
    tree.sections.push_back(section);
    tree.userId = QStringLiteral("u-1");
    ASSERT_TRUE(runSync(w.t.db->dao<UserPermissionsDao>().replace(tree)));
    EXPECT_TRUE(waitUntil([&] { return w.state().permissions.contains(QStringLiteral("discount-limit")); }));
    EXPECT_TRUE(w.state().permissions.at(QStringLiteral("discount-limit")).isActive);
    EXPECT_FALSE(w.state().permissions.at(QStringLiteral("product-create")).isActive);

    ProductSettingsSnapshot limits;
    limits.settings.companyId = QStringLiteral("C1");
    limits.settings.discountLimitEnabled = true;
    limits.settings.productDiscountLimit = 20;
    runSync(w.t.db->dao<ProductSettingsDao>().replace(limits));
    EXPECT_TRUE(waitUntil([&] { return w.state().discountLimitSettings && w.state().discountLimitSettings->productDiscountLimit == 20; }));
}

// The till's switches come as one stream over their five sources: each setting lands in its own
// place and the others keep what they were told; a listener after the last one left is told afresh.
TEST(TillSwitchesStream, eachSettingLandsInItsOwnPlace) {
    LiveWorld w;
    // Each switch is an optional, so this asks whether a value has arrived, not whether it is
    // true: a switch told as false counts as told.
    const auto allTold = [](const TillSwitches& s) {
        return s.allowNegativeBalance && s.gs1Enabled && s.multipleBarcodesEnabled && s.eposEnabled && s.discountLimitSettings;
    };
    std::vector<TillSwitches> seen;
    TillSwitches expected;
    expected.allowNegativeBalance = false;
    expected.gs1Enabled = false;
    expected.multipleBarcodesEnabled = false;
    expected.eposEnabled = false;
    // The field is an optional within an optional. Assigning an empty inner one fills the outer,
    // meaning "told that there are no limits"; std::nullopt here would mean "not told yet" and
    // would never equal the stream's value.
    expected.discountLimitSettings = std::optional<DiscountLimitSettings>();
    {
        // (A derived stream lives as long as somebody holds it, as the controllers do.)
        const Stream<TillSwitches> switches = w.services->watchSwitches();
        auto sub = switches.listen([&](const TillSwitches& s) { seen.push_back(s); });
        ASSERT_TRUE(waitUntil([&] { return !seen.empty() && allTold(seen.back()); }));
        EXPECT_EQ(seen.back(), expected) << "a store with none of the settings";

        // Each setting's key is paired with the member it must land in, so the loop can set the
        // same place in expected.
        const std::pair<const char*, std::optional<bool> TillSwitches::*> flags[] = {
            {"allowNegativeBalance", &TillSwitches::allowNegativeBalance},
            {"gs1Enabled", &TillSwitches::gs1Enabled},
            {"multipleBarcodesEnabled", &TillSwitches::multipleBarcodesEnabled},
        };
        for (const auto& [key, place] : flags) {
            SCOPED_TRACE(key);
            w.set(QString::fromLatin1(key), QStringLiteral("true"));
            expected.*place = true;
            // The whole struct is compared and expected accumulates: once gs1Enabled is written,
            // allowNegativeBalance must still be true and multipleBarcodesEnabled still false. A
            // value in the wrong place fails here.
            EXPECT_TRUE(waitUntil([&] { return seen.back() == expected; }));
        }
        ApplicationTableData epos;
        epos.id = kEpos;
        epos.appCompanyStatus = 1;
        runSync(w.t.db->dao<ApplicationDao>().replaceAll({epos}));
        expected.eposEnabled = true;
        EXPECT_TRUE(waitUntil([&] { return seen.back() == expected; })) << "the fiscal module's flag";

        ProductSettingsSnapshot limits;
        limits.settings.companyId = QStringLiteral("C1");
        limits.settings.discountLimitEnabled = true;
        limits.settings.productDiscountLimit = 20;
        runSync(w.t.db->dao<ProductSettingsDao>().replace(limits));
        EXPECT_TRUE(waitUntil([&] {
            const auto& told = seen.back().discountLimitSettings;
            return told && *told && (*told)->productDiscountLimit == 20;
        }));
        // The limits are copied from what was told, since only the 20 is checked above; the
        // comparison that follows therefore tests the other four switches.
        expected.discountLimitSettings = seen.back().discountLimitSettings;
        EXPECT_EQ(seen.back(), expected) << "the limits changed nothing else";
    }
    std::vector<TillSwitches> again;
    // The first listener and its stream ended with the block above. Nothing is written from here
    // on, so the full set must reach the new listener from the listening alone.
    const Stream<TillSwitches> switches = w.services->watchSwitches();
    auto sub = switches.listen([&](const TillSwitches& s) { again.push_back(s); });
    EXPECT_TRUE(waitUntil([&] { return !again.empty() && again.back() == expected; }));
}

TEST(QuickSaleLiveSources, keysAndLayersComeFromTheApplicationsStreams) {
    LiveWorld w;
    w.openFollowing();
    w.addProduct(goods("milk", 5));
    AppStreams::keyStream().add(Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return quantityOf(w.active(), "milk") == 2; }));

    QWidget sheet;
    AppStreams::layerStateStream().add(QPointer<QWidget>(&sheet));
    EXPECT_TRUE(waitUntil([&] { return w.state().layerOpen; }));
    // The key is sent while the layer is open and the layer is closed only afterwards. Waiting for
    // the closing gives the key its chance to act; had it been taken, milk would stand at 3.
    AppStreams::keyStream().add(Qt::Key_Right);
    AppStreams::layerStateStream().add(QPointer<QWidget>());
    EXPECT_TRUE(waitUntil([&] { return !w.state().layerOpen; }));
    EXPECT_EQ(quantityOf(w.active(), "milk"), 2) << "the key came while the sheet covered the cart";

    // A closed controller hears nothing more.
    w.bloc->close();
    AppStreams::keyStream().add(Qt::Key_Right);
    // Nothing is expected to happen, so there is no condition to wait for; pending events are run
    // once before the quantity is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(quantityOf(w.active(), "milk"), 2);
}

TEST(QuickSaleLiveSources, eachReturnOfTheConnectionRetriesTheRefusedFavouritesAndReloads) {
    LiveWorld w;
    w.openFollowing();
    // Opening may already have read the remote favourites, so the checks count from this figure
    // and not from zero.
    const auto readsBefore = std::count(w.favourites.reads.begin(), w.favourites.reads.end(), FavoritesSource::remote);
    w.monitor->report(true);
    ASSERT_TRUE(waitUntil([&] { return w.favourites.retries == 1; }));
    // The retry is counted before the reload that follows it is done, so the reads are compared
    // only after settling.
    w.settle();
    EXPECT_EQ(std::count(w.favourites.reads.begin(), w.favourites.reads.end(), FavoritesSource::remote), readsBefore + 1);

    // The connection has to drop first, or the next report(true) would not be a return.
    w.monitor->report(false);
    w.favourites.failRetry = true;
    w.monitor->report(true);
    ASSERT_TRUE(waitUntil([&] { return w.favourites.retries == 2; }));
    // Settling gives an unwanted reload time to show itself: retries reaches 2 while the remote
    // reads stay at one above the start.
    w.settle();
    EXPECT_EQ(std::count(w.favourites.reads.begin(), w.favourites.reads.end(), FavoritesSource::remote), readsBefore + 1)
        << "a failed retry reloads nothing";
}

}  // namespace
}  // namespace marvo::test
