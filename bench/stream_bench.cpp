#include <benchmark/benchmark.h>

#include "core/async/stream.h"

// Delivery cost of a broadcast stream with a handful of listeners (every watched query and
// controller state goes through one).
static void BM_StreamDelivery(benchmark::State& state) {
    marvo::Stream<int> stream;
    std::vector<marvo::Subscription> subs;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i) subs.push_back(stream.listen([&sum](const int& v) { sum += v; }));
    for (auto _ : state) stream.add(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_StreamDelivery)->Arg(1)->Arg(8);

BENCHMARK_MAIN();
