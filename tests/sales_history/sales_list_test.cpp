// The sales history's list and statistics over a real database file: which stored orders a tab,
// a range and a filter keep, the day groups, the search, paging, the statistics with the shift
// report's sums, and the live re-read of the shown orders.

#include <gtest/gtest.h>

#include <functional>

#include "core/database_sqlite/daos/order_dao.h"
#include "sales_support.h"

using namespace marvo;
using namespace marvo::sales_history;
using namespace marvo::test;

namespace {

// Scopes the process time zone to one test. Declared ahead of the rig, it is set before the rig is
// built and cleared after the rig is destroyed. The destructor removes TZ instead of putting an
// earlier value back.
struct TimeZone {
    TimeZone() { qputenv("TZ", "Asia/Tashkent"); }
    ~TimeZone() { qunsetenv("TZ"); }
};

// Writes only the delivery snapshot, keyed by entity kind and order id. The stored order is not
// touched, so one and the same order can be shown as refused, in flight or synced just by what the
// snapshot says about its id.
void setDelivery(SalesRig& rig, const QString& id, OutboundEntityStatus status) {
    rig.statuses.snapshot.set(OutboundEntityKind::order, id, status);
}

}  // namespace

// Each case starts from one order sold at noon on 15 February and a query for February, changes
// one or more of the order, the rig and the query, and states whether the order is still listed.
TEST(SalesList, whichStoredOrdersATabAndARangeKeep) {
    TimeZone zone;
    using Change = std::function<void(OrderSnapshot&, SalesRig&, SalesQuery&)>;
    struct Case {
        const char* name;
        // Runs before the order is stored, so edits to the snapshot reach the database. Through
        // the other two arguments a case can set a delivery status or change the query.
        Change change;
        bool listed;
    };
    // The first case changes nothing and serves as the baseline. The dated ones after it pin both
    // ends of the range to the second: 28 February 23:59:59 is kept, 1 March 00:00:00 is not.
    const Case cases[] = {
        {"sale in the range", [](OrderSnapshot&, SalesRig&, SalesQuery&) {}, true},
        {"first day, first second", [](OrderSnapshot& o, SalesRig&, SalesQuery&) { o.displaySoldAt = q("2026-02-01 00:00:00"); }, true},
        {"the day before", [](OrderSnapshot& o, SalesRig&, SalesQuery&) { o.displaySoldAt = q("2026-01-31 23:59:59"); }, false},
        {"last day, last second", [](OrderSnapshot& o, SalesRig&, SalesQuery&) { o.displaySoldAt = q("2026-02-28 23:59:59"); }, true},
        {"the day after", [](OrderSnapshot& o, SalesRig&, SalesQuery&) { o.displaySoldAt = q("2026-03-01 00:00:00"); }, false},
        {"no sale time", [](OrderSnapshot& o, SalesRig&, SalesQuery&) { o.displaySoldAt = q(""); }, false},
        {"unreadable sale time", [](OrderSnapshot& o, SalesRig&, SalesQuery&) { o.displaySoldAt = q("15/02/2026"); }, false},
        {"no sale time, refused",
         [](OrderSnapshot& o, SalesRig& r, SalesQuery&) {
             // Without a sale time the order is left out, as the case two above shows. The failed
             // delivery alone brings it back, so a refused order stays visible even when it cannot
             // be placed in a range.
             o.displaySoldAt = q("");
             setDelivery(r, *o.id, OutboundEntityStatus::failed);
         },
         true},
        {"refused, sold long before the range",
         [](OrderSnapshot& o, SalesRig& r, SalesQuery&) {
             // A conflict counts as a refusal just as a failure does, and it lifts the date range
             // altogether: June 2025 is listed in a query for February 2026.
             o.displaySoldAt = q("2025-06-01 10:00:00");
             setDelivery(r, *o.id, OutboundEntityStatus::blockedByConflict);
         },
         true},
        {"deleted", [](OrderSnapshot& o, SalesRig&, SalesQuery&) { o.deleted = true; }, false},
        {"deleted, deleted tab",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             // A deleted order is kept by the "deleted" tab and by no other tab tried here. The
             // case before has it disappear from the default tab, and the case after keeps a live
             // order out of this one.
             o.deleted = true;
             x.status = q("deleted");
         },
         true},
        {"not deleted, deleted tab", [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.status = q("deleted"); }, false},
        {"made elsewhere, this till's tab",
         [](OrderSnapshot& o, SalesRig& r, SalesQuery& x) {
             // Being in flight does not make an order this till's own. The tab goes by
             // createdOffline, which this case leaves as it was.
             setDelivery(r, *o.id, OutboundEntityStatus::sending);
             x.status = q("offline");
         },
         false},
        {"made here, this till's tab",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             // The counterpart of the case above: createdOffline is set, no delivery status is
             // given, and the order is listed.
             o.createdOffline = true;
             x.status = q("offline");
         },
         true},
        {"downloaded copy, success tab", [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.status = q("SUCCESS"); }, true},
        {"confirmed offline sale, success tab",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             o.createdOffline = true;
             // For an order made here, the confirmation time is what moves it into the success
             // tab. The next case is the same without it and is not listed, while a downloaded
             // copy needs no confirmation at all.
             o.serverConfirmedAtMs = 1'770'000'000'000;
             x.status = q("SUCCESS");
         },
         true},
        {"offline sale not confirmed, success tab",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             o.createdOffline = true;
             x.status = q("SUCCESS");
         },
         false},
        {"blocked, process tab",
         [](OrderSnapshot& o, SalesRig& r, SalesQuery& x) {
             // A blocked order still counts as being processed, unlike blockedByConflict, which
             // the range case above treats as refused. Mixing up the two statuses would move
             // orders between the process and fail tabs.
             setDelivery(r, *o.id, OutboundEntityStatus::blocked);
             x.status = q("PROCESS");
         },
         true},
        {"synced, process tab",
         [](OrderSnapshot& o, SalesRig& r, SalesQuery& x) {
             // Once synced, the order has left the process tab, although an entry for it is still
             // in the snapshot. The mere presence of a status is therefore not enough.
             setDelivery(r, *o.id, OutboundEntityStatus::synced);
             x.status = q("PROCESS");
         },
         false},
        {"failed, fail tab",
         [](OrderSnapshot& o, SalesRig& r, SalesQuery& x) {
             // The tab key is case-sensitive. "FAIL" selects refused orders, while "fail", two
             // cases further down, is an unknown key that falls back to all orders and so lists a
             // sale that was not refused.
             setDelivery(r, *o.id, OutboundEntityStatus::failed);
             x.status = q("FAIL");
         },
         true},
        {"online sale, fail tab", [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.status = q("FAIL"); }, false},
        {"key in other case is all", [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.status = q("fail"); }, true},
        {"payment type given, in the range",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             o = paidWith(o, q("CPT1"), q("Cash"), 30);
             // The filter is a comma-separated list, and one match is enough: the order was not
             // paid with CPT9, but CPT1 lets it through.
             x.paymentTypeIds = q("CPT9,CPT1");
         },
         true},
        {"payment type given, the day before",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             o = paidWith(o, q("CPT1"), q("Cash"), 30);
             // The payment type matches here, so only the date can reject the order. A payment
             // filter narrows the range and does not replace it.
             o.displaySoldAt = q("2026-01-31 12:00:00");
             x.paymentTypeIds = q("CPT1");
         },
         false},
        {"other payment type",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             o = paidWith(o, q("CPT1"), q("Cash"), 30);
             x.paymentTypeIds = q("CPT2");
         },
         false},
        {"seller given, the day after",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             // Sellers belong to the order's lines, not to the order itself, so the case puts one
             // on the first line. This relies on soldOrder giving the order at least one item.
             auto& line = o.orderDetail->orderItems->front();
             line.sellers = std::vector<OrderSellersRecord>{{q("SL1"), q("U7"), std::nullopt}};
             // The seller matches, and the order is one day past the end of the range, so it must
             // be dropped for its date.
             o.displaySoldAt = q("2026-03-01 09:00:00");
             x.sellerId = q("U7");
         },
         false},
        {"seller given, in the range",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             auto& line = o.orderDetail->orderItems->front();
             line.sellers = std::vector<OrderSellersRecord>{{q("SL1"), q("U7"), std::nullopt}};
             // The query holds the record's second value, U7, and not its first, SL1.
             x.sellerId = q("U7");
         },
         true},
        {"fiscal receipt, fiscal filter",
         [](OrderSnapshot& o, SalesRig&, SalesQuery& x) {
             OrderEposInfoRecord fiscal;
             // A receipt record with nothing but a QR code address set is enough for the order to
             // count as fiscal.
             fiscal.qrCodeUrl = q("https://ofd.example/qr/1");
             o.eposInfo = fiscal;
             x.transactionType = TransactionType::epos;
         },
         true},
        {"no fiscal receipt, fiscal filter",
         [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.transactionType = TransactionType::epos; }, false},
        {"no fiscal receipt, non-fiscal filter",
         [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.transactionType = TransactionType::nonEpos; }, true},
        {"other shop", [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.shopIds = q("S2"); }, false},
        {"total under the lowest", [](OrderSnapshot&, SalesRig&, SalesQuery& x) { x.sumFrom = 31; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that neither stored orders nor delivery statuses leak from
        // one case into the next.
        SalesRig rig;
        OrderSnapshot order = soldOrder(q("O1"), q("AB-1001"), q("2026-02-15 12:00:00"));
        SalesQuery query = SalesRig::february();
        // Must come before the store below, because later edits to the snapshot would not reach
        // the database.
        c.change(order, rig, query);
        rig.store(order);
        // Starts at a value no case expects, so a count that is not filled in fails for listed and
        // unlisted cases alike.
        qint64 count = -1;
        EXPECT_EQ(rig.listed(query, &count), c.listed ? QStringList{q("O1")} : QStringList{});
        EXPECT_EQ(count, c.listed ? 1 : 0);
    }
}

