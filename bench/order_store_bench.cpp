#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_dao_kept_days.h"
#include "core/database_sqlite/daos/order_dao_search_text.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/printing/public/orders_report_document.h"
#include "features/sales_history/data/all_sales_repository_impl.h"
#include "features/sales_history/data/sales_workbook.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/domain/outbound_status.h"
#include "shared/presentation/dialogs/sheet_export.h"
#include "support/run_sync.h"
#include "export_run.h"
#include "loop_gap.h"
#include "plain_xlsx_writer.h"

// The order store's hot paths over a store of 10,000 orders of 5 lines with payments: writing one
// order (one transaction), assembling one order by id, and the sales-history query. Over larger
// stores: one keystroke of the sales history on 100,000 orders, and the dashboard's local counts
// on 1,000,000 order lines, each the way it was worked out before (every matching order loaded) and
// the way it is now (counted and summed in SQL); the export of the 100,000.

namespace {

using namespace marvo;

constexpr int storedOrders = 10000;
constexpr int linesPerOrder = 5;

OrderSnapshot orderOf(int n) {
    const QString id = QStringLiteral("order-%1").arg(n);
    OrderSnapshot s;
    s.id = id;
    s.companyId = QStringLiteral("C1");
    s.orderNumber = QStringLiteral("A-%1").arg(n);
    s.orderType = QStringLiteral("SALE");
    s.isPaid = true;
    s.createdAt = QStringLiteral("2026-01-01 10:00:00");
    s.displaySoldAt = QStringLiteral("2026-01-01 10:%1").arg(n % 60, 2, 10, QLatin1Char('0'));
    // Most sales are made here and sent: three in four were made offline, two in three of those
    // confirmed by the server.
    s.createdOffline = n % 4 != 0;
    if (s.createdOffline && n % 3 != 0) s.serverConfirmedAtMs = 1'767'000'000'000 + n;
    OrderDetailRecord d;
    d.id = id;
    d.shopId = QStringLiteral("S%1").arg(n % 3);
    d.userId = QStringLiteral("U1");
    d.user = OrderUserRecord{QStringLiteral("U1"), QStringLiteral("Anna"), {}, {}, {}};
    d.customer = OrderCustomerRecord{{}, {}, QStringLiteral("Customer %1").arg(n), {}, std::vector<QString>{QStringLiteral("+998")}, {}};
    d.totalPrice = 500.0;
    std::vector<OrderItemRecord> lines;
    for (int i = 0; i < linesPerOrder; ++i) {
        OrderItemRecord line;
        line.id = QStringLiteral("%1-%2").arg(id).arg(i);
        line.productId = QStringLiteral("P%1").arg((n + i) % 500);
        line.name = QStringLiteral("Product %1").arg(i);
        line.price = 100.0;
        line.measurementValue = 1.0;
        line.sellers = std::vector<OrderSellersRecord>{
            {QStringLiteral("sr"), QStringLiteral("SEL1"), OrderSellerRecord{QStringLiteral("Bob"), {}, {}, {}, std::vector<QString>{QStringLiteral("seller")}}}};
        OrderProductRecord p;
        p.id = line.productId;
        p.name = line.name;
        p.retailPrice = 100.0;
        p.measurementUnit = OrderMeasurementUnitRecord{QStringLiteral("pc"), QStringLiteral("piece"), {}, {}, {}, true};
        line.product = p;
        lines.push_back(std::move(line));
    }
    d.orderItems = std::move(lines);
    d.orderPayments = std::vector<OrderPaymentRecord>{
        {QStringLiteral("pay-cash"), QStringLiteral("CASH"), OrderCompanyPaymentTypeRecord{QStringLiteral("CASH"), {}, {}, {}, QStringLiteral("Cash"), true, 1, false, {}}, 300.0, {}, {}, {}, {}},
        {QStringLiteral("pay-card"), QStringLiteral("CARD"), {}, 200.0, {}, {}, {}, {}}};
    s.orderDetail = std::move(d);
    return s;
}

// One database file configured as the application opens it, with every registered table.
struct Store {
    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    std::unique_ptr<Sql> sql;

