// The product store on a catalogue of 100,000 products (1-3 barcodes each, stock in 3 shops,
// prices): barcode lookup, sale searches for the kinds of text a cashier types, catalogue query,
// and one 500-product server page; a scan made while the sale index is being read in full, and the
// first search after a restart (the index read back from its copy on disk).
// MARVO_BENCH_PEERS=1 adds reference rows for each typed text: an FTS5 trigram table and a plain
// LIKE scan over the same file, each answering the count and the first page in sale order.
// Run from a Release build: build/rel/bench/product_store_bench
// MARVO_BENCH_PRODUCTS sets the catalogue size (e.g. 1000000); MARVO_BENCH_FILE names a database
// file to keep: it is filled on the first run and used as it is by later runs.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <future>
#include <random>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/product_barcode_reads.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_index.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "product_catalogue.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::bench::makeProduct;
using marvo::test::runSync;

namespace {

int catalogueSize = 100000;

struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<MarvoSqliteDatabase> db;
};

Catalogue& catalogue() {
    static Catalogue c = [] {
        Catalogue out;
        DatabaseOpenOptions options;
        const QString kept = qEnvironmentVariable("MARVO_BENCH_FILE");
        options.path = kept.isEmpty() ? out.dir.filePath(QStringLiteral("marvo.sqlite")) : kept;
        const bool filled = !kept.isEmpty() && QFileInfo::exists(kept);
        out.db = runSync(MarvoSqliteDatabase::open(true, options));
        if (filled) return out;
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

// Each fresh opening reads its index on a thread of its own, whose heap glibc keeps apart: what one
// opening freed would stay resident beside the next one's index. The program opens one database;
// the benchmark gives the freed memory back after each opening so that its peak is the program's.
void releaseFreedMemory() { malloc_trim(0); }

long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The resident memory now (the peak above never comes down).
long residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) / (1024 * 1024) : -1;
}

// The peak resident memory so far, beside each case's figures: where the run's peak is reached.
void notePeak(benchmark::State& state) { state.counters["peak RSS MB"] = static_cast<double>(peakRssMb()); }

// The catalogue's own sale index, read as the sale page asks for it, once, by the first case that
// searches through it (after the cases of a fresh opening: the program holds one index, and two
// at once would only measure the benchmark).
void readOwnIndex() {
    static const bool read = [] {
        std::printf("peak RSS before the catalogue's own index %ld MB\n", peakRssMb());
        QElapsedTimer saleIndexing;
        saleIndexing.start();
        runSync(catalogue().db->dao<ProductSearchDao>().prepareSaleSearch());
        const auto stats = catalogue().db->dao<ProductSearchDao>().saleIndex()->stats();
        std::printf("sale index ready in %lld ms (full reads %d, from disk %d), peak RSS %ld MB\n",
                    static_cast<long long>(saleIndexing.elapsed()), stats.rebuilds, stats.readsFromDisk, peakRssMb());
        std::fflush(stdout);
        return true;
    }();
    (void)read;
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
    readOwnIndex();
    auto& dao = catalogue().db->dao<ProductDao>();
    int i = 0;
    for (auto _ : state) {
        auto found = runSync(dao.barcodeSearch(QStringLiteral("478%1").arg(1000000000LL + (i++ * 7919) % catalogueSize)));
        benchmark::DoNotOptimize(found);
    }
    notePeak(state);
}

// The same lookup timed on the database thread alone (its statements and the products made from
// them): the rest of the wall time above is the hop there and back.
void barcodeLookupOnTheDatabaseThread(benchmark::State& state) {
    readOwnIndex();
    auto& db = *catalogue().db;
    int i = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("478%1").arg(1000000000LL + (i++ * 7919) % catalogueSize);
        const qint64 ns = runSync(db.read([code](Sql& sql) {
            QElapsedTimer timer;
            timer.start();
            auto found = visibleProductsByBarcode(sql, ProductBarcodeMatch::mainBarcode, code);
            benchmark::DoNotOptimize(found);
            return timer.nsecsElapsed();
        }));
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
    notePeak(state);
}

// The texts a cashier types, one keystroke at a time or as whole words.
struct TypedText {
    const char* what;
    const char* text;
};
const TypedText typedTexts[] = {
    {"one character", "м"},
    {"two characters", "мо"},
    {"two short words", "мо пр"},
    {"one common word", "молоко"},
    {"two words", "МОЛОКО прост"},
    {"barcode fragment", "4781000012"},
    {"no match", "щзщ"},
};

