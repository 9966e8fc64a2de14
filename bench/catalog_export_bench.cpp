// The catalogue's spreadsheet export at 100,000 and 1,000,000 products (MARVO_BENCH_SIZES, a list
// such as "100000,1000000"; MARVO_BENCH_DIR keeps each size's catalogue file there for later runs),
// through the page's own controller (`CatalogExportBloc`, `DownloadCatalogTable`) over the store's
// repository, the event loop turning as in the program:
//   - wall time from the press to the file written, and to the first progress shown;
//   - peak resident memory above the program's own just before the export (the peak is reset
//     through /proc/self/clear_refs first);
//   - the longest gap between two turns of the event loop while it runs;
//   - beside it, a plain C writer (bench/plain_xlsx_writer.h: libxlsxwriter in constant-memory
//     mode, the cells written one by one from C strings) of the same rows, which the bench builds
//     from the same products before it times the writer alone.
// With MARVO_BENCH_WHOLE_READ=1 the export (and the same products read alone) reads each part's
// products whole, every child table turned into the screen's records, as the export did before it
// read the sheet's fields alone: the before beside the after in one build and one run.
// With MARVO_BENCH_EVERY_CELL=1 every cell of the sheet holds a value: its products have every
// field the sheet writes (bench/product_catalogue.h, makeFullProduct; kept apart from the plain
// catalogue's file in MARVO_BENCH_DIR), the company keeps a second currency, and the sheet has
// every column, the second-currency ones and, shown by shops, each shop's, for a user with
// "product-list" (the stock and prices of every shop).
// The export is timed once the catalogue's first read has made its kept sums; with
// MARVO_BENCH_BESIDE_MAKING=1 every product is noted as written first and the export runs beside
// the making of every kept row, as on a store's first opening of its catalogue after a download
// (or on the bench's first run over a new file).
// Targets (reported, never asserted): peak <= 150 MB above the program's own, time <= 1.5 x the
// plain writer's, no gap over 50 ms, progress within the first second. Run from a Release build:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench -j2 --target catalog_export_bench
//   build/bench/bench/catalog_export_bench
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/sql.h"
#include "features/catalog/data/catalog_products_db_client.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "features/catalog/domain/catalog_workbook.h"
#include "core/services/localization/localization.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "features/catalog/presentation/catalog_controllers.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "loop_gap.h"
#include "export_run.h"
#include "plain_xlsx_writer.h"
#include "product_catalogue.h"
#include "support/permission_tree.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::bench::PlainRows;
using marvo::bench::addPlainRow;

namespace {

double statusMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}
double residentMb() { return statusMb("VmRSS:"); }
double peakMb() { return statusMb("VmHWM:"); }
// Starts the peak over from the memory resident now.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

double loadAverage() {
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').front().toDouble() : 0;
}

void storeShops(MarvoSqliteDatabase& db) {
    CompanyTableData company;
    company.id = QStringLiteral("c1");
    company.name = QStringLiteral("Company");
    runSync(db.dao<CompanyDao>().replace(company));
    std::vector<ShopSnapshot> shops;
    for (const auto& id : bench::shops) {
        ShopSnapshot s;
        s.shop.id = id;
        s.shop.companyId = QStringLiteral("c1");
        s.shop.name = QStringLiteral("Shop ") + id;
        shops.push_back(s);
    }
    runSync(db.dao<ShopDao>().replaceAll(shops));
}

constexpr double everyCellRate = 12500;

bool everyCell() { return qEnvironmentVariableIntValue("MARVO_BENCH_EVERY_CELL") == 1; }

