/*
 * Times an outbound queue at three depths: planner functions on plain vectors, a full engine pass
 * with no delivery lanes, and a pass that delivers everything. queue() builds the same shape of
 * workload for all three; the in-memory benchmark maps it to domain objects, while the two engine
 * benchmarks go through Setup, which saves it to a database and wires an engine over it.
 * Asynchronous calls are driven to completion through runSync, so each benchmark body reads as
 * straight-line code.
 */
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/outbound_sync/data/repositories/outbound_queue_repository_impl.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_dependency_planner.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "outbound/outbound_test_support.h"
#include "support/fake_random.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

// The outbound engine over a queue of 10,000 operations with dependency chains: 3,000 orders, each
// a creation, an edit waiting on it and a deletion waiting on the edit, the first 1,000 creations
// also waiting on a customer whose creation is queued too.
//   BM_PlanInMemory   cycles, readiness, transaction order and graph, no database
//   BM_PlanningPass   a whole pass that sends nothing (offline): reads, evaluation, persisted
//                     changes, report and graph
//   BM_DeliveringPass a pass that delivers all 10,000 with instant sends: every claim and every
//                     result is a transaction of its own
// Per-operation figures are the counters "us_per_op"; "rss_mb" is the process's resident memory.

namespace {

using namespace marvo;
using namespace marvo::test;
using Kind = OutboundOperationKind;

constexpr int chains = 3000;
constexpr int customers = 1000;
// 3,000 * 3 + 1,000 = 10,000. It divides the per-operation figures and is the success count a
// delivering pass must reach, so it has to match what queue() returns.
constexpr int total = chains * 3 + customers;

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line looks like "VmRSS:   20480 kB": substr(6) drops the label, stod skips the blanks
    // and stops at the unit, and 20480 / 1024 gives 20 MB. Where the file can't be opened the
    // result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::vector<OutboundOperationRecord> queue(qint64 nowMs) {
    std::vector<OutboundOperationRecord> out;
    out.reserve(total);
    // Stamps start an hour back and rise by 1 ms a record, so all 10,000 are distinct and the last
    // is still 3,590,000 ms before nowMs.
    qint64 t = nowMs - 3'600'000;
    for (int c = 0; c < customers; ++c) {
        auto r = operation(QStringLiteral("c%1").arg(c), Kind::customerCreate);
        r.createdAtMs = r.updatedAtMs = ++t;
        out.push_back(r);
    }
    for (int o = 0; o < chains; ++o) {
        const QString id = QStringLiteral("o%1").arg(o);
        std::vector<OutboundDependencyRecord> deps;
        // Orders o0 to o999 wait on c0 to c999; from o1000 on, the creation has no dependency.
        if (o < customers) deps.push_back(onCustomer(QStringLiteral("c%1").arg(o)));
        // Each step names the operationId of the one before, so the three must be built, and
        // stamped, in this order.
        auto create = operation(id, Kind::orderCreate, OutboundOperationStatus::pending, deps);
        auto edit = operation(id, Kind::orderEdit, OutboundOperationStatus::pending, {onOperation(create.operationId)});
        auto drop = operation(id, Kind::orderDelete, OutboundOperationStatus::pending, {onOperation(edit.operationId)});
        for (auto* r : {&create, &edit, &drop}) {
            r->createdAtMs = r->updatedAtMs = ++t;
            out.push_back(*r);
        }
    }
    return out;
}

// Both coroutines finish without suspending, so a delivering pass measures the engine and its
// storage rather than any transport.
class InstantDelivery final : public OutboundDelivery {
public:
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return std::chrono::milliseconds(60'000); }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation) override { co_return std::nullopt; }
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation) override { co_return OutboundSendOutcome{}; }
};

