// The goods-receipt document page's reads on a catalogue of 1,000,000 products (MARVO_BENCH_PRODUCTS
// sets the size; MARVO_BENCH_FILE keeps the catalogue's file for later runs), through the
// repository the page's editor watches:
//   - the all tab: the count and the first page of 10 products by name;
//   - the to-import tab of a document of 1,000 lines, searched for a word of their names;
//   - the all tab searched for a word, as the search field asks while the user types.
// Each figure is the time from subscribing to the first page delivered, the sale index built
// beforehand: read after another query (the index walks its products again) and read again at
// once (it answers from the matches it kept). Reports medians; asserts nothing.
// Then the document's spreadsheet export of a receipt of 100,000 lines (MARVO_BENCH_RECEIPT_LINES,
// at most one a product; MARVO_BENCH_EXPORT_ONLY=1 runs it alone), through the repository and
// the exporter the page uses, the event loop turning: the time, the first progress, the peak
// resident memory above the program's own, the loop's longest gap; beside it a plain C writer of
// the same rows, the file read back by openpyxl, and the export again over its file stopped
// halfway. Targets (reported, never asserted): at most 1.5 x the plain writer's time, peak at most
// 150 MB above the program's own, no gap over 50 ms, progress within the first second, a stop
// ending within a second with the file kept. Run from a Release build: build/rel/bench/goods_receipt_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "core/async/clock.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/shop_clock.h"
#include "core/local_source/sync_session_context.h"
#include "features/product_import/data/product_import_repository_impl.h"
#include "features/product_import/data/product_import_workbook.h"
#include "features/product_import/presentation/product_import_draft_files_bloc.h"
#include "features/product_import/presentation/product_import_xlsx_exporter.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "export_run.h"
#include "plain_xlsx_writer.h"
#include "product_catalogue.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

