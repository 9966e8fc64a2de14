// The catalogue filter panel's narrowing on a catalogue of 1,000,000 products (MARVO_BENCH_PRODUCTS
// sets the size; MARVO_BENCH_FILE keeps the catalogue's file, with its kept sums, for later runs):
// each filter of the panel alone and combined, its first page of 50 with the count, then its
// statistics, through the repository the page's controller asks, with the till in "shop-1" of
// three shops. The catalogue's products (bench/product_catalogue.h) get a brand, a unit, a free
// price every tenth one, a category and a supplier (describeForTheFilter below). Each figure is
// the median and the slowest of MARVO_BENCH_RUNS reads (5 unless set) after one that warms the
// caches, with the machine's load beside it, and the first one's ("first": a filter's first use
// reads the columns it tests into memory; a price in chosen shops, for each choice). Reports;
// asserts nothing. Run from a Release build:
//   build/bench/bench/catalog_filter_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "product_catalogue.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace marvo::bench::catalog_filter_bench {
namespace {

int runs() {
    const int asked = qEnvironmentVariableIntValue("MARVO_BENCH_RUNS");
    return asked > 0 ? asked : 5;
}

// The one-minute load of the machine, as /proc/loadavg gives it.
QString load() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

void storeShops(MarvoSqliteDatabase& db) {
    CompanyTableData company;
    company.id = QStringLiteral("c1");
    company.name = QStringLiteral("Company");
    runSync(db.dao<CompanyDao>().replace(company));
    std::vector<ShopSnapshot> rows;
    for (const auto& id : shops) {
        ShopSnapshot s;
        s.shop.id = id;
        s.shop.companyId = QStringLiteral("c1");
        s.shop.name = QStringLiteral("Shop ") + id;
        rows.push_back(s);
    }
    runSync(db.dao<ShopDao>().replaceAll(std::move(rows)));
}

// Brands, units, free prices, categories and suppliers (once: a kept file has them), every
// product goods: brand "brand-<row mod 100>", unit "unit-<row mod 4>", a free price every tenth
// product, category "cat-<row mod 200>" (and "cat-small" for one in a thousand), supplier
// "sup-<row mod 50>".
void describeForTheFilter(MarvoSqliteDatabase& db) {
    runSync(db.write({}, [](Sql& sql) {
        const auto any = sql.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM product_category_link)"));
        if (any && std::get<qint64>(*any) != 0) return;
        sql.exec(QStringLiteral("UPDATE products SET product_type_id = ?, brand_id = 'brand-' || (rowid % 100),"
                                " measurement_unit_id = 'unit-' || (rowid % 4), free_price = (rowid % 10 = 0)"),
                 {QString::fromLatin1(product_types::product)});
        sql.execScript(QStringLiteral(
            "INSERT INTO product_category_link (product_id, category_id) SELECT id, 'cat-' || (rowid % 200) FROM products;"
            " INSERT INTO product_category_link (product_id, category_id) SELECT id, 'cat-small' FROM products WHERE rowid % 1000 = 3;"
            " INSERT INTO product_suppliers (product_id, supplier_id) SELECT id, 'sup-' || (rowid % 50) FROM products;"));
    }));
}

struct Filter {
    const char* name;
    std::function<void(CatalogSearchFilter&)> set;
};

// The catalogue's retail prices run from 1,000 to 51,000, the same in every shop; supply prices
// are 0.8 of them.
std::vector<Filter> filters() {
    using F = CatalogSearchFilter;
    return {
        {"one SKU", [](F& f) { f.skus = {QStringLiteral("SKU-500000")}; }},
        {"three SKUs and retail from 1,000", [](F& f) {
             f.skus = {QStringLiteral("SKU-1"), QStringLiteral("SKU-2"), QStringLiteral("SKU-3")};
             f.retailPrice = CatalogPriceRange{1000, {}};
         }},
        {"retail 1,000-1,100 (0.2 %)", [](F& f) { f.retailPrice = CatalogPriceRange{1000, 1100}; }},
        {"retail 1,000-1,100, active tab", [](F& f) {
             f.retailPrice = CatalogPriceRange{1000, 1100};
             f.productQuantityTab = ProductQuantityTab::active;
         }},
        {"supply up to 900 (0.2 %)", [](F& f) { f.supplyPrice = CatalogPriceRange{{}, 900}; }},
        {"retail 1,000-1,100 and supply 800-850", [](F& f) {
             f.retailPrice = CatalogPriceRange{1000, 1100};
             f.supplyPrice = CatalogPriceRange{800, 850};
         }},
        {"retail 1,000-1,100 and \"milk\"", [](F& f) {
             f.retailPrice = CatalogPriceRange{1000, 1100};
             f.query = QStringLiteral("milk");
         }},
        {"retail 1,000-1,100 in shop-2", [](F& f) {
             f.retailPrice = CatalogPriceRange{1000, 1100};
             f.shopIds = {QStringLiteral("shop-2")};
         }},
        // Another choice of shops for the same range, then two shops: their prices made again.
        {"retail 1,000-1,100 in shop-3", [](F& f) {
             f.retailPrice = CatalogPriceRange{1000, 1100};
             f.shopIds = {QStringLiteral("shop-3")};
         }},
        {"retail 1,000-1,100 in shop-1 and shop-3", [](F& f) {
             f.retailPrice = CatalogPriceRange{1000, 1100};
             f.shopIds = {QStringLiteral("shop-1"), QStringLiteral("shop-3")};
         }},
        {"supply up to 900 in shop-2", [](F& f) {
             f.supplyPrice = CatalogPriceRange{{}, 900};
             f.shopIds = {QStringLiteral("shop-2")};
         }},
        {"retail 1,000-6,000 (10 %)", [](F& f) { f.retailPrice = CatalogPriceRange{1000, 6000}; }},
        {"retail from 26,000 (half)", [](F& f) { f.retailPrice = CatalogPriceRange{26000, {}}; }},
        {"a brand (1 %)", [](F& f) { f.brandIds = {QStringLiteral("brand-7")}; }},
        {"two brands (2 %)", [](F& f) { f.brandIds = {QStringLiteral("brand-7"), QStringLiteral("brand-8")}; }},
        {"a category (0.5 %)", [](F& f) { f.categoryIds = {QStringLiteral("cat-7")}; }},
        {"a small category (0.1 %)", [](F& f) { f.categoryIds = {QStringLiteral("cat-small")}; }},
        {"a supplier (2 %)", [](F& f) { f.supplierIds = {QStringLiteral("sup-7")}; }},
        {"a unit (25 %)", [](F& f) { f.measurementUnitIds = {QStringLiteral("unit-1")}; }},
        {"free price only (10 %)", [](F& f) { f.showFreePrice = ShowFreePrice::on; }},
        {"no free price (90 %)", [](F& f) { f.showFreePrice = ShowFreePrice::off; }},
        {"shop-2 chosen (every product)", [](F& f) { f.shopIds = {QStringLiteral("shop-2")}; }},
        {"a brand and a category (0.5 %)", [](F& f) {
             f.brandIds = {QStringLiteral("brand-7")};
             f.categoryIds = {QStringLiteral("cat-7")};
         }},
        {"a category and retail 1,000-6,000", [](F& f) {
             f.categoryIds = {QStringLiteral("cat-7")};
             f.retailPrice = CatalogPriceRange{1000, 6000};
         }},
        {"a brand, no free price, in shop-2", [](F& f) {
             f.brandIds = {QStringLiteral("brand-7")};
             f.showFreePrice = ShowFreePrice::off;
             f.shopIds = {QStringLiteral("shop-2")};
         }},
        {"a supplier, active tab, by retail price", [](F& f) {
             f.supplierIds = {QStringLiteral("sup-7")};
             f.productQuantityTab = ProductQuantityTab::active;
             f.sort = {CatalogSortColumn::retailPrice, SortDirection::desc};
         }},
        {"a brand, a unit and \"milk\"", [](F& f) {
             f.brandIds = {QStringLiteral("brand-7")};
             f.measurementUnitIds = {QStringLiteral("unit-3")};
             f.query = QStringLiteral("milk");
         }},
    };
}

