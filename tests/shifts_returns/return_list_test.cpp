// The return list over a real database file: which stored orders are offered, the search (order
// number, Cyrillic-typed number, customer, barcodes, literal "%" and "_"), paging, and a failed
// query reported as a failure.

#include <gtest/gtest.h>

#include <random>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/return_exchange/presentation/blocs/return_exchange_bloc.h"
#include "return_support.h"
#include "screen_support.h"

namespace return_list_test {

using namespace marvo;
using namespace marvo::return_exchange;
using namespace marvo::test;

namespace {
// Read as UTF-8, which the search typed in Cyrillic letters depends on.
QString q(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TEST(ReturnList, whichStoredOrdersAreOffered) {
    struct Case {
        const char* name;
        // The change gets the rig as well as the order, because the upload status is kept in the
        // rig and not in the order itself.
        std::function<void(OrderSnapshot&, ReturnRig&)> change;
        bool listed;
    };
    // Each case alters one aspect of an order that would otherwise be listed. An unset paid flag
    // counts as paid, and only an explicit false hides the order. An empty creation time does not
    // exclude it. Both end dates belong to the range up to their last second. The UTC text is
    // 01:00 on 2 March in a zone five hours ahead, yet the order is expected under 1 March.
    const Case cases[] = {
        {"paid sale", [](OrderSnapshot&, ReturnRig&) {}, true},
        {"exchange", [](OrderSnapshot& o, ReturnRig&) { o.orderType = q("EXCHANGE"); }, true},
        {"return", [](OrderSnapshot& o, ReturnRig&) { o.orderType = q("RETURN"); }, true},
        {"other type", [](OrderSnapshot& o, ReturnRig&) { o.orderType = q("PURCHASE"); }, false},
        {"unpaid", [](OrderSnapshot& o, ReturnRig&) { o.isPaid = false; }, false},
        {"paid flag unset", [](OrderSnapshot& o, ReturnRig&) { o.isPaid.reset(); }, true},
        {"deleted", [](OrderSnapshot& o, ReturnRig&) { o.deleted = true; }, false},
        {"no sale time", [](OrderSnapshot& o, ReturnRig&) { o.displaySoldAt = q(""); }, false},
        {"postponed, pending",
         [](OrderSnapshot& o, ReturnRig&) {
             // A postponed order is held back by its park status and not by the time alone: the
             // case below has the same time and is listed once completed.
             o.futureTime = q("2026-03-05 10:00:00");
             o.parkStatus = q("active");
         },
         false},
        {"postponed, completed",
         [](OrderSnapshot& o, ReturnRig&) {
             o.futureTime = q("2026-03-05 10:00:00");
             o.parkStatus = q("completed");
         },
         true},
        {"other shop", [](OrderSnapshot& o, ReturnRig&) { o.orderDetail->shopId = q("S2"); }, false},
        {"no shop", [](OrderSnapshot& o, ReturnRig&) { o.orderDetail->shopId.reset(); }, false},
        {"other company", [](OrderSnapshot& o, ReturnRig&) { o.companyId = q("C2"); }, false},
        {"upload failed",
         [](OrderSnapshot& o, ReturnRig& r) {
             // Only a failed upload hides the order. One still being sent stays listed, as the
             // next case shows.
             r.statuses.snapshot.set(OutboundEntityKind::order, *o.id, OutboundEntityStatus::failed);
         },
         false},
        {"upload pending", [](OrderSnapshot& o, ReturnRig& r) {
             r.statuses.snapshot.set(OutboundEntityKind::order, *o.id, OutboundEntityStatus::sending);
         }, true},
        {"on the start date", [](OrderSnapshot& o, ReturnRig&) { o.createdAt = q("2026-02-01 00:00:01"); }, true},
        {"the day before", [](OrderSnapshot& o, ReturnRig&) { o.createdAt = q("2026-01-31 23:59:59"); }, false},
        {"on the end date", [](OrderSnapshot& o, ReturnRig&) { o.createdAt = q("2026-03-01 23:59:59"); }, true},
        {"on the end date, UTC text", [](OrderSnapshot& o, ReturnRig&) { o.createdAt = q("2026-03-01T20:00:00Z"); }, true},
        {"the day after", [](OrderSnapshot& o, ReturnRig&) { o.createdAt = q("2026-03-02 00:00:00"); }, false},
        {"no creation time", [](OrderSnapshot& o, ReturnRig&) { o.createdAt = q(""); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnRig rig;
        OrderSnapshot order = soldOrder(q("O1"), q("AB-1001"), q("2026-02-15 12:00:00"));
        // The change runs before the order is stored, so the database never holds the unaltered
        // one. A new rig for each case keeps upload statuses from carrying over.
        c.change(order, rig);
        rig.store(order);
        EXPECT_EQ(rig.listed(), c.listed ? QStringList{q("O1")} : QStringList{});
    }
}

TEST(ReturnList, allShopsWithoutAShop) {
    ReturnRig rig;
    rig.store(soldOrder(q("O1"), q("AB-1"), q("2026-02-15 12:00:00")));
    auto other = soldOrder(q("O2"), q("AB-2"), q("2026-02-16 12:00:00"));
    other.orderDetail->shopId = q("S2");
    rig.store(other);
    // No shop means no shop filter, so the S2 order appears too. Stored last and dated 16
    // February, O2 comes before O1 of the 15th.
    EXPECT_EQ(rig.listed({}, std::nullopt), (QStringList{q("O2"), q("O1")})) << "newest first";
}

TEST(ReturnList, search) {
    ReturnRig rig;
    auto main = saleProduct(q("PM"), 10, 5);
    rig.f.addProduct(ProductSnapshot(
        [] {
            // This product carries its code in its own record and has no further barcodes. N2
            // contains it, so "4780001" must find an order through the product on its line.
            ProductTableData p;
            p.id = q("PM");
            p.name = q("Tea");
            p.barcode = q("4780001");
            p.barcodeLower = q("4780001");
            return p;
        }(),
        {}));
    ProductTableData alt;
    alt.id = q("PA");
    alt.name = q("Sugar");
    // The reverse of the product above: no code in its own record, only one in the list of further
    // barcodes. Finding N3 by "ALT-77" shows that this list is searched as well.
    rig.f.addProduct(ProductSnapshot(alt, {ProductBarcodeTableData{q("PA"), q("ALT-77"), q("alt-77")}}));
    // Takes the order by value and returns it with a single line, whose id is built from the
    // order's, such as "N2-L1".
    auto withLine = [](OrderSnapshot o, const char* product) {
        o.orderDetail->orderItems = std::vector<OrderItemRecord>{lineOf(*o.id + q("-L1"), q(product), 1, 10)};
        return o;
    };
    rig.store(soldOrder(q("N1"), q("AB-1001"), q("2026-02-10 10:00:00")));
    rig.store(withLine(soldOrder(q("N2"), q("AB-2002"), q("2026-02-11 10:00:00")), "PM"));
    rig.store(withLine(soldOrder(q("N3"), q("AB-3003"), q("2026-02-12 10:00:00")), "PA"));
    // As a wildcard "%" would match all six orders, and so would "_" with its one arbitrary
    // character. Only these two numbers contain the signs themselves.
    rig.store(soldOrder(q("N4"), q("50%OFF"), q("2026-02-13 10:00:00")));
    rig.store(soldOrder(q("N5"), q("A_B"), q("2026-02-14 10:00:00")));
    auto other = soldOrder(q("N6"), q("AB-6006"), q("2026-02-15 10:00:00"));
    other.orderDetail->customer->name = q("Nodira Karimova");
    rig.store(other);
    struct Case {
        const char* search;
        QStringList expected;
    };
    // The dates rise from N1 to N6, so the empty search lists them newest first. Letter case must
    // not matter: "ab-1001" finds "AB-1001" and "karimova" finds "Nodira Karimova".
    const Case cases[] = {
        {"", {q("N6"), q("N5"), q("N4"), q("N3"), q("N2"), q("N1")}},
        {"ab-1001", {q("N1")}},
        {"ФИ-1001", {q("N1")}},  // typed with the Cyrillic layout on the keys of "AB-1001"
        {"4780001", {q("N2")}},
        {"ALT-77", {q("N3")}},
        {"%", {q("N4")}},
        {"_", {q("N5")}},
        {"karimova", {q("N6")}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(rig.listed(q(c.search)), c.expected);
    }
}

TEST(ReturnList, paging) {
    struct Case {
        int stored;
        int page;
        int limit;
        int shown;
    };
    // With 25 orders and 10 to a page, page 3 holds the last 5 and page 4 is empty. When
    // everything fits on one page, as 8 of 10 do, the page number is ignored and all 8 are shown
    // even for page 5.
    const Case cases[] = {{25, 1, 10, 10}, {25, 3, 10, 5}, {25, 4, 10, 0}, {8, 1, 10, 8}, {8, 2, 10, 8}, {8, 5, 10, 8}};
    ReturnRig rig;
    // One order a day, from O00 on 1 February to O24 on the 25th, so the end date alone decides
    // how many fall into the range.
    for (int i = 0; i < 25; ++i)
        rig.store(soldOrder(QStringLiteral("O%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("AB-%1").arg(i),
                            QStringLiteral("2026-02-%1 10:00:00").arg(i + 1, 2, 10, QLatin1Char('0'))));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " stored, page " << c.page);
        // The first 8 stored orders are those of 1 to 8 February.
        const QString end = c.stored == 8 ? q("2026-02-08") : q("2026-03-01");
        qint64 count = 0;
        const auto ids = rig.listed({}, q("S1"), c.page, c.limit, q("2026-02-01"), end, &count);
        // The count covers the whole range and not the page: page 3 shows 5 orders and still
        // reports 25.
        EXPECT_EQ(count, c.stored);
        EXPECT_EQ(ids.size(), c.shown);
    }
}

TEST(ReturnList, narrowRowsListTheSameOrdersAsFullRows) {
    ReturnRig rig;
    // A fixed seed keeps the generated orders the same from run to run, so a mismatch can be
    // reproduced.
    std::mt19937 random(20261217);
    const QStringList numbers{q("AB-1"), q("ab-12"), q("X%1"), q("Y_2"), q("ZZ")};
    const QStringList names{q("Ali"), q("Nodira"), q("Bob")};
    for (int i = 0; i < 120; ++i) {
        // The running number is appended, so "AB-1" becomes "AB-17" for order 17 and no two ids
        // are the same. The day stays between 1 and 28, which February has in any year.
        auto o = soldOrder(QStringLiteral("R%1").arg(i), numbers[random() % numbers.size()] + QString::number(i),
                           QStringLiteral("2026-02-%1 10:00:00").arg(random() % 28 + 1, 2, 10, QLatin1Char('0')));
        // The mix includes orders of another type, unpaid and deleted ones, so both queries have
        // orders to leave out and not just to match.
        o.orderType = QStringList{q("SALE"), q("RETURN"), q("EXCHANGE"), q("OTHER")}[random() % 4];
        if (random() % 5 == 0) o.isPaid = false;
        if (random() % 7 == 0) o.deleted = true;
        o.orderDetail->customer->name = names[random() % names.size()];
        if (random() % 3 == 0) o.orderDetail->customerId = q("CU2");
        rig.store(o);
    }
    const QStringList searches{q(""), q("ab"), q("%"), q("_"), q("1"), q("ali"), q("ФИ"), q("zz"), q("no")};
    for (const auto& search : searches) {
        for (const std::optional<QString>& customer : {std::optional<QString>(), std::optional(q("CU2"))}) {
            // "ФИ" is passed on as the Latin letters on the same keys. When there is nothing to
            // convert, an empty text goes along with the search.
            const QString mapped = latinFromCyrillicLayout(search).value_or(QString());
            const auto full = runSync(rig.orders.returnExchangeRows(q("C1"), customer, mapped, search));
            const auto narrow = runSync(rig.orders.returnExchangeList(q("C1"), customer, mapped, search));
            // The sizes have to agree before the loop indexes both lists by the same position.
            // Comparing place by place also requires the same order of rows.
            ASSERT_EQ(full.size(), narrow.size()) << search.toStdString();
            for (std::size_t i = 0; i < full.size(); ++i) {
                EXPECT_EQ(full[i].id, narrow[i].id);
                EXPECT_EQ(full[i].createdAt, narrow[i].createdAt);
                EXPECT_EQ(full[i].shopId, narrow[i].shopId);
            }
        }
    }
}

TEST(ReturnList, failedQueryIsReportedNotShownAsEmpty) {
    Localization::initialize(q("en"));
    ReturnRig rig;
    rig.store(soldOrder(q("O1"), q("AB-1"), q("2026-02-15 12:00:00")));
    // The later date comes before the shop and the earlier one after it. Both have the same type,
    // so the compiler would not notice if they were swapped.
    ReturnExchangeBloc bloc(rig.repository, QDateTime(QDate(2026, 3, 1), QTime(12, 0)), q("S1"),
                            QDateTime(QDate(2026, 2, 1), QTime(12, 0)));
    bloc.add(GetOrdersEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrdersStatus == Progress::success; }));
    EXPECT_EQ(bloc.state().maxOrdersCount, 1);
    // Dropped only after a first load has succeeded, so there are rows on the page to keep. The
    // search that follows cannot run without this table.
    rig.f.t.exec(q("DROP TABLE product_barcodes"));
    bloc.add(SetFilter{std::nullopt, std::nullopt, q("AB")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrdersStatus == Progress::failure; }));
    EXPECT_TRUE(bloc.state().errorMessage.contains(q("search order error"))) << bloc.state().errorMessage.toStdString();
    // The list still holds O1, so a failed search cannot be mistaken for one that found nothing.
    EXPECT_EQ(bloc.state().orders.size(), 1u) << "the rows shown before stay";
}

TEST(ReturnList, filterChangesReturnToTheFirstPage) {
    ReturnRig rig;
    for (int i = 0; i < 25; ++i)
        rig.store(soldOrder(QStringLiteral("O%1").arg(i), QStringLiteral("AB-%1").arg(i), q("2026-02-15 12:00:00")));
    ReturnExchangeBloc bloc(rig.repository, QDateTime(QDate(2026, 3, 1), QTime(12, 0)), q("S1"),
                            QDateTime(QDate(2026, 2, 1), QTime(12, 0)));
    // The first field is the page. Of 25 orders, page 3 shows 5, so a page holds 10.
    bloc.add(SetFilter{3});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrdersStatus == Progress::success && bloc.state().page == 3; }));
    EXPECT_EQ(bloc.state().orders.size(), 5u);
    // No page is given, yet the list has to go back from page 3 to page 1. "AB-1" matches AB-1 and
    // AB-10 to AB-19, 11 orders, which leaves a second page for the step below.
    bloc.add(SetFilter{std::nullopt, std::nullopt, q("AB-1")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrdersStatus == Progress::success && bloc.state().page == 1; }));
    EXPECT_EQ(bloc.state().search, q("AB-1"));
    bloc.add(SetFilter{2});
    // The page is awaited together with the success, because the success of the previous load may
    // still be standing when the event is added.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrdersStatus == Progress::success && bloc.state().page == 2; }));
    EXPECT_EQ(bloc.state().search, q("AB-1")) << "a page change keeps the filters";
}

}  // namespace return_list_test
