#include <gtest/gtest.h>

#include "debts_fixture.h"
#include "features/debts/domain/debt_figures.h"

namespace marvo::test {
namespace {

using debts::ClientDebtStatus;
using debts::ClientDebtsFilterEntity;

ClientDebtTransactionRecord repayment(const QString& typeId, const QString& typeName, double amount) {
    ClientDebtTransactionRecord t;
    t.id = QStringLiteral("tr-") + typeId;
    t.createdAt = QStringLiteral("2026-12-16T08:00:00.000Z");
    t.amount = amount;
    ClientDebtPaymentRecord p;
    p.amount = amount;
    p.paymentType = ClientDebtPaymentTypeRecord{typeId, typeName, QStringLiteral("pt-") + typeId};
    t.payments.push_back(p);
    return t;
}

// Five debts of C1 and one of another company; the clock stands at 18.12.2026 10:00 in Tashkent.
void storeFive(DebtsFixture& f) {
    auto d1 = aDebt(QStringLiteral("d1"), 1000, 0.0, QStringLiteral("2026-12-10T09:00:00.000Z"));
    d1.repaymentDate = QStringLiteral("2026-12-17");  // its day has ended: overdue
    auto d2 = aDebt(QStringLiteral("d2"), 500, 200.0, QStringLiteral("2026-12-15T20:00:00.000Z"));  // 16.12 01:00 local
    d2.shop = ClientDebtShopRecord{QStringLiteral("shop-2"), QStringLiteral("Yunusabad")};
    d2.customer = ClientDebtCustomerRecord{QStringLiteral("cu-2"), QStringLiteral("Bobur Aliyev"), std::nullopt, std::nullopt};
    d2.createdBy = ClientDebtCreatedByRecord{QStringLiteral("U2"), QStringLiteral("Lola"), std::nullopt, std::nullopt};
    d2.repaymentDate = QStringLiteral("2026-12-18");  // due today: not yet overdue
    d2.transactions.push_back(repayment(QStringLiteral("cash"), QStringLiteral("Cash"), 200));
    auto d3 = aDebt(QStringLiteral("d3"), 300, 300.0, QStringLiteral("2026-12-17T10:00:00.000Z"));
    d3.shop = ClientDebtShopRecord{QStringLiteral("shop-3"), QStringLiteral("Sergeli")};
    d3.repaymentDate = QStringLiteral("2026-12-01");  // past, but repaid
    d3.transactions.push_back(repayment(QStringLiteral("card"), QStringLiteral("Card"), 300));
    auto d4 = aDebt(QStringLiteral("d4"), 700, std::nullopt, QStringLiteral("not a date"));
    d4.repaymentDate = QStringLiteral("2026-12-18T04:59:00Z");  // a minute before now
    auto d5 = aDebt(QStringLiteral("d5"), 0, 0.0, QStringLiteral("2026-12-01T09:00:00.000Z"));
    d5.shop = ClientDebtShopRecord{QStringLiteral("shop-4"), QStringLiteral("Olmazor")};
    auto other = aDebt(QStringLiteral("x1"), 100, 0.0);
    other.companyId = QStringLiteral("C2");
    f.store({d1, d2, d3, d4, d5, other});
}

Option opt(const char* key) { return Option{QString::fromLatin1(key), QString::fromLatin1(key), std::nullopt}; }

struct SearchCase {
    const char* name;
    ClientDebtsFilterEntity filter;
    std::optional<QDateTime> start, end;
    QStringList expected;  // in the order shown, newest first
};

TEST(DebtSearch, filtersOnARealDatabaseAsTheCashierChoosesThem) {
    DebtsFixture f;
    storeFive(f);
    auto with = [](auto change) {
        ClientDebtsFilterEntity filter;
        change(filter);
        return filter;
    };
    const QDateTime from(QDate(2026, 12, 15), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 17), QTime(0, 0));
    const std::vector<SearchCase> cases{
        {"no filter, newest first, undated last", {}, {}, {}, {"d3", "d2", "d1", "d5", "d4"}},
        {"text in capitals finds the shop", with([](auto& x) { x.search = QStringLiteral("YUNUS"); }), {}, {}, {"d2"}},
        {"text finds the order number", with([](auto& x) { x.search = QStringLiteral("n-d1"); }), {}, {}, {"d1"}},
        {"every chosen shop", with([](auto& x) { x.selectedShops = {opt("shop-1"), opt("shop-2")}; }), {}, {}, {"d2", "d1", "d4"}},
        {"customer", with([](auto& x) { x.selectedClient = opt("cu-2"); }), {}, {}, {"d2"}},
        {"seller", with([](auto& x) { x.selectedSeller = opt("U2"); }), {}, {}, {"d2"}},
        {"amount range", with([](auto& x) { x.sumFrom = Num(400); x.sumTo = Num(800.0); }), {}, {}, {"d2", "d4"}},
        {"payment type", with([](auto& x) { x.selectedPayments = {opt("card")}; }), {}, {}, {"d3"}},
        {"repayment day, a UTC time read locally", with([](auto& x) { x.redumptionDate = QStringLiteral("18.12.2026"); }), {}, {}, {"d2", "d4"}},
        {"creation range skips an unreadable date", {}, from, to, {"d3", "d2"}},
        {"creation range needs both ends", {}, from, {}, {"d3", "d2", "d1", "d5", "d4"}},
        {"not paid: paid amount present and 0", with([](auto& x) { x.status = ClientDebtStatus::notPaid; }), {}, {}, {"d1", "d5"}},
        {"partly paid, absent paid amount too", with([](auto& x) { x.status = ClientDebtStatus::partialPaid; }), {}, {}, {"d2", "d4"}},
        {"fully paid, nothing owed too", with([](auto& x) { x.status = ClientDebtStatus::fullyPaid; }), {}, {}, {"d3", "d5"}},
        {"overdue: day ended, or moment passed", with([](auto& x) { x.status = ClientDebtStatus::overdue; }), {}, {}, {"d1", "d4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = runSync(f.repo->getClientDebts(c.filter, c.start, c.end, 1, 10, false));
        QStringList ids;
        for (const auto& d : page.debts) ids << d.id.value_or(QString());
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(page.maxCount, c.expected.size());
        const auto all = runSync(f.repo->getClientDebts(c.filter, c.start, c.end, 1, 10, true));
        EXPECT_EQ(all.maxCount, c.expected.size());
    }
}

TEST(DebtSearch, pagesCountEveryMatchAndAPagePastTheEndIsEmpty) {
    DebtsFixture f;
    std::vector<ClientDebtSnapshot> many;
    for (int i = 0; i < 25; ++i)
        many.push_back(aDebt(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), 100, 0.0,
                             QStringLiteral("2026-12-%1T09:00:00.000Z").arg(i + 1, 2, 10, QLatin1Char('0'))));
    f.store(many);
    const std::vector<std::pair<int, QStringList>> pages{
        {1, {"p24", "p23", "p22", "p21", "p20", "p19", "p18", "p17", "p16", "p15"}},
        {3, {"p04", "p03", "p02", "p01", "p00"}},
        {4, {}},
    };
    for (const auto& [number, expected] : pages) {
        SCOPED_TRACE(number);
        const auto page = runSync(f.repo->getClientDebts({}, {}, {}, number, 10, false));
        QStringList ids;
        for (const auto& d : page.debts) ids << d.id.value_or(QString());
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(page.maxCount, 25);
    }
}

TEST(DebtSearch, aDateOnlyDueDateIsOverdueOnceItsLocalDayHasEnded) {
    TashkentTime zone;
    struct Case {
        const char* due;
        QDateTime nowLocal;
        bool overdue;
    };
    const std::vector<Case> cases{
        {"2026-12-18", QDateTime(QDate(2026, 12, 18), QTime(0, 0)), false},
        {"2026-12-18", QDateTime(QDate(2026, 12, 18), QTime(23, 59, 59)), false},
        {"2026-12-18", QDateTime(QDate(2026, 12, 19), QTime(0, 0)), true},
        {"2026-12-18T10:00:00Z", QDateTime(QDate(2026, 12, 18), QTime(14, 59)), false},
        {"2026-12-18T10:00:00Z", QDateTime(QDate(2026, 12, 18), QTime(15, 1)), true},
        {"18.12.2026", QDateTime(QDate(2027, 1, 1), QTime(0, 0)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.due) + " at " + c.nowLocal.toString().toStdString());
        EXPECT_EQ(debts::isOverdue(QString::fromLatin1(c.due), 100, 0, c.nowLocal.toUTC()), c.overdue);
    }
    EXPECT_FALSE(debts::isOverdue(QStringLiteral("2026-12-01"), 100, 100, QDateTime(QDate(2027, 1, 1), QTime(0, 0))));
}

TEST(DebtSearch, debtsByIdsKeepTheAskedOrderAndCarryTheirSalesOrigin) {
    DebtsFixture f;
    storeFive(f);
    OrderSnapshot order;
    order.id = QStringLiteral("order-d2");
    order.companyId = QStringLiteral("C1");
    order.createdOffline = true;
    order.serverConfirmedAtMs = 1766000000000;
    runSync(f.t.db->dao<OrderDao>().put(order));
    const auto debts = runSync(f.repo->getDebtsByIds({QStringLiteral("d3"), QStringLiteral("missing"), QStringLiteral("d2")}));
    ASSERT_EQ(debts.size(), 2U);
    EXPECT_EQ(debts[0].id, QStringLiteral("d3"));
    EXPECT_EQ(debts[0].recordedOutboundStatus(), OutboundEntityStatus::notQueued);
    EXPECT_EQ(debts[1].id, QStringLiteral("d2"));
    EXPECT_EQ(debts[1].recordedOutboundStatus(), OutboundEntityStatus::synced);
    EXPECT_TRUE(runSync(f.repo->getDebtsByIds({})).empty());
    EXPECT_FALSE(runSync(f.repo->getDebtById(QStringLiteral("missing"))).has_value());
}

}  // namespace
}  // namespace marvo::test
