/*
 * Checks the debt list from the database up to the state a screen shows, together with the
 * calculations behind it. Two tests drive ClientDebtsBloc over DebtsFixture: they add an event,
 * let the event loop run with waitUntil until the state has settled, and only then compare. Two
 * others call repaymentsByDay and debtStatistics on entities built by hand, without a database.
 * The last one sends back office JSON through the mappers and the store and compares what returns.
 */
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include "debts_fixture.h"
#include "features/debts/data/client_debt_mappers.h"
#include "features/debts/presentation/client_debts_bloc.h"

namespace marvo::test {
namespace {

using debts::ClientDebtEntity;
using debts::ClientDebtsBloc;
using debts::GetClientDebtsWithFilterEvent;

// The search for "a" answers only after the one for "ab" has: its late answer must not win.
class SlowFirstSearch final : public ForwardingDebtRepository {
public:
    using ForwardingDebtRepository::ForwardingDebtRepository;
    // A coroutine that touches its object again after the delay, so the repository has to outlive
    // the call; the test holds it in a shared pointer and waits for slowDone.
    QCoro::Task<debts::ClientDebtPage> getClientDebts(debts::ClientDebtsFilterEntity f, std::optional<QDateTime> s,
                                                      std::optional<QDateTime> e, int p, int l, bool w) override {
        // Only the search for "chi" with the last flag false is held back; other reads pass at
        // full speed. It is decided before the first suspension.
        const bool slow = f.search == QStringLiteral("chi") && !w;
        auto reading = _i->getClientDebts(f, s, e, p, l, w);
        auto page = co_await reading;
        // The page has already been read at this point, so what arrives late is a real but
        // outdated answer. The event loop keeps running during the 150 ms, which leaves the second
        // search time to finish.
        if (slow) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(150);
            co_await qCoro(timer).waitForTimeout();
            ++slowDone;
        }
        co_return page;
    }
    // Counts the delayed answers that are ready to be returned, so a test can tell when the late
    // one is due.
    int slowDone = 0;
};

TEST(DebtsList, onlyTheNewestSearchIsShown) {
    DebtsFixture f;
    auto a = aDebt(QStringLiteral("d1"), 100, 0.0);
    auto b = aDebt(QStringLiteral("d2"), 200, 0.0);
    // Both debts have the same customer, so the shop name is what lets each search find just one
    // of them.
    b.shop = ClientDebtShopRecord{QStringLiteral("shop-9"), QStringLiteral("Yunusabad")};
    f.store({a, b});
    auto slow = std::make_shared<SlowFirstSearch>(f.repo);
    ClientDebtsBloc bloc(slow, f.clock);
    debts::ClientDebtsFilterEntity chi, chil;
    chi.search = QStringLiteral("chi");       // Chilanzar: d1
    chil.search = QStringLiteral("yunusab");  // Yunusabad: d2
    // Both events are added without a wait between them, so the second search starts while the
    // first is still under way.
    bloc.add(GetClientDebtsWithFilterEvent{chi, {}, {}, 1, {}, true});
    bloc.add(GetClientDebtsWithFilterEvent{chil, {}, {}, 1, {}, true});
    // Without this wait the checks could pass before the late answer came in, and the test would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return slow->slowDone == 1; }));
    // The total tells the answers apart: 200 is d2 alone, 100 would be d1, and 300 both.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getDebtsStatus == Progress::success && bloc.state().statsEntity.totalDebtAmount == Num(200.0); }));
    // Gives the event loop one more round, so that a late answer still on its way to the bloc has
    // its chance to spoil the state.
    QTest::qWait(0);
    ASSERT_EQ(bloc.state().debtsGroups.size(), 1U);
    EXPECT_EQ(bloc.state().debtsGroups[0].id, QStringLiteral("d2"));
    EXPECT_EQ(bloc.state().filter.search, QStringLiteral("yunusab"));
    EXPECT_EQ(bloc.state().statsEntity.totalDebtAmount, Num(200.0));
}

TEST(DebtsList, aShownDebtFollowsTheStoreWithoutANewRequest) {
    DebtsFixture f;
    // The creation dates, 10 and 1 December, fix which debt is on the first page: the checks below
    // expect d1, the newer one.
    f.store({aDebt(QStringLiteral("d1"), 100, 0.0), aDebt(QStringLiteral("d2"), 200, 0.0, QStringLiteral("2026-12-01T09:00:00.000Z"))});
    ClientDebtsBloc bloc(f.repo, f.clock);
    // Page 1 with a page size of 1, so two matching debts make two pages and only one is shown.
    bloc.add(GetClientDebtsWithFilterEvent{{}, {}, {}, 1, 1, true});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().debtsGroups.size() == 1 && bloc.state().maxOrdersCount == 2; }));
    EXPECT_EQ(bloc.state().pageCount(), 2);
    auto paid = aDebt(QStringLiteral("d1"), 100, 100.0);
    auto other = aDebt(QStringLiteral("d2"), 200, 150.0, QStringLiteral("2026-12-01T09:00:00.000Z"));
    // No event is added after this, so the new amount can reach the state only through the bloc's
    // own reaction to the store. d2 changes too, to show that a change outside the page stays
    // outside.
    f.store({paid, other});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().debtsGroups[0].paidAmount == Num(100.0); }));
    EXPECT_EQ(bloc.state().debtsGroups.size(), 1U);  // the other page's debt is not pulled in
    EXPECT_EQ(bloc.state().debtsGroups[0].getStatus(), debts::ClientDebtStatus::fullyPaid);
}