// Member order matters: repo is initialised from q, and members are destroyed in reverse, so the
// engine pointer goes before the repository, database and clock it was given. The destructor
// disposes the engine first, while all of them still exist.
struct Setup {
    VirtualTime time;
    QueueDatabase q;
    ScriptedRandom random{{0.5}};
    std::shared_ptr<OutboundQueueRepositoryImpl> repo =
        std::make_shared<OutboundQueueRepositoryImpl>(q.queue(), q.db->dao<OutboundLeaseDao>());
    std::shared_ptr<OutboundSyncEngine> engine;
    explicit Setup(bool deliver) {
        OutboundDeliveries lanes;
        // Without deliver, both lanes keep their default value; with it, one instance serves both.
        if (deliver) lanes.entities = lanes.transactions = std::make_shared<InstantDelivery>();
        engine = std::make_shared<OutboundSyncEngine>(repo, lanes, nullptr, [] { return QStringLiteral("company-1"); },
                                                      time.clock(), time, random, OutboundSyncEngine::Settings{});
        auto records = queue(time.clock().nowMs());
        for (int i = 0; i < customers; ++i)
            q.exec(QStringLiteral("INSERT INTO customers (id) VALUES ('c%1')").arg(i));
        runSync(q.queue().saveAll(std::move(records)));
    }
    ~Setup() { runSync(engine->dispose()); }
};

void BM_PlanInMemory(benchmark::State& state) {
    std::vector<OutboundOperation> ops;
    for (const auto& r : queue(1'700'000'000'000)) ops.push_back(*StoredOutboundOperationMapper::toDomain(r));
    OutboundDependencySnapshot snapshot;
    // Keys follow the ids queue() gives its customers, and pending leaves the first 1,000 order
    // creations waiting on them.
    for (int c = 0; c < customers; ++c)
        snapshot.confirmations[QStringLiteral("entity:customer:c%1").arg(c)] = OutboundEntityConfirmation::pending;
    for (const auto& o : ops) snapshot.operations.emplace(o.operationId, o);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        auto cycles = OutboundDependencyEvaluator::findCycles(ops);
        auto readiness = OutboundDependencyEvaluator::evaluateAll(ops, snapshot);
        auto order = OutboundScheduler::orderTransactions(ops, {});
        auto graph = OutboundGraphBuilder::build(snapshot.confirmations, now, ops, readiness);
        benchmark::DoNotOptimize(cycles);
        benchmark::DoNotOptimize(order);
        benchmark::DoNotOptimize(graph);
    }
    // Rate divides the count by the measured time and invert turns that over, giving seconds per
    // operation: 20 ms for each pass over 10,000 is 0.000002, which the console shows with a u
    // suffix.
    state.counters["us_per_op"] = benchmark::Counter(total * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanningPass(benchmark::State& state) {
    Setup s(false);
    runSync(s.engine->runPass());  // the first pass blocks what waits; later passes change nothing
    // Taken after the first pass, so the growth leaves out setup and that pass's own allocations.
    const double before = residentMb();
    for (auto _ : state) {
        auto report = runSync(s.engine->runPass());
        benchmark::DoNotOptimize(report);
    }
    state.counters["us_per_op"] = benchmark::Counter(total * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rss_mb"] = residentMb();
    state.counters["rss_growth_mb"] = residentMb() - before;
    state.counters["graph_nodes"] = static_cast<double>(s.engine->lastDependencyGraph().nodes.size());
}

void BM_DeliveringPass(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A pass uses up its queue, so each iteration needs a fresh database, built and torn down
        // with the clock paused.
        auto s = std::make_unique<Setup>(true);
        state.ResumeTiming();
        auto report = runSync(s->engine->runPass());
        state.PauseTiming();
        // A missing report or a single undelivered operation marks the run as failed, since its
        // time would cover less work.
        if (!report || report->succeeded != total) state.SkipWithError("not everything was delivered");
        state.counters["rss_mb"] = residentMb();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_op"] = benchmark::Counter(total * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PlanInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanningPass)->Unit(benchmark::kMillisecond);
// Fixed at one iteration, because the library would otherwise repeat until it had enough timed
// work, rebuilding the queue each time.
BENCHMARK(BM_DeliveringPass)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // Created before any benchmark runs and alive until they end, as Qt's event handling relies on
    // an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