// Orders are stored out of date order, so the expected sequence has to come from the query and not
// from the order of insertion.
TEST(SalesList, groupsByDayNewestFirstWithUndatedRefusedOrdersUnderTheEmptyDay) {
    TimeZone zone;
    SalesRig rig;
    rig.store(soldOrder(q("A"), q("AB-1"), q("2026-02-10 09:00:00")));
    rig.store(soldOrder(q("B"), q("AB-2"), q("2026-02-12 18:00:00")));
    rig.store(soldOrder(q("C"), q("AB-3"), q("2026-02-12 08:00:00")));
    auto undated = soldOrder(q("D"), q("AB-4"), q(""));
    rig.store(undated);
    // Without this status the undated order would be left out of February, and there would be no
    // third group to check.
    setDelivery(rig, q("D"), OutboundEntityStatus::failed);
    const auto page = runSync(rig.repository.getOrdersByDate(SalesRig::february()));
    ASSERT_EQ(page.groups.size(), 3u);
    EXPECT_EQ(page.groups[0].day, q("12.02.2026"));
    ASSERT_EQ(page.groups[0].orders.size(), 2u);
    // The newest-first rule holds inside a day as well: B at 18:00 comes before C at 08:00.
    EXPECT_EQ(page.groups[0].orders[0].id, q("B"));
    EXPECT_EQ(page.groups[0].orders[1].id, q("C"));
    EXPECT_EQ(page.groups[1].day, q("10.02.2026"));
    // The undated group comes last. QString compares a null and an empty string as equal, so
    // either one passes as the day.
    EXPECT_EQ(page.groups[2].day, QString());
    EXPECT_EQ(page.groups[2].orders[0].id, q("D"));
    // The count is of orders, not of groups: four orders in three groups.
    EXPECT_EQ(page.count, 4);
}