TEST(DebtsList, repaymentsAreGroupedByLocalDayInEncounterOrder) {
    // This test has no DebtsFixture, so it sets the zone itself; the expected days depend on it.
    TashkentTime zone;
    auto transaction = [](const char* id, std::optional<QString> at) {
        debts::ClientDebtTransactionEntity t;
        t.id = QString::fromLatin1(id);
        t.createdAt = std::move(at);
        return t;
    };
    ClientDebtEntity one, two;
    one.id = QStringLiteral("d1");
    one.customer = debts::ClientDebtCustomerEntity{QStringLiteral("cu-1"), QStringLiteral("Dilnoza"), {}, {}};
    // 08:00 UTC is 13:00 in Tashkent, still 16 December. The repayment without a time has no day.
    one.transactions = std::vector{transaction("t1", QStringLiteral("2026-12-16T08:00:00Z")), transaction("t2", std::nullopt)};
    two.id = QStringLiteral("d2");
    // A time without a zone is taken as local. Read as UTC, 20:00 would be 01:00 on 17 December in
    // Tashkent and t3 would land in a group of its own.
    two.transactions = std::vector{transaction("t3", QStringLiteral("2026-12-16 20:00:00")), transaction("t4", QStringLiteral("garbage"))};
    const auto groups = debts::repaymentsByDay({one, two});
    ASSERT_EQ(groups.size(), 2U);
    // Sorted by key, "0" would come before "16.12.2026"; finding the date first shows that groups
    // keep the order in which they were met.
    EXPECT_EQ(groups.begin()->first, QStringLiteral("16.12.2026"));
    ASSERT_EQ(groups.begin()->second.size(), 2U);
    EXPECT_EQ(groups.begin()->second[0].owningDebtCustomerName, QStringLiteral("Dilnoza"));
    EXPECT_EQ(groups.begin()->second[1].owningDebtId, QStringLiteral("d2"));
    // The absent time of t2 and the unreadable one of t4 share the key "0", so no repayment is
    // dropped.
    EXPECT_EQ(groups.at(QStringLiteral("0")).size(), 2U);
}

