#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include "core/network/clients/products/product_dto.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"
#include "inbound_bootstrap/bootstrap_fixture.h"

// The first load of a large catalogue: 100,000 products announced as a bootstrap cache over the
// websocket and served as 20 chunk files of 5,000 by the fake back office over loopback, written
// into an empty database by the bootstrap runner.
//   "rows_per_s"      products written per second, end to end (cache request to the watermark)
//   "max_gap_ms"      the longest gap between two turns of the event loop during the run
//                     (a 1 ms timer; the gap is the time between its calls less its interval)
//   BM_ChunkCopyOnTheLoop  what one chunk of 5,000 costs the thread that copies and frees it: the
//                     decoded document ("json") and the store's snapshots ("snapshots"), as a
//                     result copied back from a worker and a write's rows freed after it
//   "max_gap_cpu_ms"  the event-loop thread's own CPU time within that gap: on a loaded machine a
//                     gap can be the thread waiting for a core rather than work on the loop

namespace {

qint64 threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

using namespace marvo;
using namespace marvo::test;

// The longest gap between two turns of the event loop while it runs, and the loop thread's own CPU
// time within that gap.
class LoopGapMeter {
public:
    LoopGapMeter() {
        _ticker.setTimerType(Qt::PreciseTimer);
        _ticker.setInterval(1);
        QObject::connect(&_ticker, &QTimer::timeout, [this] {
            const qint64 gap = _sinceTick.restart() - 1;
            const qint64 cpu = threadCpuMs();
            if (gap > _maxGapMs) {
                _maxGapMs = gap;
                _maxGapCpuMs = cpu - _cpuAtTick;
            }
            _cpuAtTick = cpu;
        });
    }
    void start() {
        _sinceTick.start();
        _cpuAtTick = threadCpuMs();
        _ticker.start();
    }
    void stop() { _ticker.stop(); }
    void report(benchmark::State& state) const {
        state.counters["max_gap_ms"] = static_cast<double>(_maxGapMs);
        state.counters["max_gap_cpu_ms"] = static_cast<double>(_maxGapCpuMs);
    }

private:
    QTimer _ticker;
    QElapsedTimer _sinceTick;
    qint64 _maxGapMs = 0;
    qint64 _maxGapCpuMs = 0;
    qint64 _cpuAtTick = 0;
};

constexpr int products = 100'000;
constexpr int perChunk = 5'000;

void BM_BootstrapFromChunkFiles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<BootstrapRig>(120'000);
        rig->server.requireAuth = false;
        Json list = Json::array();
        for (int first = 1, n = 1; first <= products; first += perChunk, ++n) {
            Json rows = Json::array();
            for (int i = first; i < first + perChunk; ++i) rows.push_back(productRow(i));
            const QString path = QStringLiteral("/files/products-%1.json").arg(n);
            const FakeReply body = FakeReply::json(Json{{"products", rows}});  // encoded once, outside the run
            rig->server.route("GET", path, [body](const SeenRequest&) { return body; });
            list.push_back({{"url", rig->server.fileUrl(path).toStdString()}, {"updated_at", "2024-05-01T08:00:00"}});
        }
        rig->server.serveCache(QStringLiteral("/v2/product-search/cache"), {{"product_cache", list}},
                               FakeBackOffice::CacheAnnouncement::afterAnswer);
        auto stack = rig->open();

        LoopGapMeter gaps;
        state.ResumeTiming();
        gaps.start();
        const auto result = rig->runBootstrap(stack);
        gaps.stop();
        state.PauseTiming();
        if (!result.success() || result.success()->persisted != products)
            state.SkipWithError(result.toString().toStdString().c_str());
        if (storedCatalogue(*stack.db).rows != products) state.SkipWithError("not every product was stored");
        gaps.report(state);
        stack = {};
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(products * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ChunkCopyOnTheLoop(benchmark::State& state) {
    Json rows = Json::array();
    for (int i = 1; i <= perChunk; ++i) rows.push_back(productRow(i));
    const Json document{{"products", rows}};
    std::vector<SyncProductEntity> entities;
    for (const auto& row : rows) entities.push_back(SyncProductEntityMapper::toEntity(fromJson<products::ProductDto>(row)));
    const auto snapshots = SyncProductTableMapper::toSqliteSnapshots(entities);
    const bool json = state.range(0) == 0;
    for (auto _ : state) {
        if (json) {
            Json copy = document;
            benchmark::DoNotOptimize(copy);
        } else {
            auto copy = snapshots;
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetLabel(json ? "json" : "snapshots");
}

// Only the transport: the 20 chunk files fetched and decoded by the downloader, nothing written.
void BM_ChunkDownloadsOnly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<BootstrapRig>(120'000);
        rig->server.requireAuth = false;
        std::vector<QString> urls;
        for (int first = 1, n = 1; first <= products; first += perChunk, ++n) {
            Json rows = Json::array();
            for (int i = first; i < first + perChunk; ++i) rows.push_back(productRow(i));
            const QString path = QStringLiteral("/files/products-%1.json").arg(n);
            const FakeReply body = FakeReply::json(Json{{"products", rows}});
            rig->server.route("GET", path, [body](const SeenRequest&) { return body; });
            urls.push_back(rig->server.fileUrl(path));
        }
        LoopGapMeter gaps;
        state.ResumeTiming();
        gaps.start();
        for (const auto& url : urls) {
            Json document = runSync(rig->chunks->downloadJson(url));
            benchmark::DoNotOptimize(document);
        }
        gaps.stop();
        state.PauseTiming();
        gaps.report(state);
        rig.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ChunkDownloadsOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChunkCopyOnTheLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BootstrapFromChunkFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
