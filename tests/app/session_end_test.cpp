#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/di/app_modules.h"
#include "composition/core_registrations.h"
#include "composition/root_composition.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace session_end_test {

// The program's root composition over a database file, with the connectivity monitor asking the
// back office every second, signed in to the fake back office (its staging installation) the way
// a login leaves the settings.
struct SessionEnd : ::testing::Test {
    TempFolders folders;
    FakeBackOffice server;
    ServiceLocator locator;
    std::shared_ptr<SessionScopeController> controller;
    std::shared_ptr<ConnectivityService> connectivity;

    void SetUp() override {
        Log::shutdown();
        Log::init();
        RootCompositionOptions options;
        options.env = EnvConfig(std::map<QString, QString>{
            {QStringLiteral("MARVO_PLATFORM_ID"), QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")},
            // A production address that never answers: where the monitor asks once the session's
            // settings are gone.
            {QStringLiteral("MARVO_API_DOMAIN_PRODUCTION"), QStringLiteral("example.invalid")},
            {QStringLiteral("MARVO_API_URL_STAGING"), server.apiBase()},
            {QStringLiteral("MARVO_WS_URL_STAGING"), server.wsUrl()},
            {QStringLiteral("MARVO_WEB_SUFFIX_STAGING"), QStringLiteral(".staging.example.com")},
            {QStringLiteral("MARVO_REACHABILITY_PROBE_MS"), QStringLiteral("1000")},
        });
        options.appVersion = QStringLiteral("2.0.0");
        options.buildNumber = QStringLiteral("1");
        options.secureStore = std::make_shared<InMemorySecureStore>();
        runSync(configureDependencies(std::move(options), locator, appModules()));
        server.route("POST", QStringLiteral("/v2/order-offline"), [](const SeenRequest& r) {
            return FakeReply::json(offlineVerdict(QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>())));
        });
        connectivity = locator.get<ConnectivityService>();
        connectivity->start();
        controller = locator.get<SessionScopeController>();
        signIn();
    }
    void TearDown() override {
        if (controller && controller->state() == SessionState::active)
            (void)runSync(controller->end(controller->generation(), true));
        controller.reset();
        connectivity.reset();
        locator.reset();
        Log::shutdown();
    }

    // What a login stores before the session begins, then the begin.
    void signIn() {
        auto settings = locator.get<LocalStorage>();
        runSync(settings->setServerType(QStringLiteral("STAGING")));
        runSync(settings->setProfile(server.accessToken, QStringLiteral("company-1"), QStringLiteral("Company"),
                                     server.refreshToken, QStringLiteral("company"), QStringLiteral("user-1")));
        runSync(controller->begin());
        ASSERT_EQ(controller->state(), SessionState::active);
    }

    // The back office forgot the session's tokens: the next request and its refresh are refused,
    // which ends the session as expired.
    void forceTheSessionEnd() {
        const QString access = server.accessToken;
        const QString refresh = server.refreshToken;
        server.accessToken = QStringLiteral("access-after-restart");
        server.refreshToken = QStringLiteral("refresh-after-restart");
        auto intents = locator.get<OutboundIntentService>();
        runSync(intents->completeOrder(QStringLiteral("company-1"), aSale(QStringLiteral("o-1"))));
        intents.reset();
        ASSERT_TRUE(waitUntil([&] { return controller->state() == SessionState::inactive; }, 30000))
            << "the session did not end; refreshes: " << server.hits(QStringLiteral("/v2/auth/refresh"));
        server.accessToken = access;
        server.refreshToken = refresh;
    }
};

// After a session ended, the monitor finds the back office "gone" at the address the cleared
// settings give. The first load of the next sign-in must not take that for the connection it has:
// the back office answers, so the first load runs and says nothing of a missing internet.
TEST_F(SessionEnd, theFirstLoadAfterASignInThatFollowsAForcedEndDoesNotSayTheInternetIsMissing) {
    ASSERT_NO_FATAL_FAILURE(forceTheSessionEnd());
    ASSERT_TRUE(waitUntil([&] { return !connectivity->isOnline(); }, 10000)) << "the monitor never asked again";

    ASSERT_NO_FATAL_FAILURE(signIn());
    const int before = static_cast<int>(server.allRequests().size());
    auto bloc = locator.get<InboundSyncBloc>();
    bool saidOffline = false;
    const auto look = [&](const InboundSyncState& s) {
        saidOffline = saidOffline || s.progress.errorMessage == QStringLiteral("NO_INTERNET_CONNECTION");
    };
    const Subscription watching = bloc->stream().listen(look);
    bloc->add(InboundSyncStarted{});
    // The pass has asked the back office for something (or said it is offline).
    ASSERT_TRUE(waitUntil([&] {
        return saidOffline || (bloc->state().progress.totalRequests > 0 && server.allRequests().size() > std::size_t(before) + 2);
    }, 20000));
    EXPECT_FALSE(saidOffline) << "the first load said the internet is missing while the back office answered";
    EXPECT_TRUE(connectivity->isOnline());
}

}  // namespace session_end_test
