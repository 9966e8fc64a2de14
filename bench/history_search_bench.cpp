// The sales history's and the debts page's searches at the store, each as one keystroke asks it:
// the number of matches and the first page, then the statistics of every match. 100,000 orders of
// 5 lines with two payments (January, order numbers "A-<n>", customers "Customer <n>", cashier
// "Anna", seller "SEL1"), and 100,000 debts with 3 repayments; every typed text with every filter.
// Run from a Release build: build/rel/bench/history_search_bench
// (--benchmark_filter=Sales or =Debts for one store; each is made once per run. The first search
// after another connection's write and after another opening of the file:
// --benchmark_filter='AfterAnother|AfterOpening'.)

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/client_debt_kept_columns.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_dao_kept_days.h"
#include "core/database_sqlite/daos/order_dao_kept_rows.h"
#include "core/database_sqlite/daos/order_dao_search_text.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

constexpr int storedOrders = 100000;
constexpr int storedDebts = 100000;

OrderSnapshot orderOf(int n) {
    const QString id = QStringLiteral("order-%1").arg(n);
    OrderSnapshot s;
    s.id = id;
    s.companyId = QStringLiteral("C1");
    s.orderNumber = QStringLiteral("A-%1").arg(n);
    s.orderType = n % 50 == 0 ? QStringLiteral("RETURN") : QStringLiteral("SALE");
    s.isPaid = true;
    s.createdAt = QStringLiteral("2026-01-01 10:00:00");
    s.displaySoldAt = QStringLiteral("2026-01-%1 10:%2").arg(n % 28 + 1, 2, 10, QLatin1Char('0')).arg(n % 60, 2, 10, QLatin1Char('0'));
    s.createdOffline = n % 4 != 0;
    if (s.createdOffline && n % 3 != 0) s.serverConfirmedAtMs = 1'767'000'000'000 + n;
    OrderDetailRecord d;
    d.id = id;
    d.shopId = QStringLiteral("S%1").arg(n % 3);
    d.userId = QStringLiteral("U%1").arg(n % 2);
    d.user = OrderUserRecord{*d.userId, n % 2 ? QStringLiteral("Anna") : QStringLiteral("Bekzod"), {}, {}, {}};
    d.customer = OrderCustomerRecord{{}, {}, QStringLiteral("Customer %1").arg(n), {}, std::vector<QString>{QStringLiteral("+998")}, {}};
    d.totalPrice = 500.0 + n % 100;
    std::vector<OrderItemRecord> lines;
    for (int i = 0; i < 5; ++i) {
        OrderItemRecord line;
        line.id = QStringLiteral("%1-%2").arg(id).arg(i);
        line.productId = QStringLiteral("P%1").arg((n + i) % 500);
        line.name = QStringLiteral("Product %1").arg(i);
        line.price = 100.0;
        line.measurementValue = 1.0;
        line.sellers = std::vector<OrderSellersRecord>{
            {QStringLiteral("sr"), n % 3 ? QStringLiteral("SEL1") : QStringLiteral("SEL2"),
             OrderSellerRecord{QStringLiteral("Bob"), {}, {}, {}, std::vector<QString>{QStringLiteral("seller")}}}};
        lines.push_back(std::move(line));
    }
    d.orderItems = std::move(lines);
    d.orderPayments = std::vector<OrderPaymentRecord>{
        {QStringLiteral("pay-cash"), n % 5 ? QStringLiteral("CASH") : QStringLiteral("UZCARD"),
         OrderCompanyPaymentTypeRecord{QStringLiteral("CASH"), {}, {}, {}, QStringLiteral("Cash"), true, 1, false, {}}, 300.0, {}, {}, {}, {}},
        {QStringLiteral("pay-card"), QStringLiteral("CARD"), {}, 200.0, {}, {}, {}, {}}};
    s.orderDetail = std::move(d);
    return s;
}

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<MarvoSqliteDatabase> db;
    // The debts' copy in memory, held as the debts page's repository holds it (none with
    // MARVO_BENCH_STATEMENTS=1: the statements alone answer).
    std::shared_ptr<ClientDebtKeptColumns> debtCopy;
    Store() {
        // MARVO_BENCH_KEEP=1 leaves the files behind (their paths on stderr), to look at the plans.
        if (qEnvironmentVariableIsSet("MARVO_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "store: %s\n", qPrintable(dir.path()));
        }
        DatabaseOpenOptions options;
        options.path = dir.filePath(QStringLiteral("marvo.sqlite"));
        db = runSync(MarvoSqliteDatabase::open(true, options));
    }
};

