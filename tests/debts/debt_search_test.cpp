/*
 * Checks the debts list's search, paging and statistics on a real SQLite database by getting every
 * answer a second way: from fixed id lists, from dates and states worked out in C++, or from the
 * same debts read whole. The first tests go through the repository of DebtsFixture and its fixed
 * clock. The last ones also write rows in plain SQL, then compare the figures the database keeps
 * with those worked out anew. DebtFile holds just a database file and the DAO, so that a test can
 * turn the file into an older version and open it again. Helpers store the debts first, and a test
 * that runs a list of write steps depends on their order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "debts_fixture.h"
#include "core/database_sqlite/sql.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/debts/domain/debt_figures.h"

namespace marvo::test {
namespace {

using debts::ClientDebtStatus;
using debts::ClientDebtsFilterEntity;

// Builds a repayment of one payment, so the transaction and its payment carry the same amount. Its
// id comes from the type alone: two cash repayments would both be tr-cash, which is why callers
// that store many of them set t.id afterwards.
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
template <typename Store>
void storeFive(Store& f) {
    // Needs nothing of f but store(), so the same debts go into DebtsFixture and DebtFile alike.
    // d1 and d4 keep the shop and customer that aDebt gives, which is why the shop-1 filter finds
    // them. The paid amount of d1 is a present 0, not an absent one, and that puts it among the
    // unpaid debts.
    auto d1 = aDebt(QStringLiteral("d1"), 1000, 0.0, QStringLiteral("2026-12-10T09:00:00.000Z"));
    d1.repaymentDate = QStringLiteral("2026-12-17");  // its day has ended: overdue
    // Paid 200 of 500, so d2 is the plain partly paid debt. It also has a shop, customer and
    // seller of its own, so a filter on one of these can single it out.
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
    // Two gaps at once. The creation text cannot be read, so d4 comes last in the list and drops
    // out of any creation range. The paid amount is absent, which counts as partly paid and not as
    // unpaid.
    auto d4 = aDebt(QStringLiteral("d4"), 700, std::nullopt, QStringLiteral("not a date"));
    d4.repaymentDate = QStringLiteral("2026-12-18T04:59:00Z");  // a minute before now
    // Owes 0 and has paid 0, so d5 is both unpaid (paid amount present and 0) and fully paid (0 >=
    // 0). The two tabs overlap on it, and both expected lists name it.
    auto d5 = aDebt(QStringLiteral("d5"), 0, 0.0, QStringLiteral("2026-12-01T09:00:00.000Z"));
    d5.shop = ClientDebtShopRecord{QStringLiteral("shop-4"), QStringLiteral("Olmazor")};
    // No expected list names x1. It would show up in the unfiltered case if the company condition
    // were lost.
    auto other = aDebt(QStringLiteral("x1"), 100, 0.0);
    other.companyId = QStringLiteral("C2");
    f.store({d1, d2, d3, d4, d5, other});
}

// The key also serves as the option's second text. The keys are read as Latin-1, so they have to
// stay plain ASCII.
Option opt(const char* key) { return Option{QString::fromLatin1(key), QString::fromLatin1(key), std::nullopt}; }

// One row of the table: a filter, an optional creation range and the ids it should give. The
// length of expected is also the expected match count, which works because five debts fit on one
// page of ten.
struct SearchCase {
    const char* name;
    ClientDebtsFilterEntity filter;
    std::optional<QDateTime> start, end;
    QStringList expected;  // in the order shown, newest first
};

TEST(DebtSearch, filtersOnARealDatabaseAsTheCashierChoosesThem) {
    DebtsFixture f;
    storeFive(f);
    // Starts from an empty filter and applies one change, so each case states just the fields it
    // is about and the rest stay unset.
    auto with = [](auto change) {
        ClientDebtsFilterEntity filter;
        change(filter);
        return filter;
    };
    // Both ends are local midnights, yet the range takes in the whole of its last day: d3, created
    // on 17.12 at 15:00 Tashkent time, is expected although that is 15 hours after the second
    // value.
    const QDateTime from(QDate(2026, 12, 15), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 17), QTime(0, 0));
    // The amounts are 1000, 500, 300, 700 and 0 for d1 to d5. The range 400 to 800 therefore
    // leaves d2 and d4, listed in that order because d4 has no readable creation date. Expected
    // ids are in list order, not sorted, so a change of the sort order fails here too.
    const std::vector<SearchCase> cases{
        {"no filter, newest first, undated last", {}, {}, {}, {"d3", "d2", "d1", "d5", "d4"}},
        {"text in capitals finds the shop", with([](auto& x) { x.search = QStringLiteral("YUNUS"); }), {}, {}, {"d2"}},
        {"text finds the order number", with([](auto& x) { x.search = QStringLiteral("n-d1"); }), {}, {}, {"d1"}},
        {"a short text in capitals finds a name", with([](auto& x) { x.search = QStringLiteral("EV"); }), {}, {}, {"d2"}},
        {"a letter and a line break, which no name holds", with([](auto& x) { x.search = QStringLiteral("r\n"); }), {}, {}, {}},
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
        // With the last argument true the call gives the whole list and the page and limit do not
        // cut it. The count has to be the same as in the paged call.
        const auto all = runSync(f.repo->getClientDebts(c.filter, c.start, c.end, 1, 10, true));
        EXPECT_EQ(all.maxCount, c.expected.size());
    }
}

// Stores one debt a day from 1 to 25 December, so newest first means p24 down to p00. Days after
// the clock's 18 December are listed like the others.
TEST(DebtSearch, pagesCountEveryMatchAndAPagePastTheEndIsEmpty) {
    DebtsFixture f;
    std::vector<ClientDebtSnapshot> many;
    for (int i = 0; i < 25; ++i)
        many.push_back(aDebt(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), 100, 0.0,
                             QStringLiteral("2026-12-%1T09:00:00.000Z").arg(i + 1, 2, 10, QLatin1Char('0'))));
    f.store(many);
    // Pages count from 1. Page 3 of ten starts after 20 debts and holds the last five, p04 to p00;
    // page 4 would start after 30 and is empty. The count stays 25 on each of them, as it is the
    // number of matches and not of rows on the page.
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
    // Has to stand before the cases, since their times are built as local ones. 10:00Z is 15:00 in
    // Tashkent, and the 14:59 and 15:01 cases lie on either side of it; in another zone they would
    // test something else.
    TashkentTime zone;
    struct Case {
        const char* due;
        QDateTime nowLocal;
        bool overdue;
    };
    // A due date without a time lasts to the end of its local day: not overdue at 23:59:59 on the
    // 18th, overdue at 00:00 on the 19th. One with a time is overdue once that moment has passed.
    // The last case is a date in the form shown on screen, which is not read as a due date, so it
    // is not overdue even in the next year.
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
    // Paid 100 of 100: a debt with nothing left to pay is not overdue, however long ago it was
    // due.
    EXPECT_FALSE(debts::isOverdue(QStringLiteral("2026-12-01"), 100, 100, QDateTime(QDate(2027, 1, 1), QTime(0, 0))));
}

TEST(DebtSearch, debtsByIdsKeepTheAskedOrderAndCarryTheirSalesOrigin) {
    DebtsFixture f;
    storeFive(f);
    // aDebt names a debt's sale order- and the debt's id, so this is the sale of d2. It is the
    // only sale stored, and d3 is left without one on purpose.
    OrderSnapshot order;
    order.id = QStringLiteral("order-d2");
    order.companyId = QStringLiteral("C1");
    order.createdOffline = true;
    // A sale made offline and confirmed by the server is what gives d2 the status synced below.
    // d3, whose sale is not in the store, comes out as notQueued.
    order.serverConfirmedAtMs = 1766000000000;
    runSync(f.t.db->dao<OrderDao>().put(order));
    // The ids are asked for in the reverse of their alphabetical order, so an answer sorted by id
    // would fail. An unknown id is skipped without leaving an empty place: three ids give two
    // debts.
    const auto debts = runSync(f.repo->getDebtsByIds({QStringLiteral("d3"), QStringLiteral("missing"), QStringLiteral("d2")}));
    ASSERT_EQ(debts.size(), 2U);
    EXPECT_EQ(debts[0].id, QStringLiteral("d3"));
    EXPECT_EQ(debts[0].recordedOutboundStatus(), OutboundEntityStatus::notQueued);
    EXPECT_EQ(debts[1].id, QStringLiteral("d2"));
    EXPECT_EQ(debts[1].recordedOutboundStatus(), OutboundEntityStatus::synced);
    EXPECT_TRUE(runSync(f.repo->getDebtsByIds({})).empty());
    EXPECT_FALSE(runSync(f.repo->getDebtById(QStringLiteral("missing"))).has_value());
}

// The list as it was worked out before the store filtered and sorted by read times: the store's
// matches of the text, shop, customer, seller, amount and payment-type conditions, then the dates
// read and compared, the status tested and the rows sorted in C++.
struct Reference {
    // Counted before any paging, to be compared with the maxCount of a page. It equals the length
    // of all.
    int count = 0;
    QStringList all;  // every match, in the order shown
};

// Works in two stages. The conditions on text, shop, customer, seller, amount and payment type go
// to the store through searchRows, while dates, status and order are worked out here. A comparison
// with it therefore tests those last three; the fixed id lists of the first test cover the other
// conditions.
Reference referenceSearch(DebtsFixture& f, const ClientDebtsFilterEntity& filter, const std::optional<QDateTime>& start,
                          const std::optional<QDateTime>& end) {
    ClientDebtSearchFilter q;
    q.companyId = QStringLiteral("C1");
    // The store compares with texts kept in lower case, so the search text is lowered first. An
    // empty text is the same as none.
    if (filter.search && !filter.search->isEmpty()) q.searchText = filter.search->toLower();
    for (const auto& shop : filter.selectedShops) q.shopIds << shop.key;
    if (filter.selectedClient) q.customerId = filter.selectedClient->key;
    if (filter.selectedSeller) q.createdById = filter.selectedSeller->key;
    if (filter.sumFrom) q.fromAmount = filter.sumFrom->toDouble();
    if (filter.sumTo) q.toAmount = filter.sumTo->toDouble();
    for (const auto& p : filter.selectedPayments) q.companyPaymentTypeIds << p.key;
    const auto rows = runSync(f.t.db->dao<ClientDebtDao>().searchRows(q));
    const QDateTime now = f.clock.nowUtc();
    // Gives no value for a text that is absent or cannot be read, so both are treated alike when
    // filtering. The sort below still tells them apart by their text.
    const auto localOf = [](const std::optional<QString>& text) -> std::optional<QDateTime> {
        auto moment = StringDateFormat::parseDateTime(text);
        if (!moment) return std::nullopt;
        return moment->toLocalTime();
    };
    // An absent paid amount counts as 0 in the comparisons but not as unpaid: with 100 owed and
    // nothing recorded the debt is partly paid. With both amounts absent 0 >= 0 holds, so the debt
    // is fully paid. A present 0 against an amount of 0 is unpaid and fully paid at once.
    const auto keeps = [&](const ClientDebtSearchRow& r) {
        const double paid = r.paidAmount.value_or(0);
        const double amount = r.amount.value_or(0);
        switch (filter.status.value_or(ClientDebtStatus::all)) {
        case ClientDebtStatus::notPaid: return r.paidAmount && *r.paidAmount == 0;
        case ClientDebtStatus::partialPaid: return (!r.paidAmount || *r.paidAmount != 0) && paid < amount;
        case ClientDebtStatus::fullyPaid: return paid >= amount;
        case ClientDebtStatus::overdue: return debts::isOverdue(r.repaymentDate, amount, paid, now);
        case ClientDebtStatus::all: return true;
        }
        // Reached only by a status that has no case above; such a debt is kept.
        return true;
    };
    struct Dated {
        QString id;
        std::optional<QDateTime> created;
        std::optional<QString> createdText;
    };
    std::vector<Dated> kept;
    for (const auto& r : rows) {
        const auto created = localOf(r.createdAt);
        // Compares texts, not dates, so a day written another way than dayTextOf writes it matches
        // nothing. The case with 1.12.2026 depends on this.
        if (filter.redumptionDate && debts::dayTextOf(r.repaymentDate) != *filter.redumptionDate) continue;
        // The range applies only when both ends are given; one end alone filters nothing. A debt
        // without a readable creation time is dropped as soon as there is a range.
        if (start && end) {
            if (!created) continue;
            // Compares local days, so the times of the two ends do not matter. A start of 18.12 at
            // 23:00 with an end of 18.12 at 00:30 still covers the whole of that day, although the
            // start is the later moment.
            if (created->date() < start->toLocalTime().date() || created->date() > end->toLocalTime().date()) continue;
        }
        if (!keeps(r)) continue;
        kept.push_back({r.id, created, r.createdAt});
    }
    // Rows of the same moment (or all without one) in the order the store used to give them:
    // by the creation text (none first), then by id.
    std::sort(kept.begin(), kept.end(), [](const Dated& a, const Dated& b) {
        // Debts with a readable time come before those without one, and among them the later
        // moment comes first. Moments are compared whatever zone they were written in: 10:00Z and
        // 15:00+05:00 on the same day are equal here and go on to the next rule.
        if (a.created.has_value() != b.created.has_value()) return a.created.has_value();
        if (a.created && *a.created != *b.created) return *a.created > *b.created;
        // The texts differ at this point, so at most one of them is absent, and the absent one
        // goes first. For the equal moments above, the text with T10:00 comes before the one with
        // T15:00. Equal texts leave the decision to the id, which makes the order complete and the
        // pages repeatable.
        if (a.createdText != b.createdText) return !a.createdText || (b.createdText && *a.createdText < *b.createdText);
        return a.id < b.id;
    });
    Reference out;
    out.count = static_cast<int>(kept.size());
    for (const auto& k : kept) out.all << k.id;
    return out;
}

// 240 debts in every shape the list tells apart: creation times with and without a zone, without a
// time, unreadable or absent, equal ones, either side of local midnight; due dates with and without
// a time around the present moment and around midnight, empty or unreadable; amounts and paid
// amounts absent, 0, part, whole and over; shops, customers, sellers and shared sales in turn (one
// of them shared with another company's debt).
void storeMixed(DebtsFixture& f) {
    // The lists are walked by index modulo their lengths, 11 creation times, 13 due dates, 3
    // amounts and 5 paid amounts. As these lengths share no divisor, the values meet in ever new
    // pairs and all 15 pairs of amount and paid amount occur. A list whose length is a multiple of
    // another's would tie the two together.
    const std::vector<std::optional<QString>> created{
        QStringLiteral("2026-12-17T18:59:59.999Z"), QStringLiteral("2026-12-17T19:00:00Z"), QStringLiteral("2026-12-16T10:00:00+03:00"),
        QStringLiteral("2026-12-15 23:30:00"),      QStringLiteral("2026-12-14"),           QStringLiteral("not a date"),
        std::nullopt,                               QStringLiteral("2026-12-17T10:00:00.000Z"), QStringLiteral("2026-12-17T10:00:00.000Z"),
        QStringLiteral("2026-12-01T00:00:00Z"),     QStringLiteral("2026-12-17T15:00:00.000+05:00")};
    // The clock stands at 05:00Z on 18.12, so three of the dates are a millisecond before it,
    // exactly at it and a millisecond after it. Another two sit on local midnight: 18:59:59Z is
    // still 17.12 in Tashkent, 19:00:00Z is already 18.12.
    const std::vector<std::optional<QString>> due{std::nullopt,
                                                  QString(),
                                                  QStringLiteral("2026-12-17"),
                                                  QStringLiteral("2026-12-18"),
                                                  QStringLiteral("2026-12-19"),
                                                  QStringLiteral("2026-12-18T04:59:59.999Z"),
                                                  QStringLiteral("2026-12-18T05:00:00Z"),
                                                  QStringLiteral("2026-12-18T05:00:00.001Z"),
                                                  QStringLiteral("2026-12-17T19:00:00Z"),
                                                  QStringLiteral("2026-12-17T18:59:59Z"),
                                                  QStringLiteral("tomorrow"),
                                                  QStringLiteral("2026-12-18T09:00:00+05:00"),
                                                  QStringLiteral("2026-12-18 09:30")};
    const std::vector<double> amounts{100, 0, 250.5};
    const std::vector<std::optional<double>> paid{std::nullopt, 0.0, 50.0, 100.0, 300.0};
    std::vector<ClientDebtSnapshot> debts;
    for (int i = 0; i < 240; ++i) {
        // The number is padded to three digits so that ids sort as the numbers do: m002 before
        // m010. This matters where the id decides between equal creation times. The empty creation
        // text given here is replaced on the next line.
        auto d = aDebt(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), amounts[i % 3], paid[i % 5], QString());
        d.createdAt = created[i % created.size()];
        d.repaymentDate = due[i % due.size()];
        // An absent amount counts as 0 owed, so these debts are fully paid even when no paid
        // amount is recorded.
        if (i % 17 == 0) d.amount.reset();
        // Every seventh debt is on order-0, so its unpaid debts must count as one sale in the
        // statistics; the others have a sale each.
        d.orderId = QStringLiteral("order-%1").arg(i % 7 == 0 ? 0 : i);
        // Shop and amount both follow i % 3, so they go together: shop-0 has the debts of 100,
        // shop-1 those of 0 and shop-2 those of 250.5, apart from the amounts removed above.
        const int shop = i % 3;
        d.shop = ClientDebtShopRecord{QStringLiteral("shop-%1").arg(shop), QStringList{"Chilanzar", "Yunusabad", "Sergeli"}[shop]};
        if (i % 4 == 3) d.customer.reset();
        else
            d.customer = ClientDebtCustomerRecord{QStringLiteral("cu-%1").arg(i % 4), QStringList{"Dilnoza", "Bobur", "Lola"}[i % 4],
                                                  std::nullopt, std::nullopt};
        if (i % 2 == 1) d.createdBy = ClientDebtCreatedByRecord{QStringLiteral("U2"), QStringLiteral("Lola"), std::nullopt, std::nullopt};
        // Every fourth debt has one repayment of 10 to 14, by card when i is a multiple of 8 and
        // in cash otherwise. The sum is independent of the paid amount, so mixing up the two
        // totals in the statistics would show.
        if (i % 4 == 0) {
            const bool card = i % 8 == 0;
            auto t = repayment(card ? QStringLiteral("card") : QStringLiteral("cash"), card ? QStringLiteral("Card") : QStringLiteral("Cash"),
                               10 + i % 5);
            // repayment() would call all of these tr-card or tr-cash; the index gives each its own
            // id.
            t.id = QStringLiteral("tr-%1").arg(i);
            d.transactions.push_back(t);
        }
        debts.push_back(std::move(d));
    }
    // Another company's unpaid debt on a sale id the first one's debts have too: none of its lists.
    auto other = aDebt(QStringLiteral("x1"), 100, 0.0, QStringLiteral("2026-12-17T10:00:00.000Z"));
    other.companyId = QStringLiteral("C2");
    other.orderId = QStringLiteral("order-0");
    debts.push_back(std::move(other));
    f.store(std::move(debts));
}

// The list and its statistics from SQL against the list worked out as before, filter by filter
// and page by page.
TEST(DebtSearch, sqlGivesTheListAndStatisticsOfTheDatesReadInCpp) {
    DebtsFixture f;
    storeMixed(f);
    auto with = [](auto change) {
        ClientDebtsFilterEntity filter;
        change(filter);
        return filter;
    };
    const auto at = [](int day, int hour, int minute) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute)); };
    struct Case {
        const char* name;
        ClientDebtsFilterEntity filter;
        std::optional<QDateTime> start, end;
    };
    // Most cases aim at a border: a day on either side of local midnight, a range whose ends are
    // in reverse order within one day, a text too short for the index, and a quote, which has a
    // meaning of its own in a full-text query and has to be searched as a plain character.
    const std::vector<Case> cases{
        {"no filter", {}, {}, {}},
        {"all", with([](auto& x) { x.status = ClientDebtStatus::all; }), {}, {}},
        {"not paid", with([](auto& x) { x.status = ClientDebtStatus::notPaid; }), {}, {}},
        {"partly paid", with([](auto& x) { x.status = ClientDebtStatus::partialPaid; }), {}, {}},
        {"fully paid", with([](auto& x) { x.status = ClientDebtStatus::fullyPaid; }), {}, {}},
        {"overdue", with([](auto& x) { x.status = ClientDebtStatus::overdue; }), {}, {}},
        {"partly paid from 100", with([](auto& x) { x.status = ClientDebtStatus::partialPaid; x.sumFrom = Num(100); }), {}, {}},
        {"fully paid, due 18.12",
         with([](auto& x) {
             x.status = ClientDebtStatus::fullyPaid;
             x.redumptionDate = QStringLiteral("18.12.2026");
         }),
         {}, {}},
        {"due 17.12", with([](auto& x) { x.redumptionDate = QStringLiteral("17.12.2026"); }), {}, {}},
        {"due 18.12", with([](auto& x) { x.redumptionDate = QStringLiteral("18.12.2026"); }), {}, {}},
        {"due 19.12", with([](auto& x) { x.redumptionDate = QStringLiteral("19.12.2026"); }), {}, {}},
        {"due day not written in full", with([](auto& x) { x.redumptionDate = QStringLiteral("1.12.2026"); }), {}, {}},
        {"created 15-17.12", {}, at(15, 0, 0), at(17, 0, 0)},
        {"created on 18.12, ends at odd times", {}, at(18, 23, 0), at(18, 0, 30)},
        {"created on 17.12", {}, at(17, 12, 0), at(17, 12, 0)},
        {"shop and overdue", with([](auto& x) { x.selectedShops = {opt("shop-1")}; x.status = ClientDebtStatus::overdue; }), {}, {}},
        {"text and partly paid", with([](auto& x) { x.search = QStringLiteral("DIL"); x.status = ClientDebtStatus::partialPaid; }), {}, {}},
        {"text of two letters, shorter than the index reads", with([](auto& x) { x.search = QStringLiteral("Ar"); }), {}, {}},
        {"text of one letter most debts hold", with([](auto& x) { x.search = QStringLiteral("a"); }), {}, {}},
        {"text of one letter no debt holds", with([](auto& x) { x.search = QStringLiteral("q"); }), {}, {}},
        {"text across two names, which none holds", with([](auto& x) { x.search = QStringLiteral("zar yun"); }), {}, {}},
        {"text with a quote", with([](auto& x) { x.search = QStringLiteral("bo\"b"); }), {}, {}},
        {"card and created 16-18.12", with([](auto& x) { x.selectedPayments = {opt("card")}; }), at(16, 0, 0), at(18, 0, 0)},
        {"seller, due 18.12 and not paid",
         with([](auto& x) {
             x.selectedSeller = opt("U2");
             x.redumptionDate = QStringLiteral("18.12.2026");
             x.status = ClientDebtStatus::notPaid;
         }),
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked out once for each case; the pages, the whole list and the statistics below are
        // all compared with it.
        const Reference expected = referenceSearch(f, c.filter, c.start, c.end);
        // Page 3 of seven covers matches 15 to 21, so it starts in the middle of the list and may
        // be cut short by its end. Page 40 of ten starts after 390, more than the 240 debts
        // stored, and has to be empty with the count unchanged.
        for (const auto& [page, limit] : std::vector<std::pair<int, int>>{{1, 10}, {3, 7}, {40, 10}}) {
            SCOPED_TRACE(page);
            const auto got = runSync(f.repo->getClientDebts(c.filter, c.start, c.end, page, limit, false));
            QStringList ids;
            for (const auto& d : got.debts) ids << d.id.value_or(QString());
            EXPECT_EQ(ids, expected.all.mid((page - 1) * limit, limit));
            EXPECT_EQ(got.maxCount, expected.count);
        }
        const auto whole = runSync(f.repo->getClientDebts(c.filter, c.start, c.end, 1, 10, true));
        QStringList ids;
        for (const auto& d : whole.debts) ids << d.id.value_or(QString());
        EXPECT_EQ(ids, expected.all);
        const auto summed = runSync(f.repo->getClientDebtStats(c.filter, c.start, c.end));
        // The debts are read by the ids of the reference, in its order, so the statistics in C++
        // do not depend on the filter in SQL. The order counts, because payment types are listed
        // as they are first met.
        const auto counted = debts::debtStatistics(runSync(f.repo->getDebtsByIds(expected.all)), f.clock.nowUtc());
        EXPECT_EQ(summed, counted);
        // Compared as written as well, so that a total shown in another form fails even where the
        // two numbers are equal.
        EXPECT_EQ(summed.totalDebtAmount.toString(), counted.totalDebtAmount.toString());
        EXPECT_EQ(summed.totalPaidAmount.toString(), counted.totalPaidAmount.toString());
    }
    // The fixture reaches every kind of case.
    EXPECT_GT(referenceSearch(f, with([](auto& x) { x.status = ClientDebtStatus::overdue; }), {}, {}).count, 10);
    // More than 10 matches also means that a page of ten cannot hold the whole answer, so the
    // paging of these cases is really used.
    EXPECT_GT(referenceSearch(f, with([](auto& x) { x.redumptionDate = QStringLiteral("18.12.2026"); }), {}, {}).count, 10);
    EXPECT_GT(referenceSearch(f, {}, at(18, 0, 0), at(18, 0, 0)).count, 10);
}

// The five debts with repayments in every shape the statistics tell apart: two names first used on
// one debt (the later name alphabetically first), a payment without a name, one without a type id,
// one without an amount, debts without a customer and sharing an unpaid order.
template <typename Store>
void storeFiveWithRepayments(Store& f) {
    storeFive(f);
    // d6 is created two hours after d3, which makes it the newest debt, and its first payment puts
    // Uzcard at the head of the payment types. Its payments add up to the paid amount: 100.25 + 50
    // + 200 + 25 + 25 = 400.25, while the one without an amount adds nothing.
    auto d6 = aDebt(QStringLiteral("d6"), 900.5, 400.25, QStringLiteral("2026-12-17T12:00:00.000Z"));
    d6.customer.reset();
    d6.repaymentDate = QStringLiteral("2026-12-17T12:00:00Z");
    d6.transactions = {debtRepayment(QStringLiteral("t1"), {debtPayment(QStringLiteral("uz"), QStringLiteral("Uzcard"), 100.25),
                                                          debtPayment(QStringLiteral("card"), QStringLiteral("Card"), 50)}),
                       debtRepayment(QStringLiteral("t2"), {debtPayment(QStringLiteral("cash"), QStringLiteral("Cash"), 200),
                                                          debtPayment(QStringLiteral("x"), std::nullopt, 25),
                                                          debtPayment(std::nullopt, QStringLiteral("Bonus"), 25),
                                                          debtPayment(QStringLiteral("cash"), QStringLiteral("Cash"), std::nullopt)})};
    // Together with d1 this makes two unpaid debts on one sale, which count as one unpaid sale.
    // The customer has a name but no id, and the single payment of 0.5 has neither a type id nor a
    // name.
    auto d7 = aDebt(QStringLiteral("d7"), 250, 0.0, QStringLiteral("2026-12-16T09:00:00.000Z"));
    d7.orderId = QStringLiteral("order-d1");  // the same sale as d1
    d7.customer = ClientDebtCustomerRecord{std::nullopt, QStringLiteral("Walk-in"), std::nullopt, std::nullopt};
    d7.transactions = {debtRepayment(QStringLiteral("t3"), {debtPayment(std::nullopt, std::nullopt, 0.5)})};
    // Added to the debts of storeFive, not in place of them: C1 then has seven debts, and x1
    // belongs to the other company.
    f.store({d6, d7});
}

// The statistics summed in SQL against the same ones worked out over the matching debts read whole
// with their repayments, filter by filter.
TEST(DebtSearch, statisticsEqualThoseOfTheDebtsReadWhole) {
    DebtsFixture f;
    storeFiveWithRepayments(f);
    auto with = [](auto change) {
        ClientDebtsFilterEntity filter;
        change(filter);
        return filter;
    };
    const QDateTime from(QDate(2026, 12, 15), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 17), QTime(0, 0));
    struct Case {
        const char* name;
        ClientDebtsFilterEntity filter;
        std::optional<QDateTime> start, end;
    };
    // Several filters take away the only holder of something. An upper limit of 900 drops d6
    // (900.5), and with it the types Uzcard and Bonus; a lower limit of 1 drops d5, the only debt
    // of its sale. A statistic that merely lowered its totals and left the emptied entry in place
    // would fail here.
    const std::vector<Case> cases{
        {"no filter", {}, {}, {}},
        {"text", with([](auto& x) { x.search = QStringLiteral("YUNUS"); }), {}, {}},
        {"shops", with([](auto& x) { x.selectedShops = {opt("shop-1"), opt("shop-2")}; }), {}, {}},
        {"customer", with([](auto& x) { x.selectedClient = opt("cu-1"); }), {}, {}},
        {"seller", with([](auto& x) { x.selectedSeller = opt("U2"); }), {}, {}},
        {"amounts", with([](auto& x) { x.sumFrom = Num(250); x.sumTo = Num(900.5); }), {}, {}},
        {"amounts leaving out the debt with most kinds of payment", with([](auto& x) { x.sumTo = Num(900); }), {}, {}},
        {"amounts leaving out a debt of its own sale", with([](auto& x) { x.sumFrom = Num(1); }), {}, {}},
        {"text of one letter every debt holds", with([](auto& x) { x.search = QStringLiteral("a"); }), {}, {}},
        {"text of one letter leaving out the only debt of a customer", with([](auto& x) { x.search = QStringLiteral("z"); }), {}, {}},
        {"payment types", with([](auto& x) { x.selectedPayments = {opt("card"), opt("cash")}; }), {}, {}},
        {"repayment day", with([](auto& x) { x.redumptionDate = QStringLiteral("18.12.2026"); }), {}, {}},
        {"creation range", {}, from, to},
        {"not paid", with([](auto& x) { x.status = ClientDebtStatus::notPaid; }), {}, {}},
        {"partly paid", with([](auto& x) { x.status = ClientDebtStatus::partialPaid; }), {}, {}},
        {"fully paid", with([](auto& x) { x.status = ClientDebtStatus::fullyPaid; }), {}, {}},
        {"overdue", with([](auto& x) { x.status = ClientDebtStatus::overdue; }), {}, {}},
        {"nothing matches", with([](auto& x) { x.search = QStringLiteral("no such debt"); }), {}, {}},
    };
    // The second way to the same figures: read every match with its repayments and add up in C++.
    // The debts come in list order, which fixes the order of the payment types.
    const auto wholeStats = [&](const Case& c) {
        const auto all = runSync(f.repo->getClientDebts(c.filter, c.start, c.end, 1, 10, true));
        return debts::debtStatistics(all.debts, f.clock.nowUtc());
    };
    // The first case has to stay the unfiltered one. The two assertions make sure that the data
    // has four named types and that the order of first use differs from the alphabet, where Bonus
    // would lead; without them the comparison of orders below could pass without testing anything.
    const auto month = wholeStats(cases.front());
    ASSERT_EQ(month.totalRepaymentAmountByType.size(), 4U);
    ASSERT_EQ(month.totalRepaymentAmountByType.begin()->first, QStringLiteral("Uzcard")) << "d6 is the newest";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto summed = runSync(f.repo->getClientDebtStats(c.filter, c.start, c.end));
        const auto whole = wholeStats(c);
        EXPECT_EQ(summed, whole);
        // Written as lists of name=sum, so a type in another place fails as well as a wrong sum,
        // and the failure message shows both lists.
        QStringList summedNames, wholeNames;
        for (const auto& [name, amount] : summed.totalRepaymentAmountByType) summedNames << name + u'=' + amount.toString();
        for (const auto& [name, amount] : whole.totalRepaymentAmountByType) wholeNames << name + u'=' + amount.toString();
        EXPECT_EQ(summedNames, wholeNames);
        EXPECT_EQ(summed.totalRepaymentAmount.toString(), whole.totalRepaymentAmount.toString());
        EXPECT_EQ(summed.totalSystemRepaymentAmount.toString(), whole.totalSystemRepaymentAmount.toString());
        EXPECT_EQ(summed.totalDebtAmount.toString(), whole.totalDebtAmount.toString());
    }
}

// The statistics of the unfiltered list (read from the figures the database keeps), of a list
// most debts are in (the kept figures less those of the debts left out) and of every debt of the
// shops (summed from each debt's kept payment sums) against those of the same debts read whole, as
// the numbers, the names in their order and the sums as written.
void expectStatisticsOfTheDebtsReadWhole(DebtsFixture& f, const ClientDebtsFilterEntity& filter);

// Called after each write step, so all three filters see the state that step has just left. Naming
// every shop asks for nearly the same debts as no filter does, but as a filtered list.
void expectKeptFiguresRight(DebtsFixture& f) {
    ClientDebtsFilterEntity most;
    // With the debts as first stored this leaves out two of seven, d1 (1000) and d6 (900.5).
    most.sumTo = Num(900);
    ClientDebtsFilterEntity shops;
    shops.selectedShops = {opt("shop-1"), opt("shop-2"), opt("shop-3"), opt("shop-4")};
    for (const auto& [name, filter] : std::vector<std::pair<const char*, ClientDebtsFilterEntity>>{
             {"whole list", {}}, {"up to 900", most}, {"every shop", shops}}) {
        SCOPED_TRACE(name);
        expectStatisticsOfTheDebtsReadWhole(f, filter);
    }
}

// Both sides use the same filter, repository and clock and differ in who adds up: the store for
// the first, debtStatistics over the listed debts for the second. It holds for any filter without
// a creation range.
void expectStatisticsOfTheDebtsReadWhole(DebtsFixture& f, const ClientDebtsFilterEntity& filter) {
    const auto kept = runSync(f.repo->getClientDebtStats(filter, {}, {}));
    const auto whole = debts::debtStatistics(runSync(f.repo->getClientDebts(filter, {}, {}, 1, 10, true)).debts, f.clock.nowUtc());
    EXPECT_EQ(kept, whole);
    QStringList keptNames, wholeNames;
    for (const auto& [name, amount] : kept.totalRepaymentAmountByType) keptNames << name + u'=' + amount.toString();
    for (const auto& [name, amount] : whole.totalRepaymentAmountByType) wholeNames << name + u'=' + amount.toString();
    EXPECT_EQ(keptNames, wholeNames);
    for (const auto& [k, w] : {std::pair{kept.totalDebtAmount, whole.totalDebtAmount}, {kept.totalPaidAmount, whole.totalPaidAmount},
                               {kept.totalRepaymentAmount, whole.totalRepaymentAmount},
                               {kept.totalSystemRepaymentAmount, whole.totalSystemRepaymentAmount}})
        EXPECT_EQ(k.toString(), w.toString());
}

// A partly paid tab that almost every debt is in: the few it leaves out (nothing owed, nothing
// paid, nothing owed and nothing paid, and another company's unpaid debt on a sale of the list)
// are found through indexes, and the tab's count and statistics are those of its debts read whole.
TEST(DebtSearch, aTabAlmostEveryDebtIsInLeavesOutOnlyTheOthers) {
    DebtsFixture f;
    std::vector<ClientDebtSnapshot> debts;
    for (int i = 0; i < 16; ++i) {
        // p00 has paid 500 of 500 and p01 nothing, while p02 owes 0 and has paid 0. The other
        // thirteen have paid between 43 and 55 of 500 and make up the partly paid tab.
        const double paid = i == 0 ? 500.0 : i == 1 ? 0.0 : 40.0 + i;
        auto d = aDebt(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), i == 2 ? 0 : 500, i == 2 ? std::optional(0.0) : paid,
                       QStringLiteral("2026-12-%1T09:00:00.000Z").arg(i + 1, 2, 10, QLatin1Char('0')));
        // Each sale is shared by two debts. p01 and p09 are both on order-1, so with p01 left out
        // the sale must still count as unpaid because of p09. The debt x1 of the other company is
        // on the same sale and must not change that.
        d.orderId = QStringLiteral("order-%1").arg(i % 8);
        d.customer = ClientDebtCustomerRecord{QStringLiteral("cu-%1").arg(i % 3), QStringLiteral("Client %1").arg(i % 3), std::nullopt,
                                              std::nullopt};
        // Odd debts were due the day before the clock's day and are overdue, even ones are due the
        // day after. The tab therefore has both kinds.
        d.repaymentDate = i % 2 ? QStringLiteral("2026-12-17") : QStringLiteral("2026-12-19");
        auto t = repayment(i % 2 ? QStringLiteral("cash") : QStringLiteral("card"), i % 2 ? QStringLiteral("Cash") : QStringLiteral("Card"), 40);
        t.id = QStringLiteral("tp-%1").arg(i);
        d.transactions.push_back(t);
        debts.push_back(std::move(d));
    }
    auto other = aDebt(QStringLiteral("x1"), 100, 0.0, QStringLiteral("2026-12-17T10:00:00.000Z"));
    other.companyId = QStringLiteral("C2");
    other.orderId = QStringLiteral("order-1");
    debts.push_back(std::move(other));
    f.store(std::move(debts));
    ClientDebtsFilterEntity tab;
    tab.status = ClientDebtStatus::partialPaid;
    // A page of five against 13 matches, so the count cannot come from the rows of the page.
    const auto page = runSync(f.repo->getClientDebts(tab, {}, {}, 1, 5, false));
    EXPECT_EQ(page.maxCount, 13);
    const auto whole = runSync(f.repo->getClientDebts(tab, {}, {}, 1, 10, true));
    QStringList ids;
    for (const auto& d : whole.debts) ids << d.id.value_or(QString());
    EXPECT_EQ(ids.size(), 13);
    EXPECT_FALSE(ids.contains(QStringLiteral("p00")) || ids.contains(QStringLiteral("p01")) || ids.contains(QStringLiteral("p02")));
    expectStatisticsOfTheDebtsReadWhole(f, tab);
}

// Every way the debt tables are written keeps the figures of the whole list right: a sync page
// with deletions, a local repayment, a bulk write, a new id, a customer merged into another, a
// debt losing its amount, deletions by id and by sale, rows changed in SQL directly (a debt row
// deleted or replaced while it still has repayments, a payment's amount updated), and a clear.
TEST(DebtSearch, theKeptFiguresOfTheWholeListFollowEveryWrite) {
    DebtsFixture f;
    storeFiveWithRepayments(f);
    auto& dao = f.t.db->dao<ClientDebtDao>();
    // Goes past the DAO's write methods, so the figures stay right only if the database itself
    // takes note of the change.
    const auto sqlWrite = [&](const char* text) { f.t.exec(QString::fromLatin1(text)); };
    struct Step {
        const char* name;
        std::function<void()> write;
    };
    // The steps build on one another and cannot be reordered freely: srv-6 exists only after the
    // change of id, and the payment added in SQL goes into local-1, the repayment made on d8
    // earlier. Each lambda returns nothing, as the ASSERT macros need; a failed one ends that step
    // alone, and the figures are still checked after it.
    const std::vector<Step> steps{
        {"stored", [] {}},
        {"sync page: d2 replaced with a second repayment, d3 deleted, a new debt",
         [&] {
             auto d2 = *f.stored(QStringLiteral("d2"));
             // The paid amount follows the repayments, 200 in cash and 250 by Uzcard. The new
             // repayment gets an id of its own on the next lines.
             d2.paidAmount = 450;
             d2.transactions.push_back(repayment(QStringLiteral("uz"), QStringLiteral("Uzcard"), 250));
             d2.transactions.back().id = QStringLiteral("tr-d2-2");
             // d8 begins unpaid and past its due date, so it enters the unpaid and overdue figures
             // and the following step has to take it out again.
             auto d8 = aDebt(QStringLiteral("d8"), 120, 0.0, QStringLiteral("2026-12-18T01:00:00.000Z"));
             d8.customer = ClientDebtCustomerRecord{QStringLiteral("cu-8"), QStringLiteral("Sardor"), std::nullopt, std::nullopt};
             d8.repaymentDate = QStringLiteral("2026-12-01");
             ASSERT_TRUE(runSync(dao.applyDeltaPage({d2, d8}, {QStringLiteral("d3")})));
         }},
        {"a local repayment fully repays d8",
         [&] {
             // Uses the repository's entities and not the DAO's records, so this is the path a
             // repayment made in the program takes. Paying 120 of 120 moves d8 from unpaid and
             // overdue to fully paid.
             auto d8 = *runSync(f.repo->getDebtById(QStringLiteral("d8")));
             d8.paidAmount = Num(120);
             debts::ClientDebtTransactionEntity t;
             t.id = QStringLiteral("local-1");
             t.amount = Num(120);
             debts::ClientDebtPaymentEntity p;
             p.amount = Num(120);
             p.paymentType = debts::ClientDebtPaymentEntityType{QStringLiteral("cash"), QStringLiteral("Cash"), std::nullopt};
             t.payments = {p};
             d8.transactions = std::vector<debts::ClientDebtTransactionEntity>{t};
             ASSERT_TRUE(runSync(f.repo->updateCurrentDebt(d8)));
         }},
        {"bulk write of the same debts again", [&] { f.store({*f.stored(QStringLiteral("d6")), *f.stored(QStringLiteral("d7"))}); }},
        {"d6 gets its server id", [&] { ASSERT_TRUE(runSync(dao.changeId(QStringLiteral("d6"), QStringLiteral("srv-6"), std::nullopt))); }},
        {"customer cu-1 merged into cu-2",
         [&] {
             // d2 already belongs to cu-2, so the debts of both customers must afterwards count
             // for one customer and not two.
             runSync(dao.reassignCustomer(QStringLiteral("cu-1"), ClientDebtCustomerRecord{QStringLiteral("cu-2"), QStringLiteral("Bobur"),
                                                                                           std::nullopt, std::nullopt}));
         }},
        {"d7 loses its amount",
         [&] {
             // d7 keeps its payment of 0.5 while it has no amount, so the two kinds of figures
             // have to be followed separately.
             auto d7 = *f.stored(QStringLiteral("d7"));
             d7.amount.reset();
             f.store({d7});
         }},
        {"d1 deleted", [&] { runSync(dao.deleteByIds({QStringLiteral("d1")})); }},
        {"the sale of d5 deleted", [&] { runSync(dao.deleteByOrderId(QStringLiteral("order-d5"))); }},
        {"a debt row deleted in SQL, its repayments by the cascade", [&] { sqlWrite("DELETE FROM client_debts WHERE id = 'srv-6'"); }},
        {"a debt row replaced in SQL while it has repayments",
         [&] {
             // SQLite removes the row being replaced without running delete triggers unless
             // recursive triggers are on. The old figures of d2 therefore have to be taken off
             // some other way. Columns not named here, such as the shop and customer, are lost in
             // the new row.
             sqlWrite("INSERT OR REPLACE INTO client_debts (id, company_id, amount, paid_amount, created_at, created_at_ms) "
                      "SELECT id, company_id, 999, 0, created_at, created_at_ms FROM client_debts WHERE id = 'd2'");
         }},
        {"a payment's amount and type changed in SQL",
         [&] {
             f.store({*f.stored(QStringLiteral("d8"))});
             // Besides the sum this moves the payment from those with a type id to those without
             // one, while its name stays Cash.
             sqlWrite("UPDATE client_debt_transaction_payments SET amount = 70, company_payment_type_id = NULL WHERE debt_id = 'd8'");
         }},
        {"a payment added to a repayment in SQL",
         [&] {
             sqlWrite("INSERT INTO client_debt_transaction_payments (debt_id, transaction_id, payment_id, amount, company_payment_type_id, "
                      "company_payment_type_name) VALUES ('d8', 'local-1', 'extra', 5.5, 'uz', 'Uzcard')");
         }},
        {"a debt's figure columns written with the values they hold, in SQL",
         [&] { sqlWrite("UPDATE client_debts SET amount = amount, paid_amount = paid_amount, customer_id = customer_id"); }},
        {"a debt without its amount in SQL while it has repayments", [&] { sqlWrite("UPDATE client_debts SET amount = NULL WHERE id = 'd8'"); }},
        {"the same debt with an amount again", [&] { sqlWrite("UPDATE client_debts SET amount = 130 WHERE id = 'd8'"); }},
        {"the added payment deleted in SQL", [&] { sqlWrite("DELETE FROM client_debt_transaction_payments WHERE payment_id = 'extra'"); }},
        {"a debt moved to another company in SQL", [&] { sqlWrite("UPDATE client_debts SET company_id = 'C2' WHERE id = 'd8'"); }},
        {"cleared", [&] { runSync(dao.clear()); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        // Checked after every step and not once at the end, because a later write could hide an
        // error, and the clear at the end would wipe out all of them.
        expectKeptFiguresRight(f);
    }
    // Counts cannot be negative, so a sum of 0 proves each of the six tables empty.
    EXPECT_EQ(f.count("SELECT count(*) FROM client_debt_kept_figures") + f.count("SELECT count(*) FROM client_debt_kept_customers") +
                  f.count("SELECT count(*) FROM client_debt_kept_unpaid_sales") + f.count("SELECT count(*) FROM client_debt_kept_repayments") +
                  f.count("SELECT count(*) FROM client_debt_kept_debt_payments") + f.count("SELECT count(*) FROM client_debt_kept_batch"),
              0)
        << "nothing is left over once every debt has gone";
}

// The store on a file of its own, without the rest of the repository (which the file's reopening
// would leave behind).
struct DebtFile {
    // Stands before the database, because members are built in this order and destroyed in the
    // reverse: the zone is in place for as long as the database is open.
    TashkentTime zone;
    TempDatabase t;
    void store(std::vector<ClientDebtSnapshot> debts) { ASSERT_TRUE(runSync(t.db->dao<ClientDebtDao>().addBulk(std::move(debts)))); }
    // Gives each row as one line, the table's name and then its values parted by bars. Rows are in
    // rowid order and columns in table order, so two results are equal only if nothing has moved.
    // It also reads sqlite_master, where the object's type and name follow the table's name.
    QStringList rows(const QStringList& tables) {
        return runSync(t.db->read([tables](Sql& s) {
            QStringList out;
            for (const QString& table : tables) {
                Query q = s.query("SELECT * FROM \"" + table + "\" ORDER BY rowid");
                while (q.next()) {
                    QStringList row{table};
                    for (int i = 0; i < q.columnCount(); ++i) row << sqlValueText(q.value(i));
                    out << row.join(u'|');
                }
            }
            return out;
        }));
    }
    // Passes the text on as it is, so callers write it in lower case. The ids come in the order of
    // the store, which the expected lists keep.
    QStringList idsFound(const QString& text) {
        ClientDebtSearchFilter search;
        search.companyId = QStringLiteral("C1");
        search.searchText = text;
        QStringList ids;
        for (const auto& row : runSync(t.db->dao<ClientDebtDao>().searchRows(search))) ids << row.id;
        return ids;
    }
    // The figures of the whole list of C1 and those of every debt with an amount summed as a
    // filtered list is (every shop the debts are in: the matches are summed themselves).
    std::pair<ClientDebtListFigures, ClientDebtListFigures> keptAndSummed() {
        ClientDebtSearchFilter all;
        all.companyId = QStringLiteral("C1");
        // The same moment and day as the clock of the other tests, so debts are overdue here by
        // the same rule. Both filters are copies of one and are read in one call, so they see the
        // same state.
        all.nowMs = QDateTime(QDate(2026, 12, 18), QTime(10, 0)).toMSecsSinceEpoch();
        all.today = QStringLiteral("2026-12-18");
        ClientDebtSearchFilter listed = all;
        // A debt without a shop, or in another one, would be in the first figures and missing from
        // the second. Whoever adds debts before this comparison has to keep them in these four
        // shops.
        listed.shopIds = {QStringLiteral("shop-1"), QStringLiteral("shop-2"), QStringLiteral("shop-3"), QStringLiteral("shop-4")};
        return runSync(t.db->read([all, listed](Sql& s) {
            return std::pair{ClientDebtDao::listFigures(s, all), ClientDebtDao::listFigures(s, listed)};
        }));
    }
};

// The text index's triggers of the earlier form, which removed a debt's entry before an insert of its
// id, whether or not the insert then went in.
QString earlierTextTriggers() {
    // The %1 stands for one column list in every place, which keeps columns and values in the same
    // order. A row with 'delete' is the full-text table's command to remove an entry and must
    // carry the texts that were indexed, hence the OLD values. An ignored insert runs the first
    // trigger but not the second, so the entry goes and does not come back.
    return QStringLiteral("CREATE TRIGGER client_debt_search_text_before_insert BEFORE INSERT ON client_debts BEGIN "
                          "INSERT INTO client_debt_search_text (client_debt_search_text, %1) "
                          "SELECT 'delete', %1 FROM client_debts WHERE id = NEW.id; END;"
                          "CREATE TRIGGER client_debt_search_text_after_insert AFTER INSERT ON client_debts BEGIN "
                          "INSERT INTO client_debt_search_text (%1) "
                          "VALUES (NEW.rowid, NEW.order_number_lower, NEW.shop_name_lower, NEW.customer_name_lower); END;"
                          "CREATE TRIGGER client_debt_search_text_after_update AFTER UPDATE ON client_debts BEGIN "
                          "INSERT INTO client_debt_search_text (client_debt_search_text, %1) "
                          "VALUES ('delete', OLD.rowid, OLD.order_number_lower, OLD.shop_name_lower, OLD.customer_name_lower); "
                          "INSERT INTO client_debt_search_text (%1) "
                          "VALUES (NEW.rowid, NEW.order_number_lower, NEW.shop_name_lower, NEW.customer_name_lower); END;"
                          "CREATE TRIGGER client_debt_search_text_after_delete AFTER DELETE ON client_debts BEGIN "
                          "INSERT INTO client_debt_search_text (client_debt_search_text, %1) "
                          "VALUES ('delete', OLD.rowid, OLD.order_number_lower, OLD.shop_name_lower, OLD.customer_name_lower); END;")
        .arg(QStringLiteral("rowid, order_number_lower, shop_name_lower, customer_name_lower"));
}

// A file of a version before the figures were kept (21), or before each debt's payment sums and
// searched texts as one were (23, whose triggers did not keep them): the open works them out from
// its debts, gives every debt row the text it would have been written with and changes nothing else,
// and the figures follow the writes from then on.
class DebtFileOfAnOlderVersion : public testing::TestWithParam<int> {};

// Makes the old file from a current one: store debts, remove what the older version lacked, set
// the version number and open again. The rows are copied before anything is removed and must be
// equal afterwards, including the search text, which is dropped with its column and has to be
// worked out again.
TEST_P(DebtFileOfAnOlderVersion, getsTheFiguresOfItsDebtsKept) {
    const int version = GetParam();
    DebtFile f;
    storeFiveWithRepayments(f);
    const QStringList debtTables = ClientDebtDao::tables();
    const QStringList stored = f.rows(debtTables);
    // The triggers go first, as SQLite refuses to drop a column that a trigger still uses. The
    // list of names is read in full before the first drop, so the schema does not change under the
    // query.
    for (const auto& name : f.rows({QStringLiteral("sqlite_master")}))
        if (name.contains(QLatin1String("|trigger|client_debt_kept_")) || name.contains(QLatin1String("|trigger|client_debt_search_text_")))
            f.t.exec(QStringLiteral("DROP TRIGGER ") + name.section(u'|', 2, 2));
    // The index on the search text goes before the column for the same reason: an indexed column
    // cannot be dropped.
    f.t.exec(QStringLiteral("DROP TABLE client_debt_kept_debt_payments; DROP TABLE client_debt_kept_batch; "
                            "DROP TABLE client_debt_kept_pending; DROP TABLE client_debt_kept_pending_payments; "
                            "DROP TABLE client_debt_kept_pending_payment_rows; DROP TABLE client_debt_search_text_pending; "
                            "DROP INDEX client_debt_company_search_text; ALTER TABLE client_debts DROP COLUMN search_text_lower;"));
    if (version == 23) f.t.exec(earlierTextTriggers());
    if (version < 23) {
        f.t.exec(QStringLiteral("DROP TABLE client_debt_kept_figures; DROP TABLE client_debt_kept_customers; "
                                "DROP TABLE client_debt_kept_unpaid_sales; DROP TABLE client_debt_kept_repayments; "
                                "DROP INDEX client_debt_owed_due_at; DROP INDEX client_debt_owed_due_day; "
                                "DROP INDEX client_debt_company_created_figures; DROP TABLE client_debt_search_text;"));
        // Makes sure that the file really is without all of this. If the schema gains another such
        // table or index and the lists above are not extended, the test stops here and does not
        // pass on a half-old file.
        ASSERT_EQ(f.t.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'client_debt_kept%' OR "
                                            "name LIKE 'client_debt_search_text%' OR name LIKE 'client_debt_owed%' OR "
                                            "name = 'client_debt_company_created_figures'")),
                  SqlValue(qint64{0}));
    } else {
        // The figures of the whole list were kept, by triggers that knew nothing of a debt's own sums.
        f.t.exec(QStringLiteral("CREATE TRIGGER client_debt_kept_after_insert AFTER INSERT ON client_debts BEGIN "
                                "UPDATE client_debt_kept_figures SET debts = debts + 1 WHERE company_id = NEW.company_id; END"));
    }
    // Set last, just before the file is opened again, because this number tells the open which
    // upgrade the file needs.
    f.t.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));

    f.t.reopen();
    EXPECT_EQ(f.t.scalar(QStringLiteral("PRAGMA user_version")), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    EXPECT_EQ(f.rows(debtTables), stored);
    EXPECT_EQ(f.t.scalar(QStringLiteral("PRAGMA integrity_check")), SqlValue(QStringLiteral("ok")));
    auto [kept, summed] = f.keptAndSummed();
    EXPECT_EQ(kept, summed);
    // Seven debts of C1, as x1 is of another company. The four types are Uzcard, Card, Cash and
    // Bonus; the payments without a name add no type.
    EXPECT_EQ(kept.debts, 7);
    EXPECT_EQ(kept.byType.size(), 4U);
    // The triggers came with the figures, and the text index holds the stored debts.
    auto d9 = aDebt(QStringLiteral("d9"), 40, 0.0);
    d9.customer = ClientDebtCustomerRecord{QStringLiteral("cu-9"), QStringLiteral("Nodira"), std::nullopt, std::nullopt};
    // Written after the upgrade, so the figures can include it only if the new triggers work. The
    // eighth debt is expected in both ways of counting.
    f.store({d9});
    std::tie(kept, summed) = f.keptAndSummed();
    EXPECT_EQ(kept, summed);
    EXPECT_EQ(kept.debts, 8);
    for (const auto& [text, expected] : std::vector<std::pair<const char*, QStringList>>{
             {"yunus", {"d2"}}, {"nodira", {"d9"}}, {"n-d7", {"d7"}}, {"walk-in", {"d7"}}, {"ev", {"d2"}}, {"ra", {"d9"}}}) {
        SCOPED_TRACE(text);
        // The longer texts go through the text index, while ev and ra have two letters and are too
        // short for it. Both ways must find debts stored before the upgrade; nodira and ra look
        // for the one stored after it.
        EXPECT_EQ(f.idsFound(QString::fromLatin1(text)), expected);
    }
    // Texts written in SQL by hand are searched as well.
    f.t.exec(QStringLiteral("UPDATE client_debts SET customer_name_lower = 'zuhra' WHERE id = 'd2'"));
    f.t.exec(QStringLiteral("INSERT INTO client_debts (id, company_id, amount, customer_name_lower) VALUES ('d10', 'C1', 5, 'zuhra')"));
    // Two letters here and all five of the name further down, so the debts changed by hand are
    // looked for both without the text index and with it.
    EXPECT_EQ(f.idsFound(QStringLiteral("zu")), (QStringList{"d2", "d10"}));
    // The old name of d2 held these letters. Finding it still would mean that the update left the
    // former text behind.
    EXPECT_EQ(f.idsFound(QStringLiteral("ev")), QStringList());
    // The text index's triggers are the current ones: an insert over a stored debt that does not go
    // in keeps the debt's entry.
    f.t.exec(QStringLiteral("INSERT OR IGNORE INTO client_debts (id, company_id, amount) VALUES ('d2', 'C1', 5)"));
    EXPECT_EQ(f.idsFound(QStringLiteral("zuhra")), (QStringList{"d2", "d10"}));
}

// One value on each side of the version < 23 branch, so both ways of making an old file are run.
INSTANTIATE_TEST_SUITE_P(DebtSearch, DebtFileOfAnOlderVersion, testing::Values(21, 23));

constexpr const char* keptTables[] = {"client_debt_kept_figures", "client_debt_kept_customers", "client_debt_kept_unpaid_sales",
                                      "client_debt_kept_repayments", "client_debt_kept_debt_payments"};
// Notes and not figures, so they are left out of the comparison with the figures worked out anew.
// After all debts are deleted they have to be empty too.
constexpr const char* noteTables[] = {"client_debt_kept_pending", "client_debt_kept_pending_payments",
                                      "client_debt_kept_pending_payment_rows", "client_debt_search_text_pending"};

QStringList keptRowsOf(Sql& sql) {
    QStringList out;
    for (const char* table : keptTables) {
        // Sorted by content and not by rowid, because rows worked out anew may be inserted in
        // another order. Each table of the list needs at least three columns, or SQLite rejects
        // this ORDER BY.
        Query q = sql.query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList row{QLatin1String(table)};
            for (int i = 0; i < q.columnCount(); ++i) row << sqlValueText(q.value(i));
            out << row.join(u'|');
        }
    }
    return out;
}

// The kept rows as the triggers left them, and as they are worked out anew from the stored debts
// (in a savepoint rolled back, so that the store stays as the triggers left it).
std::pair<QStringList, QStringList> keptAndWorkedOut(TempDatabase& t) {
    // The rows left by the triggers are read first, as the next call overwrites them. ROLLBACK TO
    // undoes that work but leaves the savepoint open, so RELEASE has to follow.
    return runSync(t.db->write({}, [](Sql& sql) {
        const QStringList kept = keptRowsOf(sql);
        sql.execScript(QStringLiteral("SAVEPOINT worked_out"));
        ClientDebtDao::keepListTables(sql);
        const QStringList workedOut = keptRowsOf(sql);
        sql.execScript(QStringLiteral("ROLLBACK TO worked_out; RELEASE worked_out"));
        return std::pair{kept, workedOut};
    }));
}

// What SQLite's check and the text index's own (against the debt rows it is made from) find wrong.
QStringList integrityFaults(TempDatabase& t) {
    // Runs as a write because the text index's own check is written as an INSERT. The number 1
    // given with it makes the check compare the index with the debt rows and not just with itself.
    // A difference comes as an exception and is added to the list, so one call reports both kinds
    // of fault.
    return runSync(t.db->write({}, [](Sql& sql) {
        QStringList faults;
        Query q = sql.query(QStringLiteral("PRAGMA integrity_check"));
        while (q.next())
            if (const QString line = sqlValueText(q.value(0)); line != QLatin1String("ok")) faults << line;
        try {
            sql.exec(QStringLiteral("INSERT INTO client_debt_search_text (client_debt_search_text, rank) VALUES ('integrity-check', 1)"));
        } catch (const std::exception& e) {
            faults << QStringLiteral("text index: ") + QString::fromUtf8(e.what());
        }
        return faults;
    }));
}

// Gives the error text, or an empty one if the statement went through. The exception is caught
// inside the write, so the write ends normally and keeps the rows that were put in before the
// failure.
QString failureOf(TempDatabase& t, const QString& statement) {
    return runSync(t.db->write({}, [statement](Sql& sql) {
        try {
            sql.execScript(statement);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }));
}

// An insert over a stored debt or payment may be ignored, fail, turn into an update or replace the
// row (also by its rowid, also with recursive triggers on); whoever writes it, the kept figures
// stay those of the stored debts, the text index holds exactly the stored debts' entries, and
// deleting every debt afterwards finds every entry it removes and leaves nothing behind.
TEST(DebtSearch, theKeptTablesFollowEveryFormOfInsertOverAStoredRow) {
    struct Case {
        const char* what;
        QStringList statements;  // each may fail, keeping what it wrote (OR FAIL)
    };
    // The first argument is the conflict rule, empty for a plain insert; the second is the rows,
    // as VALUES or as a SELECT.
    const auto payments = [](const char* how, const char* rows) {
        return QStringLiteral("INSERT %1 INTO client_debt_transaction_payments (debt_id, transaction_id, payment_id, amount, "
                              "company_payment_type_id, company_payment_type_name) %2")
            .arg(QLatin1String(how), QLatin1String(rows));
    };
    // Copies the keys of the payments of d6 with another amount and type, so every row meets a
    // stored one. The WHERE clause is also needed for the upsert: without it SQLite would read the
    // ON of ON CONFLICT as part of a join.
    const char* ofD6 = "SELECT debt_id, transaction_id, payment_id, 1, 'zz', 'Other' FROM client_debt_transaction_payments "
                       "WHERE debt_id = 'd6'";
    // The forms differ in which triggers run. An ignored insert may run those before the insert
    // and none after it, an upsert ends as an update, and a replace runs delete triggers only with
    // recursive triggers on. With OR FAIL the rows before the failing one stay, so d9 is stored
    // although the insert of d6 fails.
    const Case cases[] = {
        {"an ignored insert", {"INSERT OR IGNORE INTO client_debts (id, company_id, amount, customer_name_lower) VALUES ('d2', 'C1', 5, 'zz')"}},
        {"an insert that does nothing on a conflict",
         {"INSERT INTO client_debts (id, company_id, amount) VALUES ('d6', 'C1', 5) ON CONFLICT DO NOTHING"}},
        {"an upsert that renames and changes the figures",
         {"INSERT INTO client_debts (id, company_id, amount, customer_name_lower) VALUES ('d2', 'C1', 5, 'zz') "
          "ON CONFLICT (id) DO UPDATE SET customer_name_lower = excluded.customer_name_lower, amount = excluded.amount"}},
        {"an upsert that leaves the texts and figures",
         {"INSERT INTO client_debts (id, company_id, amount) VALUES ('d6', 'C1', 5) ON CONFLICT (id) DO UPDATE SET comment = 'seen'"}},
        {"a failing insert after a new debt",
         {"INSERT OR FAIL INTO client_debts (id, company_id, amount, customer_name_lower) VALUES ('d9', 'C1', 40, 'nodira'), "
          "('d6', 'C1', 5, 'zz')"}},
        {"a replace of a debt with repayments",
         {"INSERT OR REPLACE INTO client_debts (id, company_id, amount, paid_amount, customer_name_lower) VALUES ('d6', 'C1', 70, 10, 'zz')"}},
        {"every debt replaced by itself", {"INSERT OR REPLACE INTO client_debts SELECT * FROM client_debts"}},
        {"a new debt taking a stored debt's rowid",
         {"INSERT OR REPLACE INTO client_debts (rowid, id, company_id, amount, customer_name_lower) "
          "SELECT rowid, 'd9', 'C1', 40, 'nodira' FROM client_debts WHERE id = 'd6'"}},
        {"a replace with recursive triggers on",
         {"PRAGMA recursive_triggers = ON",
          "INSERT OR REPLACE INTO client_debts (id, company_id, amount, customer_name_lower) VALUES ('d6', 'C1', 70, 'zz')",
          "PRAGMA recursive_triggers = OFF"}},
        {"ignored inserts, then an upsert and a replace of the same id",
         {"INSERT OR IGNORE INTO client_debts (id, company_id, amount) VALUES ('d2', 'C1', 1), ('d6', 'C2', 2)",
          "INSERT INTO client_debts (id, company_id, amount) VALUES ('d2', 'C1', 3) "
          "ON CONFLICT (id) DO UPDATE SET amount = 4, shop_name_lower = 'chilonzor'",
          "INSERT OR REPLACE INTO client_debts (id, company_id, amount, customer_name_lower) VALUES ('d2', 'C1', 6, 'zuhra')"}},
        {"ignored payment inserts", {payments("OR IGNORE", ofD6)}},
        {"a payment upsert", {payments("", ofD6) + QStringLiteral(" ON CONFLICT DO UPDATE SET amount = 3, company_payment_type_name = 'Other'")}},
        {"payments replaced", {payments("OR REPLACE", ofD6)}},
        {"payments replaced with recursive triggers on",
         {"PRAGMA recursive_triggers = ON", payments("OR REPLACE", ofD6), "PRAGMA recursive_triggers = OFF"}},
        {"a failing payment insert after a new payment",
         {payments("OR FAIL", "VALUES ('d6', 't1', 'new', 7, 'uz', 'Uzcard'), ('d6', 't1', 't1-p1', 8, 'uz', 'Uzcard')")}},
        {"a new payment taking a stored payment's rowid",
         {payments("OR REPLACE", "SELECT 'd7', 't3', 'moved', 9, NULL, 'Moved' FROM client_debt_transaction_payments "
                                   "WHERE payment_id = 't1-p1'")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so nothing one case leaves behind can reach the next.
        DebtFile f;
        storeFiveWithRepayments(f);
        // The returned error is left unread, as some of the cases are meant to fail. What counts
        // is the state afterwards.
        for (const QString& statement : c.statements) failureOf(f.t, statement);
        EXPECT_EQ(integrityFaults(f.t).join(u'\n').toStdString(), "");
        const auto [kept, workedOut] = keptAndWorkedOut(f.t);
        EXPECT_EQ(kept.join(u'\n').toStdString(), workedOut.join(u'\n').toStdString());
        // Deleting every debt tests the index again: each removal has to give the text that was
        // indexed, and a wrong one would show in the check that follows. It covers both companies,
        // so the tables below must be empty and not just free of C1.
        EXPECT_EQ(failureOf(f.t, QStringLiteral("DELETE FROM client_debts")).toStdString(), "");
        EXPECT_EQ(integrityFaults(f.t).join(u'\n').toStdString(), "");
        for (const char* table : keptTables) EXPECT_EQ(f.t.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)), SqlValue(qint64{0})) << table;
        for (const char* table : noteTables) EXPECT_EQ(f.t.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)), SqlValue(qint64{0})) << table;
    }
}

// A store whose triggers are of an earlier form (which removed a debt's text entry before an insert
// that then did not go in) gets the current ones at its first read of the list, with its text
// index made anew and its figures worked out again from its debts.
TEST(DebtSearch, aStoreWithTriggersOfAnEarlierFormGetsTheCurrentOnesAtItsFirstRead) {
    DebtFile f;
    storeFiveWithRepayments(f);
    // Does the damage in two ways. With the earlier triggers in place, the ignored insert costs d2
    // its entry in the text index, and the last statement makes the kept count of debts too high
    // by 5.
    f.t.exec(QStringLiteral("DROP TRIGGER client_debt_search_text_before_insert; DROP TRIGGER client_debt_search_text_after_insert;"
                            "DROP TRIGGER client_debt_search_text_after_update; DROP TRIGGER client_debt_search_text_after_delete;"
                            "DROP TABLE client_debt_search_text_pending;") +
             earlierTextTriggers() +
             QStringLiteral("INSERT OR IGNORE INTO client_debts (id, company_id, amount) VALUES ('d2', 'C1', 5);"
                            "UPDATE client_debt_kept_figures SET debts = debts + 5;"));
    // Proves that the damage is there, or the rest would pass without testing the repair. It must
    // come before the first read of the list, since that read puts things right.
    ASSERT_NE(integrityFaults(f.t), QStringList()) << "the earlier form lost the entry of d2";

    // This search is the first read of the list. It finds d2 again only if the index has been made
    // anew before the search runs.
    EXPECT_EQ(f.idsFound(QStringLiteral("yunus")), QStringList{QStringLiteral("d2")});
    EXPECT_EQ(integrityFaults(f.t).join(u'\n').toStdString(), "");
    // The 5 added to the count must be gone, as the figures worked out from the debts do not have
    // it.
    const auto [kept, workedOut] = keptAndWorkedOut(f.t);
    EXPECT_EQ(kept.join(u'\n').toStdString(), workedOut.join(u'\n').toStdString());
    // The same ignored insert that lost the entry before; this time d2 has to stay findable, which
    // shows that the triggers were replaced and not only the index.
    f.t.exec(QStringLiteral("INSERT OR IGNORE INTO client_debts (id, company_id, amount) VALUES ('d2', 'C1', 5)"));
    EXPECT_EQ(f.idsFound(QStringLiteral("yunus")), QStringList{QStringLiteral("d2")});
    EXPECT_EQ(failureOf(f.t, QStringLiteral("DELETE FROM client_debts")).toStdString(), "");
    EXPECT_EQ(integrityFaults(f.t).join(u'\n').toStdString(), "");
}

}  // namespace
}  // namespace marvo::test
