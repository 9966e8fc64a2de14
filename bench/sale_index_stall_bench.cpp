// The till's slowest waits while the store does its long work beside it, on a catalogue of
// 1,000,000 products (MARVO_BENCH_PRODUCTS sets the size; MARVO_BENCH_FILE keeps the catalogue's
// file for later runs). A cashier works the till all along: a name typed into the sale search one
// letter every 100 ms ("м", "мо", ... "молоко", then the next name), a barcode scanned every 20 ms
// (the scan's lookup as the till asks it) and its cart line written (one unit more on a line of an
// open order of up to 40 lines; a new order every 200 scans). Each window prints how many of each it saw, their median, 99th percentile and
// slowest, against the target of 20 ms for the slowest scan and cart write:
//   - a fresh store's first start and the sale index's first full read (its copy on disk and its
//     change log removed first, as at the first start over a kept catalogue: the sale page prepares
//     the index while the cashier already types), from its start until the index is ready, and
//     apart the last 2 s of it (the end of the read, where its copy is written);
//   - the index's load at a restart from its copy on disk (MARVO_BENCH_RESTARTS openings, 5 unless
//     set; their waits together);
//   - the catalogue's first making of its kept counts and sums (dropped first, so that every run
//     makes them), from the first catalogue read until it is answered (MARVO_BENCH_NO_MAKING
//     leaves it out; MARVO_BENCH_MAKING_ONLY times it alone);
//   - a first load into an empty store: MARVO_BENCH_FIRST_LOAD products (a tenth of the catalogue
//     unless set; 0 leaves it out) written in pages of 5,000 as a sync's bootstrap writes them, the
//     sale page open from the start, and 3 s after the last page.
// Each window also prints the first typed search of the window (the cashier's first search after
// the start, the restart or the load: every word typed from its first letter) and, for the first
// load, the first search after its last page.
// The load average is printed beside each window. With MARVO_DB_SLOW_JOBS=<ms> the database logs
// the jobs that took that long (marvo_sqlite_database.cpp), and each cart write as slow is printed
// beside them, at the time of the same clock. Reports; asserts nothing. Run from a Release
// build: build/bench/bench/sale_index_stall_bench

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "product_catalogue.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

const QString shop = QStringLiteral("shop-1");
const double slowWrites = qEnvironmentVariableIsSet("MARVO_DB_SLOW_JOBS") ? qEnvironmentVariable("MARVO_DB_SLOW_JOBS").toDouble() : -1;
// The products the cashier scans: stocked without end in the till's shop.
constexpr int scannedProducts = 1000;

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll().split(' ').value(0));
}

QCoro::Task<> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// One wait: when it began (ms since the window's start) and how long it took.
struct Wait {
    double at = 0;
    double ms = 0;
    // What was typed (typed searches only).
    QString text;
};
struct Waits {
    std::vector<Wait> scans;
    std::vector<Wait> writes;
    std::vector<Wait> typed;
    std::vector<Wait> typedFromStatements;
};

