// The catalogue page's reads on a catalogue of 1,000,000 products (MARVO_BENCH_PRODUCTS sets the
// size; MARVO_BENCH_FILE keeps the catalogue's file for later runs, MARVO_BENCH_NO_WRITES leaves out
// the bulk writes at the end, which add products to it, MARVO_BENCH_KEEP_SUMS keeps the file's kept
// sums instead of making them again, MARVO_BENCH_WRITES_ONLY times only the reads right after a
// write, MARVO_BENCH_MAKING_ONLY only the first catalogue read that makes them and the same waits
// without it, MARVO_BENCH_WHOLE_PASS_ONLY only the read with every product noted as written (below;
// with MARVO_BENCH_KEEP_SUMS the first read before it makes nothing), MARVO_BENCH_NO_CARTS and
// MARVO_BENCH_NO_SCANS leave the cart writes or the scans out of those), through the repository the
// page's controller asks, with the till in "shop-1" of three shops:
//   - opening: the all tab, its first page of 10 by creation time and the count;
//   - a till whose shop ("shop-4") lacks a stock row for 1 % of the products: its opening, its
//     active tab, a price sort, its figures, and its opening right after a write (of one product's
//     stock, of one product's price, of a server page of 500 products), as in a shop stocking every product
//     (there also its active tab and its sorts by stock and by retail price after a server page, which
//     catch the kept rows up);
//   - a one-word search, the next page, header sorts by name, retail price and stock, the active
//     and out-of-stock tabs, a search in a tab sorted by stock and by a price (with the first such
//     read alone, which reads the copy of the kept rows into memory, and the memory it takes);
//   - the store's page and count alone, and the tab labels' figures with the statistics (read
//     apart from the pages, once per search or filter), so that each share shows;
//   - a name sort inside a stock tab;
//   - the first catalogue read of the store (which makes the kept counts and sums; they are
//     dropped first, so that every run makes them), with the opening asked beside it (from the
//     read's start to its first page) and again every 100 ms while the making runs, without a text
//     and with one by turns (MARVO_BENCH_NO_OPENINGS leaves them out), with barcode scans asked one after the other
//     meanwhile (the slowest tells the longest job the making holds the database for) and cart writes
//     (which also wait for the store file's lock), the next catalogue read once every product
//     is noted as written (as after a wipe and a fresh download), and what the
//     catalogue's triggers add to a bulk write of products as the inbound sync makes it: 20,000
//     new products and 20,000 changed ones (stock and prices), in pages of 5,000, without the
//     triggers, with the stock-row counts' alone and with the kept sums' too, and the next catalogue read after them (which works out the written
//     products' sums), and the next text read in a tab (which reads their kept rows into memory);
//   - the real page over the repository in a window of 1366x768, the grid scrolled by the wheel
//     through 50 rows a page and the next page asked at its end, 20 pages on: the longest gap between
//     two turns of the event loop during each page (median and slowest over the pages).
// Each figure is the median (and the slowest) of fresh reads (MARVO_BENCH_RUNS of them, 30 unless set) after one read that warms the caches,
// with the sale index read first (as a running till has it). Reports; asserts nothing. Run from a Release build:
// build/rel/bench/catalog_bench
// The filter panel's narrowing is timed by bench/catalog_filter_bench.cpp.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/catalog/data/catalog_kept_sums.h"
#if __has_include("features/catalog/data/catalog_kept_columns.h")
#include "features/catalog/data/catalog_kept_columns.h"
#define MARVO_BENCH_KEPT_COPY 1
#endif
#include "features/catalog/data/catalog_repository_impl.h"
#include "features/catalog/data/catalog_stock_coverage.h"
#include "features/catalog/presentation/catalog_controllers.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "product_catalogue.h"
#include "support/permission_tree.h"
#include "support/run_sync.h"
#include "loop_gap.h"

using namespace marvo;
using marvo::test::runSync;