void saleSearchOf(benchmark::State& state, const char* text) {
    readOwnIndex();
    auto& dao = catalogue().db->dao<ProductSearchDao>();
    for (auto _ : state) {
        auto result = runSync(dao.searchForSale(saleSearch(QString::fromUtf8(text))));
        benchmark::DoNotOptimize(result);
        state.counters["matches"] = static_cast<double>(result.total);
    }
    notePeak(state);
}

// A scan while the sale page's index is being read in full: a fresh opening of the same file (its
// index unread), the full read started as the sale page starts it, and 50 ms later a barcode scan,
// timed from its start to its answer.
void barcodeLookupDuringFullRead(benchmark::State& state) {
    const QString path = catalogue().db->path();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DatabaseOpenOptions options;
        options.path = path;
        // Without the copy kept on disk: the index is read from the products.
        QFile::remove(path + QStringLiteral("-sale-index"));
        auto db = runSync(MarvoSqliteDatabase::open(true, options));
        auto read = std::make_shared<bool>(false);
        startDetached(
            [](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
                co_await std::move(task);
                *done = true;
            }(db->dao<ProductSearchDao>().prepareSaleSearch(), read),
            QStringLiteral("bench: full read"));
        QElapsedTimer opened;
        opened.start();
        while (opened.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        auto found = runSync(db->dao<ProductDao>().barcodeSearch(QStringLiteral("478%1").arg(1000000000LL + (i++ * 7919) % catalogueSize)));
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        state.counters["read ended first"] = *read ? 1 : 0;
        while (!*read) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        db.reset();
        releaseFreedMemory();
        state.ResumeTiming();
    }
    notePeak(state);
}