struct BenchSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("c1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return {}; }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}


// Milliseconds from subscribing to the first page delivered, and the rows that match.
template <typename Watch>
std::pair<double, qint64> firstPage(Watch watch) {
    QElapsedTimer t;
    t.start();
    bool got = false;
    double ms = 0;
    qint64 total = -1;
    auto stream = watch();
    auto listening = stream.listen([&](const ProductImportDraftPageEntity& page) {
        if (got) return;
        got = true;
        total = page.total;
        ms = t.nsecsElapsed() / 1e6;
    });
    while (!got) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {ms, total};
}

// `runs` rounds of the given watches one after the other: each read follows a different one, so
// the sale index walks its products again for each (it keeps the last query's matches). Then
// each watch twice in a row, the second read answered from the kept matches.
template <typename Watch>
void measure(const std::vector<std::pair<const char*, Watch>>& watches, int runs) {
    std::vector<std::vector<double>> fresh(watches.size());
    std::vector<qint64> totals(watches.size(), -1);
    for (int i = 0; i < runs; ++i)
        for (std::size_t w = 0; w < watches.size(); ++w) {
            const auto [ms, total] = firstPage(watches[w].second);
            fresh[w].push_back(ms);
            totals[w] = total;
        }
    for (std::size_t w = 0; w < watches.size(); ++w) {
        std::vector<double> kept;
        for (int i = 0; i < runs; ++i) {
            (void)firstPage(watches[w].second);
            kept.push_back(firstPage(watches[w].second).first);
        }
        std::printf("%s: median %.2f ms, read again at once %.2f ms (%lld rows match)\n", watches[w].first, median(fresh[w]),
                    median(kept), static_cast<long long>(totals[w]));
    }
    std::fflush(stdout);
}

const std::vector<SupplierEntity>& receiptSuppliers() {
    static const std::vector<SupplierEntity> suppliers = [] {
        std::vector<SupplierEntity> out;
        for (int i = 0; i < 5; ++i)
            out.push_back({QStringLiteral("supplier-%1").arg(i), QStringLiteral("Supplier %1 LLC").arg(i)});
        return out;
    }();
    return suppliers;
}

// A draft of `lines` lines, one a product of the catalogue in its stored order: quantities whole
// and fractional in three units, supply and retail prices, one of five suppliers (one line in
// seven without a supplier, one in eleven without a supply price). Written in one statement.
ProductImportEntity receiptOf(MarvoSqliteDatabase& db, ProductImportRepositoryImpl& repo, int lines) {
    const auto document = runSync(repo.createDraft(QStringLiteral("Bench receipt of %1 lines").arg(lines), QStringLiteral("shop-1")));
    runSync(db.write({}, [id = document.id, lines](Sql& sql) {
        sql.exec(QStringLiteral(
                     "INSERT INTO product_import_items (id, import_id, product_id, measurement_value, supply_price, "
                     "retail_price, supplier_id, product_name, search_text_lower, sku, barcode, measurement_unit_id, "
                     "measurement_unit_name) "
                     "SELECT ? || '-' || rowid, ?, id, 1 + (rowid % 7) * 0.25 + (rowid % 5) * 3, "
                     "CASE WHEN rowid % 11 = 0 THEN NULL ELSE round(retail_price * 0.8, 2) END, retail_price, "
                     "CASE WHEN rowid % 7 = 0 THEN NULL ELSE 'supplier-' || (rowid % 5) END, name, lower(name), sku, barcode, "
                     "'unit-' || (rowid % 3), CASE rowid % 3 WHEN 0 THEN 'pcs' WHEN 1 THEN 'kg' ELSE 'l' END "
                     "FROM products ORDER BY rowid LIMIT ?"),
                 {id, id, qint64(lines)});
    }));
    return document;
}

// The same rows as C strings for the plain writer, read and built as the export reads and builds
// them, and written by the program's own writer alone into `alone` (the reads, the building, the
// appending and the packing timed apart).
bench::PlainRows receiptPlainRows(ProductImportRepositoryImpl& repo, const QString& document, bench::WriterAlone& alone,
                                  double& readS, double& builtS) {
    bench::PlainRows out;
    bench::addPlainRow(out, productImportSheetHeader({}));
    alone.append({productImportSheetHeader({})});
    ProductImportLineReader reader =
        runSync(repo.readLinesForExport(document, std::nullopt, std::nullopt, ProductImportDraftFilesBloc::exportPart));
    const bench::PartTimes times = bench::readPartsIntoBoth(
        reader,
        [](auto& part) {
            const ProductImportSheetSource source = productImportSheetSource(std::move(part), {}, receiptSuppliers(), QStringLiteral("UZS"));
            return productImportSheetRows(source, 0, source.lines.size());
        },
        alone, out);
    readS = times.readS;
    builtS = times.builtS;
    return out;
}

void measureReceiptExport(MarvoSqliteDatabase& db, ProductImportRepositoryImpl& repo, int lines) {
    const ProductImportEntity document = receiptOf(db, repo, lines);
    QTemporaryDir out(QDir::temp().filePath(QStringLiteral("receipt-export-XXXXXX")));
    const QString path = out.filePath(QStringLiteral("receipt.xlsx"));
    ProductImportXlsxExporter exporter(QStringLiteral("UZS"),
                                       [path](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return path; },
                                       ShopClock());
    // As the page's download: the list of the lines, then the exporter, the lines read a part of
    // the page's size at a time.
    const bench::ExportStart start = [&](std::function<void(double)> progress, std::function<bool()> wanted) -> QCoro::Task<bool> {
        auto reading = repo.readLinesForExport(document.id, std::nullopt, std::nullopt, ProductImportDraftFilesBloc::exportPart);
        ProductImportLineReader reader = co_await std::move(reading);
        auto exporting = exporter.exportDocument(document, {}, std::move(reader), receiptSuppliers(), std::move(progress),
                                                 std::move(wanted));
        const std::optional<QString> saved = co_await std::move(exporting);
        co_return saved.has_value();
    };
    std::printf("\ngoods-receipt export, %d lines (load %.1f)\n", lines, bench::loadAverage());
    std::fflush(stdout);
    const bench::ExportFigures f = bench::measureExport(start);
    std::printf("  export: %s, %.2f s (the last page written after %.2f s), first progress after %.2f s, peak %.0f MB above the program's own, longest loop gap "
                "%.1f ms, file %.1f MB\n",
                f.written ? "written" : "FAILED", f.seconds, f.lastProgressS, f.firstProgressS, f.peakAboveMb, f.gapMs,
                double(QFileInfo(path).size()) / 1e6);
    double readS = 0;
    double builtS = 0;
    bench::WriterAlone alone(out.filePath(QStringLiteral("alone.xlsx")), productImportSheetName);
    const bench::PlainRows rows = receiptPlainRows(repo, document.id, alone, readS, builtS);
    std::printf("  the same lines alone: parts read %.2f s, rows built %.2f s, the program's writer appending them %.2f s "
                "and packing the file %.2f s\n",
                readS, builtS, alone.appendS(), alone.packS());
    const double plainS = bench::plainWriter(rows, out.filePath(QStringLiteral("plain.xlsx")), productImportSheetName);
    std::printf("  plain C writer of the same %zu rows: %.2f s (load %.1f)\n", rows.rows.size(), plainS, bench::loadAverage());
    std::printf("  ratio %.2f (target <= 1.5), peak %s 150 MB, gap %s 50 ms, progress %s 1 s\n", f.seconds / plainS,
                f.peakAboveMb <= 150 ? "<=" : ">", f.gapMs <= 50 ? "<=" : ">",
                f.firstProgressS >= 0 && f.firstProgressS <= 1 ? "within" : "after");
    std::fflush(stdout);
    (void)bench::readBackMatches(path, productImportSheetName, rows);
    const bench::StopFigures stop = bench::measureStop(start, path);
    std::printf("  stopped halfway over its file: %s %.1f ms after the stop, the file %s\n",
                stop.stopped ? "ended" : "NOT STOPPED, ended", stop.stopToEndMs, stop.kept ? "kept" : "CHANGED");
    std::fflush(stdout);
    // A kept catalogue file does not grow from run to run.
    runSync(repo.deleteDraft(document.id));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int size = qEnvironmentVariableIsSet("MARVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS") : 1000000;
    QTemporaryDir dir;
    auto db = bench::openCatalogue(dir, size);
    BenchSession session;
    OutboundIntentService intents(*db, session,
                                  OutboundIntentFactory(Clock::instance(), [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
                                  [] { return QStringLiteral("U1"); });
    ProductImportRepositoryImpl repo({*db, intents, Clock::instance(), [] { return QStringLiteral("c1"); },
                                      [] { return QStringLiteral("shop-1"); }, [] { return QStringLiteral("U1"); },
                                      [] { return 0; }, [] { return true; },
                                      [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }});
    const int receiptLines = std::min(size, qEnvironmentVariableIsSet("MARVO_BENCH_RECEIPT_LINES")
                                                ? qEnvironmentVariableIntValue("MARVO_BENCH_RECEIPT_LINES")
                                                : 100000);
    if (qEnvironmentVariableIntValue("MARVO_BENCH_EXPORT_ONLY") == 1) {
        measureReceiptExport(*db, repo, receiptLines);
        return 0;
    }
    const auto document = runSync(repo.createDraft(QStringLiteral("Bench receipt"), QStringLiteral("shop-1")));
    // 1,000 lines spread over the catalogue.
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("product-%1").arg(i * (size / 1000), 6, 10, QLatin1Char('0'));
        runSync(repo.addCard(document.id, id));
    }
    const QString id = document.id;
    using Watch = std::function<Stream<ProductImportDraftPageEntity>()>;
    const auto tab = [&](QString search, ProductImportDraftTab which) -> Watch {
        return [&repo, id, search, which] {
            return repo.watchDraftPage(id, 10, 1, search, QStringLiteral("shop-1"), std::nullopt, std::nullopt, which);
        };
    };
    // The first read builds the sale index from the products (the till's sale page has it built
    // by then).
    const auto [built, all] = firstPage(tab({}, ProductImportDraftTab::all));
    std::printf("first read, the sale index built from %lld products: %.0f ms\n", static_cast<long long>(all), built);
    measure<Watch>({{"all tab, count and page 1 of 10 by name", tab({}, ProductImportDraftTab::all)},
                    {"all tab searched for \"milk\"", tab(QStringLiteral("milk"), ProductImportDraftTab::all)},
                    {"to-import tab of 1,000 lines searched for \"tea\"", tab(QStringLiteral("tea"), ProductImportDraftTab::toImport)}},
                   25);
    measureReceiptExport(*db, repo, receiptLines);
    return 0;
}
