#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "debts/debts_fixture.h"

// The debts page over a store of 100,000 customer debts with 3 repayments each (every seventh
// none: nothing of it paid): one search page
// with the statistics of every matching debt (the page's first answer), and a keystroke in the
// search, alone and with the statistics of what it finds (the statistics also the way they were
// worked out before, every matching debt read with its repayments and counted on the user-interface
// thread).
// Besides the time of each, the longest stretch the event loop went without running
// ("ui_block_ms", timed by a 1 ms timer) shows what the work leaves the user-interface thread.
// Last, the one write that stores all those debts.

namespace {

using namespace marvo;
using namespace marvo::test;

constexpr int storedDebts = 100000;
constexpr int repaymentsPerDebt = 3;

// Every seventh debt is not repaid at all (nothing paid, no repayment).
bool unpaid(int n) { return n % 7 == 0; }

ClientDebtSnapshot debtOf(int n) {
    auto d = aDebt(QStringLiteral("debt-%1").arg(n, 6, 10, QLatin1Char('0')), 1000.0 + n % 900, unpaid(n) ? 0.0 : 300.0 * repaymentsPerDebt,
                   QStringLiteral("2026-%1-%2T09:00:00.000Z").arg(n % 12 + 1, 2, 10, QLatin1Char('0')).arg(n % 28 + 1, 2, 10, QLatin1Char('0')));
    d.customer = ClientDebtCustomerRecord{QStringLiteral("cu-%1").arg(n % 5000), QStringLiteral("Client %1").arg(n % 5000),
                                          QStringLiteral("Client"), QString::number(n % 5000)};
    d.repaymentDate = QStringLiteral("2026-12-%1").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    for (int r = 0; r < (unpaid(n) ? 0 : repaymentsPerDebt); ++r) {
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

DebtsFixture& store() {
    static auto* f = [] {
        auto* fixture = new DebtsFixture;
        std::vector<ClientDebtSnapshot> debts;
        debts.reserve(storedDebts);
        for (int n = 0; n < storedDebts; ++n) debts.push_back(debtOf(n));
        fixture->store(std::move(debts));
        return fixture;
    }();
    return *f;
}

// Runs `task` to its end and answers the longest gap between two runs of the event loop.
template <typename T>
double longestBlockMs(QCoro::Task<T> task) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    auto result = runSync(std::move(task));
    benchmark::DoNotOptimize(result);
    longest = std::max(longest, clock.elapsed() - last);
    return double(longest);
}

void BM_DebtsPageWithStatistics(benchmark::State& state) {
    auto& f = store();
    double block = 0;
    for (auto _ : state) {
        block = std::max(block, longestBlockMs(f.repo->getClientDebts({}, {}, {}, 1, 10, false)));
        block = std::max(block, longestBlockMs(f.repo->getClientDebtStats({}, {}, {})));
    }
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsPageWithStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two halves of the page's first answer on their own.
void BM_DebtsPageAlone(benchmark::State& state) {
    auto& f = store();
    double block = 0;
    for (auto _ : state) block = std::max(block, longestBlockMs(f.repo->getClientDebts({}, {}, {}, 1, 10, false)));
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsPageAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DebtsStatisticsAlone(benchmark::State& state) {
    auto& f = store();
    double block = 0;
    for (auto _ : state) block = std::max(block, longestBlockMs(f.repo->getClientDebtStats({}, {}, {})));
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsStatisticsAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// The statistics as they were worked out before: every matching debt mapped and counted on the
// user-interface thread once the store had answered.
QCoro::Task<debts::ClientDebtStatsEntity> statisticsOnTheUiThread(DebtsFixture& f) {
    auto reading = f.repo->getClientDebts({}, {}, {}, 1, 10, true);
    const auto all = co_await reading;
    co_return debts::debtStatistics(all.debts, f.clock.nowUtc());
}

void BM_DebtsStatisticsOnTheUiThread(benchmark::State& state) {
    auto& f = store();
    double block = 0;
    for (auto _ : state) block = std::max(block, longestBlockMs(statisticsOnTheUiThread(f)));
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsStatisticsOnTheUiThread)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DebtsSearchKeystroke(benchmark::State& state) {
    auto& f = store();
    debts::ClientDebtsFilterEntity filter;
    filter.search = QStringLiteral("client 12");
    double block = 0;
    for (auto _ : state) block = std::max(block, longestBlockMs(f.repo->getClientDebts(filter, {}, {}, 1, 10, false)));
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);

// The second letter of a text, shorter than the text index reads: one pass over every debt.
void BM_DebtsSearchSecondLetterWithStatistics(benchmark::State& state) {
    auto& f = store();
    debts::ClientDebtsFilterEntity filter;
    filter.search = QStringLiteral("cl");
    double block = 0;
    for (auto _ : state) {
        block = std::max(block, longestBlockMs(f.repo->getClientDebts(filter, {}, {}, 1, 10, false)));
        block = std::max(block, longestBlockMs(f.repo->getClientDebtStats(filter, {}, {})));
    }
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsSearchSecondLetterWithStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);

// A tab that six debts in seven are in (they have paid part of their amount), with its statistics.
void BM_DebtsPartlyPaidTabWithStatistics(benchmark::State& state) {
    auto& f = store();
    debts::ClientDebtsFilterEntity filter;
    filter.status = debts::ClientDebtStatus::partialPaid;
    double block = 0;
    for (auto _ : state) {
        block = std::max(block, longestBlockMs(f.repo->getClientDebts(filter, {}, {}, 1, 10, false)));
        block = std::max(block, longestBlockMs(f.repo->getClientDebtStats(filter, {}, {})));
    }
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsPartlyPaidTabWithStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same keystroke with the statistics of what it finds, as the page asks both.
void BM_DebtsSearchKeystrokeWithStatistics(benchmark::State& state) {
    auto& f = store();
    debts::ClientDebtsFilterEntity filter;
    filter.search = QStringLiteral("client 12");
    double block = 0;
    for (auto _ : state) {
        block = std::max(block, longestBlockMs(f.repo->getClientDebts(filter, {}, {}, 1, 10, false)));
        block = std::max(block, longestBlockMs(f.repo->getClientDebtStats(filter, {}, {})));
    }
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsSearchKeystrokeWithStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);

// The overdue tab over a month of creation dates, with its statistics: the repayment dates and the
// creation range are conditions of the same SQL.
void BM_DebtsOverdueTabOverAMonthWithStatistics(benchmark::State& state) {
    auto& f = store();
    debts::ClientDebtsFilterEntity filter;
    filter.status = debts::ClientDebtStatus::overdue;
    const std::optional<QDateTime> from = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    const std::optional<QDateTime> to = QDateTime(QDate(2026, 6, 30), QTime(0, 0));
    double block = 0;
    for (auto _ : state) {
        block = std::max(block, longestBlockMs(f.repo->getClientDebts(filter, from, to, 1, 10, false)));
        block = std::max(block, longestBlockMs(f.repo->getClientDebtStats(filter, from, to)));
    }
    state.counters["ui_block_ms"] = block;
}
BENCHMARK(BM_DebtsOverdueTabOverAMonthWithStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);

// The one write of 100,000 debts with their 300,000 repayments into an empty store, as a first
// sync writes them (the debts are built beforehand, outside the time).
void BM_DebtsBulkWrite(benchmark::State& state) {
    std::vector<ClientDebtSnapshot> debts;
    debts.reserve(storedDebts);
    for (int n = 0; n < storedDebts; ++n) debts.push_back(debtOf(n));
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<DebtsFixture>();
        auto written = debts;
        state.ResumeTiming();
        fixture->store(std::move(written));
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DebtsBulkWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