// The first search after a restart: a fresh opening of the file (the index kept on disk by an
// earlier opening), the index's read started as the sale page starts it, and searches as a
// cashier types them until one is answered from the index, timed from the opening to that answer;
// beside it the time from the opening to the first answer, whoever gave it.
void firstSearchAfterRestart(benchmark::State& state) {
    const QString path = catalogue().db->path();
    DatabaseOpenOptions options;
    options.path = path;
    // An opening that leaves the copy on disk, if there is none yet.
    {
        auto db = runSync(MarvoSqliteDatabase::open(true, options));
        runSync(db->dao<ProductSearchDao>().prepareSaleSearch());
    }
    releaseFreedMemory();
    for (auto _ : state) {
        QElapsedTimer opened;
        opened.start();
        auto db = runSync(MarvoSqliteDatabase::open(true, options));
        auto& dao = db->dao<ProductSearchDao>();
        auto read = std::make_shared<bool>(false);
        startDetached(
            [](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
                co_await std::move(task);
                *done = true;
            }(dao.prepareSaleSearch(), read),
            QStringLiteral("bench: read at start"));
        int statementAnswers = 0;
        double firstAnswerMs = -1;
        for (;;) {
            const bool fromIndex = dao.saleIndex()->ready();
            const qint64 answeredBefore = dao.saleIndex()->stats().saleAnswers;
            auto result = runSync(dao.searchForSale(saleSearch(QStringLiteral("молоко"))));
            benchmark::DoNotOptimize(result);
            // The cashier's first search, whoever answers it.
            if (firstAnswerMs < 0) firstAnswerMs = static_cast<double>(opened.nsecsElapsed()) / 1e6;
            if (fromIndex || dao.saleIndex()->stats().saleAnswers > answeredBefore) break;
            ++statementAnswers;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        state.SetIterationTime(static_cast<double>(opened.nsecsElapsed()) / 1e9);
        state.counters["read from disk"] = dao.saleIndex()->stats().readsFromDisk;
        state.counters["full reads"] = dao.saleIndex()->stats().rebuilds;
        state.counters["answers from statements first"] = statementAnswers;
        state.counters["first answer ms"] = firstAnswerMs;
        while (!*read) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        db.reset();
        releaseFreedMemory();
    }
    notePeak(state);
}

// The reference answers of a typed text: its count and first page of 10 in sale order, over the
// products' four lower-case columns, found through the FTS5 trigram table on the same file (words
// of three characters and more; shorter ones by instr) or by a plain LIKE scan.
void peerSearchOf(benchmark::State& state, const char* text, bool trigram) {
    readOwnIndex();
    auto& db = *catalogue().db;
    const auto words = ProductSearchDao::wordsOf(QString::fromUtf8(text));
    for (auto _ : state) {
        auto total = runSync(db.read([words, trigram](Sql& sql) {
            SearchSql where{QStringLiteral("from products p where p.is_visible = 1"), {}};
            for (const auto& w : words) {
                if (trigram && product_search_index::canNarrow(w)) {
                    where.add(QStringLiteral(" and p.rowid in (select rowid from product_search_text where product_search_text match ?)"));
                    where.bind(product_search_index::phrase(w));
                } else if (trigram) {
                    where.add(QStringLiteral(" and (instr(p.name_lower, ?1) > 0 or instr(p.base_name_lower, ?1) > 0 or instr(p.sku_lower, ?1) > 0 "
                                             "or instr(p.barcode_lower, ?1) > 0)")
                                  .replace(QStringLiteral("?1"), QStringLiteral("?%1").arg(where.variables.size() + 1)));
                    where.bind(w);
                } else {
                    where.add(QStringLiteral(" and (p.name_lower like ?1 or p.base_name_lower like ?1 or p.sku_lower like ?1 "
                                             "or p.barcode_lower like ?1)")
                                  .replace(QStringLiteral("?1"), QStringLiteral("?%1").arg(where.variables.size() + 1)));
                    where.bind(QStringLiteral("%") + w + QStringLiteral("%"));
                }
            }
            return sql.readTransaction([&] {
                const auto count = sql.scalar(QStringLiteral("select count(*) ") + where.text, where.variables);
                Query page = sql.query(QStringLiteral("select p.id ") + where.text + QStringLiteral(" order by p.created_at desc, p.id limit 10"),
                                       where.variables);
                int rows = 0;
                while (page.next()) ++rows;
                benchmark::DoNotOptimize(rows);
                return count ? std::get<qint64>(*count) : 0;
            });
        }));
        state.counters["matches"] = static_cast<double>(total);
    }
    notePeak(state);
}

// The same search with the plain statements alone: the answer the index must keep.
void plainSaleSearchOf(benchmark::State& state, const char* text) {
    readOwnIndex();
    auto& db = *catalogue().db;
    const auto search = saleSearch(QString::fromUtf8(text));
    const auto words = ProductSearchDao::wordsOf(search.text);
    for (auto _ : state) {
        auto result = runSync(db.read([words, search](Sql& sql) { return ProductSearchDao::wordSearch(sql, words, search, false); }));
        benchmark::DoNotOptimize(result);
        state.counters["matches"] = static_cast<double>(result.total);
    }
    notePeak(state);
}

ProductCatalogQuery catalogueQuery(const QString& text = QStringLiteral("кефир"), ProductCatalogOrder order = ProductCatalogOrder::name,
                                   bool descending = false) {
    ProductCatalogQuery q;
    q.search = text;
    q.order = order;
    q.descending = descending;
    q.limit = 50;
    q.offset = 0;
    return q;
}

// The catalogue's first page and its count, as the goods-receipt page asks for them.
// throughIndex false: the statements over the trigram index alone (the form before the sale
// index answered the catalogue).
void catalogueTextQuery(benchmark::State& state, const QString& text, bool throughIndex = true,
                        ProductCatalogOrder order = ProductCatalogOrder::name, bool descending = false) {
    readOwnIndex();
    auto& db = *catalogue().db;
    auto index = throughIndex ? db.dao<ProductSearchDao>().saleIndex() : nullptr;
    const ProductCatalogQuery query = catalogueQuery(text, order, descending);
    for (auto _ : state) {
        auto result = runSync(db.read([index, query](Sql& sql) {
            return sql.readTransaction([&] {
                return std::pair{ProductSearchDao::countCatalog(sql, query, index.get()),
                                 ProductSearchDao::searchCatalog(sql, query, index.get())};
            });
        }));
        benchmark::DoNotOptimize(result);
        state.counters["matches"] = static_cast<double>(result.first);
    }
    notePeak(state);
}

void catalogueTextQueryWithoutIndex(benchmark::State& state) {
    readOwnIndex();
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
    notePeak(state);
}

// The number of this run on the database file, kept in a file beside it: each run on a kept file
// takes other products than the runs before it.
constexpr int serverPagesARun = 20;

int runOnTheFile() {
    const QString path = catalogue().db->path();
    if (path.isEmpty()) return 0;
    QFile counter(path + QStringLiteral("-bench-runs"));
    int runs = 0;
    if (counter.open(QIODevice::ReadOnly)) runs = counter.readAll().trimmed().toInt();
    counter.close();
    if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate)) counter.write(QByteArray::number(runs + 1));
    return runs;
}