void printOne(const char* what, const std::vector<Wait>& waits, double from, double to, bool targeted) {
    std::vector<double> ms;
    Wait slowest;
    for (const auto& w : waits) {
        if (w.at < from || w.at > to) continue;
        ms.push_back(w.ms);
        if (w.ms > slowest.ms) slowest = w;
    }
    if (ms.empty()) {
        std::printf("    %-22s none\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    const QString typed = slowest.text.isEmpty() ? QString() : QStringLiteral(", \"%1\"").arg(slowest.text);
    std::printf("    %-22s %5zu, median %6.2f ms, p99 %7.2f ms, slowest %7.2f ms (asked %.0f ms in%s)%s\n", what, ms.size(),
                ms[ms.size() / 2], p99, ms.back(), slowest.at - from, qPrintable(typed),
                targeted ? (ms.back() <= 20 ? "  (target 20 ms: met)" : "  (target 20 ms: MISSED)") : "");
}

// The first typed search asked at or after `from`.
void printFirstTyped(const char* what, const std::vector<Wait>& typed, double from) {
    for (const auto& w : typed) {
        if (w.at < from) continue;
        std::printf("    %-22s %7.2f ms (asked %.0f ms in, \"%s\")\n", what, w.ms, w.at, qPrintable(w.text));
        return;
    }
    std::printf("    %-22s none\n", what);
}

void printWindow(const char* what, const Waits& w, double from, double to, const QString& loadBefore) {
    std::printf("%s (%.0f ms; load %s -> %s):\n", what, to - from, qPrintable(loadBefore), qPrintable(loadAverage()));
    printOne("scans", w.scans, from, to, true);
    printOne("cart writes", w.writes, from, to, true);
    printOne("typed searches", w.typed, from, to, false);
    printOne("  by the statements", w.typedFromStatements, from, to, false);
    if (from == 0) printFirstTyped("first typed search", w.typed, 0);
    std::fflush(stdout);
}

// The till over one opening of the store.
struct Till {
    MarvoSqliteDatabase& db;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    OpenOrderWriteQueue queue;
    std::unique_ptr<SaleDbClient> client;
    std::unique_ptr<SaleProductLookup> lookup;
    QString order;

    explicit Till(MarvoSqliteDatabase& database) : db(database) {
        auto& kvDao = db.dao<LocalStorageDao>();
        runSync(kvDao.initialize());
        kv = std::make_unique<KeyValueStore>(kvDao);
        storage = runSync(LocalStorage::create(*kv, secure));
        runSync(storage->setCurrentShopId(shop));
        client = std::make_unique<SaleDbClient>(db, *storage, queue, IdGenerator::instance(), Clock::instance());
        lookup = std::make_unique<SaleProductLookup>(db, *storage);
        order = runSync(client->createOrder(QStringLiteral("cb"), QStringLiteral("h"), shop)).orderId;
    }

    // Until `done`: the cashier at work, every wait noted against `since`.
    QCoro::Task<> work(const bool& done, const QElapsedTimer& since, Waits& out) {
        auto typing = type(done, since, out);
        for (int i = 0;; ++i) {  // until `done`, set by the run while this waits
            if (done) break;
            // A receipt of up to 40 lines, paid and the next one opened after 200 scans (a receipt
            // of hundreds of lines would time its own totals).
            if (i > 0 && i % 200 == 0) order = (co_await client->createOrder(QStringLiteral("cb"), QStringLiteral("h"), shop)).orderId;
            const int product = (i / 200 * 41 + (i * 7) % 40) % scannedProducts;
            const QString code = QStringLiteral("478%1").arg(1000000000LL + product);
            const double at = double(since.nsecsElapsed()) / 1e6;
            QElapsedTimer w;
            w.start();
            auto found = co_await lookup->searchByBarcode(code, order, shop);
            out.scans.push_back({at, double(w.nsecsElapsed()) / 1e6, {}});
            if (found.products.empty()) throw std::runtime_error("a scanned product was not found");
            AddItemRequest r;
            r.orderId = order;
            r.productId = *found.products.front().id;
            r.quantity = 1;
            r.addToLine = true;
            const double writeAt = double(since.nsecsElapsed()) / 1e6;
            w.start();
            auto adding = client->addItem(r);
            const double t0 = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
            co_await std::move(adding);
            out.writes.push_back({writeAt, double(w.nsecsElapsed()) / 1e6, {}});
            if (slowWrites >= 0 && out.writes.back().ms >= slowWrites)
                std::fprintf(stderr, "a cart write of %.1f ms, asked at %.1f ms of the steady clock (the order's edit %d)\n",
                             out.writes.back().ms, t0, i % 200);
            co_await pause(20);
        }
        co_await std::move(typing);
    }

    QCoro::Task<> type(const bool& done, const QElapsedTimer& since, Waits& out) {
        static const QStringList names{QStringLiteral("молоко"), QStringLiteral("кефир"), QStringLiteral("сыр домик"),
                                       QStringLiteral("water"), QStringLiteral("чай lipton"), QStringLiteral("хлеб")};
        auto& dao = db.dao<ProductSearchDao>();
        const auto index = dao.saleIndex();
        for (int n = 0;; ++n) {
            if (done) break;
            const QString name = names[n % names.size()];
            for (int letters = 1; letters <= name.size() && !done; ++letters) {
                ProductSearchDao::SaleSearch search;
                search.text = name.left(letters);
                search.shopId = shop;
                search.includeAdditionalBarcodes = true;
                const qint64 before = index->stats().saleAnswers;
                const double at = double(since.nsecsElapsed()) / 1e6;
                QElapsedTimer w;
                w.start();
                auto searching = dao.searchForSale(search);
                co_await std::move(searching);
                const Wait wait{at, double(w.nsecsElapsed()) / 1e6, search.text};
                out.typed.push_back(wait);
                if (index->stats().saleAnswers == before) out.typedFromStatements.push_back(wait);
                co_await pause(std::max(1, 100 - int(wait.ms)));
            }
        }
    }
};

std::unique_ptr<MarvoSqliteDatabase> openStore(const QString& path) {
    DatabaseOpenOptions options;
    options.path = path;
    return runSync(MarvoSqliteDatabase::open(true, options));
}

// The shops, the scanned products stocked, every product goods (the catalogue's tabs count goods).
void prepareStore(MarvoSqliteDatabase& db) {
    CompanyTableData company;
    company.id = QStringLiteral("c1");
    company.name = QStringLiteral("Company");
    runSync(db.dao<CompanyDao>().replace(company));
    std::vector<ShopSnapshot> rows;
    for (const auto& id : bench::shops) {
        ShopSnapshot s;
        s.shop.id = id;
        s.shop.companyId = QStringLiteral("c1");
        s.shop.name = QStringLiteral("Shop ") + id;
        rows.push_back(s);
    }
    runSync(db.dao<ShopDao>().replaceAll(std::move(rows)));
    runSync(db.write(ProductDao::tables(), [](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE products SET product_type_id = ? WHERE product_type_id IS NOT ?"),
                 {QString::fromLatin1(product_types::product), QString::fromLatin1(product_types::product)});
        sql.exec(QStringLiteral("UPDATE product_shop_stocks SET total_active_measurement_value = 1e9, total_measurement_value = 1e9"
                                " WHERE shop_id = ? AND product_id < ? AND total_active_measurement_value < 1e9"),
                 {shop, QStringLiteral("product-%1").arg(scannedProducts, 6, 10, QLatin1Char('0'))});
    }));
}