namespace marvo::bench::catalog_bench {
namespace {

// Timed reads per figure (MARVO_BENCH_RUNS; 30 unless set).
int runs() {
    const int asked = qEnvironmentVariableIntValue("MARVO_BENCH_RUNS");
    return asked > 0 ? asked : 30;
}

// The shop that lacks a stock row for every hundredth product.
const QString gapShop = QStringLiteral("shop-4");

void storeShops(MarvoSqliteDatabase& db) {
    CompanyTableData company;
    company.id = QStringLiteral("c1");
    company.name = QStringLiteral("Company");
    runSync(db.dao<CompanyDao>().replace(company));
    std::vector<ShopSnapshot> rows;
    for (const auto& id : shops + QStringList{gapShop}) {
        ShopSnapshot s;
        s.shop.id = id;
        s.shop.companyId = QStringLiteral("c1");
        s.shop.name = QStringLiteral("Shop ") + id;
        rows.push_back(s);
    }
    runSync(db.dao<ShopDao>().replaceAll(std::move(rows)));
}

// Only the reads right after a write (MARVO_BENCH_WRITES_ONLY), so that a profile holds little else.
bool writesOnly() { return qEnvironmentVariableIsSet("MARVO_BENCH_WRITES_ONLY"); }

// Milliseconds of `runs()` reads after a warming one: median and slowest.
void timed(const char* what, double target, const std::function<QString()>& read) {
    if (writesOnly()) return;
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

// Milliseconds of one read.
double once(const std::function<QString()>& read) {
    if (writesOnly()) return 0;
    QElapsedTimer t;
    t.start();
    read();
    return double(t.nsecsElapsed()) / 1e6;
}

// The process's resident memory in MB (from /proc/self/status; 0 elsewhere).
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// The catalogue's products are goods: only goods count towards the stock figures, and a product
// without a type is none.
ProductSnapshot asGoods(const ProductSnapshot& made) {
    ProductTableData product = made.product();
    product.productTypeId = QString::fromLatin1(product_types::product);
    return made.withProduct(std::move(product));
}

// The same for the products of the catalogue's file (once: a kept file has them).
void makeEveryProductGoods(MarvoSqliteDatabase& db) {
    runSync(db.write({}, [](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE products SET product_type_id = ? WHERE product_type_id IS NULL"),
                 {QString::fromLatin1(product_types::product)});
    }));
}

// Milliseconds to write products first..first+count (changed: `seed` picks other stock and
// prices) in pages of 5,000 through the store's own write.
double bulkWrite(MarvoSqliteDatabase& db, int first, int count, unsigned seed) {
    std::mt19937 rng(seed);
    QElapsedTimer t;
    t.start();
    for (int start = first; start < first + count; start += 5000) {
        std::vector<ProductSnapshot> page;
        for (int i = start; i < std::min(first + count, start + 5000); ++i) page.push_back(asGoods(bench::makeProduct(i, rng)));
        runSync(db.write(ProductDao::tables(), [page](Sql& sql) { ProductDao::putAll(sql, page); }));
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Drops the catalogue's triggers (the next catalogue read makes them again with the counts and sums).
void dropCatalogueTriggers(MarvoSqliteDatabase& db) {
    runSync(db.write({}, [](Sql& sql) {
        std::vector<QString> names;
        Query q = sql.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND"
                                           " (name LIKE 'catalog\\_sums\\_%' ESCAPE '\\' OR name LIKE 'catalog\\_row\\_counts\\_%' ESCAPE '\\')"));
        while (q.next()) names.push_back(sqlValueText(q.value(0)));
        for (const auto& name : names) sql.execScript(QStringLiteral("DROP TRIGGER \"%1\"").arg(name));
    }));
}

QtMessageHandler plainMessages = nullptr;  // Qt's own, for every other message

// The user's grants for every part of the catalogue page.
void storeGrants(MarvoSqliteDatabase& db) {
    runSync(db.dao<UserPermissionsDao>().replace(test::permissionsOf(
        {{"catalog-operations", true}, {"product-supply-price", true}, {"catalog-statistics", true}, {"product-excel-export", true}})));
}

// Turns the event loop until `done` (false after `ms` milliseconds).
bool turnUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents();
    }
    return true;
}