// Every product of the page changes as a server page changes it: a new name, new prices and
// stock, its additional barcodes drawn anew. Each run takes products no earlier run on the file
// wrote (the run's number moves the pages on through the first half of the catalogue, the half
// the catch-up case leaves alone) and draws their values from a seed of its own, so every run
// writes the same kinds of change rather than names alone once a run has written the rest.
void serverPageOverExistingRows(benchmark::State& state) {
    readOwnIndex();
    auto& dao = catalogue().db->dao<ProductDao>();
    static const int run = runOnTheFile();
    static std::mt19937 rng(11 + run);
    static int round = 0;
    const int pagesInHalf = std::max(1, catalogueSize / 2 / 500);
    // A sync waits for its slowest pages: the slowest one is shown beside the mean.
    qint64 slowestNs = 0;
    // As a sync holds it over its run of product pages.
    auto pages = dao.keepCacheAcrossPages();
    // The program writes before a sync's first page comes (the login, the shift, as the till of
    // sale_index_stall_bench does): the first write of an opening starts the log file anew, and
    // SQLite syncs its header. Right after another run of this case had written and closed the
    // store, that sync waited 0.2-0.35 s here for the new file to reach the disk. Timed apart,
    // once, so that the pages are those of a store written since it was opened. (The schema
    // version written again as it is: a write of one page that changes nothing.)
    QElapsedTimer firstWrite;
    firstWrite.start();
    runSync(catalogue().db->write({}, [](Sql& sql) {
        const auto version = sql.scalar(QStringLiteral("PRAGMA user_version"));
        sql.execScript(QStringLiteral("PRAGMA user_version = %1").arg(version ? std::get<qint64>(*version) : 0));
    }));
    state.counters["first write of the opening ms"] = static_cast<double>(firstWrite.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ProductSnapshot> page;
        const int start = ((run * serverPagesARun + round++) % pagesInHalf) * 500;
        for (int i = start; i < std::min(catalogueSize, start + 500); ++i)
            page.push_back(makeProduct(i, rng, QStringLiteral(" v%1-%2").arg(round).arg(run)));
        state.ResumeTiming();
        QElapsedTimer writing;
        writing.start();
        const bool written = runSync(dao.addBulk(std::move(page)));
        slowestNs = std::max(slowestNs, writing.nsecsElapsed());
        if (!written) state.SkipWithError("page not written");
    }
    pages.reset();
    state.counters["slowest page ms"] = static_cast<double>(slowestNs) / 1e6;
    state.counters["run on the file"] = run;
    notePeak(state);
}

