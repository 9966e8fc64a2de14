/*
 * Stores small sets of orders in a temporary database through OrderDao and checks which of them
 * its queries return. Tests usually start from fullOrder, change the few fields a query looks at,
 * save with putAll and compare the ids found. The sales search is covered by filter, by awkward
 * input text and against its shorter list form; the later tests cover drafts, returns, parked
 * orders and lookups by id.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "order_test_support.h"

using namespace marvo;
using marvo::test::fullOrder;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// GoogleTest builds a new fixture for each test, so no orders carry over. The database has to be
// declared before the DAO reference, since members are initialised in declaration order and the
// reference is taken from it.
struct OrderQueries : ::testing::Test {
    TempDatabase t;
    OrderDao& dao = t.db->dao<OrderDao>();

    // Keeps the order of the rows, so a test that does not sort the result also checks the order
    // in which the query returns them.
    QStringList ids(const std::vector<OrderTableData>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.id;
        return out;
    }
    // Takes the query by value so that it can fill in company C1 when the test names none; a
    // company given by the test is left alone.
    QStringList search(OrderSearch q) {
        if (q.companyId.isEmpty()) q.companyId = QStringLiteral("C1");
        return ids(runSync(dao.searchOrderRows(q)));
    }
};

// Order id, its lines' first sellers and its payment types.
OrderSnapshot soldBy(const QString& id, const QString& firstSeller, const QString& paymentType) {
    OrderSnapshot s = fullOrder(id, 1);
    // Relies on fullOrder giving a line at least two sellers and an order at least two payments,
    // because the second entries are written without a check.
    auto& sellers = *(*s.orderDetail->orderItems)[0].sellers;
    sellers[0].sellerId = firstSeller;
    sellers[1].sellerId = QStringLiteral("OTHER");
    (*s.orderDetail->orderPayments)[0].companyPaymentTypeId = paymentType;
    (*s.orderDetail->orderPayments)[1].companyPaymentTypeId = paymentType;
    return s;
}

TEST_F(OrderQueries, salesSearchAppliesEveryFilterGiven) {
    runSync(dao.putAll({soldBy("A", "S", "CASH"), soldBy("B", "T", "CASH"), soldBy("C", "S", "CARD")}));
    EXPECT_EQ(search({.sellerId = QStringLiteral("S")}), QStringList({"A", "C"}));
    EXPECT_EQ(search({.paymentTypeIds = QStringLiteral("CASH")}), QStringList({"A", "B"}));
    // Seller S alone gives A and C, and CASH alone gives A and B; together they leave A, so the
    // filters narrow each other.
    EXPECT_EQ(search({.paymentTypeIds = QStringLiteral("CASH"), .sellerId = QStringLiteral("S")}), QStringList({"A"}));
    // OTHER is the second seller on all three orders, so an empty result shows that only a line's
    // first seller counts.
    EXPECT_EQ(search({.paymentTypeIds = QStringLiteral("CASH"), .sellerId = QStringLiteral("OTHER")}), QStringList());
}

// Texts from an input field: a very long one (past SQLite's pattern limit) finds nothing rather
// than failing, and NUL characters are dropped instead of ending the pattern early.
TEST_F(OrderQueries, salesSearchCopesWithLongTextsAndNulCharacters) {
    runSync(dao.putAll({fullOrder(QStringLiteral("A"), 1), fullOrder(QStringLiteral("B"), 1)}));
    // Built from a character because a plain C string literal would end at the NUL and give an
    // empty text.
    const QString nul(QChar(u'\0'));
    struct Case {
        const char* name;
        QString search;
        QString scanned;
        QStringList found;
    };
    // The percent signs after "ab-a" would match order A if they were taken as wildcards. A text
    // of nothing but NUL is empty once they are dropped, and an empty search does not filter, so
    // both orders come back.
    const Case cases[] = {
        {"50,000 latin letters", QString(50000, u'a'), {}, {}},
        {"60,000 cyrillic letters", QString(60000, QChar(0x0436)), {}, {}},
        {"long text that starts with the number", QStringLiteral("ab-a") + QString(60000, u'%'), {}, {}},
        {"NUL first", nul + QStringLiteral("zzz"), {}, {}},
        {"NUL inside a number", QStringLiteral("ab-") + nul + QStringLiteral("a"), {}, {"A"}},
        {"only NUL", nul, {}, {"A", "B"}},
        {"NUL scanned number", QStringLiteral("ab-b"), nul, {"B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList found;
        ASSERT_NO_THROW(found = search({.search = c.search, .scannedNumber = c.scanned}));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
        // The return list gets the same texts, but its rows are ignored: what counts is that the
        // query does not throw.
        ASSERT_NO_THROW((void)runSync(dao.returnExchangeRows(QStringLiteral("C1"), std::nullopt, c.scanned, c.search)));
    }
}

TEST_F(OrderQueries, theListGivesTheSameOrdersWithTheirListFields) {
    OrderSnapshot offline = fullOrder(QStringLiteral("A"), 1);
    offline.createdOffline = true;
    offline.serverConfirmedAtMs = 1700000000000;
    OrderSnapshot returned = fullOrder(QStringLiteral("B"), 2);
    returned.orderType = QStringLiteral("RETURN");
    runSync(dao.putAll({offline, returned, soldBy("C", "S", "CASH")}));

    // Covers a whole company, a payment filter and a company without orders, where both forms must
    // come back empty.
    for (const OrderSearch& query : {OrderSearch{.companyId = QStringLiteral("C1")},
                                     OrderSearch{.companyId = QStringLiteral("C1"), .paymentTypeIds = QStringLiteral("CASH")},
                                     OrderSearch{.companyId = QStringLiteral("C2")}}) {
        const auto full = runSync(dao.searchOrderRows(query));
        const auto list = runSync(dao.searchOrderList(query));
        // The sizes must match before the loop indexes the list by the positions of the full
        // result. Comparing by position also requires both queries to sort alike.
        ASSERT_EQ(list.size(), full.size());
        for (std::size_t i = 0; i < full.size(); ++i) {
            const OrderTableData& r = full[i];
            EXPECT_EQ(list[i], (OrderListRow{r.id, r.companyId, r.displaySoldAt, r.createdOffline, r.serverConfirmedAtMs,
                                             r.orderType, r.totalPrice, r.totalProductsMeasurementValue,
                                             r.totalServicesMeasurementValue}))
                << r.id.toStdString();
        }
    }
    // The comparison above would also hold if both queries returned nothing, so the count and the
    // fields of order A are checked against fixed values too.
    const auto list = runSync(dao.searchOrderList({.companyId = QStringLiteral("C1")}));
    ASSERT_EQ(list.size(), 3u);
    const auto a = std::find_if(list.begin(), list.end(), [](const OrderListRow& r) { return r.id == QStringLiteral("A"); });
    ASSERT_NE(a, list.end());
    EXPECT_TRUE(a->createdOffline);
    EXPECT_EQ(a->serverConfirmedAtMs, 1700000000000);
}

TEST_F(OrderQueries, anOrderWithoutNumberCustomerOrCashierNameIsNotListed) {
    OrderSnapshot bare = fullOrder(QStringLiteral("BARE"), 1);
    bare.orderNumber.reset();
    bare.orderDetail->customer.reset();
    bare.orderDetail->user.reset();
    // Differs from the bare order in its ids and a cashier name, so that name alone must be what
    // gets it listed.
    OrderSnapshot cashierOnly = bare;
    cashierOnly.id = QStringLiteral("CASHIER");
    cashierOnly.orderDetail->id = cashierOnly.id;
    cashierOnly.orderDetail->user = OrderUserRecord{QStringLiteral("U2"), QStringLiteral("Zoya"), {}, {}, {}};
    runSync(dao.putAll({bare, cashierOnly, fullOrder(QStringLiteral("A"), 2)}));
    // An empty text does not filter, yet BARE is still missing from the result. The percent sign
    // is searched for literally and occurs in none of the orders.
    for (const QString& text : {QString(), QStringLiteral("%")}) {
        SCOPED_TRACE(text.toStdString());
        QStringList found = search({.search = text});
        found.sort();
        EXPECT_EQ(found, text.isEmpty() ? QStringList({"A", "CASHIER"}) : QStringList());
    }
    EXPECT_EQ(search({.search = QStringLiteral("zoy")}), QStringList({"CASHIER"}));
}

TEST_F(OrderQueries, anOrderPaidTwoWaysIsFoundByEitherAndListedOnce) {
    OrderSnapshot mixed = soldBy("M", "S", "CASH");
    (*mixed.orderDetail->orderPayments)[1].companyPaymentTypeId = QStringLiteral("CARD");
    runSync(dao.putAll({mixed, soldBy("N", "S", "UZCARD")}));
    // N is paid with UZCARD, which contains CARD, so payment type ids must be compared whole and
    // not as part of a text.
    EXPECT_EQ(search({.paymentTypeIds = QStringLiteral("CARD")}), QStringList({"M"}));
    // Both payments of M match the list, yet the order must come back as one row, not one per
    // payment.
    EXPECT_EQ(search({.paymentTypeIds = QStringLiteral("CASH,CARD")}), QStringList({"M"}));
    EXPECT_EQ(search({.paymentTypeIds = QStringLiteral("CARD,UZCARD")}).size(), 2);
}

TEST_F(OrderQueries, searchTextMatchesItselfNotAsPattern) {
    OrderSnapshot percent = fullOrder(QStringLiteral("P"), 1);
    percent.orderNumber = QStringLiteral("50%_OFF");
    runSync(dao.putAll({percent, fullOrder(QStringLiteral("Q"), 1)}));
    // As a wildcard the percent sign would match order Q too; taken literally it occurs just in
    // "50%_OFF".
    EXPECT_EQ(search({.search = QStringLiteral("%")}), QStringList({"P"}));
    // Matches the "_O" in "50%_OFF", which also shows that letter case is ignored.
    EXPECT_EQ(search({.search = QStringLiteral("_o")}), QStringList({"P"}));
    EXPECT_EQ(search({.search = QStringLiteral("ab-q")}), QStringList({"Q"}));
    EXPECT_EQ(search({.search = QString()}).size(), 2);
}

TEST_F(OrderQueries, draftAndReturnListsKeepToTheCompany) {
    OrderSnapshot mine = fullOrder(QStringLiteral("M"), 1);
    mine.futureTime = QStringLiteral("2030-01-01");
    mine.isPaid = false;
    // Differs from the first draft in id and company alone, so nothing but the company can keep it
    // out of the list.
    OrderSnapshot theirs = mine;
    theirs.id = QStringLiteral("T");
    theirs.companyId = QStringLiteral("C2");
    runSync(dao.putAll({mine, theirs}));
    EXPECT_EQ(ids(runSync(dao.draftPostponeRows(QStringLiteral("C1"), QString(), false, {}, QString(), std::nullopt))),
              QStringList({"M"}));

    OrderSnapshot sold = fullOrder(QStringLiteral("S"), 1);
    OrderSnapshot otherSold = fullOrder(QStringLiteral("X"), 1);
    otherSold.companyId = QStringLiteral("C2");
    runSync(dao.putAll({sold, otherSold}));
    // IF NOT EXISTS leaves tables that are already there untouched, so the test does not depend on
    // whether the temporary database comes with them.
    t.exec("CREATE TABLE IF NOT EXISTS products (id TEXT PRIMARY KEY, barcode_lower TEXT);"
           "CREATE TABLE IF NOT EXISTS product_barcodes (product_id TEXT, barcode_lower TEXT)");
    // X is left out for its company, and the unpaid, postponed M stays out although it belongs to
    // C1.
    EXPECT_EQ(ids(runSync(dao.returnExchangeRows(QStringLiteral("C1"), std::nullopt, QString(), QString()))),
              QStringList({"S"}));
}

}  // namespace

namespace {
// Sorts the ids, so these checks do not depend on row order. An order without an id shows up as an
// empty text instead of vanishing from the comparison.
QStringList idsOf(const std::vector<OrderSnapshot>& orders) {
    QStringList out;
    for (const auto& o : orders) out << o.id.value_or(QString());
    out.sort();
    return out;
}
}  // namespace

// The fixed-condition queries: parked baskets (postponed, unpaid, not deleted), orders that carry
// an error, a shift's unsent orders, origins and customers of given ids.
TEST_F(OrderQueries, fixedConditionQueriesPickTheirOrders) {
    OrderSnapshot parked = fullOrder(QStringLiteral("PARK"), 1);
    parked.futureTime = QStringLiteral("2030-01-01");
    parked.isPaid = false;
    parked.orderDetail->cashboxHistoryId = QStringLiteral("H1");
    // A copy of the parked basket that differs in id and payment, so a query that returns one and
    // not the other must be looking at the paid flag.
    OrderSnapshot paidPostponed = parked;
    paidPostponed.id = QStringLiteral("PAIDPOST");
    paidPostponed.isPaid = true;
    OrderSnapshot failed = fullOrder(QStringLiteral("FAIL"), 1);
    failed.errorType = QStringLiteral("retry limit reached");
    failed.orderDetail->cashboxHistoryId = QStringLiteral("H1");
    OrderSnapshot sent = fullOrder(QStringLiteral("SENT"), 1);
    sent.orderDetail->cashboxHistoryId = QStringLiteral("H1");
    sent.orderDetail->customerId = QStringLiteral("CUST-2");
    OrderSnapshot otherShift = fullOrder(QStringLiteral("OTHER"), 1);
    otherShift.orderDetail->cashboxHistoryId = QStringLiteral("H2");
    runSync(dao.putAll({parked, paidPostponed, failed, sent, otherShift}));

    // Payment does not matter for this query: both postponed orders come back.
    EXPECT_EQ(idsOf(runSync(dao.getParkStatusCandidates())), QStringList({"PAIDPOST", "PARK"}));
    auto parkedIds = runSync(dao.getParkedIds());
    parkedIds.sort();
    // Here the paid one drops out, and FAIL joins although it is not postponed, because it carries
    // an error.
    EXPECT_EQ(parkedIds, QStringList({"FAIL", "PARK"}));
    EXPECT_EQ(idsOf(runSync(dao.getOrdersWithErrorType(QStringLiteral("C1")))), QStringList({"FAIL"}));
    EXPECT_TRUE(runSync(dao.getOrdersWithErrorType(QStringLiteral("C2"))).empty());
    // PARK is returned without being among the given ids, while OTHER is given but belongs to
    // shift H2 and stays out. The ids therefore do not widen the search beyond the shift.
    EXPECT_EQ(idsOf(runSync(dao.getUnsentOfShift(QStringLiteral("H1"), {QStringLiteral("FAIL"), QStringLiteral("OTHER")}))),
              QStringList({"FAIL", "PARK"}));

    // Five entries give two origins: the repeated SENT counts once, and the empty and unknown ids
    // are skipped without an error.
    const auto origins = runSync(dao.getOriginsOf({"SENT", "", "SENT", "NOPE", "PARK"}));
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_EQ(runSync(dao.getCustomerIdsOf({"SENT", "NOPE", ""})), QSet<QString>({"CUST-2"}));
}
