#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include <csignal>
#include <cstdlib>

#include <signal.h>

#include "engine_harness.h"
#include "support/fake_back_office.h"
#include "support/idempotent_endpoint.h"

using namespace marvo;
using namespace marvo::test;
using std::chrono::milliseconds;
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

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

// Posts each order to the back office under its operation id as idempotency key.
class HttpOrderDelivery final : public OutboundDelivery {
public:
    HttpOrderDelivery(QString apiBase, CrashStep crash) : _apiBase(std::move(apiBase)), _crash(crash) {}
    [[nodiscard]] milliseconds worstCaseSend() const override { return milliseconds(60'000); }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation) override {
        dieHere(_crash, CrashStep::afterClaim);
        co_return std::nullopt;
    }
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override {
        QNetworkRequest request(QUrl(_apiBase + QStringLiteral("/v2/order-offline")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Idempotency-Key", operation.operationId.toUtf8());
        QNetworkReply* reply = _network.post(request, QByteArray(R"({"id": ")") + operation.entityId.toUtf8() + "\"}");
        co_await reply;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        dieHere(_crash, CrashStep::afterAnswer);
        if (status == 200) co_return OutboundSendOutcome{};
        co_return OutboundSendOutcome{OutboundFailed{OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("transport"),
                                                                   QStringLiteral("status %1").arg(status), std::nullopt,
                                                                   std::nullopt}},
                                      std::nullopt, std::nullopt};
    }

private:
    QString _apiBase;
    CrashStep _crash;
    QNetworkAccessManager _network;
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
    options.registry = &queueSchema();
    return runSync(MarvoSqliteDatabase::open(true, options));
}

struct Engine {
    std::unique_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<OutboundQueueRepositoryImpl> repo;
    std::shared_ptr<OutboundSyncEngine> engine;
    ScriptedRandom random{{0.5}};
    Engine(const QString& path, const QString& apiBase, CrashStep crash, VirtualTime& time) : db(openAt(path)) {
        repo = std::make_shared<CrashingRepository>(db->dao<OutboundOperationDao>(), db->dao<OutboundLeaseDao>(), crash);
        auto orders = std::make_shared<HttpOrderDelivery>(apiBase, crash);
        engine = std::make_shared<OutboundSyncEngine>(repo, OutboundDeliveries{nullptr, nullptr, orders}, nullptr,
                                                      [] { return QStringLiteral("company-1"); }, time.clock(), time, random,
                                                      OutboundSyncEngine::Settings{});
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

TEST(OutboundEngineCrashTest, AKilledPassIsReclaimedAfterItsLeaseAndTheServerSeesOneEffect) {
    for (const auto step : {CrashStep::afterClaim, CrashStep::midSend, CrashStep::afterAnswer, CrashStep::beforeRelease}) {
        SCOPED_TRACE(stepName(step));
        FakeBackOffice server;
        server.requireAuth = false;
        IdempotentEndpoint orders(server, QStringLiteral("/v2/order-offline"));
        QueueDatabase q;
        const QString opId = EngineHarness::idOf(QStringLiteral("o1"));
        auto record = operation(QStringLiteral("o1"));
        record.createdAtMs = crashStart.toMSecsSinceEpoch() - 60'000;
        record.updatedAtMs = record.createdAtMs;
        runSync(q.queue().saveAll({record}));
        q.db.reset();

        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OUTBOUND_ENGINE_CRASH_DB"), q.path);
        env.insert(QStringLiteral("OUTBOUND_ENGINE_CRASH_API"), server.apiBase());
        env.insert(QStringLiteral("OUTBOUND_ENGINE_CRASH_STEP"), QString::fromLatin1(stepName(step)));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (step == CrashStep::midSend) orders.afterEffect([&child](const QString&) { ::kill(child.processId(), SIGKILL); });
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OutboundCrashChild.RunsOnePass")});
        ASSERT_TRUE(child.waitForStarted(10'000));
        ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120'000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(orders.requests(opId), step == CrashStep::afterClaim ? 0 : 1);

        // After the restart: the claim is still a fact of the file, under its lease.
        FakeClock clock(crashStart.addSecs(10));
        VirtualTime time(clock);
        Engine restarted(q.path, server.apiBase(), CrashStep::none, time);
        auto held = runSync(restarted.repo->byId(opId)).value();
        EXPECT_EQ(held.status, Status::running);
        EXPECT_EQ(held.leaseOwner, QStringLiteral("outbound-1"));
        EXPECT_EQ(held.leaseUntilUtc, crashStart.addSecs(240));
        ASSERT_TRUE(runSync(restarted.engine->runPass()));
        EXPECT_EQ(runSync(restarted.repo->byId(opId))->status, Status::running);  // the lease still holds

        clock.set(crashStart.addSecs(240));  // it ends at this millisecond
        ASSERT_TRUE(runSync(restarted.engine->runPass()));
        const auto done = runSync(restarted.repo->byId(opId)).value();
        EXPECT_EQ(done.status, Status::succeeded);
        EXPECT_EQ(done.attemptCount, 1);  // the abandoned claim counted
        EXPECT_EQ(orders.requests(opId), step == CrashStep::afterClaim ? 1 : 2);
        EXPECT_EQ(orders.effects(opId), 1);
        EXPECT_EQ(orders.totalEffects(), 1);
    }
}

}  // namespace