Store& orders() {
    static Store s = [] {
        Store out;
        for (int first = 0; first < storedOrders; first += 1000) {
            std::vector<OrderSnapshot> batch;
            for (int n = first; n < first + 1000; ++n) batch.push_back(orderOf(n));
            runSync(out.db->write(TableNames(OrderDao::allTables()), [batch](Sql& sql) { OrderDao::putAll(sql, batch); }));
        }
        // What the history's first statistics read makes: the kept tables and the text index.
        OrderSearch january;
        january.companyId = QStringLiteral("C1");
        january.soldFrom = QStringLiteral("2026-01-01");
        january.soldTo = QStringLiteral("2026-01-31");
        runSync(out.db->write(TableNames(OrderDao::allTables()), [january](Sql& sql) {
            order_kept_days::ensure(sql);
            order_search_text::ensure(sql);
            OrderDao::keepDayFigures(sql, january);
        }));
        return out;
    }();
    return s;
}

const char* const typedTexts[] = {"", "A", "A-", "A-1", "A-12", "cus", "anna", "zz"};
const char* const filterNames[] = {"none", "cash", "seller", "cash+seller", "user+shop+sum", "all"};

OrderSearch salesSearch(int text, int filter) {
    OrderSearch q;
    q.companyId = QStringLiteral("C1");
    q.search = QString::fromLatin1(typedTexts[text]);
    q.soldFrom = QStringLiteral("2026-01-01");
    q.soldTo = QStringLiteral("2026-01-31");
    // A hundred orders the outbound queue holds, half refused, as the screen sends them.
    for (int n = 0; n < 100; ++n) {
        const QString id = QStringLiteral("order-%1").arg(n * 997);
        q.deliveries.named << id;
        q.deliveries.queued << id;
        (n % 2 ? q.deliveries.refused : q.deliveries.underway) << id;
    }
    const QString name = QString::fromLatin1(filterNames[filter]);
    if (name.contains(QLatin1String("cash")) || name == QLatin1String("all")) q.paymentTypeIds = QStringLiteral("CASH");
    if (name.contains(QLatin1String("seller")) || name == QLatin1String("all")) q.sellerId = QStringLiteral("SEL1");
    if (name.contains(QLatin1String("user")) || name == QLatin1String("all")) {
        q.userId = QStringLiteral("U1");
        q.shopIds = QStringLiteral("S1,S2");
        q.minTotal = 520;
        q.maxTotal = 580;
    }
    return q;
}

// One keystroke: the page of 50 with its orders assembled, then the statistics, as the history's
// two reads (each one read of the store).
auto keystroke(MarvoSqliteDatabase& db, const OrderSearch& q) {
    auto page = runSync(db.read([q](Sql& sql) {
        const OrderListPage found = OrderDao::searchOrderPage(sql, q, 50, 1);
        return std::pair(found.count, OrderDao::hydrateIds(sql, found.ids).size());
    }));
    return std::pair(page, runSync(db.read([q](Sql& sql) { return OrderDao::searchOrderFigures(sql, q); })));
}