// The company's second currency, which gives the sheet its second-currency columns.
void storeCurrency(MarvoSqliteDatabase& db) {
    CompanyCurrencySnapshot currency;
    currency.companyId = QStringLiteral("c1");
    currency.retailCurrency = RetailCurrencySnapshot{QStringLiteral("retail"), QStringLiteral("UZS"), 2};
    currency.supplyCurrencies.push_back(SupplyCurrencySnapshot{QStringLiteral("supply"), QStringLiteral("USD")});
    currency.currencyRates.push_back(CurrencyRateSnapshot{QStringLiteral("USD"), QStringLiteral("UZS"), everyCellRate});
    runSync(db.dao<CompanyCurrencyDao>().replace(currency));
}

std::vector<CatalogShop> benchShops() {
    std::vector<CatalogShop> out;
    for (const auto& id : bench::shops) out.push_back({id, QStringLiteral("Shop ") + id});
    return out;
}

// The store's catalogue, but the export reads each part whole (see the top).
class WholeRecordExport final : public CatalogRepository {
public:
    WholeRecordExport(MarvoSqliteDatabase& db, std::shared_ptr<CatalogRepositoryImpl> impl) : _db(db), _impl(std::move(impl)) {}

    QCoro::Task<CatalogExportReader> readForExport(CatalogSearchFilter filter, std::size_t part) override {
        filter.page = 1;
        filter.limit = 0;
        CatalogDbRequest request;
        request.filter = std::move(filter);
        for (const auto& shop : bench::shops) request.stockShopIds.push_back(shop);
        auto rows = std::make_shared<std::vector<qint64>>();
        request.rowsInto = rows;
        // Outside a transaction, as the store's own list is read (such a read keeps the kept sums).
        auto listing = _db.read([request](Sql& sql) { (void)CatalogProductsDbClient::read(sql, request, nullptr); });
        co_await std::move(listing);
        auto held = std::make_shared<Held>();
        held->db = &_db;
        held->rows = std::move(*rows);
        held->part = std::max<std::size_t>(part, 1);
        CatalogExportReader reader;
        reader.total = held->rows.size();
        reader.next = [held] { return nextPart(held); };
        co_return reader;
    }
    QCoro::Task<CatalogPageResult> getProducts(CatalogSearchFilter filter) override { return _impl->getProducts(std::move(filter)); }
    QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) override {
        return _impl->getStatistics(std::move(filter));
    }
    QCoro::Task<std::optional<CatalogProductDetails>> getDetails(QString productId) override {
        return _impl->getDetails(std::move(productId));
    }
    QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString companyId, QString shopId) override {
        return _impl->getTableSettings(std::move(companyId), std::move(shopId));
    }
    QCoro::Task<> saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) override {
        return _impl->saveTableSettings(std::move(settings), std::move(companyId), std::move(shopId));
    }
    QCoro::Task<CatalogFilterChoices> getFilterChoices() override { return _impl->getFilterChoices(); }
    QCoro::Task<CatalogCurrency> getCurrency() override { return _impl->getCurrency(); }
    Stream<bool> watchProducts() override { return _impl->watchProducts(); }
    Stream<PermissionsBySlug> watchPermissions() override { return _impl->watchPermissions(); }
    Stream<std::vector<QString>> watchUserShops() override { return _impl->watchUserShops(); }
    QCoro::Task<std::vector<ScalableProductEntity>> getScalableProducts() override { return _impl->getScalableProducts(); }
    QCoro::Task<bool> isScalesInstalled() override { return _impl->isScalesInstalled(); }
    Stream<bool> watchScalesIntegration() override { return _impl->watchScalesIntegration(); }