ClientDebtEntity statDebt(const char* id, std::optional<Num> amount, std::optional<Num> paid, const char* customer,
                          const char* order, std::optional<QString> due = std::nullopt) {
    ClientDebtEntity d;
    d.id = QString::fromLatin1(id);
    d.amount = amount;
    d.paidAmount = paid;
    // An empty customer argument leaves the customer unset, which the statistics treat differently
    // from a known one.
    if (*customer) d.customer = debts::ClientDebtCustomerEntity{QString::fromLatin1(customer), {}, {}, {}};
    d.orderId = QString::fromLatin1(order);
    d.repaymentDate = std::move(due);
    return d;
}

debts::ClientDebtTransactionEntity paidWith(std::vector<std::pair<std::optional<debts::ClientDebtPaymentEntityType>, Num>> payments) {
    debts::ClientDebtTransactionEntity t;
    for (auto& [type, amount] : payments) t.payments.push_back({std::nullopt, amount, type});
    return t;
}

TEST(DebtsList, statisticsOverEveryMatchingDebt) {
    // The moment is passed in, so the overdue counts do not depend on the day the test runs.
    const QDateTime now = QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC);
    const debts::ClientDebtPaymentEntityType cash{QStringLiteral("cpt-cash"), QStringLiteral("Cash"), QStringLiteral("pt-cash")};
    const debts::ClientDebtPaymentEntityType nameless{QStringLiteral("cpt-x"), QString(), {}};
    const debts::ClientDebtPaymentEntityType systemNamed{QString(), QStringLiteral("Bonus"), {}};
    struct Case {
        const char* name;
        std::vector<ClientDebtEntity> debts;
        std::function<void(const debts::ClientDebtStatsEntity&)> check;
    };
    // A single debt covers the kinds of payment: by a named type twice, by a nameless one, by
    // none, and by a type with a name but no id.
    auto withRepayments = [&] {
        auto d = statDebt("r1", Num(1000), Num(0.3), "cu-1", "o1");
        d.transactions = std::vector{paidWith({{cash, Num(0.1)}, {cash, Num(0.2)}, {nameless, Num(7)}}),
                                     paidWith({{std::nullopt, Num(50)}, {systemNamed, Num(5)}})};
        return std::vector{d};
    };
    const std::vector<Case> cases{
        {"three overdue debts of one customer",
         {statDebt("a", Num(100), Num(0), "cu-1", "o1", QStringLiteral("2026-12-01")),
          statDebt("b", Num(100), Num(10), "cu-1", "o2", QStringLiteral("2026-12-17T00:00:00Z")),
          statDebt("c", Num(100), Num(0), "cu-1", "o2", QStringLiteral("2026-12-10"))},
         [](const auto& s) {
             // The count is of overdue debts, not of customers: a, b and c all belong to cu-1 and
             // still give 3. That b and c share order o2 makes no difference either.
             EXPECT_EQ(s.totalOverdueClientsCount, 3);
             EXPECT_EQ(s.totalUniqueClientCount, 1);
             EXPECT_EQ(s.notPaidDebtsAmount, 3);  // every debt not repaid, the part-repaid b too
             EXPECT_EQ(s.totalDebtAmount, Num(300));
             EXPECT_EQ(s.totalPaidAmount, Num(10));
         }},
        {"absent amounts count as repaid, an absent paid amount as nothing paid",
         {statDebt("a", std::nullopt, std::nullopt, "", "o1"), statDebt("b", Num(5), std::nullopt, "", "o2", QStringLiteral("x"))},
         [](const auto& s) {
             EXPECT_EQ(s.totalPaidDebts, 1);
             EXPECT_EQ(s.notPaidDebtsAmount, 1);
             // Debt a has no due date and b has one that cannot be read; neither counts as
             // overdue.
             EXPECT_EQ(s.totalOverdueClientsCount, 0);
             EXPECT_EQ(s.totalUniqueClientCount, 1);  // no customer counts once
         }},
        {"repayments by type, exact money, system payments",
         withRepayments(),
         [](const auto& s) {
             // The 7 of the nameless type is in none of these totals, and the 50 without a type
             // only in the system total. Bonus counts twice, here and as a system payment.
             EXPECT_EQ(s.totalRepaymentAmount, Num(5.3));  // 0.1 + 0.2 + Bonus 5, nameless left out
             // In plain doubles 0.1 + 0.2 is not equal to 0.3, so this check guards the exact
             // addition of Num.
             EXPECT_EQ(s.totalRepaymentAmountByType.at(QStringLiteral("Cash")), Num(0.3));
             EXPECT_EQ(s.totalRepaymentAmountByType.size(), 2U);
             EXPECT_EQ(s.totalSystemRepaymentAmount, Num(55));  // no type, and a named one without id
         }},
        {"nothing matches", {}, [](const auto& s) { EXPECT_EQ(s, debts::ClientDebtStatsEntity{}); }},
    };
    for (const auto& c : cases) {
        // The cases share one loop, so the name in the trace is what tells which of them failed.
        SCOPED_TRACE(c.name);
        c.check(debts::debtStatistics(c.debts, now));
    }
}