void BM_SalesKeystroke(benchmark::State& state) {
    auto& s = orders();
    const OrderSearch q = salesSearch(int(state.range(0)), int(state.range(1)));
    state.SetLabel(QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(typedTexts[state.range(0)]),
                                                  QString::fromLatin1(filterNames[state.range(1)])).toStdString());
    qint64 matching = 0;
    for (auto _ : state) {
        const auto [page, figures] = keystroke(*s.db, q);
        benchmark::DoNotOptimize(page);
        matching = figures.count;
    }
    state.counters["matching"] = double(matching);
    // What the main connection holds of the orders in memory, per order (none read by statements).
    const auto held = runSync(s.db->read([](Sql& sql) {
        return sql.readTransaction([&] {
            if (!OrderKeptRows::used()) return 0.0;
            const OrderKeptRows& rows = OrderKeptRows::of(sql);
            return rows.rows() ? double(rows.bytes()) / double(rows.rows()) : 0.0;
        });
    }));
    state.counters["held_B_per_order"] = held;
}
BENCHMARK(BM_SalesKeystroke)->Unit(benchmark::kMillisecond)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5}});

// The same keystroke ("A-", no filter) right after another connection wrote to the file: a row of
// a table of its own (0), or an order (1), as another program's write would be. The rows the
// search holds in memory take in the rows the copy's change log names since (none for the first),
// or none are held (MARVO_BENCH_STATEMENTS=1: every search runs its statements).
void BM_SalesKeystrokeAfterAnotherConnectionsWrite(benchmark::State& state) {
    auto& s = orders();
    const OrderSearch q = salesSearch(2, 0);
    sqlite3* other = nullptr;
    if (sqlite3_open_v2(qPrintable(s.db->path()), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        state.SkipWithError("no second connection");
        return;
    }
    sqlite3_busy_timeout(other, 5000);
    sqlite3_exec(other, "CREATE TABLE IF NOT EXISTS bench_touch (n INTEGER)", nullptr, nullptr, nullptr);
    const bool anOrder = state.range(0) == 1;
    state.SetLabel(anOrder ? "an order" : "another table");
    auto writer = std::make_unique<Sql>(other);
    int sold = 2 * storedOrders;
    for (auto _ : state) {
        state.PauseTiming();
        if (anOrder) {
            const std::vector<OrderSnapshot> sale{orderOf(sold++)};
            writer->transaction([&] { OrderDao::putAll(*writer, sale); });
        } else {
            sqlite3_exec(other, "INSERT INTO bench_touch VALUES (1)", nullptr, nullptr, nullptr);
        }
        state.ResumeTiming();
        const auto [page, figures] = keystroke(*s.db, q);
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(figures);
    }
    writer.reset();  // its statements first
    sqlite3_close(other);
}
BENCHMARK(BM_SalesKeystrokeAfterAnotherConnectionsWrite)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

// The first keystroke ("A-", no filter) of another opening of the file, as after the program's
// start, with an order written since the last opening searched: its connection holds no rows yet,
// and reads them whole, or (this build) takes the copy on disk and the rows logged since.
void BM_SalesFirstSearchAfterOpening(benchmark::State& state) {
    auto& s = orders();
    const OrderSearch q = salesSearch(2, 0);
    (void)keystroke(*s.db, q);
    int sold = 3 * storedOrders;
    for (auto _ : state) {
        state.PauseTiming();
        // Whatever the last opening left to write beside the file is written first.
        QThreadPool::globalInstance()->waitForDone();
        const std::vector<OrderSnapshot> sale{orderOf(sold++)};
        runSync(s.db->write(TableNames(OrderDao::allTables()), [sale](Sql& sql) { OrderDao::putAll(sql, sale); }));
        DatabaseOpenOptions options;
        options.path = s.db->path();
        std::unique_ptr<MarvoSqliteDatabase> opened = runSync(MarvoSqliteDatabase::open(true, options));
        state.ResumeTiming();
        const auto [page, figures] = keystroke(*opened, q);
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(figures);
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SalesFirstSearchAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same keystroke right after a sale stored on the store's own connection (its orders then
// count one more): the rows held in memory follow it by reading that order's row again. Run last.
void BM_SalesKeystrokeAfterASale(benchmark::State& state) {
    auto& s = orders();
    const OrderSearch q = salesSearch(2, 0);
    int sold = storedOrders;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<OrderSnapshot> sale{orderOf(sold++)};
        runSync(s.db->write(TableNames(OrderDao::allTables()), [sale](Sql& sql) { OrderDao::putAll(sql, sale); }));
        state.ResumeTiming();
        const auto [page, figures] = keystroke(*s.db, q);
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_SalesKeystrokeAfterASale)->Unit(benchmark::kMillisecond);

ClientDebtSnapshot debtOf(int n) {
    ClientDebtSnapshot d;
    d.id = QStringLiteral("debt-%1").arg(n, 6, 10, QLatin1Char('0'));
    d.companyId = QStringLiteral("C1");
    d.orderId = QStringLiteral("order-") + *d.id;
    d.orderNumber = QStringLiteral("N-") + *d.id;
    d.externalId = QStringLiteral("E-") + *d.id;
    d.amount = 1000.0 + n % 900;
    d.paidAmount = n % 7 == 0 ? 0.0 : 900.0;
    d.createdAt = QStringLiteral("2026-%1-%2T09:00:00.000Z").arg(n % 12 + 1, 2, 10, QLatin1Char('0')).arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    d.status = QStringLiteral("unpaid");
    d.customer = ClientDebtCustomerRecord{QStringLiteral("cu-%1").arg(n % 5000), QStringLiteral("Client %1").arg(n % 5000),
                                          QStringLiteral("Client"), QString::number(n % 5000)};
    d.shop = ClientDebtShopRecord{QStringLiteral("shop-%1").arg(n % 3), QStringLiteral("Chilanzar")};
    d.createdBy = ClientDebtCreatedByRecord{QStringLiteral("U%1").arg(n % 2), QStringLiteral("Aziz"), QStringLiteral("Aziz"), std::nullopt};
    d.repaymentDate = QStringLiteral("2026-12-%1").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    for (int r = 0; r < 3; ++r) {
        ClientDebtTransactionRecord t;
        t.id = QStringLiteral("%1-t%2").arg(*d.id).arg(r);
        t.createdAt = QStringLiteral("2026-12-%1T10:00:00.000Z").arg(r + 10);
        t.amount = 300;
        t.payments = {ClientDebtPaymentRecord{t.id, 300.0,
                                              ClientDebtPaymentTypeRecord{QStringLiteral("cpt-cash"), QStringLiteral("Cash"), QStringLiteral("pt-cash")}}};
        d.transactions.push_back(std::move(t));
    }
    return d;
}

Store& debts() {
    static Store s = [] {
        Store out;
        std::vector<ClientDebtSnapshot> all;
        for (int n = 0; n < storedDebts; ++n) all.push_back(debtOf(n));
        runSync(out.db->write(TableNames(ClientDebtDao::tables()), [all](Sql& sql) {
            ClientDebtDao::keepListTables(sql);
            ClientDebtDao::putAll(sql, all);
        }));
        if (!qEnvironmentVariableIsSet("MARVO_BENCH_STATEMENTS")) {
            // The copy's first (whole) read, as the page's first search makes it.
            const auto began = std::chrono::steady_clock::now();
            const std::clock_t cpu = std::clock();
            out.debtCopy = runSync(out.db->read([](Sql& sql) {
                auto copy = ClientDebtKeptColumns::of(sql);
                sql.readTransaction([&] { copy->follow(sql); });
                return copy;
            }));
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            const double cpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
            std::fprintf(stderr, "debts' copy: whole read %.0f ms (%.0f ms of CPU), %.1f MB\n", ms, cpuMs,
                         double(out.debtCopy->bytes()) / 1e6);
        }
        return out;
    }();
    return s;
}

const char* const debtTexts[] = {"", "c", "cl", "client 12", "n-debt-0001"};
const char* const debtFilterNames[] = {"none", "shop", "seller", "sum", "payment", "partly paid", "overdue", "all"};

ClientDebtSearchFilter debtSearch(int text, int filter) {
    ClientDebtSearchFilter f;
    f.companyId = QStringLiteral("C1");
    if (*debtTexts[text]) f.searchText = QString::fromLatin1(debtTexts[text]);
    f.nowMs = 1'797'400'000'000;  // 18 December 2026
    f.today = QStringLiteral("2026-12-18");
    const QString name = QString::fromLatin1(debtFilterNames[filter]);
    const bool all = name == QLatin1String("all");
    if (name == QLatin1String("shop") || all) f.shopIds = {QStringLiteral("shop-1")};
    if (name == QLatin1String("seller") || all) f.createdById = QStringLiteral("U1");
    if (name == QLatin1String("sum") || all) {
        f.fromAmount = 1200;
        f.toAmount = 1500;
    }
    if (name == QLatin1String("payment") || all) f.companyPaymentTypeIds = {QStringLiteral("cpt-cash")};
    if (name == QLatin1String("partly paid")) f.state = ClientDebtRepaidState::partlyPaid;
    if (name == QLatin1String("overdue") || all) f.state = ClientDebtRepaidState::overdue;
    return f;
}

// One keystroke of the debts page: the page of 10 with its debts read, then the statistics.
void BM_DebtsKeystroke(benchmark::State& state) {
    auto& s = debts();
    const ClientDebtSearchFilter f = debtSearch(int(state.range(0)), int(state.range(1)));
    state.SetLabel(QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(debtTexts[state.range(0)]),
                                                  QString::fromLatin1(debtFilterNames[state.range(1)])).toStdString());
    qint64 matching = 0;
    ClientDebtKeptColumns* copy = s.debtCopy.get();
    for (auto _ : state) {
        const auto page = runSync(s.db->read([f, copy](Sql& sql) {
            const ClientDebtSearchPage found = ClientDebtDao::searchPage(sql, f, 0, 10, copy);
            return std::pair(found.count, ClientDebtDao::getAll(sql, found.ids).size());
        }));
        const auto figures = runSync(s.db->read([f, copy](Sql& sql) { return ClientDebtDao::listFigures(sql, f, copy); }));
        benchmark::DoNotOptimize(figures);
        matching = page.first;
    }
    state.counters["matching"] = double(matching);
}
BENCHMARK(BM_DebtsKeystroke)->Unit(benchmark::kMillisecond)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5, 6, 7}});

// A repayment on this till (one debt written again with more paid, not timed), then the keystroke
// of the unfiltered list: what the copy's follow-up of the written debt adds.
void BM_DebtsAfterRepayment(benchmark::State& state) {
    auto& s = debts();
    const ClientDebtSearchFilter f = debtSearch(0, 0);
    ClientDebtKeptColumns* copy = s.debtCopy.get();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClientDebtSnapshot repaid = debtOf(7 * (n++ % 1000));
        repaid.paidAmount = 100.0 + n;
        runSync(s.db->write(TableNames(ClientDebtDao::tables()), [repaid](Sql& sql) { ClientDebtDao::putAll(sql, {repaid}); }));
        state.ResumeTiming();
        const auto page = runSync(s.db->read([f, copy](Sql& sql) { return ClientDebtDao::searchPage(sql, f, 0, 10, copy).count; }));
        const auto figures = runSync(s.db->read([f, copy](Sql& sql) { return ClientDebtDao::listFigures(sql, f, copy); }));
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_DebtsAfterRepayment)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("MARVO_BENCH_STATEMENTS")) OrderKeptRows::setUsed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
