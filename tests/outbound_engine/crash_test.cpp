#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <signal.h>

#include "engine_harness.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "support/fake_back_office.h"

using namespace marvo;
using namespace marvo::test;

namespace crash_test {
using std::chrono::milliseconds;
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

using Json = marvo::test::Json;

// Where a child process dies. midSend is done by the test: it kills the child once the server has
// taken the request in, before the answer leaves.
enum class CrashStep { none, afterClaim, midSend, afterAnswer, beforeRelease };

const char* stepName(CrashStep step) {
    switch (step) {
        case CrashStep::none: return "none";
        case CrashStep::afterClaim: return "afterClaim";
        case CrashStep::midSend: return "midSend";
        case CrashStep::afterAnswer: return "afterAnswer";
        case CrashStep::beforeRelease: return "beforeRelease";
    }
    return "none";
}

CrashStep stepFrom(const QString& name) {
    for (auto s : {CrashStep::afterClaim, CrashStep::midSend, CrashStep::afterAnswer, CrashStep::beforeRelease})
        if (name == QLatin1String(stepName(s))) return s;
    return CrashStep::none;
}

void dieHere(CrashStep step, CrashStep at) {
    if (step == at) std::raise(SIGKILL);
}

// The program's own order delivery, dying just before or just after it.
class CrashingDelivery final : public OutboundDelivery {
public:
    CrashingDelivery(std::shared_ptr<OutboundDelivery> real, CrashStep crash) : _real(std::move(real)), _crash(crash) {}
    [[nodiscard]] milliseconds worstCaseSend() const override { return _real->worstCaseSend(); }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override {
        dieHere(_crash, CrashStep::afterClaim);
        auto checking = _real->validate(std::move(operation));
        co_return co_await checking;
    }
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override {
        auto sending = _real->send(std::move(operation));
        OutboundSendOutcome outcome = co_await sending;
        dieHere(_crash, CrashStep::afterAnswer);
        co_return outcome;
    }

private:
    std::shared_ptr<OutboundDelivery> _real;
    CrashStep _crash;
};

// The order-offline endpoint as the back office treats a repeated order: the first request naming
// an order stores it; a repeat is refused with 20029 (already stored) and changes nothing.
class OfflineOrderEndpoint {
public:
    explicit OfflineOrderEndpoint(FakeBackOffice& server) {
        auto state = _state;
        server.route("POST", QStringLiteral("/v2/order-offline"), [state](const SeenRequest& request) {
            Json answers = Json::array();
            const Json body = request.json();
            for (const auto& order : body.at("orders")) {
                const QString id = QString::fromStdString(order["order_id"].get<std::string>());
                ++state->requests[id];
                if (state->stored.contains(id)) {
                    answers.push_back({{"order_id", id.toStdString()},
                                       {"type", "fail"},
                                       {"Errors", Json::array({{{"error_code", 20029}, {"message", "the order already exists"}}})}});
                    continue;
                }
                state->stored[id] = order;
                if (state->afterStore) state->afterStore();
                answers.push_back({{"order_id", id.toStdString()}, {"type", "success"}});
            }
            return FakeReply::json({{"data", {{"orders", answers}}}, {"status_code", 200}});
        });
    }
    [[nodiscard]] int requests(const QString& orderId) const { return _state->requests[orderId]; }
    [[nodiscard]] std::size_t storedOrders() const { return _state->stored.size(); }
    // Runs once an order is stored, before the answer leaves the server.
    void afterStore(std::function<void()> hook) { _state->afterStore = std::move(hook); }

private:
    struct State {
        std::map<QString, int> requests;
        std::map<QString, Json> stored;
        std::function<void()> afterStore;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// The queue repository of the child, which can die inside the write that settles a send.
class CrashingRepository final : public OutboundQueueRepositoryImpl {
public:
    CrashingRepository(OutboundOperationDao& operations, OutboundLeaseDao& leases, CrashStep crash)
        : OutboundQueueRepositoryImpl(operations, leases), _crash(crash) {}
    QCoro::Task<bool> saveIfUnchanged(OutboundOperation expected, OutboundOperation next) override {
        dieHere(_crash, CrashStep::beforeRelease);
        return OutboundQueueRepositoryImpl::saveIfUnchanged(std::move(expected), std::move(next));
    }

private:
    CrashStep _crash;
};

const QDateTime crashStart = QDateTime(QDate(2024, 6, 3), QTime(8, 0)).toUTC();

std::unique_ptr<MarvoSqliteDatabase> openAt(const QString& path) {
    DatabaseOpenOptions options;
    options.path = path;
    return runSync(MarvoSqliteDatabase::open(true, options));
}

// The REST side of a session against the back office at `apiBase`, without the socket (the order
// create asks for its verdict in the HTTP answer).
struct OrderRemote {
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls;
    ApiTransportFactory factory;
    std::unique_ptr<HttpClient> client;
    OrdersApiClient orders;
    LogsApiClient logs;
    WsRpcClient rpc{std::make_shared<EarlyAnswerCache>(), Stream<Json>{},
                    [](milliseconds) -> QCoro::Task<bool> { co_return false; }};
    FixedSession session;
    explicit OrderRemote(const QString& apiBase)
        : urls(config, envFor(apiBase, QStringLiteral("ws://127.0.0.1:1/ws"))),
          factory(device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")),
          client(factory.createApi(&credentials)),
          orders(*client, urls.baseUrlFor()),
          logs(*client, urls.baseUrlFor()) {}
    ~OrderRemote() { disposeWsRpcClient(rpc); }
};

struct Engine {
    std::unique_ptr<MarvoSqliteDatabase> db;
    OrderRemote remote;
    std::shared_ptr<OutboundQueueRepositoryImpl> repo;
    std::shared_ptr<OutboundSyncEngine> engine;
    ScriptedRandom random{{0.5}};
    Engine(const QString& path, const QString& apiBase, CrashStep crash, VirtualTime& time)
        : db(openAt(path)), remote(apiBase) {
        repo = std::make_shared<CrashingRepository>(db->dao<OutboundOperationDao>(), db->dao<OutboundLeaseDao>(), crash);
        auto source = std::make_shared<OrderOutboundRemoteDataSource>(remote.orders, remote.logs, remote.rpc, remote.session);
        auto delivery = std::make_shared<OrderOutboundRepositoryImpl>(db->dao<OrderDao>(), db->dao<OutboundOperationDao>(), source);
        auto orders = std::make_shared<CrashingDelivery>(delivery, crash);
        engine = std::make_shared<OutboundSyncEngine>(repo, OutboundDeliveries{nullptr, nullptr, orders}, nullptr,
                                                      [] { return QStringLiteral("company-1"); }, time.clock(), time, random,
                                                      OutboundSyncEngine::Settings{}, time);
    }
    ~Engine() { runSync(engine->dispose()); }
};

// The child: one pass over the file it is given, dying at the step it is given.
TEST(OutboundCrashChild, RunsOnePass) {
    const QString path = qEnvironmentVariable("OUTBOUND_ENGINE_CRASH_DB");
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    FakeClock clock(crashStart);
    VirtualTime time(clock);
    const auto step = stepFrom(qEnvironmentVariable("OUTBOUND_ENGINE_CRASH_STEP"));
    Engine child(path, qEnvironmentVariable("OUTBOUND_ENGINE_CRASH_API"), step, time);
    auto pass = [](std::shared_ptr<OutboundSyncEngine> engine) -> QCoro::Task<> {
        co_await engine->runPass();
        QCoreApplication::quit();
    };
    startDetached(pass(child.engine), QStringLiteral("crash child"));
    // Until the pass ends (a child that lives to see it failed to crash), or the parent's kill.
    QCoreApplication::exec();
}

// The sale goes out through the program's own order delivery; the server knows a repeated order
// only by its id (20029), which the delivery takes for success.
TEST(OutboundEngineCrashTest, AKilledPassIsReclaimedAfterItsLeaseAndTheServerStoresTheSaleOnce) {
    for (const auto step : {CrashStep::afterClaim, CrashStep::midSend, CrashStep::afterAnswer, CrashStep::beforeRelease}) {
        SCOPED_TRACE(stepName(step));
        FakeBackOffice server;
        OfflineOrderEndpoint orders(server);
        TempFolders folders;
        const QString path = folders.documents() + QStringLiteral("/marvo.sqlite");
        QString opId;
        {
            auto db = openAt(path);
            FixedSession session;
            FakeClock queued(crashStart.addSecs(-60));
            OutboundIntentService intents(*db, session,
                                          OutboundIntentFactory(queued, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }));
            opId = runSync(intents.completeOrder(session.company, aSale(QStringLiteral("o-1")))).operationId;
        }

        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OUTBOUND_ENGINE_CRASH_DB"), path);
        env.insert(QStringLiteral("OUTBOUND_ENGINE_CRASH_API"), server.apiBase());
        env.insert(QStringLiteral("OUTBOUND_ENGINE_CRASH_STEP"), QString::fromLatin1(stepName(step)));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (step == CrashStep::midSend) orders.afterStore([&child] { ::kill(child.processId(), SIGKILL); });
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OutboundCrashChild.RunsOnePass")});
        ASSERT_TRUE(child.waitForStarted(10'000));
        ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120'000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(orders.requests(QStringLiteral("o-1")), step == CrashStep::afterClaim ? 0 : 1);
        orders.afterStore({});

        // After the restart: the claim is still a fact of the file, under its lease.
        FakeClock clock(crashStart.addSecs(10));
        VirtualTime time(clock);
        Engine restarted(path, server.apiBase(), CrashStep::none, time);
        const milliseconds lease = restarted.engine->leaseFor(OrderOutboundRepositoryImpl::worstCase);
        auto held = runSync(restarted.repo->byId(opId)).value();
        EXPECT_EQ(held.status, Status::running);
        EXPECT_EQ(held.leaseOwner, QStringLiteral("outbound-1"));
        EXPECT_EQ(held.leaseUntilUtc, crashStart.addMSecs(lease.count()));
        ASSERT_TRUE(runSync(restarted.engine->runPass()));
        EXPECT_EQ(runSync(restarted.repo->byId(opId))->status, Status::running);  // the lease still holds

        clock.set(crashStart.addMSecs(lease.count()));  // it ends at this millisecond
        ASSERT_TRUE(runSync(restarted.engine->runPass()));
        const auto done = runSync(restarted.repo->byId(opId)).value();
        EXPECT_EQ(done.status, Status::succeeded);
        EXPECT_EQ(done.attemptCount, 1);  // the abandoned claim counted
        EXPECT_EQ(orders.requests(QStringLiteral("o-1")), step == CrashStep::afterClaim ? 1 : 2);
        EXPECT_EQ(orders.storedOrders(), 1u);
        const auto sale = runSync(restarted.db->dao<OrderDao>().get(QStringLiteral("o-1")));
        ASSERT_TRUE(sale);
        EXPECT_TRUE(sale->serverConfirmedAtMs);
    }
}

}  // namespace

}  // namespace crash_test