    explicit Store(int orders = storedOrders) {
        sqlite3_open_v2((dir.path() + QStringLiteral("/marvo.sqlite")).toUtf8().constData(), &handle,
                        MarvoSqliteDatabase::openFlags, nullptr);
        sql = std::make_unique<Sql>(handle);
        MarvoSqliteDatabase::configureConnection(*sql);
        sql->execScript(QStringLiteral("pragma foreign_keys = ON;"));
        sql->transaction([&] {
            for (const auto* table : schemaRegistry().tablesInOrder()) sql->execScript(table->createSql);
            for (const auto* index : schemaRegistry().indexesInOrder()) sql->execScript(index->createSql);
        });
        std::vector<OrderSnapshot> batch;
        for (int n = 0; n < orders; ++n) {
            batch.push_back(orderOf(n));
            if (batch.size() == 500) {
                sql->transaction([&] { OrderDao::putAll(*sql, batch); });
                batch.clear();
            }
        }
    }
    ~Store() {
        sql.reset();
        sqlite3_close(handle);
    }
    [[nodiscard]] QString path() const { return dir.path() + QStringLiteral("/marvo.sqlite"); }
};

Store& store() {
    static Store s;
    return s;
}

// Writes order number(i) for the i-th iteration, one transaction each; returns their ids.
template <typename NumberOf>
QStringList writeEach(benchmark::State& state, NumberOf number) {
    auto& s = store();
    QStringList written;
    for (auto _ : state) {
        state.PauseTiming();
        const OrderSnapshot order = orderOf(number(static_cast<int>(written.size())));
        written << *order.id;
        state.ResumeTiming();
        s.sql->transaction([&] { OrderDao::putAll(*s.sql, {order}); });
    }
    return written;
}

// A new order (a sale) written into the store of 10,000. The new orders are removed afterwards,
// so the lists below run over the 10,000.
void BM_WriteOneOrder(benchmark::State& state) {
    const QStringList written = writeEach(state, [](int i) { return storedOrders + i; });
    store().sql->transaction([&] { OrderDao::deleteByIds(*store().sql, written); });
}
BENCHMARK(BM_WriteOneOrder)->Unit(benchmark::kMillisecond);

// A stored order written again (its lines and payments replaced).
void BM_RewriteOneOrder(benchmark::State& state) {
    writeEach(state, [](int i) { return i % storedOrders; });
}
BENCHMARK(BM_RewriteOneOrder)->Unit(benchmark::kMillisecond);

// 500 new orders written (untimed), then deleted for good in one transaction.
void deleteFiveHundred(benchmark::State& state) {
    auto& s = store();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<OrderSnapshot> batch;
        QStringList ids;
        for (int n = 0; n < 500; ++n) {
            batch.push_back(orderOf(storedOrders + n));
            ids << *batch.back().id;
        }
        s.sql->transaction([&] { OrderDao::putAll(*s.sql, batch); });
        state.ResumeTiming();
        s.sql->transaction([&] { OrderDao::deleteByIds(*s.sql, ids); });
    }
}

void BM_DeleteFiveHundredOrders(benchmark::State& state) { deleteFiveHundred(state); }
BENCHMARK(BM_DeleteFiveHundredOrders)->Unit(benchmark::kMillisecond);

// The same writes with the triggers that note the changed sale days and keep each order's sums
// (made here: the writes above ran without them).
void BM_WriteOneOrderNotingDays(benchmark::State& state) {
    order_kept_days::ensure(*store().sql);
    const QStringList written = writeEach(state, [](int i) { return storedOrders + i; });
    store().sql->transaction([&] { OrderDao::deleteByIds(*store().sql, written); });
}
BENCHMARK(BM_WriteOneOrderNotingDays)->Unit(benchmark::kMillisecond);

void BM_RewriteOneOrderNotingDays(benchmark::State& state) {
    writeEach(state, [](int i) { return i % storedOrders; });
}
BENCHMARK(BM_RewriteOneOrderNotingDays)->Unit(benchmark::kMillisecond);

void BM_DeleteFiveHundredOrdersNotingDays(benchmark::State& state) { deleteFiveHundred(state); }
BENCHMARK(BM_DeleteFiveHundredOrdersNotingDays)->Unit(benchmark::kMillisecond);

// And with the trigram index of the searched names kept by its triggers as well.
void BM_WriteOneOrderIndexingText(benchmark::State& state) {
    order_search_text::ensure(*store().sql);
    const QStringList written = writeEach(state, [](int i) { return storedOrders + i; });
    store().sql->transaction([&] { OrderDao::deleteByIds(*store().sql, written); });
}
BENCHMARK(BM_WriteOneOrderIndexingText)->Unit(benchmark::kMillisecond);

void BM_RewriteOneOrderIndexingText(benchmark::State& state) {
    writeEach(state, [](int i) { return i % storedOrders; });
}
BENCHMARK(BM_RewriteOneOrderIndexingText)->Unit(benchmark::kMillisecond);

void BM_DeleteFiveHundredOrdersIndexingText(benchmark::State& state) { deleteFiveHundred(state); }
BENCHMARK(BM_DeleteFiveHundredOrdersIndexingText)->Unit(benchmark::kMillisecond);

