#include <QCoreApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "database/database_test_support.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"
#include "inbound_engine/inbound_engine_harness.h"
#include "support/run_sync.h"

// A periodic pass of the inbound engine over the whole registry when nothing is new: every
// resource is due, every answer is empty, the cursors live in a real SQLite file. What remains is
// the engine's own work: planning, locks, stages, a cursor read and two writes per resource.
//   BM_DeltaPassNothingNew   one such pass over all thirty resources, wall time
//   BM_DeltasOnlyNothingNew  the same pass when only the four delta resources are due

namespace {

using namespace marvo;
using namespace marvo::test;

void runPasses(benchmark::State& state, std::vector<SyncResourceDescriptor> descriptors) {
    TempDatabase t;
    FakeClock storeClock;
    auto store = std::make_shared<SyncMetadataRepositoryImpl>(t.db->dao<SyncMetadataDao>(), storeClock);
    InboundEngineHarness h(std::move(descriptors), store);
    for (const auto& d : h.graph->descriptors()) h.repo->takes[d.resource] = std::chrono::milliseconds(0);
    runSync(store->writeInitialSyncCompleted());
    for (auto _ : state) {
        h.time.advance(std::chrono::hours(2));  // every cadence has passed
        auto pass = pending(h.engine->runPeriodicPass());
        while (!pass->done()) {
            h.time.flush();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        benchmark::DoNotOptimize(pass->value->results.size());
    }
}

void BM_DeltaPassNothingNew(benchmark::State& state) { runPasses(state, InboundSyncResourceRegistry::build()); }
BENCHMARK(BM_DeltaPassNothingNew)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeltasOnlyNothingNew(benchmark::State& state) {
    std::vector<SyncResourceDescriptor> deltas;
    for (auto d : InboundSyncResourceRegistry::build()) {
        if (d.writePolicy != SyncWritePolicy::delta) continue;
        d.dependsOn.clear();
        d.after.clear();
        deltas.push_back(d);
    }
    runPasses(state, deltas);
}
BENCHMARK(BM_DeltasOnlyNothingNew)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
