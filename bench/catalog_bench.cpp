// The catalogue page's reads on a catalogue of 1,000,000 products (MARVO_BENCH_PRODUCTS sets the
// size; MARVO_BENCH_FILE keeps the catalogue's file for later runs), through the repository the
// page's controller asks, with the till in "shop-1" of three shops:
//   - opening: the all tab, its first page of 10 by creation time and the count;
//   - a one-word search, the next page, a header sort by name and by retail price, another tab;
//   - the store's page and count alone, and the tab labels' figures with the statistics (read
//     apart from the pages, once per search or filter), so that each share shows.
// Each figure is the median (and the slowest) of fresh reads (MARVO_BENCH_RUNS of them, 30 unless set) after one read that warms the caches,
// with the sale index read first (as a running till has it). Reports; asserts nothing. Run from a Release build:
// build/rel/bench/catalog_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "product_catalogue.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace marvo::bench::catalog_bench {
namespace {

// Timed reads per figure (MARVO_BENCH_RUNS; 30 unless set).
int runs() {
    const int asked = qEnvironmentVariableIntValue("MARVO_BENCH_RUNS");
    return asked > 0 ? asked : 30;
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

// Milliseconds of `runs()` reads after a warming one: median and slowest.
void timed(const char* what, double target, const std::function<QString()>& read) {
    const QString note = read();
    std::vector<double> ms;
    for (int i = 0, n = runs(); i < n; ++i) {
        QElapsedTimer t;
        t.start();
        read();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-52s median %8.2f ms, slowest %8.2f ms (target %3.0f ms: %s)  %s\n", what, median, ms.back(), target,
                median <= target ? "met" : "MISSED", qPrintable(note));
    std::fflush(stdout);
}

CatalogSearchFilter opening() { return {}; }

}  // namespace
}  // namespace marvo::bench::catalog_bench

int main(int argc, char** argv) {
    using namespace marvo::bench::catalog_bench;
    QCoreApplication app(argc, argv);
    const int size = qEnvironmentVariableIsSet("MARVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS") : 1000000;
    QTemporaryDir dir;
    auto db = bench::openCatalogue(dir, size);
    storeShops(*db);
    runSync(db->dao<ProductSearchDao>().prepareSaleSearch());
    std::printf("sale index ready: %s\n", db->dao<ProductSearchDao>().saleIndex()->ready() ? "yes" : "no");
    CatalogRepositoryImpl repo{*db, db->dao<ProductSearchDao>(), db->dao<ShopDao>(),
                               [] { return std::optional<QString>(QStringLiteral("shop-1")); }};
    const auto page = [&](CatalogSearchFilter filter) {
        return [&repo, filter] {
            const CatalogPageResult result = runSync(repo.getProducts(filter));
            return QStringLiteral("%1 rows, %2 listed, first %3")
                .arg(result.products.size())
                .arg(result.count)
                .arg(result.products.empty() ? QString() : result.products.front().id);
        };
    };

    timed("opening: all tab, page 1 of 10 and count", 30, page(opening()));
    CatalogSearchFilter search = opening();
    search.query = QStringLiteral("milk");
    timed("one-word search \"milk\"", 30, page(search));
    CatalogSearchFilter next = opening();
    next.page = 2;
    timed("next page (page 2 of the all tab)", 30, page(next));
    CatalogSearchFilter byName = opening();
    byName.sort = {CatalogSortColumn::name, SortDirection::asc};
    timed("header sort: name ascending", 30, page(byName));
    CatalogSearchFilter byPrice = opening();
    byPrice.sort = {CatalogSortColumn::retailPrice, SortDirection::desc};
    timed("header sort: retail price descending", 30, page(byPrice));
    CatalogSearchFilter active = opening();
    active.productQuantityTab = ProductQuantityTab::active;
    timed("active tab, page 1", 30, page(active));

    // The page and the count as the store answers them, without the figures each page carries.
    auto index = db->dao<ProductSearchDao>().saleIndex();
    const auto storePage = [&](const QString& text) {
        return [&db, index, text] {
            return runSync(db->read([index, text](Sql& sql) {
                ProductCatalogQuery q;
                q.search = text;
                q.stockShopIds = std::vector<QString>(bench::shops.begin(), bench::shops.end());
                q.currentShopId = QStringLiteral("shop-1");
                q.limit = 10;
                const qint64 count = ProductSearchDao::countCatalog(sql, q, index.get());
                const auto rows = ProductSearchDao::searchCatalog(sql, q, index.get());
                return QStringLiteral("%1 rows, %2 listed").arg(rows.size()).arg(count);
            }));
        };
    };
    timed("store alone: page 1 and count, all tab", 30, storePage({}));
    timed("store alone: page 1 and count, \"milk\"", 30, storePage(QStringLiteral("milk")));

    // The tab labels' figures and the statistics, as the page reads them beside its pages.
    const auto figures = [&](CatalogSearchFilter filter) {
        return [&repo, filter] {
            const CatalogStatistics stats = runSync(repo.getStatistics(filter));
            return QStringLiteral("%1 listed, %2 units").arg(stats.totalCount).arg(stats.allQuantity, 0, 'f', 0);
        };
    };
    timed("tab counts and statistics: all tab", 100, figures(opening()));
    timed("tab counts and statistics: \"milk\"", 100, figures(search));
    return 0;
}