void BM_AssembleOneOrder(benchmark::State& state) {
    auto& s = store();
    int n = 0;
    for (auto _ : state) {
        auto found = OrderDao::hydrateIds(*s.sql, {QStringLiteral("order-%1").arg((n += 7919) % storedOrders)});
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_AssembleOneOrder)->Unit(benchmark::kMillisecond);

// A page of the sales history: 50 orders assembled by id in one call.
void BM_AssembleFiftyOrders(benchmark::State& state) {
    auto& s = store();
    int n = 0;
    for (auto _ : state) {
        QStringList ids;
        for (int i = 0; i < 50; ++i) ids << QStringLiteral("order-%1").arg(n = (n + 7919) % storedOrders);
        auto found = OrderDao::hydrateIds(*s.sql, ids);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_AssembleFiftyOrders)->Unit(benchmark::kMillisecond);

void BM_SalesListQuery(benchmark::State& state) {
    auto& s = store();
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    for (auto _ : state) {
        auto rows = OrderDao::searchOrderRows(*s.sql, query);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SalesListQuery)->Unit(benchmark::kMillisecond);

// What the sales history does for a query: the matching orders as list rows, then the shown page
// of 50 assembled.
void salesHistoryPage(benchmark::State& state, const OrderSearch& query) {
    auto& s = store();
    for (auto _ : state) {
        auto rows = OrderDao::searchOrderList(*s.sql, query);
        QStringList page;
        for (std::size_t i = 0; i < rows.size() && i < 50; ++i) page << rows[i].id;
        auto shown = OrderDao::hydrateIds(*s.sql, page);
        benchmark::DoNotOptimize(shown);
    }
}

// Its first page without filters.
void BM_SalesHistoryPage(benchmark::State& state) {
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    salesHistoryPage(state, query);
}
BENCHMARK(BM_SalesHistoryPage)->Unit(benchmark::kMillisecond);

// With text, payment-type and seller filters.
void BM_SalesListFilteredPage(benchmark::State& state) {
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    query.search = QStringLiteral("a-1");
    query.paymentTypeIds = QStringLiteral("CASH");
    query.sellerId = QStringLiteral("SEL1");
    salesHistoryPage(state, query);
}
BENCHMARK(BM_SalesListFilteredPage)->Unit(benchmark::kMillisecond);

// 100,000 orders of 5 lines for the sales history's keystroke.
Store& historyStore() {
    static Store s(100000);
    return s;
}

// The keystroke every sales-list case types: "A-1", with the cash and seller filters or without.
OrderSearch keystrokeQuery(bool filtered) {
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    query.search = QStringLiteral("A-1");
    if (filtered) {
        query.paymentTypeIds = QStringLiteral("CASH");
        query.sellerId = QStringLiteral("SEL1");
    }
    return query;
}

// What one keystroke in the sales history's search asks of the store: the first page of 50 (the
// matching rows, the page's orders assembled) and the statistics of every matching order with the
// report's sums by payment type (every matching order assembled).
void salesKeystroke(benchmark::State& state, const OrderSearch& query) {
    auto& s = historyStore();
    for (auto _ : state) {
        auto rows = OrderDao::searchOrderList(*s.sql, query);
        QStringList page;
        for (std::size_t i = 0; i < rows.size() && i < 50; ++i) page << rows[i].id;
        auto shown = OrderDao::hydrateIds(*s.sql, page);
        benchmark::DoNotOptimize(shown);
        auto matching = OrderDao::searchOrderList(*s.sql, query);
        QStringList all;
        all.reserve(qsizetype(matching.size()));
        for (const auto& row : matching) all << row.id;
        std::vector<OrderEntity> orders;
        for (const auto& order : OrderDao::hydrateIds(*s.sql, all)) orders.push_back(dbOrderToEntity(order));
        auto stats = ordersStatsOf(orders);
        benchmark::DoNotOptimize(stats);
    }
    state.counters["matching"] = double(OrderDao::searchOrderList(*s.sql, query).size());
}

void BM_SalesKeystroke(benchmark::State& state) { salesKeystroke(state, keystrokeQuery(false)); }
BENCHMARK(BM_SalesKeystroke)->Unit(benchmark::kMillisecond);

void BM_SalesKeystrokeFiltered(benchmark::State& state) { salesKeystroke(state, keystrokeQuery(true)); }
BENCHMARK(BM_SalesKeystrokeFiltered)->Unit(benchmark::kMillisecond);

// The same keystroke as the sales history asks it now: the number and the first page of 50 by SQL,
// the page's orders assembled, and the statistics summed in SQL, over January (as the screen sends
// a range) with a few orders the outbound queue holds.
void salesKeystrokeInSql(benchmark::State& state, OrderSearch query, bool keepDays = false) {
    auto& s = historyStore();
    query.soldFrom = QStringLiteral("2026-01-01");
    query.soldTo = QStringLiteral("2026-01-31");
    for (int n = 0; n < 100; ++n) {
        const QString id = QStringLiteral("order-%1").arg(n * 997);
        query.deliveries.named << id;
        query.deliveries.queued << id;
        (n % 2 ? query.deliveries.refused : query.deliveries.underway) << id;
    }
    qint64 matching = 0;
    for (auto _ : state) {
        if (keepDays) OrderDao::keepDayFigures(*s.sql, query);
        const OrderListPage page = OrderDao::searchOrderPage(*s.sql, query, 50, 1);
        auto shown = OrderDao::hydrateIds(*s.sql, page.ids);
        benchmark::DoNotOptimize(shown);
        auto figures = OrderDao::searchOrderFigures(*s.sql, query);
        benchmark::DoNotOptimize(figures);
        matching = figures.count;
    }
    state.counters["matching"] = double(matching);
}

void BM_SalesKeystrokeInSql(benchmark::State& state) { salesKeystrokeInSql(state, keystrokeQuery(false)); }
BENCHMARK(BM_SalesKeystrokeInSql)->Unit(benchmark::kMillisecond);

void BM_SalesKeystrokeFilteredInSql(benchmark::State& state) { salesKeystrokeInSql(state, keystrokeQuery(true)); }
BENCHMARK(BM_SalesKeystrokeFilteredInSql)->Unit(benchmark::kMillisecond);

// No filter: all 100,000 orders match, and the statistics sum every one.
void BM_SalesUnfilteredInSql(benchmark::State& state) {
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    salesKeystrokeInSql(state, query);
}
BENCHMARK(BM_SalesUnfilteredInSql)->Unit(benchmark::kMillisecond);

// The same with the figures kept per sale day, as the sales history's statistics read keeps them
// (the store above has none until here, so the figures above are those of every order summed).
// Each iteration keeps the changed days first, as the statistics read does: the first one sums
// the day of the 100,000 and keeps it, the others find nothing changed.
void BM_SalesUnfilteredKeptDays(benchmark::State& state) {
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    query.soldFrom = QStringLiteral("2026-01-01");
    query.soldTo = QStringLiteral("2026-01-31");
    order_kept_days::ensure(*historyStore().sql);
    OrderDao::keepDayFigures(*historyStore().sql, query);
    salesKeystrokeInSql(state, query, true);
}
BENCHMARK(BM_SalesUnfilteredKeptDays)->Unit(benchmark::kMillisecond);

// The two keystrokes above with the sums kept per order (made with the day figures just above):
// the statistics read one row of line sums per matching order and one per order and payment name.
void BM_SalesKeystrokeKeptSums(benchmark::State& state) { salesKeystrokeInSql(state, keystrokeQuery(false)); }
BENCHMARK(BM_SalesKeystrokeKeptSums)->Unit(benchmark::kMillisecond);

void BM_SalesKeystrokeFilteredKeptSums(benchmark::State& state) { salesKeystrokeInSql(state, keystrokeQuery(true)); }
BENCHMARK(BM_SalesKeystrokeFilteredKeptSums)->Unit(benchmark::kMillisecond);

// One more character: "A-12" (1,111 match).
OrderSearch longerKeystrokeQuery(bool filtered) {
    OrderSearch query = keystrokeQuery(filtered);
    query.search = QStringLiteral("A-12");
    return query;
}

void BM_SalesLongerKeystrokeKeptSums(benchmark::State& state) { salesKeystrokeInSql(state, longerKeystrokeQuery(false)); }
BENCHMARK(BM_SalesLongerKeystrokeKeptSums)->Unit(benchmark::kMillisecond);

void BM_SalesLongerKeystrokeFilteredKeptSums(benchmark::State& state) {
    salesKeystrokeInSql(state, longerKeystrokeQuery(true));
}
BENCHMARK(BM_SalesLongerKeystrokeFilteredKeptSums)->Unit(benchmark::kMillisecond);

// The same keystrokes through the trigram index of the searched names (made here): only the
// orders whose names hold the text's trigrams are read. "A-" is too short for the index and
// takes the path above, every order of the range looked at.
void BM_SalesKeystrokeTextIndex(benchmark::State& state) {
    order_search_text::ensure(*historyStore().sql);
    salesKeystrokeInSql(state, keystrokeQuery(false));
}
BENCHMARK(BM_SalesKeystrokeTextIndex)->Unit(benchmark::kMillisecond);

void BM_SalesKeystrokeFilteredTextIndex(benchmark::State& state) { salesKeystrokeInSql(state, keystrokeQuery(true)); }
BENCHMARK(BM_SalesKeystrokeFilteredTextIndex)->Unit(benchmark::kMillisecond);

void BM_SalesLongerKeystrokeTextIndex(benchmark::State& state) { salesKeystrokeInSql(state, longerKeystrokeQuery(false)); }
BENCHMARK(BM_SalesLongerKeystrokeTextIndex)->Unit(benchmark::kMillisecond);

void BM_SalesLongerKeystrokeFilteredTextIndex(benchmark::State& state) {
    salesKeystrokeInSql(state, longerKeystrokeQuery(true));
}
BENCHMARK(BM_SalesLongerKeystrokeFilteredTextIndex)->Unit(benchmark::kMillisecond);

// A text every order's name holds ("Customer N"): the index narrows nothing.
void BM_SalesBroadTextTextIndex(benchmark::State& state) {
    OrderSearch query = keystrokeQuery(false);
    query.search = QStringLiteral("cus");
    salesKeystrokeInSql(state, query);
}
BENCHMARK(BM_SalesBroadTextTextIndex)->Unit(benchmark::kMillisecond);

void BM_SalesShortTextTextIndex(benchmark::State& state) {
    OrderSearch query = keystrokeQuery(false);
    query.search = QStringLiteral("A-");
    salesKeystrokeInSql(state, query);
}
BENCHMARK(BM_SalesShortTextTextIndex)->Unit(benchmark::kMillisecond);

void BM_SalesShortTextFilteredTextIndex(benchmark::State& state) {
    OrderSearch query = keystrokeQuery(true);
    query.search = QStringLiteral("A-");
    salesKeystrokeInSql(state, query);
}
BENCHMARK(BM_SalesShortTextFilteredTextIndex)->Unit(benchmark::kMillisecond);


void ensureApplication() {
    static int argc = 1;
    static char name[] = "order_store_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// The outbound queue of the keystrokes above: 100 orders, half refused, half being sent.
class BenchQueue final : public OutboundStatusSnapshots {
public:
    BenchQueue() {
        for (int n = 0; n < 100; ++n)
            _now.set(OutboundEntityKind::order, QStringLiteral("order-%1").arg(n * 997),
                     n % 2 ? OutboundEntityStatus::failed : OutboundEntityStatus::sending);
    }
    [[nodiscard]] OutboundStatusSnapshot current() const override { return _now; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }

private:
    OutboundStatusSnapshot _now;
};

// The store of 100,000 as the application opens it, with the sales history's repository over it.
struct HistoryScreen {
    std::unique_ptr<MarvoSqliteDatabase> db;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    BenchQueue queue;
    std::unique_ptr<sales_history::AllSalesRepositoryImpl> repository;

    HistoryScreen() {
        ensureApplication();
        DatabaseOpenOptions options;
        options.path = historyStore().path();
        db = marvo::test::runSync(MarvoSqliteDatabase::open(true, options));
        marvo::test::runSync(db->dao<LocalStorageDao>().initialize());
        kv = std::make_unique<KeyValueStore>(db->dao<LocalStorageDao>());
        storage = marvo::test::runSync(LocalStorage::create(*kv, secure));
        marvo::test::runSync(storage->setCompanyId(QStringLiteral("C1")));
        repository = std::make_unique<sales_history::AllSalesRepositoryImpl>(*db, *storage, &queue);
    }
};

HistoryScreen& historyScreen() {
    static HistoryScreen screen;
    return screen;
}

// What the screen asks at a keystroke: the first page of 50 of the tab "all" and the statistics,
// both asked at once and both awaited.
enum class Asked { both, page, statistics };

QCoro::Task<qint64> askPageAndStatistics(sales_history::AllSalesRepository* repository, sales_history::SalesQuery query,
                                         Asked asked) {
    sales_history::SalesQuery list = query;
    list.status = QString::fromLatin1(sales_history::tabAll);
    if (asked == Asked::page) {
        auto page = repository->getOrdersByDate(list);
        const sales_history::OrderByDateEntity shown = co_await std::move(page);
        co_return shown.count;
    }
    if (asked == Asked::statistics) {
        auto stats = repository->getOrdersStats(query);
        const sales_history::SalesStatsEntity figures = co_await std::move(stats);
        co_return figures.count;
    }
    auto page = repository->getOrdersByDate(list);
    auto stats = repository->getOrdersStats(query);
    const sales_history::OrderByDateEntity shown = co_await std::move(page);
    const sales_history::SalesStatsEntity figures = co_await std::move(stats);
    benchmark::DoNotOptimize(shown);
    co_return figures.count;
}

// A keystroke through the repository, over January, with the queue above (or only its page or its
// statistics, to show which of the two the keystroke waits for).
void salesKeystrokeOfScreen(benchmark::State& state, const OrderSearch& search, Asked asked = Asked::both) {
    auto& screen = historyScreen();
    sales_history::SalesQuery query;
    query.search = search.search;
    query.paymentTypeIds = search.paymentTypeIds;
    query.sellerId = search.sellerId;
    query.startDate = QStringLiteral("2026-01-01");
    query.endDate = QStringLiteral("2026-01-31");
    query.limit = 50;
    // The first ask makes what the statistics keep, as the screen's first ask does.
    qint64 matching = marvo::test::runSync(askPageAndStatistics(screen.repository.get(), query, Asked::both));
    for (auto _ : state) matching = marvo::test::runSync(askPageAndStatistics(screen.repository.get(), query, asked));
    state.counters["matching"] = double(matching);
}

void BM_ScreenKeystroke(benchmark::State& state) { salesKeystrokeOfScreen(state, keystrokeQuery(false)); }
BENCHMARK(BM_ScreenKeystroke)->Unit(benchmark::kMillisecond);

void BM_ScreenKeystrokeFiltered(benchmark::State& state) { salesKeystrokeOfScreen(state, keystrokeQuery(true)); }
BENCHMARK(BM_ScreenKeystrokeFiltered)->Unit(benchmark::kMillisecond);

void BM_ScreenKeystrokePageAlone(benchmark::State& state) { salesKeystrokeOfScreen(state, keystrokeQuery(false), Asked::page); }
BENCHMARK(BM_ScreenKeystrokePageAlone)->Unit(benchmark::kMillisecond);

void BM_ScreenKeystrokeStatisticsAlone(benchmark::State& state) {
    salesKeystrokeOfScreen(state, keystrokeQuery(false), Asked::statistics);
}
BENCHMARK(BM_ScreenKeystrokeStatisticsAlone)->Unit(benchmark::kMillisecond);

void BM_ScreenKeystrokeFilteredStatisticsAlone(benchmark::State& state) {
    salesKeystrokeOfScreen(state, keystrokeQuery(true), Asked::statistics);
}
BENCHMARK(BM_ScreenKeystrokeFilteredStatisticsAlone)->Unit(benchmark::kMillisecond);

void BM_ScreenLongerKeystroke(benchmark::State& state) { salesKeystrokeOfScreen(state, longerKeystrokeQuery(false)); }
BENCHMARK(BM_ScreenLongerKeystroke)->Unit(benchmark::kMillisecond);

void BM_ScreenLongerKeystrokeFiltered(benchmark::State& state) { salesKeystrokeOfScreen(state, longerKeystrokeQuery(true)); }
BENCHMARK(BM_ScreenLongerKeystrokeFiltered)->Unit(benchmark::kMillisecond);

void BM_ScreenNoText(benchmark::State& state) {
    OrderSearch search;
    search.companyId = QStringLiteral("C1");
    salesKeystrokeOfScreen(state, search);
}
BENCHMARK(BM_ScreenNoText)->Unit(benchmark::kMillisecond);

void BM_ScreenShortText(benchmark::State& state) {
    OrderSearch search = keystrokeQuery(false);
    search.search = QStringLiteral("A-");
    salesKeystrokeOfScreen(state, search);
}
BENCHMARK(BM_ScreenShortText)->Unit(benchmark::kMillisecond);

void BM_ScreenShortTextFiltered(benchmark::State& state) {
    OrderSearch search = keystrokeQuery(true);
    search.search = QStringLiteral("A-");
    salesKeystrokeOfScreen(state, search);
}
BENCHMARK(BM_ScreenShortTextFiltered)->Unit(benchmark::kMillisecond);

// The sales history's export of every one of the 100,000 orders as it was read before: the matching
// ids by SQL, every order assembled whole and mapped, and the spreadsheet built in parts on the
// pool and written (500,000 rows, one per order line). Kept as the reference of the case below.
void BM_SalesExportWholeOrders(benchmark::State& state) {
    ensureApplication();
    auto& s = historyStore();
    QTemporaryDir out;
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    double rows = 0;
    for (auto _ : state) {
        const OrderListPage all = OrderDao::searchOrderPage(*s.sql, query, 0, 1);
        auto orders = std::make_shared<std::vector<OrderEntity>>();
        orders->reserve(std::size_t(all.ids.size()));
        for (const auto& order : OrderDao::hydrateIds(*s.sql, all.ids)) orders->push_back(dbOrderToEntity(order));
        SheetExport job{out.path() + QStringLiteral("/sales.xlsx"), QString::fromLatin1(sales_history::salesSheetName),
                        sales_history::salesSheetHeader(), orders->size(),
                        [orders](std::size_t first, std::size_t count) {
                            return sales_history::salesSheetRows(*orders, first, count);
                        }};
        const auto end = marvo::test::runSync(exportSheetInParts(std::move(job), [](double) {}, [] { return true; }));
        benchmark::DoNotOptimize(end);
        rows = double(orders->size() * linesPerOrder);
    }
    state.counters["rows"] = rows;
    state.counters["file_mb"] = double(QFileInfo(out.path() + QStringLiteral("/sales.xlsx")).size()) / 1e6;
}
BENCHMARK(BM_SalesExportWholeOrders)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same export as the sales history makes it: the sheet's columns only, read a page of orders
// at a time into rows, which are handed to the writer in parts on the pool.
void BM_SalesExport(benchmark::State& state) {
    ensureApplication();
    auto& s = historyStore();
    QTemporaryDir out;
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    double rows = 0;
    for (auto _ : state) {
        auto all = std::make_shared<std::vector<std::vector<XlsxCell>>>(
            sales_history::AllSalesRepositoryImpl::salesSheetRowsOf(*s.sql, query));
        rows = double(all->size());
        SheetExport job{out.path() + QStringLiteral("/sales.xlsx"), QString::fromLatin1(sales_history::salesSheetName),
                        sales_history::salesSheetHeader(), all->size(),
                        [all](std::size_t first, std::size_t count) {
                            const auto from = all->begin() + std::ptrdiff_t(std::min(first, all->size()));
                            const auto to = all->begin() + std::ptrdiff_t(std::min(first + count, all->size()));
                            return std::vector<std::vector<XlsxCell>>(std::make_move_iterator(from),
                                                                      std::make_move_iterator(to));
                        },
                        5000};
        const auto end = marvo::test::runSync(exportSheetInParts(std::move(job), [](double) {}, [] { return true; }));
        benchmark::DoNotOptimize(end);
    }
    state.counters["rows"] = rows;
    state.counters["file_mb"] = double(QFileInfo(out.path() + QStringLiteral("/sales.xlsx")).size()) / 1e6;
}
BENCHMARK(BM_SalesExport)->Unit(benchmark::kMillisecond)->Iterations(1);

sales_history::SalesQuery everySale() {
    sales_history::SalesQuery query;
    query.startDate = QStringLiteral("2000-01-01");
    query.endDate = QStringLiteral("2100-01-01");
    query.status = QStringLiteral("all");
    return query;
}

// The same rows as C strings for the plain writer, read and built as the export reads and builds
// them, and written by the program's own writer alone into `alone` (the reads, the building, the
// appending and the packing timed apart).
bench::PlainRows salesPlainRows(sales_history::AllSalesRepository& repository, bench::WriterAlone& alone, double& readS,
                                double& builtS) {
    bench::PlainRows out;
    bench::addPlainRow(out, sales_history::salesSheetHeader());
    alone.append({sales_history::salesSheetHeader()});
    auto reader = marvo::test::runSync(repository.readSalesSheet(everySale(), sales_history::AllSalesBloc::exportPart));
    const bench::PartTimes times = bench::readPartsIntoBoth(
        reader,
        [](const auto& part) {
            const std::vector<OrderEntity> orders = part.orders();
            return sales_history::salesSheetRows(orders, 0, orders.size());
        },
        alone, out);
    readS = times.readS;
    builtS = times.builtS;
    return out;
}

// The sales history's export as it runs now, through the screen's repository: the ids of every
// order of the period first, then the page's part of orders at a time with the sheet's columns on
// the second connection, each part's rows built and streamed into the file on the pool while the
// next is read (`exportSheetStreamed`). Counters: the peak resident memory above the program's own before it,
// the event loop's longest gap and the first progress (bench/export_run.h); beside it the plain C
// writer of the same 500,001 rows (bench/plain_xlsx_writer.h) and the ratio of the two times, the
// same orders read alone and their rows built, the file read back by openpyxl, and the export run
// again over its file and stopped halfway: the stop's wait and the file kept.
void BM_SalesExportStreamed(benchmark::State& state) {
    auto& screen = historyScreen();
    QTemporaryDir out;
    const QString path = out.path() + QStringLiteral("/sales.xlsx");
    const bench::ExportStart start = [&screen, path](std::function<void(double)> progress,
                                                     std::function<bool()> wanted) -> QCoro::Task<bool> {
        auto reading = screen.repository->readSalesSheet(everySale(), sales_history::AllSalesBloc::exportPart);
        sales_history::SalesSheetReader reader = co_await std::move(reading);
        SheetStream job{path, QString::fromLatin1(sales_history::salesSheetName), sales_history::salesSheetHeader(),
                        sales_history::salesSheetPages(std::move(reader))};
        auto exporting = exportSheetStreamed(std::move(job), std::move(progress), std::move(wanted));
        co_return co_await std::move(exporting) == SheetExportEnd::written;
    };
    bench::ExportFigures f;
    state.counters["load_before"] = bench::loadAverage();
    for (auto _ : state) f = bench::measureExport(start);
    state.counters["load_after"] = bench::loadAverage();
    double readS = 0;
    double builtS = 0;
    bench::WriterAlone alone(out.path() + QStringLiteral("/alone.xlsx"), sales_history::salesSheetName);
    const bench::PlainRows rows = salesPlainRows(*screen.repository, alone, readS, builtS);
    const double plainS = bench::plainWriter(rows, out.path() + QStringLiteral("/plain.xlsx"), sales_history::salesSheetName);
    const bool readBack = bench::readBackMatches(path, sales_history::salesSheetName, rows);
    const bench::StopFigures stop = bench::measureStop(start, path);
    state.counters["written"] = f.written ? 1 : 0;
    state.counters["export_s"] = f.seconds;
    state.counters["plain_writer_s"] = plainS;
    state.counters["ratio"] = f.seconds / plainS;
    state.counters["read_alone_s"] = readS;
    state.counters["rows_built_s"] = builtS;
    state.counters["writer_ready_s"] = alone.readyS();
    state.counters["writer_append_s"] = alone.appendS();
    state.counters["writer_pack_s"] = alone.packS();
    state.counters["peak_above_mb"] = f.peakAboveMb;
    state.counters["longest_gap_ms"] = f.gapMs;
    state.counters["first_progress_s"] = f.firstProgressS;
    state.counters["last_page_written_s"] = f.lastProgressS;
    state.counters["file_mb"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["rows"] = double(rows.rows.size());
    state.counters["read_back_same"] = readBack ? 1 : 0;
    state.counters["stop_to_end_ms"] = stop.stopToEndMs;
    state.counters["stop_kept_file"] = stop.stopped && stop.kept ? 1 : 0;
}
BENCHMARK(BM_SalesExportStreamed)->Unit(benchmark::kMillisecond)->Iterations(1);

// The sales history's live list through a burst of writes: 200 sales written one after another,
// each in a transaction of its own, while the list of the first page's 50 orders (the repository
// of the screen, through the store as the application opens it) is read again after the changes.
// The counter is the event loop's longest gap between two turns, in milliseconds; the time is the
// burst's.
void BM_SalesListRefreshDuringWrites(benchmark::State& state) {
    ensureApplication();
    DatabaseOpenOptions options;
    options.path = historyStore().path();
    auto db = marvo::test::runSync(MarvoSqliteDatabase::open(true, options));
    marvo::test::runSync(db->dao<LocalStorageDao>().initialize());
    KeyValueStore kv(db->dao<LocalStorageDao>());
    InMemorySecureStore secure;
    auto storage = marvo::test::runSync(LocalStorage::create(kv, secure));
    marvo::test::runSync(storage->setCompanyId(QStringLiteral("C1")));
    sales_history::AllSalesRepositoryImpl repository(*db, *storage, nullptr);
    QStringList shown;
    for (int n = 0; n < 50; ++n) shown << QStringLiteral("order-%1").arg(n);
    qint64 refreshes = 0;
    auto list = repository.watchOrders([shown] { return shown; });
    auto listening = list.listen([&](const std::vector<OrderEntity>&) { ++refreshes; });
    LongestLoopGap gap;
    QStringList written;
    for (auto _ : state) {
        gap.start();
        for (int i = 0; i < 200; ++i) {
            const OrderSnapshot order = orderOf(200000 + int(written.size()));
            written << *order.id;
            marvo::test::runSync(db->dao<OrderDao>().put(order));
        }
        // The refresh the last write started has been queued behind it.
        marvo::test::runSync(db->read([](Sql&) {}));
        marvo::test::runSync(db->read([](Sql&) {}));
        gap.stop();
    }
    listening.cancel();
    marvo::test::runSync(db->write(TableNames(OrderDao::allTables()), [written](Sql& sql) { OrderDao::deleteByIds(sql, written); }));
    state.counters["longest_gap_ms"] = gap.longestMs();
    state.counters["refreshes"] = double(refreshes);
}
BENCHMARK(BM_SalesListRefreshDuringWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

Store& dashboardStore() {
    static Store lines(200000);
    return lines;
}

// The dashboard's local order counts over 200,000 orders of 5 lines (1,000,000 lines), through the
// store as the application opens it, as they were worked out before: the company's orders with
// their origin read out, counted by state.
void BM_DashboardLocalCounts(benchmark::State& state) {
    ensureApplication();
    DatabaseOpenOptions options;
    options.path = dashboardStore().path();
    auto db = marvo::test::runSync(MarvoSqliteDatabase::open(true, options));
    for (auto _ : state) {
        const auto origins = marvo::test::runSync(db->dao<OrderDao>().getOrigins(QStringLiteral("C1"), std::nullopt));
        qint64 synced = 0, waiting = 0;
        for (const OrderOrigin& o : origins)
            (recordedOutboundStatus(o.createdOffline, o.serverConfirmedAtMs) == OutboundEntityStatus::synced ? synced : waiting)++;
        benchmark::DoNotOptimize(synced + waiting);
    }
}
BENCHMARK(BM_DashboardLocalCounts)->Unit(benchmark::kMillisecond);

// The same counts as the dashboard asks them now: counted in SQL, with 100 orders the queue holds.
void BM_DashboardCountsInSql(benchmark::State& state) {
    ensureApplication();
    DatabaseOpenOptions options;
    options.path = dashboardStore().path();
    auto db = marvo::test::runSync(MarvoSqliteDatabase::open(true, options));
    OrderDeliveries queue;
    for (int n = 0; n < 100; ++n) {
        const QString id = QStringLiteral("order-%1").arg(n * 1999);
        queue.named << id;
        queue.queued << id;
        (n % 2 ? queue.refused : queue.underway) << id;
    }
    OrderSearch madeHere;
    madeHere.companyId = QStringLiteral("C1");
    madeHere.madeHere = true;
    madeHere.deliveries = queue;
    for (auto _ : state) {
        const auto counts = marvo::test::runSync(db->dao<OrderDao>().searchOrderFigures(madeHere));
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_DashboardCountsInSql)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
