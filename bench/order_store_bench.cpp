#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/sql.h"
#include "features/printing/documents/orders_report_document.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/domain/outbound_status.h"
#include "support/run_sync.h"

// The order store's hot paths over a store of 10,000 orders of 5 lines with payments: writing one
// order (one transaction), assembling one order by id, and the sales-history query. Over larger
// stores: one keystroke of the sales history on 100,000 orders, and the dashboard's local counts
// on 1,000,000 order lines.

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

void BM_AssembleOneOrder(benchmark::State& state) {
    auto& s = store();
    int n = 0;
    for (auto _ : state) {
        auto found = OrderDao::hydrateIds(*s.sql, {QStringLiteral("order-%1").arg((n += 7919) % storedOrders)});
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_AssembleOneOrder)->Unit(benchmark::kMillisecond);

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

void BM_SalesKeystroke(benchmark::State& state) {
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    query.search = QStringLiteral("A-1");
    salesKeystroke(state, query);
}
BENCHMARK(BM_SalesKeystroke)->Unit(benchmark::kMillisecond);

void BM_SalesKeystrokeFiltered(benchmark::State& state) {
    OrderSearch query;
    query.companyId = QStringLiteral("C1");
    query.search = QStringLiteral("A-1");
    query.paymentTypeIds = QStringLiteral("CASH");
    query.sellerId = QStringLiteral("SEL1");
    salesKeystroke(state, query);
}
BENCHMARK(BM_SalesKeystrokeFiltered)->Unit(benchmark::kMillisecond);

// The dashboard's local order counts over 200,000 orders of 5 lines (1,000,000 lines), through the
// store as the application opens it: the company's orders with their origin, counted by state.
void BM_DashboardLocalCounts(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "order_store_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    static Store lines(200000);
    DatabaseOpenOptions options;
    options.path = lines.path();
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

}  // namespace

BENCHMARK_MAIN();
