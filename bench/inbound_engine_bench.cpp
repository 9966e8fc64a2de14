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
//   BM_DeltaPassNothingNew   one such pass, wall time

namespace {

using namespace marvo;
using namespace marvo::test;

void BM_DeltaPassNothingNew(benchmark::State& state) {
    TempDatabase t;
    FakeClock storeClock;
    auto store = std::make_shared<SyncMetadataRepositoryImpl>(t.db->dao<SyncMetadataDao>(), storeClock);
    InboundEngineHarness h(InboundSyncResourceRegistry::build(), store);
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
BENCHMARK(BM_DeltaPassNothingNew)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