// The real page scrolled through `pages` pages of 50: the longest loop gap of each page, in ms.
std::vector<double> scrollGaps(const std::shared_ptr<CatalogRepository>& repo, int pages) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    CatalogSearchFilter filter;
    filter.limit = 50;
    const CatalogControllers controllers =
        makeCatalogControllers(repo, CatalogOpening{filter, CatalogTableScope{QStringLiteral("c1"), QStringLiteral("shop-1")}});
    auto bloc = controllers.grid;
    controllers.columns->add(LoadTableSettings{});
    bloc->add(GetCatalogProducts{filter});
    QWidget window;
    auto* page = new CatalogPage(controllers, [](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(page);
    window.resize(1366, 768);
    window.show();
    const auto shownPage = [&](int n) {
        return [&, n] {
            return bloc->state().productsStatus == RequestStatus::success && bloc->state().filter.page == n &&
                   page->model()->rowCount() == 50;
        };
    };
    std::vector<double> gaps;
    int bottoms = 0;  // pages scrolled to their last row
    if (!turnUntil(shownPage(1))) {
        std::printf("the page never showed its first page\n");
        controllers.close();
        return gaps;
    }
    LongestLoopGap gap;
    QWidget* viewport = page->table()->viewport();
    for (int n = 1; n <= pages; ++n) {
        gap.reset();
        gap.start();
        // Down the page a wheel notch at a time (each handled by the loop, as the system's would be).
        for (int notch = 0; notch < 20; ++notch) {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QApplication::postEvent(viewport, new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            for (int k = 0; k < 3; ++k) QApplication::processEvents();
        }
        const QScrollBar* bar = page->table()->verticalScrollBar();
        if (bar->maximum() > 0 && bar->value() == bar->maximum()) ++bottoms;
        // At its end the next page is asked for and comes in.
        bloc->add(ChangeCatalogPage{n + 1});
        if (!turnUntil(shownPage(n + 1))) std::printf("page %d never came\n", n + 1);
        gap.stop();
        gaps.push_back(gap.longestMs());
    }
    std::printf("pages scrolled to their last row: %d of %d\n", bottoms, pages);
    controllers.close();
    return gaps;
}

// Stock rows of the gap shop for 99 % of the products (once: a kept file has them).
void stockTheGapShop(MarvoSqliteDatabase& db) {
    runSync(db.write({}, [](Sql& sql) {
        const auto any = sql.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM product_shop_stocks WHERE shop_id = ?)"), {gapShop});
        if (any && std::get<qint64>(*any) != 0) return;
        sql.exec(QStringLiteral("INSERT INTO product_shop_stocks (product_id, shop_id, total_measurement_value,"
                                " total_active_measurement_value) SELECT id, ?, rowid % 4, rowid % 4 FROM products"
                                " WHERE rowid % 100 <> 0"),
                 {gapShop});
    }));
}

// Drops the kept counts and sums, so that the next catalogue read makes them.
void dropKeptTables(MarvoSqliteDatabase& db) {
    runSync(db.write({}, [](Sql& sql) {
        // (The link of the kept file's state too, where the kept sums have a file of their own.)
        sql.execScript(QStringLiteral("DROP TABLE IF EXISTS catalog_product_sums; DROP TABLE IF EXISTS catalog_row_counts;"
                                      " DROP TABLE IF EXISTS catalog_sums_link;"));
    }));
}

// What a read that makes the kept counts and sums costs the till: its whole time, and the waits of
// scans asked one after the other while it runs (each a barcode lookup, the next asked as soon as
// one is answered), the longest of which is the longest job the making holds the database for;
// beside them, cart writes asked the same way (each a small order written, 5 ms apart), which
// also wait for any lock of the store's file the making holds.
struct Waits {
    std::size_t count = 0;
    double median = 0;
    double slowest = 0;
};
// Sale searches typed after a write: per text, how long each waited and how many of them the
// sale index answered (the others the statements).
struct Typed {
    QString text;
    std::vector<double> ms;
    int fromIndex = 0;
};
struct Making {
    double ms = 0;
    Waits scans;
    Waits writes;
    std::vector<Typed> typed;
};
Waits waitsOf(std::vector<double> waits) {
    Waits w;
    w.count = waits.size();
    std::sort(waits.begin(), waits.end());
    if (!waits.empty()) {
        w.slowest = waits.back();
        w.median = waits[waits.size() / 2];
    }
    return w;
}
// The sale searches the index answered so far (-1 where the index does not count them).
template <typename Stats>
qint64 saleAnswersOf(const Stats& stats) {
    if constexpr (requires { stats.saleAnswers; }) {
        return stats.saleAnswers;
    } else {
        return -1;
    }
}

// A pause of `ms` on the event loop.
QCoro::Task<> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Until `done`: every 2 s a server page of 500 products renamed, their stock run out or back in
// every shop (more changes than a search takes in itself: the index's catch-up is asked), then, 300
// ms after it,
// "м", "мо" and "молоко" typed 150 ms apart in the till's shop, as a cashier looking for a product
// while the sync writes.
QCoro::Task<> typeAfterWrites(MarvoSqliteDatabase& db, const bool& done, std::vector<Typed>& typed) {
    const std::vector<QString> texts{QStringLiteral("м"), QStringLiteral("мо"), QStringLiteral("молоко")};
    for (const auto& text : texts) typed.push_back({text, {}, 0});
    auto reading = db.read([](Sql& sql) {
        std::vector<QString> ids;
        for (int i = 0; i < 500; ++i) ids.push_back(QStringLiteral("product-%1").arg(11 + i * 1993, 6, 10, QLatin1Char('0')));
        return ProductDao::hydrateIds(sql, ids);
    });
    const std::vector<ProductSnapshot> page = co_await std::move(reading);
    const auto index = db.dao<ProductSearchDao>().saleIndex();
    for (int round = 0; !done; ++round) {
        co_await pause(2000);
        if (done) break;
        std::vector<ProductSnapshot> changed;
        for (const auto& product : page) {
            ProductTableData row = product.product();
            row.name = row.name.value_or(QString()) + QStringLiteral(" r%1").arg(round);
            std::vector<ProductShopStockTableData> stocks = product.shopStocks();
            for (auto& stock : stocks) stock.totalActiveMeasurementValue = stock.totalMeasurementValue = double(round % 2 * 3);
            changed.push_back(product.withProduct(std::move(row)).withShopStocks(std::move(stocks)));
        }
        auto writing = db.write(ProductDao::tables(), [changed](Sql& sql) { ProductDao::putAll(sql, changed); });
        co_await std::move(writing);
        co_await pause(300);
        for (auto& t : typed) {
            ProductSearchDao::SaleSearch search;
            search.text = t.text;
            search.shopId = QStringLiteral("shop-1");
            search.includeAdditionalBarcodes = true;
            const qint64 before = saleAnswersOf(index->stats());
            QElapsedTimer w;
            w.start();
            auto searching = db.dao<ProductSearchDao>().searchForSale(search);
            co_await std::move(searching);
            t.ms.push_back(double(w.nsecsElapsed()) / 1e6);
            if (saleAnswersOf(index->stats()) > before) ++t.fromIndex;
            co_await pause(150);
        }
    }
}

Making whileScanning(MarvoSqliteDatabase& db, const std::function<QCoro::Task<>()>& read) {
    bool done = false;
    std::vector<double> scanWaits;
    std::vector<double> writeWaits;
    std::vector<Typed> typed;
    const bool typing = qEnvironmentVariableIsSet("MARVO_BENCH_TYPING");
    const bool scans = !qEnvironmentVariableIsSet("MARVO_BENCH_NO_SCANS");
    const auto scanning = [&]() -> QCoro::Task<> {
        for (int i = 0;; ++i) {  // until `done`, set by the run while this waits
            if (!scans || done) break;
            QElapsedTimer w;
            w.start();
            auto scan = db.dao<ProductDao>().barcodeSearch(QStringLiteral("478%1").arg(1000000000LL + (i * 7919) % 1000));
            co_await std::move(scan);
            scanWaits.push_back(double(w.nsecsElapsed()) / 1e6);
        }
    };
    const bool carts = !qEnvironmentVariableIsSet("MARVO_BENCH_NO_CARTS");
    const auto writing = [&]() -> QCoro::Task<> {
        for (int i = 0;; ++i) {
            if (!carts || done) break;
            OrderSnapshot order;
            order.id = QStringLiteral("bench-cart-%1").arg(i % 20);
            order.orderStatus = QStringLiteral("open");
            order.orderType = QStringLiteral("SALE");
            order.createdAt = QStringLiteral("2026-01-02 10:00:00");
            order.localRevision = i;
            QElapsedTimer w;
            w.start();
            auto put = db.dao<OrderDao>().put(std::move(order));
            co_await std::move(put);
            writeWaits.push_back(double(w.nsecsElapsed()) / 1e6);
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(5);
            co_await pause;
        }
    };
    const auto both = [&]() -> QCoro::Task<> {
        auto reading = read();
        auto scans = scanning();
        auto writes = writing();
        std::optional<QCoro::Task<>> typer;
        if (typing) typer.emplace(typeAfterWrites(db, done, typed));
        co_await std::move(reading);
        done = true;
        co_await std::move(scans);
        co_await std::move(writes);
        if (typer) co_await std::move(*typer);
    };
    QElapsedTimer t;
    t.start();
    runSync(both());
    Making m;
    m.ms = double(t.nsecsElapsed()) / 1e6;
    m.scans = waitsOf(std::move(scanWaits));
    m.writes = waitsOf(std::move(writeWaits));
    m.typed = std::move(typed);
    return m;
}

void printMaking(const char* what, const Making& m) {
    std::printf("%s: %.0f ms; %zu scans meanwhile, median %.2f ms, slowest %.1f ms; %zu cart writes, median %.2f ms, slowest %.1f ms\n",
                what, m.ms, m.scans.count, m.scans.median, m.scans.slowest, m.writes.count, m.writes.median, m.writes.slowest);
    for (const auto& t : m.typed) {
        if (t.ms.empty()) continue;
        const Waits w = waitsOf(t.ms);
        std::printf("  typed \"%s\" 300 ms after a page of 500: %zu, median %.2f ms, slowest %.1f ms, %d of them answered by the index"
                    " (target 10 ms: %s)\n",
                    qPrintable(t.text), w.count, w.median, w.slowest, t.fromIndex, w.slowest <= 10 ? "met" : "MISSED");
    }
    std::fflush(stdout);
}

// A read that needs the kept rows: the active tab (the opening of a shop stocking every product
// is answered from the store and the sale index without them).
CatalogSearchFilter activeTab() {
    CatalogSearchFilter filter;
    filter.productQuantityTab = ProductQuantityTab::active;
    return filter;
}

// The opening as the page asks it while the making runs: the first one asked with the read that
// makes the kept sums (from its start to its page), then one every 100 ms, without a text and with
// "milk" by turns, until the making ends.
struct Openings {
    double first = -1;
    Waits plain;
    Waits searched;
};
QCoro::Task<> openingsMeanwhile(CatalogRepositoryImpl& repo, const bool& done, Openings& out) {
    QElapsedTimer t;
    t.start();
    co_await repo.getProducts(opening());
    out.first = double(t.nsecsElapsed()) / 1e6;
    std::vector<double> plain;
    std::vector<double> searched;
    for (int i = 0; !done; ++i) {
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(100);
        co_await pause;
        if (done) break;
        CatalogSearchFilter filter = opening();
        if (i % 2 != 0) filter.query = QStringLiteral("milk");
        QElapsedTimer w;
        w.start();
        co_await repo.getProducts(filter);
        (i % 2 != 0 ? searched : plain).push_back(double(w.nsecsElapsed()) / 1e6);
    }
    out.plain = waitsOf(std::move(plain));
    out.searched = waitsOf(std::move(searched));
}

// The first catalogue read of the store that needs the kept counts and sums, which makes them (with
// the openings asked meanwhile, unless MARVO_BENCH_NO_OPENINGS is set).
Making firstCatalogueRead(MarvoSqliteDatabase& db, CatalogRepositoryImpl& repo, Openings* openings = nullptr) {
    const bool asked = openings && !qEnvironmentVariableIsSet("MARVO_BENCH_NO_OPENINGS");
    return whileScanning(db, [&repo, openings, asked]() -> QCoro::Task<> {
        bool done = false;
        auto making = repo.getProducts(activeTab());
        std::optional<QCoro::Task<>> meanwhile;
        if (asked) meanwhile.emplace(openingsMeanwhile(repo, done, *openings));
        co_await std::move(making);
        done = true;
        if (meanwhile) co_await std::move(*meanwhile);
    });
}

void printOpenings(const Openings& o) {
    if (o.first < 0) return;
    std::printf("  the opening asked with it: first page %.0f ms after the read's start; then %zu openings meanwhile, median %.1f ms,"
                " slowest %.1f ms; %zu searched for \"milk\", median %.1f ms, slowest %.1f ms\n",
                o.first, o.plain.count, o.plain.median, o.plain.slowest, o.searched.count, o.searched.median, o.searched.slowest);
    std::fflush(stdout);
}

// Every product noted as written, as after a wipe and a fresh download, and the next catalogue
// read (which makes every kept row again).
Making everyProductNoted(MarvoSqliteDatabase& db, CatalogRepositoryImpl& repo, Openings* openings) {
    runSync(db.write({}, [](Sql& sql) {
        sql.exec(QStringLiteral("INSERT INTO catalog_sums_dirty (product_row) SELECT rowid FROM products WHERE true"
                                " ON CONFLICT DO NOTHING"));
    }));
    return firstCatalogueRead(db, repo, openings);
}

void printEveryProductNoted(MarvoSqliteDatabase& db, CatalogRepositoryImpl& repo) {
    Openings again;
    printMaking("the next catalogue read with every product noted as written", everyProductNoted(db, repo, &again));
    printOpenings(again);
}

// The same waits over 20 s without a making (what the machine's disk and load alone give them).
Making withoutAMaking(MarvoSqliteDatabase& db) {
    return whileScanning(db, []() -> QCoro::Task<> {
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(20000);
        co_await pause;
    });
}

}  // namespace
}  // namespace marvo::bench::catalog_bench