// The cashier at work on `db` while the long work runs; the waits, timed from its start. The long
// work starts as the cashier's first keystroke and scan are asked, as when the sale page opens over
// a till the cashier is already using (a start, a restart).
Waits whileWorking(MarvoSqliteDatabase& db, const std::function<QCoro::Task<>()>& startLongWork, double& took) {
    Till till(db);
    Waits waits;
    bool done = false;
    QElapsedTimer since;
    since.start();
    const auto both = [&]() -> QCoro::Task<> {
        auto longWork = startLongWork();
        auto working = till.work(done, since, waits);
        co_await std::move(longWork);
        took = double(since.nsecsElapsed()) / 1e6;
        done = true;
        co_await std::move(working);
    };
    runSync(both());
    return waits;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // (The slow jobs go to the program's log, whose viewer prints them here too.)
    if (slowWrites >= 0) Log::init();
    const int size = qEnvironmentVariableIsSet("MARVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS") : 1000000;
    const int restarts = qEnvironmentVariableIsSet("MARVO_BENCH_RESTARTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_RESTARTS") : 5;
    QTemporaryDir dir;
    QString path;
    {
        auto made = bench::openCatalogue(dir, size);
        prepareStore(*made);
        path = made->path();
        runSync(made->close());
    }
    std::printf("catalogue of %d products, load %s\n", size, qPrintable(loadAverage()));

    // The first full read.
    const bool makingOnly = qEnvironmentVariableIsSet("MARVO_BENCH_MAKING_ONLY");
    if (!makingOnly) {
        QFile::remove(path + QStringLiteral("-sale-index"));
        {
            // The change log, its token and its triggers gone too: the store as the first start over
            // a kept catalogue finds it.
            auto db = openStore(path);
            runSync(db->write({}, [](Sql& sql) {
                QStringList drops;
                Query triggers = sql.query(
                    QStringLiteral("select name from sqlite_master where type = 'trigger' and name like 'product_sale_index%'"));
                while (triggers.next()) drops << QStringLiteral("DROP TRIGGER %1;").arg(sqlValueText(triggers.value(QStringLiteral("name"))));
                sql.execScript(drops.join(u' ') + QStringLiteral(" DROP TABLE IF EXISTS product_sale_index_log;"
                                                                  " DROP TABLE IF EXISTS product_sale_index_token;"));
            }));
            runSync(db->close());
        }
        auto db = openStore(path);
        const QString load = loadAverage();
        double took = 0;
        const Waits w = whileWorking(*db, [&db] { return db->dao<ProductSearchDao>().prepareSaleSearch(); }, took);
        printWindow("a fresh store's first start: the sale index's first full read", w, 0, took, load);
        printWindow("  its last 2 s (the end of the read, its copy written)", w, std::max(0.0, took - 2000), took, load);
        runSync(db->close());
    }

    // Restarts: the index read back from its copy.
    if (!makingOnly) {
        Waits all;
        std::vector<double> firstTyped;
        double total = 0;
        const QString load = loadAverage();
        for (int i = 0; i < restarts; ++i) {
            auto db = openStore(path);
            double took = 0;
            Waits w = whileWorking(*db, [&db] { return db->dao<ProductSearchDao>().prepareSaleSearch(); }, took);
            if (!w.typed.empty()) firstTyped.push_back(w.typed.front().ms);
            for (auto list : {&Waits::scans, &Waits::writes, &Waits::typed, &Waits::typedFromStatements})
                for (auto wait : w.*list) (all.*list).push_back({0, wait.ms, wait.text});
            total += took;
            if (db->dao<ProductSearchDao>().saleIndex()->stats().readsFromDisk == 0) std::printf("  (opening %d read the index in full)\n", i + 1);
            runSync(db->close());
        }
        printWindow(qPrintable(QStringLiteral("the index loaded at %1 restarts").arg(restarts)), all, -1, total, load);
        QStringList each;
        for (const double ms : firstTyped) each << QString::number(ms, 'f', 1);
        std::printf("    first typed search of each restart: %s ms\n", qPrintable(each.join(QStringLiteral(" / "))));
        std::fflush(stdout);
    }

    // The catalogue's first making of its kept counts and sums.
    if (!qEnvironmentVariableIsSet("MARVO_BENCH_NO_MAKING")) {
        auto db = openStore(path);
        runSync(db->write({}, [](Sql& sql) {
            sql.execScript(QStringLiteral("DROP TABLE IF EXISTS catalog_product_sums; DROP TABLE IF EXISTS catalog_row_counts;"
                                          " DROP TABLE IF EXISTS catalog_sums_link;"));
        }));
        runSync(db->dao<ProductSearchDao>().prepareSaleSearch());
        CatalogRepositoryImpl repo{*db, db->dao<ProductSearchDao>(), db->dao<ShopDao>(),
                                   [] { return std::optional<QString>(shop); }};
        CatalogSearchFilter filter;
        filter.productQuantityTab = ProductQuantityTab::active;
        const QString load = loadAverage();
        double took = 0;
        const auto making = [&repo, filter]() -> QCoro::Task<> { co_await repo.getProducts(filter); };
        const Waits w = whileWorking(*db, making, took);
        printWindow("the catalogue's first making of its kept sums", w, 0, took, load);
        runSync(db->close());
    }

    // A first load into an empty store, the sale page open from the start.
    const int firstLoad = qEnvironmentVariableIsSet("MARVO_BENCH_FIRST_LOAD") ? qEnvironmentVariableIntValue("MARVO_BENCH_FIRST_LOAD")
                                                                               : size / 10;
    if (firstLoad > 0 && !makingOnly) {
        QTemporaryDir loadDir;
        const QString fresh = loadDir.filePath(QStringLiteral("first-load.sqlite"));
        auto db = openStore(fresh);
        prepareStore(*db);
        // The scanned products first (the till scans them from the start), then the rest.
        std::mt19937 rng(7);
        std::vector<ProductSnapshot> scanned;
        for (int i = 0; i < scannedProducts; ++i) {
            ProductSnapshot p = bench::makeProduct(i, rng);
            std::vector<ProductShopStockTableData> stocks = p.shopStocks();
            for (auto& st : stocks)
                if (st.shopId == shop) st.totalActiveMeasurementValue = st.totalMeasurementValue = 1e9;
            scanned.push_back(ProductSnapshot(p.product(), p.barcodes(), stocks, p.shopPrices()));
        }
        runSync(db->dao<ProductDao>().addBulk(std::move(scanned)));
        const QString load = loadAverage();
        double took = 0;
        double lastPage = 0;
        double loadEnded = 0;
        QElapsedTimer since;
        since.start();
        const auto loading = [&db, &rng, firstLoad, &lastPage, &loadEnded, &since]() -> QCoro::Task<> {
            auto prepared = db->dao<ProductSearchDao>().prepareSaleSearch();
            co_await std::move(prepared);
            auto pages = db->dao<ProductDao>().keepCacheAcrossPages();
            for (int start = scannedProducts; start < scannedProducts + firstLoad; start += 5000) {
                std::vector<ProductSnapshot> page;
                for (int i = start; i < std::min(scannedProducts + firstLoad, start + 5000); ++i) page.push_back(bench::makeProduct(i, rng));
                auto writing = db->dao<ProductDao>().addBulk(std::move(page));
                co_await writing;
            }
            pages.reset();
            lastPage = double(since.nsecsElapsed()) / 1e6;
            co_await pause(3000);
            loadEnded = double(since.nsecsElapsed()) / 1e6;
        };
        const Waits w = whileWorking(*db, loading, took);
        // (The window's clock started a moment after `since`.)
        const double end = lastPage - (loadEnded - took);
        printWindow(qPrintable(QStringLiteral("a first load of %1 products").arg(firstLoad)), w, 0, took, load);
        printWindow("  the first 3 s after its last page", w, end, took, load);
        printFirstTyped("first search after it", w.typed, end);
        std::fflush(stdout);
        runSync(db->close());
    }
    return 0;
}