TEST(DebtsList, debtsSurviveTheStoreAndTheApiAsSent) {
    DebtsFixture f;
    // Integer and real amounts as the server sent them, a debt without transactions, one with.
    const std::vector<Json> answers{
        apiDebt("i1", 5, 0),
        apiDebt("r1", 1250.75, 0.25,
                Json::array({{{"id", "t1"}, {"amount", 0.25}, {"created_at", "2026-12-12T08:00:00.000Z"},
                              {"customer", {{"id", "cu-1"}, {"name", "D"}, {"customer_type", "person"}}},
                              {"payments", Json::array({{{"id", "p1"}, {"amount", 0.25},
                                                         {"payment_type", {{"id", "cpt-card"}, {"name", "Card"}, {"payment_type_id", "pt-card"}}}}})}}})),
    };
    for (const auto& json : answers) {
        SCOPED_TRACE(json.dump());
        const auto dto = fromJson<debts::ClientDebtItemDto>(json);
        const ClientDebtEntity fromApi = debts::ClientDebtMappers::fromDto(dto);
        EXPECT_EQ(fromApi.amount, json.at("amount").is_number_integer() ? Num(5) : Num(1250.75));
        // Num remembers whether it came from an integer: true for the 5 of i1, false for the
        // 1250.75 of r1.
        EXPECT_EQ(fromApi.amount->isInt(), json.at("amount").is_number_integer());
        ASSERT_TRUE(fromApi.transactions);
        EXPECT_EQ(fromApi.recordedOutboundStatus(), OutboundEntityStatus::notQueued);
        // The database starts out empty, so this call has to insert a debt it does not know, not
        // just update one.
        ASSERT_TRUE(runSync(f.repo->updateCurrentDebt(fromApi)));
        const auto back = runSync(f.repo->getDebtById(fromApi.id.value_or(QString())));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->amount, fromApi.amount);  // 5 comes back as 5.0, equal in value
        EXPECT_EQ(back->paidAmount, fromApi.paidAmount);
        EXPECT_EQ(back->contactPhones, fromApi.contactPhones);
        ASSERT_EQ(back->transactions->size(), fromApi.transactions->size());
        // Only r1 carries a repayment; for i1 the list is empty and front() would be invalid.
        if (!back->transactions->empty()) {
            const auto& t = back->transactions->front();
            EXPECT_EQ(t.payments.front().paymentType->name, QStringLiteral("Card"));
            EXPECT_EQ(t.customer->phoneNumbers, QStringList());  // absent phones come back empty
        }
        // Starts from the debt as read back, which keeps the store's own conversions, such as 5 to
        // 5.0, out of the comparison. A field that either mapper direction lost would make the two
        // snapshots differ.
        const auto snapshot = debts::ClientDebtMappers::toSnapshot(*back, QStringLiteral("C1"));
        EXPECT_EQ(debts::ClientDebtMappers::toSnapshot(debts::ClientDebtMappers::fromSnapshot(snapshot), QStringLiteral("C1")), snapshot);
    }
}

}  // namespace
}  // namespace marvo::test
