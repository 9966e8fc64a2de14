#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "app/di/root_composition.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "features/sync_engine/outbound_sync/data/repositories/outbound_intent_service.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The program's own root composition over a fresh database file, signed in to the fake back
// office, with a session begun the way a login begins it.
struct ComposedSession : ::testing::Test {
    TempFolders folders;
    FakeBackOffice server;
    ServiceLocator locator;
    std::shared_ptr<SessionScopeController> controller;
    std::vector<QString> arrivals;  // what reached the back office, in order

    void SetUp() override {
        Log::shutdown();
        Log::init();
        RootCompositionOptions options;
        options.env = envFor(server.apiBase(), server.wsUrl());
        options.appVersion = QStringLiteral("2.0.0");
        options.buildNumber = QStringLiteral("1");
        options.secureStore = std::make_shared<InMemorySecureStore>();
        runSync(configureDependencies(std::move(options), locator));
        auto settings = locator.get<LocalStorage>();
        runSync(settings->setServerType(QStringLiteral("STAGING")));
        runSync(settings->setProfile(server.accessToken, QStringLiteral("company-1"), QStringLiteral("Company"),
                                     server.refreshToken, QStringLiteral("company"), QStringLiteral("user-1")));

        server.route("POST", QStringLiteral("/v2/order-offline"), [this](const SeenRequest& r) {
            const QString id = QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>());
            arrivals.push_back(QStringLiteral("order ") + id);
            return FakeReply::json(offlineVerdict(id));
        });
        auto correlation = std::make_shared<int>(0);
        server.route("POST", QStringLiteral("/v1/customer"), [this, correlation](const SeenRequest& r) {
            arrivals.push_back(QStringLiteral("customer ") + QString::fromStdString(r.json()["id"].get<std::string>()));
            const std::string id = "customer#" + std::to_string(++*correlation);
            QTimer::singleShot(0, [this, id] {
                server.push({{"status_code", 200}, {"data", nullptr}, {"error", nullptr}, {"correlation_id", id}});
            });
            return FakeReply::json({{"message", id}});
        });

        controller = locator.get<SessionScopeController>();
        runSync(controller->begin());
        ASSERT_EQ(controller->state(), SessionState::active);
    }
    void TearDown() override {
        if (controller && controller->state() == SessionState::active)
            (void)runSync(controller->end(controller->generation(), true));
        controller.reset();
        locator.reset();
        Log::shutdown();
    }

    qint64 unresolved() {
        auto db = locator.get<MarvoSqliteDatabase>();
        return runSync(db->read([](Sql& s) {
            return std::get<qint64>(
                s.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE status NOT IN ('succeeded', 'cancelled')"))
                    .value_or(SqlValue{qint64(-1)}));
        }));
    }
    qint64 operations() {
        auto db = locator.get<MarvoSqliteDatabase>();
        return runSync(db->read([](Sql& s) {
            return std::get<qint64>(s.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")).value_or(SqlValue{qint64(-1)}));
        }));
    }
    // A little longer than it takes, so a second delivery would be seen.
    void settle() {
        waitUntil([] { return false; }, 1500);
    }
};

TEST_F(ComposedSession, aCompletedSaleReachesTheBackOfficeOnceAndTheQueueEndsEmpty) {
    auto intents = locator.get<OutboundIntentService>();
    const OutboundOperation create = runSync(intents->completeOrder(QStringLiteral("company-1"), aSale(QStringLiteral("o-1"))));
    EXPECT_EQ(create.kind, OutboundOperationKind::orderCreate);

    ASSERT_TRUE(waitUntil([&] { return !arrivals.empty() && unresolved() == 0; }, 20000))
        << "arrived: " << arrivals.size() << ", unresolved: " << unresolved();
    settle();
    EXPECT_EQ(arrivals, (std::vector<QString>{QStringLiteral("order o-1")}));
    EXPECT_EQ(server.hits(QStringLiteral("/v2/order-offline")), 1);
    EXPECT_EQ(unresolved(), 0);
    EXPECT_GT(operations(), 0);
}

TEST_F(ComposedSession, aNewCustomerAndTheSaleMadeForItArriveOnceEachCustomerFirst) {
    auto intents = locator.get<OutboundIntentService>();
    const auto existing = runSync(intents->createOfflineCustomer(
        QStringLiteral("company-1"), aCustomer(QStringLiteral("c-1"), {QStringLiteral("+998 90 123 45 67")})));
    ASSERT_FALSE(existing.has_value());
    runSync(intents->completeOrder(QStringLiteral("company-1"),
                                   aSale(QStringLiteral("o-2"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-1"))));

    ASSERT_TRUE(waitUntil([&] { return arrivals.size() >= 2 && unresolved() == 0; }, 20000))
        << "arrived: " << arrivals.size() << ", unresolved: " << unresolved();
    settle();
    EXPECT_EQ(arrivals, (std::vector<QString>{QStringLiteral("customer c-1"), QStringLiteral("order o-2")}));
    EXPECT_EQ(unresolved(), 0);
}

// The end stops the engine before the scope goes: a sale whose send hangs at the back office is
// given back (no lease, not running) and nothing of the session outlives the scope.
TEST_F(ComposedSession, theEndStopsTheEngineBeforeTheScopeGoesAndGivesBackASendInFlight) {
    server.hangNext(QStringLiteral("/v2/order-offline"));
    auto intents = locator.get<OutboundIntentService>();
    runSync(intents->completeOrder(QStringLiteral("company-1"), aSale(QStringLiteral("o-3"))));
    intents.reset();
    ASSERT_TRUE(waitUntil([&] { return server.hits(QStringLiteral("/v2/order-offline")) == 1; }, 20000));

    EXPECT_EQ(runSync(controller->end(controller->generation(), true)), SessionEndResult::ended);
    EXPECT_TRUE(locator.stillHeldAfterLastPop().isEmpty()) << locator.stillHeldAfterLastPop().join(", ").toStdString();
    auto db = locator.get<MarvoSqliteDatabase>();
    const qint64 held = runSync(db->read([](Sql& s) {
        return std::get<qint64>(s.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations "
                                                         "WHERE lease_owner IS NOT NULL OR status = 'running'"))
                                    .value_or(SqlValue{qint64(-1)}));
    }));
    EXPECT_EQ(held, 0);
    EXPECT_EQ(unresolved(), 1);  // the sale waits for the next session
}

}  // namespace