private:
    struct Held {
        MarvoSqliteDatabase* db = nullptr;
        std::vector<qint64> rows;
        std::size_t given = 0;
        std::size_t part = 1;
    };
    static QCoro::Task<std::optional<std::vector<CatalogProductEntity>>> nextPart(std::shared_ptr<Held> held) {
        const std::size_t from = held->given;
        if (from >= held->rows.size()) co_return std::nullopt;
        held->given = std::min(held->rows.size(), from + held->part);
        std::vector<qint64> rows(held->rows.begin() + std::ptrdiff_t(from), held->rows.begin() + std::ptrdiff_t(held->given));
        auto body = [rows = std::move(rows)](Sql& sql) {
            return sql.readTransaction([&] {
                std::vector<QString> ids;
                Query named = sql.query(
                    QStringLiteral("select p.id from json_each(?) j join products p on p.rowid = j.value order by j.key"),
                    {jsonRowList(rows)});
                while (named.next()) ids.push_back(sqlValueText(named.value(0)));
                std::vector<CatalogProductEntity> products;
                for (const auto& snapshot : ProductDao::hydrateIds(sql, ids)) products.push_back(toCatalogProduct(snapshot));
                return products;
            });
        };
        if (!held->db->readsBeside()) {
            auto reading = held->db->read(body);
            std::vector<CatalogProductEntity> products = co_await std::move(reading);
            co_return products;
        }
        auto reading = held->db->readAside(body);
        std::vector<CatalogProductEntity> products = co_await std::move(reading);
        co_return products;
    }

    MarvoSqliteDatabase& _db;
    std::shared_ptr<CatalogRepositoryImpl> _impl;
};

bool turnUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Figures {
    double seconds = 0;
    double firstProgressS = -1;
    double lastPageS = -1;  // every page written: the rest is the packing of the file
    double peakAboveMb = 0;
    double gapMs = 0;
    qint64 bytes = 0;
    bool written = false;
};

const char* const exportSlugs[] = {"catalog-operations", "product-supply-price", "product-excel-export", "product-list"};

PermissionsBySlug exportGrants() {
    PermissionsBySlug grants;
    for (const char* slug : exportSlugs) {
        const QString s = QString::fromLatin1(slug);
        grants[s] = PermissionEntity{s, s, true, s};
    }
    return grants;
}

// The signed-in user's permissions as the store keeps them: those of exportGrants().
void storeExportGrants(MarvoSqliteDatabase& db) {
    test::Grants grants;
    for (const char* slug : exportSlugs) grants.emplace_back(slug, true);
    runSync(db.dao<UserPermissionsDao>().replace(test::permissionsOf(grants)));
}

// The columns the sheet is made in: the default columns of one currency, or with every cell every
// column of two, shown by shops.
CatalogColumnsState sheetColumnsState() {
    CatalogColumnsState state;
    state.viewer.access = CatalogAccess::of(exportGrants());
    if (everyCell()) {
        state.currency.rate = everyCellRate;
        state.shops = benchShops();
        state.tableOptions = defaultTableOptions(state.currency, state.shops);
        state.showByShops = true;
    }
    return state;
}

// The export through the page's controllers, every match of the opening filter in the columns of
// sheetColumnsState().
Figures exportThroughTheController(const std::shared_ptr<CatalogRepository>& repo, const QString& path) {
    const CatalogControllers controllers = makeCatalogControllers(repo, CatalogOpening{});
    auto& grid = *controllers.grid;
    auto& columns = *controllers.columns;
    auto& exports = *controllers.exports;
    turnUntil([&] { return exports.state().viewer.access.excelExport && grid.state().viewer.access.productList; }, 5000);
    const CatalogColumnsState wanted = sheetColumnsState();
    if (everyCell()) {
        columns.add(LoadTableSettings{});
        turnUntil([&] { return columns.state().currency.rate == everyCellRate && columns.state().shops.size() == std::size_t(bench::shops.size()); },
                  10000);
        columns.add(UpdateTableOptions{wanted.tableOptions, true});
        turnUntil([&] { return columns.state().showByShops && columns.state().sheetColumns() == wanted.sheetColumns(); }, 10000);
    }
    if (columns.state().sheetColumns() != wanted.sheetColumns()) std::printf("  THE CONTROLLER'S COLUMNS DIFFER from the bench's\n");
    std::printf("  %zu columns\n", columns.state().sheetColumns().size() + 2);
    Figures f;
    const double before = residentMb();
    resetPeak();
    LongestLoopGap gap;
    QElapsedTimer t;
    t.start();
    gap.start();
    exports.add(DownloadCatalogTable{path, catalogSheetOf(grid.state(), columns.state())});
    turnUntil(
        [&] {
            if (f.firstProgressS < 0 && exports.state().exportProgress > 0) f.firstProgressS = double(t.elapsed()) / 1000.0;
            if (f.lastPageS < 0 && exports.state().exportProgress >= 1) f.lastPageS = double(t.elapsed()) / 1000.0;
            const auto status = exports.state().exportStatus;
            return status == RequestStatus::success || status == RequestStatus::failure;
        },
        3600 * 1000);
    gap.stop();
    f.seconds = double(t.nsecsElapsed()) / 1e9;
    f.gapMs = gap.longestMs();
    f.peakAboveMb = peakMb() - before;
    f.written = exports.state().exportStatus == RequestStatus::success;
    f.bytes = QFileInfo(path).size();
    controllers.close();
    return f;
}

