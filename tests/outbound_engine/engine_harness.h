/*
 * Runs an outbound sync engine over a queue database, with virtual time and scripted answers in
 * place of the network, so that a test decides how long a send takes and what comes back. A test
 * puts records in the queue, scripts the deliveries, then runs a pass or starts the engine and
 * checks the sends, the reports and the stored operations. Engine and deliveries share one virtual
 * time: a send or back-off waiting on it goes on only once the test advances it.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/outbound_sync/data/repositories/outbound_queue_repository_impl.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "outbound/outbound_test_support.h"
#include "support/fake_random.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

namespace marvo::test {

// The message is built from the code: by default code "500" with message "refused 500".
inline OutboundError failure(OutboundFailureClass c, const QString& code = QStringLiteral("500")) {
    return OutboundError{c, code, QStringLiteral("refused ") + code, std::nullopt, std::nullopt};
}
inline OutboundSendOutcome failed(OutboundFailureClass c, const QString& code = QStringLiteral("500")) {
    return OutboundSendOutcome{OutboundFailed{failure(c, code)}, std::nullopt, std::nullopt};
}
// A default-built outcome counts as success; both deliveries fall back on it for entities without
// a scripted answer.
inline OutboundSendOutcome ok() { return OutboundSendOutcome{}; }

// A delivery that answers from a script: per entity id a list of outcomes taken in turn (the
// last one repeats; success when there is none). Every send is written down in order; a send
// can take virtual time and run a hook while it is "on the wire".
class ScriptedDelivery final : public OutboundDelivery {
public:
    explicit ScriptedDelivery(TimerSource& timers) : _timers(timers) {}
    // The engine gives a send up after this long and sizes the lease from it. Set to 10 s, the
    // send ends with "no answer within 10 s" while the lease is still 240 s.
    std::chrono::milliseconds worstCase{248'000};
    // Keyed by entity id alone, so operations of different kinds on one entity share a list: with
    // {failed, ok} for "o1" the creation fails, its retry succeeds, and a later edit gets that
    // same ok.
    std::map<QString, std::vector<OutboundSendOutcome>> script;
    std::map<QString, OutboundError> invalid;
    std::map<QString, std::chrono::milliseconds> takes;
    // Runs for repeated sends too, so a hook meant to act once must remember that it did.
    std::function<QCoro::Task<>(OutboundOperation)> whileOnWire;  // awaited inside the send
    QStringList sent;                                      // "<kind>:<entity id>" in send order
    std::vector<OutboundOperation> sentOperations;
    int inFlight = 0;
    int mostInFlight = 0;

    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return worstCase; }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override {
        const auto found = invalid.find(operation.entityId);
        if (found == invalid.end()) co_return std::nullopt;
        co_return found->second;
    }
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override {
        // Recorded before the first wait, so a test can see a send still on the wire, and one the
        // engine gives up stays listed.
        sent << QString::fromLatin1(enumName(operation.kind)) + u':' + operation.entityId;
        sentOperations.push_back(operation);
        // The count rises first, so this send is included: with one already out, the peak becomes
        // 2.
        mostInFlight = std::max(mostInFlight, ++inFlight);
        if (whileOnWire) {
            auto hook = whileOnWire(operation);
            co_await hook;
        }
        if (const auto t = takes.find(operation.entityId); t != takes.end()) co_await _timers.sleepFor(t->second);
        --inFlight;
        // Looked up only after the wait, so a script changed meanwhile still counts.
        auto& list = script[operation.entityId];
        if (list.empty()) co_return ok();
        OutboundSendOutcome out = list.front();
        if (list.size() > 1) list.erase(list.begin());
        co_return out;
    }

private:
    TimerSource& _timers;
};

class ScriptedBatchDelivery final : public OutboundBatchDelivery {
public:
    explicit ScriptedBatchDelivery(TimerSource& timers) : _timers(timers) {}
    std::vector<QStringList> batches;
    // Not used up, unlike a script: the same answer returns each time the entity is sent.
    std::map<QString, OutboundSendOutcome> answers;
    bool throws = false;
    bool planThrows = false;
    std::optional<std::chrono::milliseconds> takes;  // each batch is on the wire this long
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return std::chrono::milliseconds(120'000); }
    // Without a plan the engine cuts the batches itself: 150 waiting creations go out as 100, then
    // 50.
    QCoro::Task<std::optional<OutboundBatchPlan>> plan(std::vector<OutboundOperation>) override {
        if (planThrows) throw std::runtime_error("the products could not be read");
        co_return std::nullopt;
    }
    QCoro::Task<std::vector<OutboundSendOutcome>> sendBatch(std::vector<OutboundOperation> operations) override {
        QStringList ids;
        std::vector<OutboundSendOutcome> out;
        for (const auto& o : operations) {
            ids << o.entityId;
            const auto found = answers.find(o.entityId);
            out.push_back(found == answers.end() ? ok() : found->second);
        }
        batches.push_back(ids);
        // The batch is already listed by now. A wait beyond worstCaseSend(), such as 200 s against
        // 120 s, makes the engine give it up.
        if (takes) co_await _timers.sleepFor(*takes);
        if (throws) throw std::runtime_error("batch endpoint down");
        co_return out;
    }

private:
    TimerSource& _timers;
};

class FakeConnectivity final : public OutboundConnectivity {
public:
    bool online = true;
    Stream<bool> stream;
    [[nodiscard]] bool isOnline() const override { return online; }
    [[nodiscard]] Stream<bool> changes() const override { return stream; }
    void set(bool value) {
        // Set before the stream speaks, so a listener that asks isOnline() gets the new state.
        // Assigning `online` directly notifies nobody.
        online = value;
        stream.add(value);
    }
};

// A queue database, virtual time and an engine over scripted lanes, for company "company-1".
struct EngineHarness {
    // Declared first and so destroyed last: the deliveries below keep references to it.
    VirtualTime time;
    QueueDatabase q;
    ScriptedRandom random{{0.5}};  // no jitter unless a test says otherwise
    std::shared_ptr<OutboundQueueRepositoryImpl> repo =
        std::make_shared<OutboundQueueRepositoryImpl>(q.queue(), q.db->dao<OutboundLeaseDao>());
    std::shared_ptr<ScriptedDelivery> orders = std::make_shared<ScriptedDelivery>(time);
    std::shared_ptr<ScriptedDelivery> entities = std::make_shared<ScriptedDelivery>(time);
    std::shared_ptr<ScriptedBatchDelivery> products = std::make_shared<ScriptedBatchDelivery>(time);
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    // The engine asks for it through a callback, so a later change takes effect; once cleared, a
    // pass gives no report.
    QString company = QStringLiteral("company-1");
    std::shared_ptr<OutboundSyncEngine> engine;
    std::vector<OutboundPassReport> reports;
    Subscription reportSubscription;

    // A test may put its own repository over the queue database in place of the plain one.
    using RepositoryMaker = std::function<std::shared_ptr<OutboundQueueRepositoryImpl>(QueueDatabase&)>;
    explicit EngineHarness(OutboundSyncEngine::Settings settings = {}, const RepositoryMaker& makeRepository = {}) {
        // Has to happen before the engine is built, since the engine is handed `repo` there.
        if (makeRepository) repo = makeRepository(q);
        engine = std::make_shared<OutboundSyncEngine>(repo, OutboundDeliveries{products, entities, orders}, connectivity,
                                                      [this] { return company; }, time.clock(), time, random, settings, time);
        // This callback and the company one hold the harness's address, so it must not be copied
        // or moved.
        reportSubscription = engine->reports().listen([this](const OutboundPassReport& r) { reports.push_back(r); });
    }
    ~EngineHarness() {
        // A test that stopped early may leave a send waiting on virtual time: let it end first.
        for (int i = 0; i < 20 && !engine->isIdle(); ++i) {
            // At most 20 rounds of a minute each; a send with 200 s left ends in the fourth.
            time.advance(std::chrono::milliseconds(60'000));
            waitUntil([this] { return engine->isIdle(); }, 2000);
        }
        // A test may have disposed the engine itself.
        if (!engine->isDisposed()) runSync(engine->dispose());
    }

    [[nodiscard]] QDateTime now() const { return const_cast<VirtualTime&>(time).clock().nowUtc(); }
    [[nodiscard]] qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    // Stores records as they are; creation times default to now minus `minutesAgo` minutes.
    void put(std::vector<OutboundOperationRecord> records) { runSync(q.queue().saveAll(std::move(records))); }
    // Created one minute before now plus the offset: 500 means 59.5 s ago. Lanes send older
    // records first, so offsets fix the expected order.
    OutboundOperationRecord record(const QString& entityId, OutboundOperationKind kind = OutboundOperationKind::orderCreate,
                                   std::vector<OutboundDependencyRecord> deps = {}, qint64 createdOffsetMs = 0) {
        auto r = operation(entityId, kind, OutboundOperationStatus::pending, std::move(deps));
        r.createdAtMs = nowMs() - 60'000 + createdOffsetMs;
        r.updatedAtMs = r.createdAtMs;
        return r;
    }
    // Gives "op-orderCreate-o1" for o1; it must match the ids that operation() assigns, as tests
    // find their records by it.
    static QString idOf(const QString& entityId, OutboundOperationKind kind = OutboundOperationKind::orderCreate) {
        return QStringLiteral("op-") + QString::fromLatin1(enumName(kind)) + u'-' + entityId;
    }
    std::optional<OutboundOperation> stored(const QString& operationId) { return runSync(repo->byId(operationId)); }
    // Throws when no such operation is stored.
    OutboundOperationStatus statusOf(const QString& operationId) { return stored(operationId).value().status; }
    // Nothing advances virtual time during this call, so a send with a `takes` entry needs
    // startPass().
    std::optional<OutboundPassReport> pass(const QString& reason = QStringLiteral("manual")) {
        return runSync(engine->runPass(reason));
    }
    // A pass that may wait on virtual time: started now, its report filled in when it ends.
    struct Running {
        bool done = false;
        std::optional<OutboundPassReport> report;
    };
    std::shared_ptr<Running> startPass() {
        auto state = std::make_shared<Running>();
        // Captures nothing on purpose: the lambda is gone when startPass() returns, while the
        // parameters live on in the coroutine.
        auto body = [](std::shared_ptr<OutboundSyncEngine> e, std::shared_ptr<Running> into) -> QCoro::Task<> {
            auto report = co_await e->runPass();
            into->report = report;
            // Set last, so whoever sees `done` also finds the report.
            into->done = true;
        };
        startDetached(body(engine, state), QStringLiteral("test pass"));
        return state;
    }
    // Returns after the first pass, whose report is then in `reports`.
    void start() { runSync(engine->start()); }
    // Without a time the product exists here but is unconfirmed; a second call with a time
    // replaces that row and confirms it.
    void confirmProduct(const QString& id, std::optional<qint64> at = std::nullopt) {
        q.exec(QStringLiteral("INSERT OR REPLACE INTO products (id, server_confirmed_at_ms) VALUES ('%1', %2)")
                   .arg(id, at ? QString::number(*at) : QStringLiteral("NULL")));
    }
    void confirmCustomer(const QString& id, std::optional<qint64> at = std::nullopt) {
        q.exec(QStringLiteral("INSERT OR REPLACE INTO customers (id, server_confirmed_at_ms) VALUES ('%1', %2)")
                   .arg(id, at ? QString::number(*at) : QStringLiteral("NULL")));
    }
    // Lets detached work (wakes, follow-up passes, database answers) run to its end.
    void settleDown() {
        // Ends after three idle rounds in a row; a busy engine sets the count back to 0. Virtual
        // time does not move, so a pending back-off stays pending.
        for (int quiet = 0; quiet < 3;) {
            time.flush();
            waitUntil([this] { return engine->isIdle(); }, 20000);
            // The condition never holds, so this is a plain pause in which work just queued can
            // make the engine busy again.
            waitUntil([] { return false; }, 10);
            quiet = engine->isIdle() ? quiet + 1 : 0;
        }
    }
};

}  // namespace marvo::test