int main(int argc, char** argv) {
    using namespace marvo::bench::catalog_bench;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note at every shown window would bury the figures.
    plainMessages = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints"))) plainMessages(type, context, text);
    });
    QApplication app(argc, argv);
    const int size = qEnvironmentVariableIsSet("MARVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS") : 1000000;
    QTemporaryDir dir;
    auto db = bench::openCatalogue(dir, size);
    storeShops(*db);
    storeGrants(*db);
    makeEveryProductGoods(*db);
    stockTheGapShop(*db);
    if (!qEnvironmentVariableIsSet("MARVO_BENCH_KEEP_SUMS")) dropKeptTables(*db);
    runSync(db->dao<ProductSearchDao>().prepareSaleSearch());
    std::printf("sale index ready: %s\n", db->dao<ProductSearchDao>().saleIndex()->ready() ? "yes" : "no");
    CatalogRepositoryImpl repo{*db, db->dao<ProductSearchDao>(), db->dao<ShopDao>(),
                               [] { return std::optional<QString>(QStringLiteral("shop-1")); }};
    Openings openings;
    printMaking("first catalogue read (making the kept counts and sums)", firstCatalogueRead(*db, repo, &openings));
    printOpenings(openings);
    if (qEnvironmentVariableIsSet("MARVO_BENCH_WHOLE_PASS_ONLY")) {
        printEveryProductNoted(*db, repo);
        return 0;
    }
    if (qEnvironmentVariableIsSet("MARVO_BENCH_MAKING_ONLY")) {
        printMaking("20 s without a making, for reference", withoutAMaking(*db));
        return 0;
    }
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
    CatalogSearchFilter byStock = opening();
    byStock.sort = {CatalogSortColumn::quantity, SortDirection::asc};
    timed("header sort: stock ascending", 30, page(byStock));
    CatalogSearchFilter zero = opening();
    zero.productQuantityTab = ProductQuantityTab::zero;
    zero.sort = {CatalogSortColumn::retailPrice, SortDirection::asc};
    timed("out-of-stock tab by retail price ascending", 30, page(zero));
    const double residentBefore = residentMb();
    CatalogSearchFilter searchedByStock = search;
    searchedByStock.productQuantityTab = ProductQuantityTab::active;
    searchedByStock.sort = {CatalogSortColumn::quantity, SortDirection::asc};
    std::printf("%-52s %8.2f ms\n", "first \"milk\" in the active tab by stock (one read)", once(page(searchedByStock)));
    timed("\"milk\" in the active tab by stock ascending", 30, page(searchedByStock));
    CatalogSearchFilter searchedTab = search;
    searchedTab.productQuantityTab = ProductQuantityTab::active;
    searchedTab.sort = {CatalogSortColumn::supplyPrice, SortDirection::desc};
    timed("\"milk\" in the active tab by supply price descending", 30, page(searchedTab));
    CatalogSearchFilter activeByName = active;
    activeByName.sort = {CatalogSortColumn::name, SortDirection::asc};
    timed("active tab by name ascending", 30, page(activeByName));

    // A till in the shop that lacks some stock rows.
    CatalogRepositoryImpl gapRepo{*db, db->dao<ProductSearchDao>(), db->dao<ShopDao>(),
                                  [] { return std::optional<QString>(gapShop); }};
    const auto gapPage = [&](CatalogSearchFilter filter) {
        return [&gapRepo, filter] {
            const CatalogPageResult result = runSync(gapRepo.getProducts(filter));
            return QStringLiteral("%1 rows, %2 listed, first %3")
                .arg(result.products.size())
                .arg(result.count)
                .arg(result.products.empty() ? QString() : result.products.front().id);
        };
    };
    timed("shop lacking 1 % of rows: opening", 30, gapPage(opening()));
    timed("shop lacking 1 % of rows: active tab, page 1", 30, gapPage(active));
    timed("shop lacking 1 % of rows: all tab by retail price", 30, gapPage(byPrice));
    timed("shop lacking 1 % of rows: tab counts and statistics", 100, [&gapRepo] {
        const CatalogStatistics stats = runSync(gapRepo.getStatistics(opening()));
        return QStringLiteral("%1 listed, %2 units").arg(stats.totalCount).arg(stats.allQuantity, 0, 'f', 0);
    });
    // The first read right after a write (the written products' kept rows worked out again; for the
    // shop lacking rows, what it lacks looked at again), in the shop lacking rows and in one stocking
    // every product: a write of one product's stock (each sale makes one), of one product's price,
    // and a server page of 500 products whose stock changed.
    std::vector<ProductSnapshot> serverPage = runSync(db->read([](Sql& sql) {
        std::vector<QString> ids;
        for (int i = 0; i < 500; ++i) ids.push_back(QStringLiteral("product-%1").arg(3 + i * 1997, 6, 10, QLatin1Char('0')));
        return ProductDao::hydrateIds(sql, ids);
    }));
    using Write = std::function<void(int)>;
    const Write stockWrite = [&](int i) {
        runSync(db->write({}, [i](Sql& sql) {
            sql.exec(QStringLiteral("UPDATE product_shop_stocks SET total_active_measurement_value = ? WHERE"
                                    " product_id = 'product-000001' AND shop_id = 'shop-1'"),
                     {double(1000 + i)});
        }));
    };
    const Write priceWrite = [&](int i) {
        runSync(db->write({}, [i](Sql& sql) {
            sql.exec(QStringLiteral("UPDATE product_shop_prices SET retail_price = ? WHERE"
                                    " product_id = 'product-000002' AND shop_id = 'shop-1'"),
                     {double(2000 + i)});
        }));
    };
    const Write pageWrite = [&](int i) {
        std::vector<ProductSnapshot> page;
        for (const auto& p : serverPage)
            page.push_back(p.mapShopStock(QStringLiteral("shop-1"), [i](const ProductShopStockTableData& s) {
                ProductShopStockTableData changed = s;
                changed.totalActiveMeasurementValue = double(i % 7);
                changed.totalMeasurementValue = double(i % 7);
                return changed;
            }));
        runSync(db->write(ProductDao::tables(), [page](Sql& sql) { ProductDao::putAll(sql, page); }));
    };
    const auto afterAWrite = [&](const char* what, CatalogRepositoryImpl& repository, const Write& write,
                                 const CatalogSearchFilter& read = opening()) {
        std::vector<double> ms;
        for (int i = 0, n = runs(); i < n; ++i) {
            write(i);
            QElapsedTimer t;
            t.start();
            runSync(repository.getProducts(read));
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-52s median %8.2f ms, slowest %8.2f ms (target  30 ms: %s)\n", what, ms[ms.size() / 2], ms.back(),
                    ms[ms.size() / 2] <= 30 ? "met" : "MISSED");
        std::fflush(stdout);
    };
    afterAWrite("shop lacking 1 % of rows: opening after a write", gapRepo, stockWrite);
    afterAWrite("shop stocking every product: opening after a write", repo, stockWrite);
    afterAWrite("shop lacking 1 % of rows: after a price write", gapRepo, priceWrite);
    afterAWrite("shop stocking every product: after a price write", repo, priceWrite);
    afterAWrite("shop lacking 1 % of rows: after a page of 500", gapRepo, pageWrite);
    afterAWrite("shop stocking every product: after a page of 500", repo, pageWrite);
    afterAWrite("shop stocking every product: active tab after a page of 500", repo, pageWrite, activeTab());
    afterAWrite("shop stocking every product: by stock after a page of 500", repo, pageWrite, byStock);
    afterAWrite("shop stocking every product: by retail price after a page of 500", repo, pageWrite, byPrice);
    if (qEnvironmentVariableIsSet("MARVO_BENCH_WRITES_ONLY")) return 0;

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
    // The products the in-memory index finds for a text, as the reads above take them in.
    const auto indexAlone = [&db, index] {
        return runSync(db->read([index](Sql& sql) {
            CatalogDbRequest request;
            request.filter.query = QStringLiteral("milk");
            request.stockShopIds = std::vector<QString>(bench::shops.begin(), bench::shops.end());
            request.currentShopId = QStringLiteral("shop-1");
            const auto found =
                sql.readTransaction([&] { return CatalogProductsDbClient::textMatchesOf(sql, request, index.get()); });
            return QStringLiteral("%1 found").arg(found ? qint64(found->size()) : -1);
        }));
    };
    timed("index alone: every product \"milk\" finds", 30, indexAlone);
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
    std::printf("%-52s %8.2f ms\n", "first tab counts and statistics of \"milk\" (one read)", once(figures(search)));
    timed("tab counts and statistics: \"milk\"", 100, figures(search));
    std::printf("resident memory: %.0f MB before the texts in a tab, %.0f MB after them and a text's figures\n", residentBefore,
                residentMb());
