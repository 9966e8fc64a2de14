/*
 * Times bulk writes and paged reads of the legacy store, with all test data derived from a record
 * number so that runs are repeatable in shape. The write cases build their records before the
 * timed loop and put them into a store of their own. The read cases share one filled store, made
 * by whichever of them runs first, and only read it.
 */
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include "database/legacy/legacy_store.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/legacy_collections.h"
#include "database/legacy/types/order_types.h"
#include "legacy_store/legacy_test_support.h"

// The legacy store's migration path: 10,000 full products and 10,000 orders (5 lines, 2 payments)
// put, then read back and decoded in pages of 2000 records, as the migration copies them.

namespace {

using namespace marvo;
using namespace marvo::legacy;

constexpr int stored = 10000;
constexpr int page = 2000;

IsarProduct productOf(int n) {
    IsarProduct p = test::filled<IsarProduct>(n);
    p.id = QStringLiteral("product-%1").arg(n);
    return p;
}

// Neighbouring orders share seeds: order 7 takes lines from seeds 7 to 11 and payments from 7 and
// 8. The filled order must already hold an orderDetail, as it is dereferenced here.
IsarOrder orderOf(int n) {
    IsarOrder o = test::filled<IsarOrder>(n);
    o.id = QStringLiteral("order-%1").arg(n);
    std::vector<OrderItem> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(test::filled<OrderItem>(n + i));
    o.orderDetail->orderItems = std::move(lines);
    o.orderDetail->orderPayments = std::vector<OrderPayment>{test::filled<OrderPayment>(n), test::filled<OrderPayment>(n + 1)};
    return o;
}

// The directory is declared before the store because the store opens in its path and must be
// destroyed before the directory is removed.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<LegacyStore> store = LegacyStore::open(dir.path(), legacyCollections());
    Fixture() {
        std::vector<IsarProduct> products;
        std::vector<IsarOrder> orders;
        for (int i = 0; i < stored; ++i) {
            products.push_back(productOf(i));
            orders.push_back(orderOf(i));
        }
        store->putAll(products);
        store->putAll(orders);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PutProducts(benchmark::State& state) {
    std::vector<IsarProduct> products;
    for (int i = 0; i < stored; ++i) products.push_back(productOf(i));
    QTemporaryDir dir;
    auto store = LegacyStore::open(dir.path(), legacyCollections());
    // Only the first iteration meets an empty store; the other two put the same ids again.
    for (auto _ : state) store->putAll(products);
}
BENCHMARK(BM_PutProducts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PutOrders(benchmark::State& state) {
    std::vector<IsarOrder> orders;
    for (int i = 0; i < stored; ++i) orders.push_back(orderOf(i));
    QTemporaryDir dir;
    auto store = LegacyStore::open(dir.path(), legacyCollections());
    for (auto _ : state) store->putAll(orders);
}
BENCHMARK(BM_PutOrders)->Unit(benchmark::kMillisecond)->Iterations(3);

template <class T>
void readPages(benchmark::State& state) {
    auto& store = *fixture().store;
    // Size of the first record alone, not an average; this call also fills the shared store
    // outside the timing.
    state.counters["record_bytes"] = double(store.getRaw(legacyType<T>(), store.findAll<T>(std::nullopt, 0, 1).objects.front().first)->size());
    std::size_t offset = 0;
    for (auto _ : state) {
        auto got = store.findAll<T>(std::nullopt, offset, page);
        benchmark::DoNotOptimize(got);
        // Offsets run 0, 2000, up to 8000, then (8000 + 2000) % 10000 returns to 0. Every page is
        // full only while stored is a multiple of page.
        offset = (offset + page) % stored;
    }
}

void BM_ReadProductPage(benchmark::State& state) { readPages<IsarProduct>(state); }
BENCHMARK(BM_ReadProductPage)->Unit(benchmark::kMillisecond);

void BM_ReadOrderPage(benchmark::State& state) { readPages<IsarOrder>(state); }
BENCHMARK(BM_ReadOrderPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