// The rows the export writes, built from the same products in the same columns (not timed).
PlainRows sameRows(CatalogRepository& repo) {
    const CatalogColumnsState state = sheetColumnsState();
    const auto columns = state.sheetColumns();
    // The titles as the controller gives them, so that the file read back matches in its header too.
    CatalogSheetTitles titles{l10n("CATALOG_XLSX_NUMBER"), {}, l10n("CATALOG_XLSX_MEASUREMENT_UNIT")};
    for (const auto& column : columns)
        titles.columns.push_back(perShop(column.type) ? CatalogTableModel::titleOf(column, state.shops, state.currency)
                                                      : l10n(columnXlsxKey(column.type)));
    PlainRows out;
    addPlainRow(out, catalogSheetHeader(titles));
    QElapsedTimer t;
    t.start();
    CatalogExportReader reader = runSync(repo.readForExport(CatalogSearchFilter{}, 500));
    const double listed = double(t.nsecsElapsed()) / 1e9;
    std::size_t given = 0;
    const CatalogCounting counting = state.viewer.counting(ProductQuantityTab::all);
    const bench::PartTimes times = bench::readPartsTimed(
        reader,
        [&](const auto& part) { return catalogSheetRows(part, 0, part.size(), columns, state.currency, counting, given); },
        [&](const auto& part, const auto& rows) {
            for (const auto& row : rows) addPlainRow(out, row);
            given += part.size();
        });
    std::printf("  the same products alone: list %.2f s, parts read %.1f s, rows built %.1f s\n", listed, times.readS, times.builtS);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (const auto& part : qEnvironmentVariable("MARVO_BENCH_SIZES", QStringLiteral("100000,1000000")).split(u','))
        if (part.toInt() > 0) sizes << part.toInt();
    const QString keptDir = qEnvironmentVariable("MARVO_BENCH_DIR");
    for (const int size : sizes) {
        QTemporaryDir dir;
        const bool filled = everyCell();
        if (!keptDir.isEmpty())
            qputenv("MARVO_BENCH_FILE",
                    QDir(keptDir).filePath(QStringLiteral("catalogue-%1%2.sqlite").arg(filled ? "every-cell-" : "").arg(size)).toUtf8());
        const bool besideMaking = qEnvironmentVariableIntValue("MARVO_BENCH_BESIDE_MAKING") == 1;
        auto db = bench::openCatalogue(dir, size, filled);
        if (besideMaking) {
            // Every product noted as written, as after the catalogue's first download (or the
            // bench's first filling of its file): the next read makes every kept row again.
            // (A new file has no kept sums yet: its first read makes them all anyway.)
            runSync(db->write({}, [](Sql& sql) {
                const auto kept = sql.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_list WHERE name = 'catalog_sums_dirty'"));
                if (kept && std::get<qint64>(*kept) > 0)
                    sql.exec(QStringLiteral("INSERT INTO catalog_sums_dirty (product_row) SELECT rowid FROM products WHERE true"
                                            " ON CONFLICT DO NOTHING"));
            }));
        }
        storeShops(*db);
        storeExportGrants(*db);
        if (filled) storeCurrency(*db);
        runSync(db->write({}, [](Sql& sql) {
            sql.exec(QStringLiteral("UPDATE products SET product_type_id = ? WHERE product_type_id IS NULL"),
                     {QString::fromLatin1(product_types::product)});
        }));
        runSync(db->dao<ProductSearchDao>().prepareSaleSearch());
        auto impl = std::make_shared<CatalogRepositoryImpl>(*db, db->dao<ProductSearchDao>(), db->dao<ShopDao>(),
                                                            [] { return std::optional<QString>(); });
        const bool whole = qEnvironmentVariableIntValue("MARVO_BENCH_WHOLE_READ") == 1;
        std::shared_ptr<CatalogRepository> repo = impl;
        if (whole) repo = std::make_shared<WholeRecordExport>(*db, impl);
        // The first catalogue read makes the kept sums (the page has read once before any export).
        // Its first page comes within seconds, the making goes on beside whatever runs next (half
        // a minute at a million products): the export is timed once it has ended, unless
        // MARVO_BENCH_BESIDE_MAKING=1 times it beside a first making (the kept sums dropped first).
        CatalogSearchFilter opening;
        QElapsedTimer making;
        making.start();
        runSync(repo->getProducts(opening));
        const double firstPageS = double(making.elapsed()) / 1000.0;
        if (!besideMaking) {
            CatalogSearchFilter active;
            active.productQuantityTab = ProductQuantityTab::active;  // answered once the kept sums are made
            runSync(repo->getProducts(active));
        }
        const double madeS = double(making.elapsed()) / 1000.0;
        const QString ours = dir.filePath(QStringLiteral("catalogue.xlsx"));
        const QString plain = dir.filePath(QStringLiteral("plain.xlsx"));
        std::printf("\n%d products, %s%s (load %.1f on %d cores)\n", size,
                    whole ? "each part read whole" : "the sheet's fields read", filled ? ", every cell filled" : "", loadAverage(),
                    QThread::idealThreadCount());
        if (besideMaking)
            std::printf("  beside the catalogue's first making (its first page after %.1f s)\n", firstPageS);
        else
            std::printf("  the catalogue's kept sums ready after %.1f s\n", madeS);
        std::fflush(stdout);
        const Figures f = exportThroughTheController(repo, ours);
        std::printf("  export through the controller: %s, %.1f s, first progress after %.2f s, the last page written after "
                    "%.1f s, peak %.0f MB above the program's own, longest loop gap %.1f ms, file %.1f MB (load %.1f)\n",
                    f.written ? "written" : "FAILED", f.seconds, f.firstProgressS, f.lastPageS, f.peakAboveMb, f.gapMs,
                    double(f.bytes) / 1e6, loadAverage());
        std::fflush(stdout);
        PlainRows rows = sameRows(*repo);
        const double plainSeconds = bench::plainWriter(rows, plain, "Catalog");
        std::printf("  plain C writer of the same %zu rows: %.1f s, file %.1f MB (load %.1f)\n", rows.rows.size(), plainSeconds,
                    double(QFileInfo(plain).size()) / 1e6, loadAverage());
        // MARVO_BENCH_READ_BACK=1: the export's file read back by openpyxl and compared with the rows.
        if (qEnvironmentVariableIntValue("MARVO_BENCH_READ_BACK") == 1) (void)bench::readBackMatches(ours, "Catalog", rows);
        std::printf("  ratio %.2f (target <= 1.5), peak %s 150 MB, gap %s 50 ms, progress %s 1 s\n", f.seconds / plainSeconds,
                    f.peakAboveMb <= 150 ? "<=" : ">", f.gapMs <= 50 ? "<=" : ">", f.firstProgressS >= 0 && f.firstProgressS <= 1 ? "within" : "after");
        std::fflush(stdout);
    }
    return 0;
}
