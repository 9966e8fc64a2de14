// Drafts and postponed orders over a real database file: park statuses in an injected clock, the
// lists and their shop, the change-driven refresh of the shown page, and deletion with the stock
// it gives back.

#include <gtest/gtest.h>

#include "draft_support.h"
#include "screen_support.h"

namespace drafts_test {

using namespace marvo;
using namespace marvo::draft_postpone;
using namespace marvo::test;

namespace {

// Decodes as UTF-8 because some literals hold Cyrillic text, which a Latin-1 conversion would
// garble.
QString q(const char* text) { return QString::fromUtf8(text); }
// The fixture's clock stands at 2026-03-01 10:00 local time.

QStringList idsOf(const OrdersResponseEntity& answer) {
    QStringList ids;
    for (const auto& o : answer.orders) ids << o.id.value_or(QString());
    return ids;
}

}  // namespace

// getOrders itself recomputes the statuses and writes them to the database, so each case stores
// one status, asks for the list and reads the order back. Where a change is due, the stored status
// differs from the expected one, so a missing update fails the case.
TEST(Drafts, parkStatusFollowsTheClock) {
    struct Case {
        const char* name;
        const char* futureTime;
        std::optional<bool> paid;
        const char* stored;
        const char* expected;
    };
    // The boundary is exact: with the clock at 10:00:00, a time of 10:00:00 is still active and
    // 09:59:59 is expired. The UTC case holds in whatever zone the test runs: even at UTC+14,
    // 10:00 on 1 March is 20 hours after midnight UTC of 28 February.
    const Case cases[] = {
        {"paid: completed whatever the date", "2020-01-01 00:00:00", true, "active", "completed"},
        {"unpaid, later today", "2026-03-01 18:00:00", false, "expired", "active"},
        {"unpaid, due this very second", "2026-03-01 10:00:00", false, "expired", "active"},
        {"unpaid, a second ago", "2026-03-01 09:59:59", false, "active", "expired"},
        {"unpaid, server time in UTC", "2026-02-28T00:00:00Z", false, "active", "expired"},
        {"paid flag unknown: left alone", "2020-01-01 00:00:00", std::nullopt, "active", "active"},
        {"unreadable time: skipped, not a failure", "next tuesday", false, "active", "active"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DraftRig rig;
        rig.store(postponedOrder(q("P"), q(c.futureTime), c.paid, q(c.stored)));
        // A second, well-formed order shows that one with an unreadable time or no paid flag
        // doesn't stop the list: both are counted.
        rig.store(postponedOrder(q("OK"), q("2026-03-02 10:00:00")));
        const auto answer = runSync(rig.repository.getOrders(q(""), false, 10, {}, 1, q("S1")));
        EXPECT_EQ(rig.parkStatus(q("P")), q(c.expected));
        EXPECT_EQ(answer.count, 2) << "the list is served";
    }
}

// D1 and D2 are the drafts of S1; D3 belongs to S2, D4 has no lines and SOLD is not a draft. Among
// the postponed orders P2 is stored as active but was due on 1 February, so it is listed as
// expired. P1, P2 and P3 remain once the deleted P4 and S2's P5 drop out.
TEST(Drafts, whichOrdersAreListed) {
    DraftRig rig;
    rig.store(draftOrder(q("D1"), q("2026-02-20 09:00:00")));
    rig.store(draftOrder(q("D2"), q("2026-02-21 09:00:00")));
    auto otherShop = draftOrder(q("D3"));
    otherShop.orderDetail->shopId = q("S2");
    rig.store(otherShop);
    auto empty = draftOrder(q("D4"));
    empty.orderDetail->orderItems = std::vector<OrderItemRecord>{};
    rig.store(empty);
    rig.store(soldOrder(q("SOLD"), q("AB-1"), q("2026-02-20 10:00:00")));
    rig.store(postponedOrder(q("P1"), q("2026-03-05 10:00:00")));
    rig.store(postponedOrder(q("P2"), q("2026-02-01 10:00:00")));
    rig.store(postponedOrder(q("P3"), q("2026-03-05 10:00:00"), true, q("completed")));
    auto deleted = postponedOrder(q("P4"), q("2026-03-05 10:00:00"));
    deleted.deleted = true;
    rig.store(deleted);
    auto elsewhere = postponedOrder(q("P5"), q("2026-03-05 10:00:00"));
    elsewhere.orderDetail->shopId = q("S2");
    rig.store(elsewhere);

    EXPECT_EQ(idsOf(runSync(rig.repository.getOrders(q(""), true, 10, {}, 1, q("S1")))), (QStringList{q("D2"), q("D1")}))
        << "drafts of this shop only";
    EXPECT_EQ(idsOf(runSync(rig.repository.getOrders(q(""), false, 10, {q("active"), q("expired")}, 1, q("S1")))).size(), 2);
    EXPECT_EQ(idsOf(runSync(rig.repository.getOrders(q(""), false, 10, {}, 1, q("S1")))).size(), 3)
        << "no status chosen lists all three kinds";
    EXPECT_EQ(rig.parkStatus(q("P4")), q("active")) << "deleted, yet recomputed; still active (5 March)";
    EXPECT_EQ(idsOf(runSync(rig.repository.getOrders(q(""), false, 10, {}, 1, q("S1"), q("pp-p1")))), QStringList{q("P1")});
    EXPECT_EQ(idsOf(runSync(rig.repository.getOrders(q(""), false, 10, {}, 1, q("S1"), q("ЗЗ-З1")))), QStringList{q("P1")})
        << "the number typed on the Cyrillic layout";
    // Both ends of the range are inclusive, and the end is not cut at midnight: with 21 February
    // as first and last day, D2, created that day at 09:00, is found and D1 of the 20th is not.
    EXPECT_EQ(idsOf(runSync(rig.repository.getOrders(q(""), true, 10, {}, 1, q("S1"), {}, QDate(2026, 2, 21),
                                                     QDate(2026, 2, 21)))),
              QStringList{q("D2")})
        << "creation day range";
}

TEST(Drafts, paging) {
    DraftRig rig;
    for (int i = 0; i < 23; ++i)
        rig.store(postponedOrder(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), q("2026-03-05 10:00:00")));
    // 23 orders at 10 a page make 10, 10 and 3. count is the total of matches, not the size of the
    // page, so it stays 23 on page 4, where no orders are left.
    const auto third = runSync(rig.repository.getOrders(q(""), false, 10, {}, 3, q("S1")));
    EXPECT_EQ(third.count, 23);
    EXPECT_EQ(third.orders.size(), 3u);
    const auto beyond = runSync(rig.repository.getOrders(q(""), false, 10, {}, 4, q("S1")));
    EXPECT_EQ(beyond.count, 23);
    EXPECT_TRUE(beyond.orders.empty());
}

TEST(Drafts, tenChangesDuringAReadGiveOneMoreRead) {
    DraftRig rig;
    rig.store(postponedOrder(q("P1"), q("2026-03-05 10:00:00")));
    std::vector<std::vector<OrderSnapshot>> delivered;
    auto stream = rig.client.watchOrders([] { return QStringList{q("P1")}; });
    auto sub = stream.listen([&](const std::vector<OrderSnapshot>& orders) { delivered.push_back(orders); });
    settle();
    EXPECT_EQ(rig.client.refreshReads(), 0) << "nothing is read on subscription";
    // Eleven writes queued at once on the database worker: the first one's notice starts a read
    // that runs after the other ten, whose notices all arrive while it waits.
    std::vector<QCoro::Task<>> writes;
    // The tasks are collected here and awaited only afterwards. Awaiting each put inside this loop
    // would let its notice be handled before the next write, and the reads would no longer merge
    // into two.
    for (int i = 0; i < 11; ++i) {
        auto order = postponedOrder(q("P1"), q("2026-03-05 10:00:00"));
        order.orderDetail->comment = QStringLiteral("change %1").arg(i);
        writes.push_back(rig.orders.put(order));
    }
    for (auto& w : writes) runSync(std::move(w));
    ASSERT_TRUE(waitUntil([&] { return rig.client.refreshReads() == 2 && delivered.size() == 2; }));
    // Goes on waiting after the expected two reads, so that a surplus third one would show up in
    // the count.
    settle(200);
    EXPECT_EQ(rig.client.refreshReads(), 2);
    ASSERT_EQ(delivered.back().size(), 1u);
    EXPECT_EQ(delivered.back()[0].orderDetail->comment, q("change 10"));
}

TEST(Drafts, refreshUpdatesTheShownPostponedPage) {
    DraftRig rig;
    rig.store(postponedOrder(q("P1"), q("2026-03-05 10:00:00")));
    rig.store(postponedOrder(q("P2"), q("2026-03-05 10:00:00")));
    DraftPostponeBloc bloc(rig.repository, q("S1"));
    // Shows one order out of two with the same due time, so the test takes the id from the state
    // instead of assuming which one is on the page.
    bloc.add(GetPostpones{1, 1});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getPostponesStatus == Progress::success; }));
    ASSERT_EQ(bloc.state().postpones.size(), 1u);
    const QString shown = bloc.state().postpones[0].first;
    auto changed = *runSync(rig.orders.get(shown));
    changed.orderDetail->comment = q("changed elsewhere");
    rig.store(changed);
    // No second GetPostpones is sent, so the new comment has to reach the state through the change
    // notice of the write.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().postpones[0].second.orderDetail->comment == q("changed elsewhere"); }));
    bloc.close();
}