// Milliseconds of `runs()` reads after a warming one: median and slowest, and what the last told;
// the warming one's too (the first read of a filter's columns in memory).
void timed(const QString& what, double target, const std::function<QString()>& read) {
    QElapsedTimer warming;
    warming.start();
    read();
    const double first = double(warming.nsecsElapsed()) / 1e6;
    std::vector<double> ms;
    QString note;
    for (int i = 0, n = runs(); i < n; ++i) {
        QElapsedTimer t;
        t.start();
        note = read();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-58s median %9.2f ms, slowest %9.2f ms (target %3.0f ms: %-6s) load %s  %s, first %.0f ms\n", qPrintable(what),
                median, ms.back(), target, median <= target ? "met" : "MISSED", qPrintable(load()), qPrintable(note), first);
    std::fflush(stdout);
}

}  // namespace
}  // namespace marvo::bench::catalog_filter_bench

int main(int argc, char** argv) {
    using namespace marvo::bench::catalog_filter_bench;
    QCoreApplication app(argc, argv);
    const int size = qEnvironmentVariableIsSet("MARVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS") : 1000000;
    QTemporaryDir dir;
    auto db = marvo::bench::openCatalogue(dir, size);
    storeShops(*db);
    QElapsedTimer t;
    t.start();
    describeForTheFilter(*db);
    runSync(db->dao<ProductSearchDao>().prepareSaleSearch());
    CatalogRepositoryImpl repo{*db, db->dao<ProductSearchDao>(), db->dao<ShopDao>(),
                               [] { return std::optional<QString>(QStringLiteral("shop-1")); }};
    // The first read that needs the kept sums makes them (or catches them up).
    CatalogSearchFilter active;
    active.productQuantityTab = ProductQuantityTab::active;
    runSync(repo.getProducts(active));
    runSync(repo.getStatistics(active));
    // The copy of the kept rows in memory read whole, as the page's first figures of a text read
    // it (so that each filter's first read below is that of its own columns alone).
    CatalogSearchFilter text;
    text.query = QStringLiteral("milk");
    QElapsedTimer copying;
    copying.start();
    runSync(repo.getStatistics(text));
    std::printf("the copy of the kept rows read whole in %lld ms (a text's figures)\n", static_cast<long long>(copying.elapsed()));
    std::printf("store ready in %lld s (%d products)\n", static_cast<long long>(t.elapsed() / 1000), size);
    const QString only = qEnvironmentVariable("MARVO_BENCH_ONLY");  // a part of a filter's name
    for (const Filter& filter : filters()) {
        if (!only.isEmpty() && !QString::fromUtf8(filter.name).contains(only)) continue;
        CatalogSearchFilter f;
        f.limit = 50;
        filter.set(f);
        timed(QStringLiteral("page: ") + QString::fromUtf8(filter.name), 30, [&repo, f] {
            const CatalogPageResult result = runSync(repo.getProducts(f));
            return QStringLiteral("%1 rows, %2 listed").arg(result.products.size()).arg(result.count);
        });
        timed(QStringLiteral("statistics: ") + QString::fromUtf8(filter.name), 100, [&repo, f] {
            const CatalogStatistics stats = runSync(repo.getStatistics(f));
            return QStringLiteral("%1 listed").arg(stats.totalCount);
        });
    }
    return 0;
}
