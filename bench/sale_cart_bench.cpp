// Scan to cart line on a catalogue of 100,000 products: main-barcode lookup with the stock rule,
// then the line write (stock check, line rebuild, totals, commit) into an open order that already
// holds 50 lines. Also: 20 scans of one product fired together, which must end with quantity 20.
// Run from a Release build: build/rel/bench/sale_cart_bench. The database goes to the temporary
// folder (TMPDIR=/dev/shm puts it on tmpfs, which leaves the disk's sync out). With
// MARVO_BENCH_SYNCHRONOUS=NORMAL the connection commits without syncing (an experiment that shows
// what the sync costs; the program itself always syncs).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

constexpr int catalogueSize = 100000;
const QString shop = QStringLiteral("shop-1");

ProductSnapshot makeProduct(int i) {
    ProductTableData p;
    p.id = QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0'));
    p.name = QStringLiteral("Product %1").arg(i);
    p.sku = QStringLiteral("SKU-%1").arg(i);
    p.barcode = QStringLiteral("478%1").arg(1000000000LL + i);
    std::vector<ProductShopStockTableData> stocks;
    std::vector<ProductShopPriceTableData> prices;
    for (const char* s : {"shop-1", "shop-2", "shop-3"}) {
        ProductShopStockTableData st;
        st.productId = p.id;
        st.shopId = QString::fromLatin1(s);
        st.totalActiveMeasurementValue = 1e9;
        stocks.push_back(st);
        ProductShopPriceTableData pr;
        pr.productId = p.id;
        pr.shopId = QString::fromLatin1(s);
        pr.retailPrice = 1000.0 + i % 5000;
        pr.supplyPrice = 800.0;
        prices.push_back(pr);
    }
    return ProductSnapshot(p, {}, stocks, prices);
}

struct World {
    QTemporaryDir dir;
    std::unique_ptr<MarvoSqliteDatabase> db;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    OpenOrderWriteQueue queue;
    std::unique_ptr<SaleDbClient> client;
    std::unique_ptr<SaleProductLookup> lookup;
    QString order;

    World() {
        QElapsedTimer setup;
        setup.start();
        DatabaseOpenOptions options;
        options.path = dir.filePath(QStringLiteral("marvo.sqlite"));
        db = runSync(MarvoSqliteDatabase::open(true, options));
        const QByteArray synchronous = qgetenv("MARVO_BENCH_SYNCHRONOUS");
        if (synchronous == "NORMAL") runSync(db->read([](Sql& sql) { sql.execScript(QStringLiteral("pragma synchronous = NORMAL;")); }));
        for (int start = 0; start < catalogueSize; start += 5000) {
            std::vector<ProductSnapshot> page;
            for (int i = start; i < start + 5000; ++i) page.push_back(makeProduct(i));
            runSync(db->write(ProductDao::tables(), [page](Sql& sql) { ProductDao::putAll(sql, page); }));
        }
        auto& kvDao = db->dao<LocalStorageDao>();
        runSync(kvDao.initialize());
        kv = std::make_unique<KeyValueStore>(kvDao);
        storage = runSync(LocalStorage::create(*kv, secure));
        runSync(storage->setCurrentShopId(shop));
        client = std::make_unique<SaleDbClient>(*db, *storage, queue, IdGenerator::instance(), Clock::instance());
        lookup = std::make_unique<SaleProductLookup>(*db, *storage);
        order = newOrderWithLines(50);
        // When the scans start (a profile of the scans alone starts recording after this).
        std::fprintf(stderr, "catalogue and order ready after %lld ms\n", static_cast<long long>(setup.elapsed()));
    }

    QString newOrderWithLines(int lines) {
        const QString id = runSync(client->createOrder(QStringLiteral("cb"), QStringLiteral("h"), shop)).orderId;
        for (int i = 0; i < lines; ++i) {
            AddItemRequest r;
            r.orderId = id;
            r.productId = QStringLiteral("product-%1").arg(1000 + i * 37, 6, 10, QLatin1Char('0'));
            r.quantity = 1;
            runSync(client->addItem(r));
        }
        return id;
    }

    // One scan as the till does it: find the product, then add one unit to its line.
    QCoro::Task<> scan(QString barcode, QString orderId) {
        auto found = co_await lookup->searchByBarcode(barcode, orderId, shop);
        if (found.products.empty()) throw std::runtime_error("no product");
        AddItemRequest r;
        r.orderId = orderId;
        r.productId = *found.products.front().id;
        r.quantity = 1;
        r.addToLine = true;
        auto step1 = client->addItem(r);
        co_await step1;
    }
};

World& world() {
    static World w;
    return w;
}

void BM_ScanToLine(benchmark::State& state) {
    auto& w = world();
    int i = 0;
    for (auto _ : state) {
        // Alternate between a product already in the order and one that is not yet (up to 50 new
        // lines over the run, so the order stays near its 50-line size).
        const int product = (i % 2 == 0) ? 1000 + (i % 100) * 37 % 1850 : 60000 + i % 50;
        ++i;
        runSync(w.scan(QStringLiteral("478%1").arg(1000000000LL + product), w.order));
    }
}
BENCHMARK(BM_ScanToLine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TwentyScansTogether(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        const QString order = w.newOrderWithLines(0);
        state.ResumeTiming();
        std::vector<QCoro::Task<>> scans;
        for (int i = 0; i < 20; ++i) scans.push_back(w.scan(QStringLiteral("4781000000777"), order));
        for (auto& s : scans) runSync(std::move(s));
        state.PauseTiming();
        const auto stored = runSync(w.db->dao<OrderDao>().get(order));
        double quantity = 0;
        for (const auto& l : *stored->orderDetail->orderItems) quantity += l.measurementValue.value_or(0.0);
        if (quantity != 20) {
            std::fprintf(stderr, "20 scans ended with quantity %g\n", quantity);
            std::abort();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TwentyScansTogether)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
