/*
 * Times reads of synthetic orders from a temporary SQLite file, run by the benchmark library. The
 * first benchmark to ask for the store creates the file, builds the schema and fills it with
 * generated orders; later ones reuse the same connection and rows. The list benchmarks select
 * rows, filter and page them, then hydrate the ids left on the page, while the refresh benchmarks
 * hydrate a list of ids fixed beforehand. Since the store is shared, a benchmark that wrote to it
 * would change what the following ones measure.
 */
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/sql.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"

// The return list's keystroke and the drafts refresh over a store of 10,000 orders of 5 lines
// (one in ten postponed): each measured the old way (every match read as a full order row; every
// order re-read on a change) and the way the program does it now (narrow list rows, the shown
// page assembled; only the shown postponed page re-read).

namespace {

using namespace marvo;

// Keep this a multiple of 500: the fill writes only full batches of 500, so 10,000 gives 20
// transactions with nothing left over.
constexpr int storedOrders = 10000;
// Tied to the fixed total in orderOf: 5 lines at 100.0 each make 500.0.
constexpr int linesPerOrder = 5;

OrderSnapshot orderOf(int n) {
    const QString id = QStringLiteral("order-%1").arg(n, 5, 10, QLatin1Char('0'));
    OrderSnapshot s;
    s.id = id;
    s.companyId = QStringLiteral("C1");
    s.orderNumber = QStringLiteral("AB-%1").arg(n);
    s.orderType = QStringLiteral("SALE");
    s.isPaid = true;
    // Days run from 01 to 28: n = 27 gives 2026-02-28 and n = 28 starts again at 2026-02-01, so
    // each order falls within the February range of the list benchmarks.
    s.createdAt = QStringLiteral("2026-02-%1 10:00:00").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    s.displaySoldAt = s.createdAt;
    // Overrides the paid-sale values set above, so it has to come after them. Orders 0, 10, 20 and
    // so on become postponed, 1,000 in all.
    if (n % 10 == 0) {
        s.futureTime = QStringLiteral("2026-03-05 10:00:00");
        s.isPaid = false;
        s.parkStatus = QStringLiteral("active");
        s.displaySoldAt.reset();
    }
    OrderDetailRecord d;
    d.id = id;
    d.shopId = QStringLiteral("S%1").arg(n % 3);
    d.customer = OrderCustomerRecord{{}, {}, QStringLiteral("Customer %1").arg(n), {}, {}, {}};
    d.totalPrice = 500.0;
    std::vector<OrderItemRecord> lines;
    for (int i = 0; i < linesPerOrder; ++i) {
        OrderItemRecord line;
        line.id = QStringLiteral("%1-%2").arg(id).arg(i);
        // The products wrap at 500 but stay distinct within an order: order 498 takes P498, P499,
        // P0, P1 and P2.
        line.productId = QStringLiteral("P%1").arg((n + i) % 500);
        line.name = QStringLiteral("Product %1").arg(i);
        line.price = 100.0;
        line.measurementValue = 1.0;
        OrderProductRecord p;
        p.id = line.productId;
        p.name = line.name;
        line.product = p;
        lines.push_back(std::move(line));
    }
    d.orderItems = std::move(lines);
    s.orderDetail = std::move(d);
    return s;
}

struct Store {
    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    std::unique_ptr<Sql> sql;
    QStringList shownPostponed;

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
            // Collects the ids of orders 0, 10, up to 90, the page that the narrow drafts refresh
            // reads.
            if (n % 10 == 0 && shownPostponed.size() < 10) shownPostponed << *batch.back().id;
            if (batch.size() == 500) {
                sql->transaction([&] { OrderDao::putAll(*sql, batch); });
                batch.clear();
            }
        }
    }
    ~Store() {
        // The wrapper goes before its handle: sqlite3_close refuses with SQLITE_BUSY while a
        // prepared statement is left, and a member would otherwise outlive this body. The
        // directory, a member too, is removed only after the close.
        sql.reset();
        sqlite3_close(handle);
    }
};

Store& store() {
    // Built on the first call, which each benchmark makes ahead of its timed loop, so the filling
    // is not counted in any result.
    static Store s;
    return s;
}

