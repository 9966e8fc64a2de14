#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/sql.h"

// The order store's hot paths over a store of 10,000 orders of 5 lines with payments: writing one
// order (one transaction), assembling one order by id, and the sales-history query.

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

    Store() {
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
        for (int n = 0; n < storedOrders; ++n) {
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

}  // namespace

BENCHMARK_MAIN();