#ifdef MARVO_BENCH_KEPT_COPY
    const std::size_t copyBytes = runSync(db->read([](Sql& sql) { return CatalogKeptColumns::of(sql)->bytes(); }));
    std::printf("the copy of the kept rows in memory: %.1f MB\n", double(copyBytes) / (1024.0 * 1024.0));
#endif

    // 20,000 products noted as written (as a sync's write of them notes them; their rows are left
    // as they are, so that the sale index still answers): the next read works their kept rows out
    // again, and the next text read in a tab after it takes them in.
    runSync(db->write({}, [](Sql& sql) {
        sql.exec(QStringLiteral("INSERT OR IGNORE INTO catalog_sums_dirty (product_row) SELECT rowid FROM products WHERE rowid % 50 = 0"));
    }));
    const double noted = once(page(activeTab()));
    const double notedText = once(page(searchedByStock));
    std::printf("20,000 products noted: the next read %.0f ms, the next \"milk\" in the active tab by stock %.1f ms\n", noted,
                notedText);
    std::fflush(stdout);

    // Scrolling the real page through its pages.
    {
        std::vector<double> gaps =
            scrollGaps(std::shared_ptr<CatalogRepository>(std::shared_ptr<CatalogRepository>(), &repo), 20);
        std::sort(gaps.begin(), gaps.end());
        if (!gaps.empty())
            std::printf("%-52s median %8.2f ms, slowest %8.2f ms (target  16 ms: %s)  %zu pages of 50\n",
                        "scrolling the grid: longest loop gap of a page", gaps[gaps.size() / 2], gaps.back(),
                        gaps.back() <= 16 ? "met" : "MISSED", gaps.size());
        std::fflush(stdout);
    }

    printEveryProductNoted(*db, repo);
    if (qEnvironmentVariableIsSet("MARVO_BENCH_NO_WRITES")) return 0;
    // What the catalogue's triggers cost a bulk write: new products past the catalogue's end, then
    // the same products changed; without the triggers first, then with them.
    constexpr int batch = 20000;
    dropCatalogueTriggers(*db);
    const double newWithout = bulkWrite(*db, size, batch, 11);
    const double changedWithout = bulkWrite(*db, size, batch, 12);
    // The stock-row counts' triggers alone, then with the kept sums' as well.
    runSync(db->write({}, [](Sql& sql) { catalog_stock_coverage::ensure(sql); }));
    const double newCounts = bulkWrite(*db, size + batch, batch, 13);
    const double changedCounts = bulkWrite(*db, size + batch, batch, 14);
    printMaking("made again after the writes", firstCatalogueRead(*db, repo));
    // A text read in a tab, so that the copy of the kept rows in memory is read again whole before
    // the writes below (the kept tables were made again).
    page(searchedByStock)();
    const double newWith = bulkWrite(*db, size + 2 * batch, batch, 15);
    const auto catchUp = [&] {
        const Making m = firstCatalogueRead(*db, repo);
        printMaking("a catalogue read after a bulk write", m);
        return m.ms;
    };
    const double newCaughtUp = catchUp();
    // The next text read in a tab reads the written products' kept rows into the copy in memory.
    const double textAfter = once(page(searchedByStock));
    const double changedWith = bulkWrite(*db, size + 2 * batch, batch, 16);
    const double changedCaughtUp = catchUp();
    std::printf("the next catalogue read after them (working out the written products' sums): %.0f ms after the new ones,"
                " %.0f ms after the changed ones\n",
                newCaughtUp, changedCaughtUp);
    std::printf("the next \"milk\" in the active tab by stock after the new ones were caught up: %.0f ms (the sale index: %s)\n",
                textAfter, qPrintable(indexAlone()));
#ifdef MARVO_BENCH_KEPT_COPY
    std::printf("whole reads of the copy of the kept rows in the run: %d\n",
                runSync(db->read([](Sql& sql) { return CatalogKeptColumns::of(sql)->wholeReads(); })));
#endif
    const auto line = [](const char* what, double without, double counts, double with) {
        std::printf("bulk write of %d %s products: %.0f ms without the catalogue's triggers, %.0f ms with the stock-row"
                    " counts' (+%.0f%%), %.0f ms with the kept sums' too (+%.0f%%)\n",
                    batch, what, without, counts, 100.0 * (counts - without) / without, with,
                    100.0 * (with - without) / without);
    };
    line("new", newWithout, newCounts, newWith);
    line("changed", changedWithout, changedCounts, changedWith);
    return 0;
}