// 15,000 products changed (a sync of thirty server pages), then the sale index brought up to date
// as the sale page asks for it. Each run changes other products. (The index first takes in what
// the cases before changed, the server pages' 10,000: each run times 15,000 changes alone.)
void catchUpAfterChanges(benchmark::State& state) {
    readOwnIndex();
    auto& db = *catalogue().db;
    runSync(db.dao<ProductSearchDao>().prepareSaleSearch());
    static std::mt19937 rng(13);
    static int round = 0;
    // The writes themselves are untimed, but printed: what the triggers kept on the product tables
    // cost them.
    for (auto _ : state) {
        state.PauseTiming();
        const long residentBefore = residentMb();
        QElapsedTimer writing;
        writing.start();
        // The index's connection is held while the pages are written: each write of more changes
        // than a search takes in would start their catch-up at once, and the case times the 15,000
        // taken in together, from the moment it is let go.
        std::promise<void> letGo;
        db.submit(DbJobKind::readIndex, [held = letGo.get_future().share()](Sql&) { held.wait(); }, [](std::exception_ptr) {});
        const int start = (round++ * 15000 + catalogueSize / 2) % std::max(1, catalogueSize - 15000);
        for (int from = start; from < start + 15000; from += 500) {
            std::vector<ProductSnapshot> page;
            // Names of this run's own: a run on a kept file must not write the rows an earlier run left.
            for (int i = from; i < from + 500; ++i)
                page.push_back(makeProduct(i, rng, QStringLiteral(" c%1-%2").arg(round).arg(QDateTime::currentMSecsSinceEpoch())));
            runSync(db.write(ProductDao::tables(), [page](Sql& sql) { ProductDao::putAll(sql, page); }));
        }
        std::printf("writes of 15,000 changed products %.0f ms (resident %ld MB before them, %ld MB after)\n",
                    static_cast<double>(writing.nsecsElapsed()) / 1e6, residentBefore, residentMb());
        std::fflush(stdout);
        state.ResumeTiming();
        letGo.set_value();
        runSync(db.dao<ProductSearchDao>().prepareSaleSearch());
        const auto stats = db.dao<ProductSearchDao>().saleIndex()->stats();
        state.counters["full reads"] = stats.rebuilds;
        state.counters["changes taken in"] = static_cast<double>(stats.changesApplied);
        state.counters["resident MB after"] = static_cast<double>(residentMb());
    }
    notePeak(state);
}


}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (const int size = qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS"); size > 0) catalogueSize = size;
    QElapsedTimer filling;
    filling.start();
    catalogue();
    std::printf("catalogue of %d products ready in %lld ms\n", catalogueSize, static_cast<long long>(filling.elapsed()));
    // The one-off build of the search index over the stored products (a file of an earlier form).
    QElapsedTimer indexing;
    indexing.start();
    runSync(catalogue().db->write({}, [](Sql& sql) { product_search_index::ensure(sql); }));
    std::printf("search index ready in %lld ms\n", static_cast<long long>(indexing.elapsed()));
    // The cases of a fresh opening run first, before this opening reads its own index: the program
    // holds one index, and two at once would only measure the benchmark.
    benchmark::RegisterBenchmark("barcode lookup while the sale index is read in full", barcodeLookupDuringFullRead)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("first search answered from the index after a restart", firstSearchAfterRestart)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    const bool plain = qEnvironmentVariableIntValue("MARVO_BENCH_PLAIN") != 0;
    const bool peers = qEnvironmentVariableIntValue("MARVO_BENCH_PEERS") != 0;
    benchmark::RegisterBenchmark("barcode lookup", barcodeLookup)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("  the same on the database thread alone", barcodeLookupOnTheDatabaseThread)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    for (const auto& t : typedTexts) {
        benchmark::RegisterBenchmark((std::string("sale search, ") + t.what + ": " + t.text).c_str(),
                                     [text = t.text](benchmark::State& s) { saleSearchOf(s, text); })
            ->Unit(benchmark::kMillisecond);
        if (plain)
            benchmark::RegisterBenchmark((std::string("  plain statements, ") + t.what).c_str(),
                                         [text = t.text](benchmark::State& s) { plainSaleSearchOf(s, text); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        if (peers) {
            benchmark::RegisterBenchmark((std::string("  FTS5 trigram peer, ") + t.what).c_str(),
                                         [text = t.text](benchmark::State& s) { peerSearchOf(s, text, true); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((std::string("  plain LIKE peer, ") + t.what).c_str(),
                                         [text = t.text](benchmark::State& s) { peerSearchOf(s, text, false); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    benchmark::RegisterBenchmark("catalogue query, text and sort, page and count",
                                 [](benchmark::State& s) { catalogueTextQuery(s, QStringLiteral("кефир")); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("  statements alone, catalogue query, text and sort",
                                 [](benchmark::State& s) { catalogueTextQuery(s, QStringLiteral("кефир"), false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue query, no text, name order, page and count",
                                 [](benchmark::State& s) { catalogueTextQuery(s, QString()); })
        ->Unit(benchmark::kMillisecond);
    // Every other order, with no text (every product) and with a text.
    for (const auto order : {ProductCatalogOrder::createdAt, ProductCatalogOrder::name, ProductCatalogOrder::sku,
                             ProductCatalogOrder::barcode, ProductCatalogOrder::brandName, ProductCatalogOrder::description})
        for (const bool descending : {false, true})
            for (const QString& text : {QString(), QStringLiteral("кефир")})
                benchmark::RegisterBenchmark(("catalogue query, " + (text.isEmpty() ? std::string("no text") : text.toStdString()) + ", " +
                                              toString(order).toStdString() + (descending ? " desc" : " asc"))
                                                 .c_str(),
                                             [=](benchmark::State& s) { catalogueTextQuery(s, text, true, order, descending); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.2);
    if (plain)
        benchmark::RegisterBenchmark("  plain statement, catalogue", catalogueTextQueryWithoutIndex)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::RegisterBenchmark("server page of 500 over existing rows", serverPageOverExistingRows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(serverPagesARun);
    benchmark::RegisterBenchmark("catch-up of 15,000 changed products", catchUpAfterChanges)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak RSS %ld MB\n", peakRssMb());
    // Closed as the program closes it, so that the next run on a kept file opens it without a log
    // to read back (left at the exit, a run of one case left 24-48 MB of it).
    runSync(catalogue().db->close());
    return 0;
}
