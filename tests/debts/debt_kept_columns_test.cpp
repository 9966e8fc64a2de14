#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

#include "debts_fixture.h"
#include "core/database_sqlite/daos/client_debt_kept_columns.h"
#include "core/database_sqlite/sql.h"
#include "features/debts/domain/debt_figures.h"

// The debts' copy in memory against the list's plain statement and the statements' figures, over
// a table of typed texts, tabs and filters, before and after the debts change on this connection
// and on another one.

namespace marvo::test {
namespace {

// 300 debts of C1 in every shape the list tells apart (creation times equal, unreadable, absent;
// due dates by day and by moment around the present; amounts and paid amounts absent, 0, part,
// whole and over; shops, customers and sellers absent or empty; Cyrillic names; ids whose UTF-8
// and UTF-16 orders differ; shared sales; payments without a name, a type id or an amount), and
// one debt of C2 on a sale of theirs.
std::vector<ClientDebtSnapshot> mixedDebts() {
    const std::vector<std::optional<QString>> created{
        QStringLiteral("2026-12-17T18:59:59.999Z"), QStringLiteral("2026-12-16T10:00:00+03:00"), QStringLiteral("2026-12-14"),
        QStringLiteral("not a date"), std::nullopt, QStringLiteral("2026-12-17T10:00:00.000Z"), QStringLiteral("2026-12-17T10:00:00.000Z"),
        QStringLiteral("2026-12-17T15:00:00.000+05:00"), QStringLiteral("2026-12-01T00:00:00Z")};
    const std::vector<std::optional<QString>> due{std::nullopt,
                                                  QString(),
                                                  QStringLiteral("2026-12-17"),
                                                  QStringLiteral("2026-12-18"),
                                                  QStringLiteral("2026-12-19"),
                                                  QStringLiteral("2026-12-18T04:59:59.999Z"),
                                                  QStringLiteral("2026-12-18T05:00:00.001Z"),
                                                  QStringLiteral("2026-12-17T19:00:00Z"),
                                                  QStringLiteral("tomorrow")};
    const std::vector<double> amounts{100, 0, 250.5, 999.99};
    const std::vector<std::optional<double>> paidAmounts{std::nullopt, 0.0, 50.0, 100.0, 300.0};
    const QStringList shopNames{QStringLiteral("Chilanzar"), QStringLiteral("Юнусабад"), QStringLiteral("Sergeli")};
    const QStringList customerNames{QStringLiteral("Dilnoza"), QStringLiteral("Бобур"), QStringLiteral("Lola")};
    std::vector<ClientDebtSnapshot> debts;
    for (int i = 0; i < 300; ++i) {
        QString id = QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0'));
        if (i % 50 == 1) id = QStringLiteral("k\U0001F600%1").arg(i);  // above U+FFFF: sorts after U+FF01 in UTF-8 only
        if (i % 50 == 2) id = QStringLiteral("k\uFF01%1").arg(i);
        auto d = aDebt(id, amounts[std::size_t(i) % amounts.size()], paidAmounts[std::size_t(i) % paidAmounts.size()], QString());
        d.createdAt = created[std::size_t(i) % created.size()];
        d.repaymentDate = due[std::size_t(i) % due.size()];
        if (i % 29 == 0) d.amount.reset();
        if (i % 7 == 0) d.orderId = QStringLiteral("order-0");
        if (i % 11 == 0) d.orderId.reset();
        if (i % 10 == 9) d.shop.reset();
        else d.shop = ClientDebtShopRecord{QStringLiteral("shop-%1").arg(i % 3), shopNames[i % 3]};
        if (i % 4 == 3) d.customer.reset();
        else d.customer = ClientDebtCustomerRecord{QStringLiteral("cu-%1").arg(i % 4), customerNames[i % 4], std::nullopt, std::nullopt};
        if (i % 13 == 0) d.customer = ClientDebtCustomerRecord{QString(), QStringLiteral("Walk-in"), std::nullopt, std::nullopt};
        if (i % 2 == 1) d.createdBy = ClientDebtCreatedByRecord{QStringLiteral("U2"), QStringLiteral("Lola"), std::nullopt, std::nullopt};
        if (i % 3 == 0) {
            const bool card = i % 6 == 0;
            d.transactions.push_back(debtRepayment(QStringLiteral("t%1").arg(i),
                                                {debtPayment(card ? QStringLiteral("card") : QStringLiteral("cash"),
                                                      card ? QStringLiteral("Card") : QStringLiteral("Cash"), 10 + i % 5)}));
        }
        if (i % 9 == 0)
            d.transactions.push_back(debtRepayment(QStringLiteral("u%1").arg(i),
                                                {debtPayment(QStringLiteral("uz"), QStringLiteral("Uzcard"), 0.25),
                                                 debtPayment(std::nullopt, QStringLiteral("Bonus"), 5), debtPayment(QStringLiteral("x"), std::nullopt, 1),
                                                 debtPayment(QStringLiteral("cash"), QStringLiteral("Cash"), std::nullopt)}));
        debts.push_back(std::move(d));
    }
    auto other = aDebt(QStringLiteral("x1"), 100, 0.0, QStringLiteral("2026-12-17T10:00:00.000Z"));
    other.companyId = QStringLiteral("C2");
    other.orderId = QStringLiteral("order-0");
    debts.push_back(std::move(other));
    return debts;
}

struct FilterCase {
    const char* name;
    std::function<void(ClientDebtSearchFilter&)> set;
};

std::vector<ClientDebtSearchFilter> everyFilter(const DebtsFixture& f) {
    const std::vector<const char*> texts{nullptr, "a", "ch", "юнус", "n-k01", "k0", "zz", " "};
    const std::vector<std::optional<ClientDebtRepaidState>> tabs{std::nullopt, ClientDebtRepaidState::notPaid,
                                                                 ClientDebtRepaidState::partlyPaid, ClientDebtRepaidState::fullyPaid,
                                                                 ClientDebtRepaidState::overdue};
    const auto localMs = [](int day) { return QDateTime(QDate(2026, 12, day), QTime(0, 0)).toMSecsSinceEpoch(); };
    const std::vector<FilterCase> filters{
        {"none", [](auto&) {}},
        {"a shop", [](auto& q) { q.shopIds = {QStringLiteral("shop-1")}; }},
        {"two shops and one apart", [](auto& q) { q.shopIds = {QStringLiteral("shop-0")}; q.shopId = QStringLiteral("shop-2"); }},
        {"a shop no debt has", [](auto& q) { q.shopIds = {QStringLiteral("nope")}; }},
        {"a customer", [](auto& q) { q.customerId = QStringLiteral("cu-1"); }},
        {"the empty customer", [](auto& q) { q.customerId = QString(); }},
        {"a seller", [](auto& q) { q.createdById = QStringLiteral("U2"); }},
        {"an amount range", [](auto& q) { q.fromAmount = 100; q.toAmount = 250.5; }},
        {"from an amount", [](auto& q) { q.fromAmount = 250.5; }},
        {"a payment type", [](auto& q) { q.companyPaymentTypeIds = {QStringLiteral("card")}; }},
        {"payment types", [](auto& q) { q.companyPaymentTypeIds = {QStringLiteral("uz"), QStringLiteral("x"), QStringLiteral("nope")}; }},
        {"due on 18.12",
         [&](auto& q) { q.repaymentDay = ClientDebtSearchFilter::Day{QStringLiteral("2026-12-18"), localMs(18), localMs(19)}; }},
        {"due on a day not read", [](auto& q) { q.repaymentDay = ClientDebtSearchFilter::Day{}; }},
        {"created 15-17.12", [&](auto& q) { q.createdWithinMs = std::pair(localMs(15), localMs(18)); }},
        {"all of them", [&](auto& q) {
             q.shopIds = {QStringLiteral("shop-1"), QStringLiteral("shop-2")};
             q.createdById = QStringLiteral("U2");
             q.fromAmount = 0;
             q.companyPaymentTypeIds = {QStringLiteral("cash")};
             q.createdWithinMs = std::pair(localMs(1), localMs(18));
         }},
    };
    std::vector<ClientDebtSearchFilter> out;
    for (const char* text : texts)
        for (const auto& tab : tabs)
            for (const auto& filter : filters) {
                ClientDebtSearchFilter q;
                q.companyId = QStringLiteral("C1");
                if (text) q.searchText = QString::fromUtf8(text);
                q.state = tab;
                q.nowMs = f.clock.nowUtc().toMSecsSinceEpoch();
                q.today = QStringLiteral("2026-12-18");
                filter.set(q);
                out.push_back(q);
            }
    return out;
}

QString described(const ClientDebtSearchFilter& q) {
    return QStringLiteral("text=%1 state=%2 shops=%3 customer=%4 seller=%5 amounts=%6-%7 types=%8 day=%9 created=%10")
        .arg(q.searchText.value_or(QStringLiteral("-")), q.state ? QString::number(int(*q.state)) : QStringLiteral("-"),
             (q.shopIds + (q.shopId ? QStringList{*q.shopId} : QStringList())).join(u','), q.customerId.value_or(QStringLiteral("-")),
             q.createdById.value_or(QStringLiteral("-")), q.fromAmount ? QString::number(*q.fromAmount) : QStringLiteral("-"),
             q.toAmount ? QString::number(*q.toAmount) : QStringLiteral("-"), q.companyPaymentTypeIds.join(u','),
             q.repaymentDay ? q.repaymentDay->day : QStringLiteral("-"))
        .arg(q.createdWithinMs ? QStringLiteral("yes") : QStringLiteral("-"));
}

// The statements' figures and the copy's: counts exactly, sums to the last digits a sum of cents
// in another order may differ by, the payment type names in the same order.
void expectSameFigures(const ClientDebtListFigures& copy, const ClientDebtListFigures& sql) {
    EXPECT_EQ(copy.debts, sql.debts);
    EXPECT_EQ(copy.debtAmounts, sql.debtAmounts);
    EXPECT_EQ(copy.paidAmounts, sql.paidAmounts);
    EXPECT_EQ(copy.customers, sql.customers);
    EXPECT_EQ(copy.fullyPaid, sql.fullyPaid);
    EXPECT_EQ(copy.unpaidSales, sql.unpaidSales);
    EXPECT_EQ(copy.overdue, sql.overdue);
    EXPECT_EQ(copy.namedAmounts, sql.namedAmounts);
    EXPECT_EQ(copy.systemAmounts, sql.systemAmounts);
    EXPECT_NEAR(copy.debtTotal, sql.debtTotal, 1e-6);
    EXPECT_NEAR(copy.paidTotal, sql.paidTotal, 1e-6);
    EXPECT_NEAR(copy.namedTotal, sql.namedTotal, 1e-6);
    EXPECT_NEAR(copy.systemTotal, sql.systemTotal, 1e-6);
    ASSERT_EQ(copy.byType.size(), sql.byType.size());
    for (std::size_t i = 0; i < copy.byType.size(); ++i) {
        EXPECT_EQ(copy.byType[i].name, sql.byType[i].name);
        EXPECT_EQ(copy.byType[i].amounts, sql.byType[i].amounts);
        EXPECT_NEAR(copy.byType[i].total, sql.byType[i].total, 1e-6);
    }
}

// Every filter of the table through the copy against the plain statement (the matches in their
// order, paged four ways) and against the statements' figures. Returns how many filters matched
// some debt, so that the table is seen to reach them.
int expectCopyAnswersAsTheStatements(DebtsFixture& f, const std::shared_ptr<ClientDebtKeptColumns>& copy) {
    const auto filters = everyFilter(f);
    return runSync(f.t.db->read([&](Sql& sql) {
        int reached = 0;
        for (const auto& q : filters) {
            SCOPED_TRACE(described(q).toStdString());
            QStringList all;
            for (const auto& row : ClientDebtDao::searchRows(sql, q)) all << row.id;
            if (!all.isEmpty()) ++reached;
            const int n = int(all.size());
            for (const auto& [offset, limit] : std::vector<std::pair<int, int>>{{0, 10}, {7, 7}, {0, -1}, {n + 3, 10}}) {
                const auto page = ClientDebtDao::searchPage(sql, q, offset, limit, copy.get());
                EXPECT_EQ(page.count, n);
                EXPECT_EQ(page.ids, all.mid(offset, limit)) << offset << " " << limit;
            }
            expectSameFigures(ClientDebtDao::listFigures(sql, q, copy.get()), ClientDebtDao::listFigures(sql, q));
        }
        return reached;
    }));
}

// Runs `statements` on a connection of its own to the file, as the sync's writer does.
void writeFromAnotherConnection(const QString& path, const char* statements) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(other, statements, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(other);
}

TEST(DebtKeptColumns, answersEveryTextTabAndFilterAsTheStatementsBeforeAndAfterWrites) {
    DebtsFixture f;
    auto debts = mixedDebts();
    f.store(debts);
    const auto copy = runSync(f.t.db->read([](Sql& sql) { return ClientDebtKeptColumns::of(sql); }));
    {
        SCOPED_TRACE("as stored");
        EXPECT_GT(expectCopyAnswersAsTheStatements(f, copy), 300);
    }
    EXPECT_EQ(copy->wholeReads(), 1);

    // A repayment on this till: the debt written again, paid in full with a payment type no debt had.
    auto repaid = debts[3];
    repaid.paidAmount = repaid.amount;
    repaid.transactions.push_back(debtRepayment(QStringLiteral("r3"), {debtPayment(QStringLiteral("humo"), QStringLiteral("Humo"), 99.5)}));
    runSync(f.t.db->dao<ClientDebtDao>().put(repaid));
    // A new debt, the newest, and one deleted; a payment's row and a debt's amount changed in SQL,
    // and a debt's row without payments replaced by its rowid under another id (no delete trigger
    // fires for it).
    auto added = aDebt(QStringLiteral("k999"), 777, 0.0, QStringLiteral("2026-12-18T04:00:00.000Z"));
    added.transactions.push_back(debtRepayment(QStringLiteral("r999"), {debtPayment(QStringLiteral("card"), QStringLiteral("Card"), 1)}));
    runSync(f.t.db->dao<ClientDebtDao>().addBulk({added}));
    runSync(f.t.db->dao<ClientDebtDao>().deleteByIds({QStringLiteral("k006")}));
    f.t.exec(QStringLiteral("DELETE FROM client_debt_transaction_payments WHERE debt_id = 'k009' AND company_payment_type_name = 'Uzcard';"
                            "UPDATE client_debts SET amount = 5000 WHERE id = 'k012';"
                            "INSERT OR REPLACE INTO client_debts (rowid, id, company_id, amount, paid_amount, created_at_ms) "
                            "SELECT rowid, 'k900', 'C1', 10, 0, 1797400000000 FROM client_debts WHERE id = 'k022';"));
    {
        SCOPED_TRACE("after writes on this connection");
        expectCopyAnswersAsTheStatements(f, copy);
    }
    EXPECT_EQ(copy->wholeReads(), 1) << "followed by its notes";

    // The sync writes on another connection: a debt repaid, one moved to the top, one taken away.
    writeFromAnotherConnection(f.t.path, "UPDATE client_debts SET paid_amount = amount WHERE id = 'k004';"
                                         "UPDATE client_debts SET created_at_ms = 1797500000000 WHERE id = 'k010';"
                                         "DELETE FROM client_debt_transaction_payments WHERE debt_id = 'k018';"
                                         "DELETE FROM client_debts WHERE id = 'k015';");
    {
        SCOPED_TRACE("after a write on another connection");
        expectCopyAnswersAsTheStatements(f, copy);
    }
    EXPECT_EQ(copy->wholeReads(), 2) << "read again whole";
}

// Through the repository the page and statistics come from the copy the repository holds, and a
// repayment written meanwhile shows at once.
TEST(DebtKeptColumns, theRepositoryServesNoStaleDebtAfterARepayment) {
    DebtsFixture f;
    auto debts = mixedDebts();
    f.store(debts);
    debts::ClientDebtsFilterEntity partly;
    partly.status = debts::ClientDebtStatus::partialPaid;
    const auto before = runSync(f.repo->getClientDebts(partly, {}, {}, 1, 500, false));
    ASSERT_TRUE(std::any_of(before.debts.begin(), before.debts.end(), [](const auto& d) { return d.id == QStringLiteral("k012"); }));
    auto repaid = debts[12];
    repaid.paidAmount = repaid.amount;
    runSync(f.t.db->dao<ClientDebtDao>().put(repaid));
    const auto after = runSync(f.repo->getClientDebts(partly, {}, {}, 1, 500, false));
    EXPECT_EQ(after.maxCount, before.maxCount - 1);
    EXPECT_TRUE(std::none_of(after.debts.begin(), after.debts.end(), [](const auto& d) { return d.id == QStringLiteral("k012"); }));
    const auto stats = runSync(f.repo->getClientDebtStats(partly, {}, {}));
    const auto whole = debts::debtStatistics(runSync(f.repo->getClientDebts(partly, {}, {}, 1, 10, true)).debts, f.clock.nowUtc());
    EXPECT_EQ(stats, whole);
}

}  // namespace
}  // namespace marvo::test