// The order's line is 2 pieces of P1. A draft moves nothing (10 and 4), an unpaid postponed order
// moves 2 from inactive to active (10 + 2 = 12, 4 - 2 = 2), and a completed one adds 2 to active
// alone (12 and 4).
TEST(Drafts, deleteGivesBackWhatTheOrderHolds) {
    struct Case {
        const char* name;
        OrderSnapshot order;
        double active;
        double inactive;
    };
    // 10 in active stock, 4 in inactive stock (of which 2 parked by an unpaid postponed order).
    const Case cases[] = {
        {"draft: took nothing", draftOrder(q("X")), 10, 4},
        {"unpaid postponed: parked quantity back from inactive", postponedOrder(q("X"), q("2026-03-05 10:00:00")), 12, 2},
        {"completed postponed: sold quantity back",
         postponedOrder(q("X"), q("2026-02-05 10:00:00"), true, q("completed")), 12, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DraftRig rig;
        rig.f.t.exec(q("INSERT INTO products (id, product_type_id) VALUES ('P1', '69e939aa-9b8f-46a9-b605-8b2675475b7b');"
                       "INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value, "
                       "total_inactive_measurement_value) VALUES ('P1', 'S1', 10, 4)"));
        rig.store(c.order);
        DraftPostponeBloc bloc(rig.repository, q("S1"));
        bloc.add(DeleteOrder{q("X")});
        ASSERT_TRUE(waitUntil([&] { return bloc.state().deleteOrderStatus == Progress::success; }));
        const auto stock = [&](const char* column) {
            return std::get<double>(rig.f.t.scalar(
                QStringLiteral("SELECT %1 FROM product_shop_stocks WHERE product_id = 'P1'").arg(q(column))));
        };
        EXPECT_DOUBLE_EQ(stock("total_active_measurement_value"), c.active);
        EXPECT_DOUBLE_EQ(stock("total_inactive_measurement_value"), c.inactive);
        // Deletion marks the row and keeps it, so the order can still be read back by its id.
        EXPECT_TRUE(runSync(rig.orders.get(q("X")))->deleted.value_or(false));
        bloc.close();
    }
}

TEST(Drafts, openingClearsTheCustomerAndAnnouncesItsLookup) {
    DraftRig rig;
    rig.store(draftOrder(q("D1")));
    DraftPostponeBloc bloc(rig.repository, q("S1"));
    bloc.add(GetOrder{q("D1")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrderStatus == Progress::success; }));
    // The order's success must already come with the lookup marked inProgress: otherwise this wait
    // could end on the earlier status, before the failure expected below is there.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getCustomerStatus != Progress::inProgress; }));
    EXPECT_EQ(bloc.state().getCustomerStatus, Progress::failure) << "CU1 is not stored";
    EXPECT_EQ(bloc.state().customer, std::nullopt);
    bloc.close();
}

}  // namespace drafts_test
