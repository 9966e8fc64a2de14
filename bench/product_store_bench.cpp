// The product store on a catalogue of 100,000 products (1-3 barcodes each, stock in 3 shops,
// prices): barcode lookup, sale word search, catalogue query, and one 500-product server page.
// Run from a Release build: build/rel/bench/product_store_bench

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

constexpr int catalogueSize = 100000;

const QStringList kinds{"Молоко", "Кефир", "Сыр", "Хлеб", "Масло", "Сок", "Вода", "Чай", "Кофе", "Сахар",
                        "Milk", "Juice", "Water", "Tea", "Coffee", "Bread", "Butter", "Cheese", "Yogurt", "Rice"};
const QStringList makers{"Простоквашино", "Домик", "Valio", "Nestle", "Lipton", "Jacobs", "Ряба", "Агуша", "Danone",
                         "Bonduelle", "Barilla", "Heinz", "Черноголовка", "Байкал", "Alpro", "Zewa", "Fairy", "Borjomi"};
const QStringList shops{"shop-1", "shop-2", "shop-3"};

ProductSnapshot makeProduct(int i, std::mt19937& rng, const QString& suffix = {}) {
    ProductTableData p;
    p.id = QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0'));
    p.name = kinds[static_cast<int>(rng() % kinds.size())] + u' ' + makers[static_cast<int>(rng() % makers.size())] +
             QStringLiteral(" %1%2").arg(rng() % 2000).arg(suffix);
    p.sku = QStringLiteral("SKU-%1").arg(i);
    p.barcode = QStringLiteral("478%1").arg(1000000000LL + i);
    // A product's creation time is its own: the same in every page that carries it.
    p.createdAt = QStringLiteral("2024-%1-%2T10:00:00Z").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i / 12 % 28, 2, 10, QLatin1Char('0'));
    p.retailPrice = 1000.0 + rng() % 50000;
    std::vector<ProductBarcodeTableData> barcodes;
    for (unsigned b = rng() % 3; b > 0; --b) barcodes.push_back({p.id, QStringLiteral("29%1%2").arg(i).arg(b), {}});
    std::vector<ProductShopStockTableData> stocks;
    std::vector<ProductShopPriceTableData> prices;
    for (const auto& shop : shops) {
        ProductShopStockTableData s;
        s.productId = p.id;
        s.shopId = shop;
        s.totalActiveMeasurementValue = static_cast<double>(rng() % 4);
        s.totalMeasurementValue = s.totalActiveMeasurementValue;
        stocks.push_back(s);
        ProductShopPriceTableData price;
        price.productId = p.id;
        price.shopId = shop;
        price.retailPrice = *p.retailPrice;
        price.supplyPrice = *p.retailPrice * 0.8;
        price.retailCurrency = "UZS";
        prices.push_back(price);
    }
    return ProductSnapshot(p, barcodes, stocks, prices);
}

struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<MarvoSqliteDatabase> db;
};

Catalogue& catalogue() {
    static Catalogue c = [] {
        Catalogue out;
        DatabaseOpenOptions options;
        options.path = out.dir.filePath(QStringLiteral("marvo.sqlite"));
        out.db = runSync(MarvoSqliteDatabase::open(true, options));
        std::mt19937 rng(7);
        for (int start = 0; start < catalogueSize; start += 5000) {
            std::vector<ProductSnapshot> page;
            for (int i = start; i < start + 5000; ++i) page.push_back(makeProduct(i, rng));
            runSync(out.db->write(ProductDao::tables(), [page](Sql& sql) { ProductDao::putAll(sql, page); }));
        }
        return out;
    }();
    return c;
}

ProductSearchDao::SaleSearch saleSearch(const QString& text) {
    ProductSearchDao::SaleSearch s;
    s.text = text;
    s.shopId = QStringLiteral("shop-1");
    s.limit = 10;
    s.page = 1;
    s.includeAdditionalBarcodes = true;
    s.exactMatchFilter = [](const ProductSnapshot&) { return true; };
    return s;
}

void barcodeLookup(benchmark::State& state) {
    auto& dao = catalogue().db->dao<ProductDao>();
    int i = 0;
    for (auto _ : state) {
        auto found = runSync(dao.barcodeSearch(QStringLiteral("478%1").arg(1000000000LL + (i++ * 7919) % catalogueSize)));
        benchmark::DoNotOptimize(found);
    }
}

void saleWordSearch(benchmark::State& state) {
    auto& dao = catalogue().db->dao<ProductSearchDao>();
    for (auto _ : state) {
        auto result = runSync(dao.searchForSale(saleSearch(QStringLiteral("МОЛОКО прост"))));
        benchmark::DoNotOptimize(result);
        state.counters["matches"] = static_cast<double>(result.total);
    }
}

// The same search with the statements alone, without the index: the figure the index improves on.
void saleWordSearchWithoutIndex(benchmark::State& state) {
    auto& db = *catalogue().db;
    const auto search = saleSearch(QStringLiteral("МОЛОКО прост"));
    const auto words = ProductSearchDao::wordsOf(search.text);
    for (auto _ : state) {
        auto result = runSync(db.read([words, search](Sql& sql) { return ProductSearchDao::wordSearch(sql, words, search, false); }));
        benchmark::DoNotOptimize(result);
    }
}

ProductCatalogQuery catalogueQuery() {
    ProductCatalogQuery q;
    q.search = QStringLiteral("кефир");
    q.order = ProductCatalogOrder::name;
    q.descending = false;
    q.limit = 50;
    q.offset = 0;
    return q;
}

void catalogueTextQuery(benchmark::State& state) {
    auto& dao = catalogue().db->dao<ProductSearchDao>();
    for (auto _ : state) {
        auto result = runSync(dao.searchCatalog(catalogueQuery()));
        benchmark::DoNotOptimize(result);
    }
}

void catalogueTextQueryWithoutIndex(benchmark::State& state) {
    auto& db = *catalogue().db;
    for (auto _ : state) {
        auto ids = runSync(db.read([](Sql& sql) {
            const SearchSql st = ProductSearchDao::catalogStatement(catalogueQuery(), QStringLiteral("p.id"), false);
            Query q = sql.query(st.text, st.variables);
            int n = 0;
            while (q.next()) ++n;
            return n;
        }));
        benchmark::DoNotOptimize(ids);
    }
}

// Every product of the page changes: a new name, new prices and stock, its additional barcodes
// drawn anew. Repeated runs go on to the next products rather than writing the same pages again.
void serverPageOverExistingRows(benchmark::State& state) {
    auto& dao = catalogue().db->dao<ProductDao>();
    static std::mt19937 rng(11);
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ProductSnapshot> page;
        const int start = (round++ * 500) % catalogueSize;
        for (int i = start; i < start + 500; ++i) page.push_back(makeProduct(i, rng, QStringLiteral(" v%1").arg(round)));
        state.ResumeTiming();
        const bool written = runSync(dao.addBulk(std::move(page)));
        if (!written) state.SkipWithError("page not written");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    catalogue();
    benchmark::RegisterBenchmark("barcode lookup", barcodeLookup)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sale search, two words, first page", saleWordSearch)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sale search without the index", saleWordSearchWithoutIndex)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("catalogue query, text and sort", catalogueTextQuery)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue query without the index", catalogueTextQueryWithoutIndex)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("server page of 500 over existing rows", serverPageOverExistingRows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