// A keystroke of the return list: "ab-1" in shop S1 over February, page 1 of 10.
const QString keystroke = QStringLiteral("ab-1");

void BM_ReturnListKeystroke_FullRows(benchmark::State& state) {
    auto& s = store();
    for (auto _ : state) {
        // Order numbers that begin with AB-1 are 1, 10 to 19, 100 to 199 and 1000 to 1999: 1,111
        // orders, 373 of them in shop S1.
        const auto rows = OrderDao::returnExchangeRows(*s.sql, QStringLiteral("C1"), std::nullopt, QString(), keystroke);
        std::vector<ReturnListRow> narrow;
        // Cutting the full rows down to the three fields the filter takes is part of the measured
        // time.
        for (const auto& r : rows) narrow.push_back({r.id, r.createdAt, r.shopId});
        const auto page = return_exchange::ReturnExchangeDbClient::filterAndPage(
            narrow, QStringLiteral("S1"), nullptr, QStringLiteral("2026-02-01"), QStringLiteral("2026-03-01"), 1, 10);
        auto shown = OrderDao::hydrateIds(*s.sql, page.ids);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ReturnListKeystroke_FullRows)->Unit(benchmark::kMillisecond);

void BM_ReturnListKeystroke_ListRows(benchmark::State& state) {
    auto& s = store();
    for (auto _ : state) {
        // These rows go to the filter as they come; paging and hydration match the full-row
        // benchmark, so the two differ only in how the matches are read.
        const auto rows = OrderDao::returnExchangeList(*s.sql, QStringLiteral("C1"), std::nullopt, QString(), keystroke);
        const auto page = return_exchange::ReturnExchangeDbClient::filterAndPage(
            rows, QStringLiteral("S1"), nullptr, QStringLiteral("2026-02-01"), QStringLiteral("2026-03-01"), 1, 10);
        auto shown = OrderDao::hydrateIds(*s.sql, page.ids);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ReturnListKeystroke_ListRows)->Unit(benchmark::kMillisecond);

// The empty search (every order of the range) is the widest keystroke.
void BM_ReturnListEmptySearch_ListRows(benchmark::State& state) {
    auto& s = store();
    for (auto _ : state) {
        // The dates exclude nothing here, so the shop does the narrowing: 3,333 of the orders
        // carry S1.
        const auto rows = OrderDao::returnExchangeList(*s.sql, QStringLiteral("C1"), std::nullopt, QString(), QString());
        const auto page = return_exchange::ReturnExchangeDbClient::filterAndPage(
            rows, QStringLiteral("S1"), nullptr, QStringLiteral("2026-02-01"), QStringLiteral("2026-03-01"), 1, 10);
        auto shown = OrderDao::hydrateIds(*s.sql, page.ids);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ReturnListEmptySearch_ListRows)->Unit(benchmark::kMillisecond);

// The drafts refresh after one change: every stored order, as it was.
void BM_DraftsRefresh_AllOrders(benchmark::State& state) {
    auto& s = store();
    QStringList all;
    // Must format ids exactly as orderOf does, five digits padded with zeros, or they would name
    // orders that are not stored. The list is made outside the timed loop.
    for (int n = 0; n < storedOrders; ++n) all << QStringLiteral("order-%1").arg(n, 5, 10, QLatin1Char('0'));
    for (auto _ : state) {
        auto orders = OrderDao::hydrateIds(*s.sql, all);
        benchmark::DoNotOptimize(orders);
    }
}
BENCHMARK(BM_DraftsRefresh_AllOrders)->Unit(benchmark::kMillisecond);

// The same refresh reading only the shown postponed page of 10.
void BM_DraftsRefresh_ShownPage(benchmark::State& state) {
    auto& s = store();
    for (auto _ : state) {
        auto orders = OrderDao::hydrateIds(*s.sql, s.shownPostponed);
        benchmark::DoNotOptimize(orders);
    }
}
BENCHMARK(BM_DraftsRefresh_ShownPage)->Unit(benchmark::kMillisecond);

}  // namespace

// Runs the benchmarks registered above. With --benchmark_filter=Drafts only the two refreshes run,
// and the first of them fills the store.
BENCHMARK_MAIN();