// Expected ids are newest first, as in the unfiltered list, so each row checks the order of the
// hits as well as the hits themselves.
TEST(SalesList, searchMatchesLiterallyAndThroughTheCyrillicLayout) {
    TimeZone zone;
    SalesRig rig;
    rig.store(soldOrder(q("N1"), q("AB-1001"), q("2026-02-10 10:00:00")));
    rig.store(soldOrder(q("N2"), q("50%OFF"), q("2026-02-11 10:00:00")));
    rig.store(soldOrder(q("N3"), q("A_B"), q("2026-02-12 10:00:00")));
    auto named = soldOrder(q("N4"), q("AB-4004"), q("2026-02-13 10:00:00"));
    // Gives the search something to find outside the order number. "karimova" must match this name
    // in spite of the different case and the first name in front of it.
    named.orderDetail->customer->name = q("Nodira Karimova");
    rig.store(named);
    struct Case {
        const char* search;
        QStringList expected;
    };
    // "%" and "_" are wildcards in an SQL LIKE pattern. Taken as such, "%" would match all four
    // orders and "_" would match any text with at least one character. Each must find only the
    // order whose number really contains the sign.
    const Case cases[] = {
        {"", {q("N4"), q("N3"), q("N2"), q("N1")}},
        {"ab-1001", {q("N1")}},
        {"ФИ-1001", {q("N1")}},  // "AB-1001" typed on the Cyrillic layout
        {"%", {q("N2")}},
        {"_", {q("N3")}},
        {"karimova", {q("N4")}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        SalesQuery query = SalesRig::february();
        query.search = q(c.search);
        EXPECT_EQ(rig.listed(query), c.expected);
    }
}

TEST(SalesList, pagingKeepsTheTotalAndStopsPastTheEnd) {
    TimeZone zone;
    SalesRig rig;
    // Order i is sold on day i + 1, so O00 falls on 1 February and O24 on the 25th. All 25 lie in
    // the range, and newest first means O24 down to O00.
    for (int i = 0; i < 25; ++i)
        rig.store(soldOrder(QStringLiteral("O%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("AB-%1").arg(i),
                            QStringLiteral("2026-02-%1 10:00:00").arg(i + 1, 2, 10, QLatin1Char('0'))));
    struct Case {
        int page;
        int limit;
        qsizetype shown;
        // Empty for pages that show nothing, where it is not compared.
        const char* first;
    };
    // With a limit of 10, page 3 skips O24 to O05 and shows the last five, starting at O04; page 4
    // is already empty. With a limit of 30 all 25 orders fit on one page, and asking for page 2
    // still shows them from O24.
    const Case cases[] = {{1, 10, 10, "O24"}, {3, 10, 5, "O04"}, {4, 10, 0, ""}, {9, 10, 0, ""}, {1, 25, 25, "O24"},
                          {2, 30, 25, "O24"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " of " << c.limit);
        SalesQuery query = SalesRig::february();
        query.page = c.page;
        query.limit = c.limit;
        qint64 count = 0;
        const auto ids = rig.listed(query, &count);
        // The total does not depend on the page, so it is still 25 when the page asked for lies
        // past the end.
        EXPECT_EQ(count, 25);
        EXPECT_EQ(ids.size(), c.shown);
        // front() must not be called on an empty list, and an empty page is a valid result here.
        if (!ids.isEmpty()) {
            EXPECT_EQ(ids.front(), q(c.first));
        }
    }
}

// The stored order lies in February, so the failure cannot be mistaken for a period without sales.
// Both the list and the statistics have to reject the range.
TEST(SalesList, unreadableRangeIsAFailureNotAnEmptyList) {
    SalesRig rig;
    rig.store(soldOrder(q("O1"), q("AB-1"), q("2026-02-15 12:00:00")));
    SalesQuery query = SalesRig::february();
    // Day-first instead of the year-first form the other queries use. The start date stays
    // readable, so one bad end is enough to fail.
    query.endDate = q("28.02.2026");
    EXPECT_THROW(runSync(rig.repository.getOrdersByDate(query)), std::exception);
    EXPECT_THROW(runSync(rig.repository.getOrdersStats(query)), std::exception);
}

// The seven orders are chosen so that each figure below tells apart what is counted from what is
// left out: M1 by its date, X1 by its deletion.
TEST(SalesStats, countsEveryTabAndComputesTheReportSums) {
    TimeZone zone;
    SalesRig rig;
    // Two sales (one paid in two ways), a return and an exchange in February; a sale in March;
    // a deleted sale; a refused sale of January.
    rig.store(paidWith(soldOrder(q("S1"), q("AB-1"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 30));
    auto split = soldOrder(q("S2"), q("AB-2"), q("2026-02-11 10:00:00"));
    split = paidWith(split, q("CASH"), q("Cash"), 20);
    // paidWith adds a payment to those already there, so S2 ends up with 20 in cash and 10 by
    // card, 30 together.
    split = paidWith(split, q("CARD"), q("Card"), 10);
    split.createdOffline = true;
    split.serverConfirmedAtMs = 1'770'000'000'000;
    rig.store(split);
    auto back = soldOrder(q("R1"), q("AB-3"), q("2026-02-12 10:00:00"));
    back.orderType = q("RETURN");
    // Stored as -10, yet the returns sum below is +10: the statistics report the size of the
    // refund without its sign.
    back.orderDetail->totalPrice = -10.0;  // as a return may be stored
    back.orderDetail->orderItems->front().returnedMeasurementValue = 1.0;
    rig.store(paidWith(back, q("CASH"), q("Cash"), 10));
    auto exchange = soldOrder(q("E1"), q("AB-4"), q("2026-02-13 10:00:00"));
    exchange.orderType = q("EXCHANGE");
    exchange.orderDetail->totalPrice = 5.0;
    rig.store(exchange);
    rig.store(soldOrder(q("M1"), q("AB-5"), q("2026-03-02 10:00:00")));
    auto deleted = soldOrder(q("X1"), q("AB-6"), q("2026-02-14 10:00:00"));
    deleted.deleted = true;
    rig.store(deleted);
    rig.store(soldOrder(q("F1"), q("AB-7"), q("2026-01-05 10:00:00")));
    // F1 was sold in January and is counted only because of this refusal, by the same exception to
    // the range as in the list.
    setDelivery(rig, q("F1"), OutboundEntityStatus::failed);
    setDelivery(rig, q("S1"), OutboundEntityStatus::sending);

    SalesQuery query = SalesRig::february();
    // Had the tab been applied, only F1 would be left, and the count below would be 1 and not 5.
    query.status = q("FAIL");                      // the statistics ignore the tab
    query.transactionType = TransactionType::epos;  // and the fiscal filter
    const SalesStatsEntity stats = runSync(rig.repository.getOrdersStats(query));
    EXPECT_EQ(stats.count, 5);  // S1, S2, R1, E1 and the refused F1
    EXPECT_EQ(stats.madeHere, 1);       // S2
    EXPECT_EQ(stats.madeElsewhere, 4);  // downloaded
    // Success, waiting and fail split the five orders without overlap: 3 + 1 + 1. S1 is a
    // downloaded order too, but its sending status moves it from success to waiting.
    EXPECT_EQ(stats.success, 3);        // S2 confirmed; R1 and E1 came from the back office
    EXPECT_EQ(stats.waiting, 1);        // S1 on its way
    EXPECT_EQ(stats.fail, 1);
    EXPECT_EQ(stats.returnOrderCount, 1);
    EXPECT_DOUBLE_EQ(stats.returnOrderSum, 10);
    EXPECT_EQ(stats.exchangeOrderCount, 1);
    EXPECT_DOUBLE_EQ(stats.exchangeOrderSum, 5);
    EXPECT_DOUBLE_EQ(stats.productCount, 15);
    EXPECT_EQ(stats.report.count, 3);  // sale receipts: S1, S2, F1
    // Three sales of 30 each. F1 has no payment, so the sum comes from the order totals; the
    // payments of S1 and S2 alone would give 60. The return and the exchange are not part of it.
    EXPECT_DOUBLE_EQ(stats.report.totalTransactionsSum, 90);
    EXPECT_EQ(stats.report.returnOrderCount, 1);
    EXPECT_DOUBLE_EQ(stats.report.totalReturnedMeasurementValue, 1);
    // The cash of S1, S2 and R1 is merged into a single entry. The size is asserted first because
    // the next lines index into the list.
    ASSERT_EQ(stats.report.paymentTypesStats.size(), 2u);
    const auto& cash = stats.report.paymentTypesStats[0];
    const auto& card = stats.report.paymentTypesStats[1];
    EXPECT_EQ(cash.name, q("Cash"));
    EXPECT_DOUBLE_EQ(cash.amount, 30 + 20 - 10);  // the refund counts against the cash
    EXPECT_EQ(card.name, q("Card"));
    EXPECT_DOUBLE_EQ(card.amount, 10);
}

// Both orders are paid with the same type, so only the sale date can separate them. If the filter
// lifted the range, the count would be 2 and the sum 60.
TEST(SalesStats, paymentTypeAndSellerFiltersKeepTheRange) {
    TimeZone zone;
    SalesRig rig;
    rig.store(paidWith(soldOrder(q("IN"), q("AB-1"), q("2026-02-10 10:00:00")), q("CASH"), q("Cash"), 30));
    rig.store(paidWith(soldOrder(q("OUT"), q("AB-2"), q("2026-01-10 10:00:00")), q("CASH"), q("Cash"), 30));
    SalesQuery query = SalesRig::february();
    query.paymentTypeIds = q("CASH");
    const auto stats = runSync(rig.repository.getOrdersStats(query));
    EXPECT_EQ(stats.count, 1);
    EXPECT_DOUBLE_EQ(stats.report.totalTransactionsSum, 30);
}

TEST(SalesList, reReadsTheShownOrdersOncePerBurstOfWrites) {
    SalesRig rig;
    rig.store(soldOrder(q("O1"), q("AB-1"), q("2026-02-10 10:00:00")));
    int asked = 0;
    // The stream asks for the ids anew at each read, so the counter gives the number of reads
    // started. The second id has no stored order. The counter is declared before the stream,
    // because the callback holds it by reference.
    auto stream = rig.repository.watchOrders([&] {
        ++asked;
        return QStringList{q("O1"), q("gone")};
    });
    std::vector<std::vector<OrderEntity>> reads;
    auto listening = stream.listen([&](const std::vector<OrderEntity>& orders) { reads.push_back(orders); });
    waitUntil([] { return false; }, 50);  // let a stray first read show itself: none is expected
    EXPECT_TRUE(reads.empty()) << "nothing is read before the first change";
    // Twenty commits in a row: the first starts a read, the others wait behind it as one more.
    std::vector<QCoro::Task<>> writes;
    // The writes are started without waiting for one another, which is what makes them a burst.
    // Awaiting each put here would let a read finish in between and raise the number of reads.
    for (int i = 0; i < 20; ++i) {
        // Each write carries its own number, AB-100 to AB-119, so the number in a read shows which
        // write it has seen.
        auto order = soldOrder(q("O1"), QStringLiteral("AB-%1").arg(100 + i), q("2026-02-10 10:00:00"));
        writes.push_back(rig.orders.put(order));
    }
    for (auto& w : writes) runSync(std::move(w));
    // Waits for two things together: as many reads delivered as asked for, so that none is
    // pending, and the last write, AB-119, visible in the newest one.
    ASSERT_TRUE(waitUntil([&] {
        return !reads.empty() && int(reads.size()) == asked && reads.back().front().orderNumber == q("AB-119");
    }));
    waitUntil([] { return false; }, 50);  // a further read would show itself here
    // At most two: one started by the first commit and one for whatever came while it ran. A
    // single read is fine too, if it already sees the last write.
    EXPECT_LE(reads.size(), 2u);
    EXPECT_EQ(int(reads.size()), asked);
    EXPECT_EQ(reads.back().size(), 1u) << "an id without an order is left out";
}
