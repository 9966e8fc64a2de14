// The sale page as routed opens the return list and the drafts sheet over the session's real
// stores; what the cashier picks there becomes the return lines, or the restored order, of the
// sale.

#include <QCheckBox>
#include <QTest>

#include <cstdlib>

#include "composed_session.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "draft_support.h"
#include "features/sale/di/sale_screen_registration.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "support/fake_clock.h"

namespace sale_pick_test {

using namespace marvo;
using namespace marvo::test;

namespace {

// Works on this computer's local time, and a negative argument gives a moment ahead: daysAgo(-1)
// is this time tomorrow.
QString daysAgo(int days) { return QDateTime::currentDateTime().addDays(-days).toString(q("yyyy-MM-dd HH:mm:ss")); }

// Picks a page by its C++ type with dynamic_cast, so no object name is needed. A page that exists
// but is hidden counts as absent, which lets the tests use null both for "not open yet" and for
// "closed again". The root itself is not examined, only its descendants.
template <typename T>
T* shown(QWidget& root) {
    for (auto* w : root.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(w); found && found->isVisible()) return found;
    return nullptr;
}

// The sale page on its sale view with an open order.
void waitForSale(RoutedSale& sale) {
    // An ASSERT macro returns from the enclosing function, so this helper has to return void. The
    // order id is awaited together with the view index, because the stack may show the sale before
    // an order exists.
    ASSERT_TRUE(waitUntil([&] {
        return sale.page->stack()->currentIndex() == 2 && sale.page->controller().state().order.orderId.has_value();
    }, 20000));
    settle(200);
}

}  // namespace

TEST(SalePicks, theReturnPickedOnTheListBecomesTheReturnLinesOfTheSale) {
    ComposedSession session;
    auto sold = soldOrder(q("N1"), q("AB-1001"), daysAgo(1));
    sold.orderDetail->orderItems =
        std::vector<OrderItemRecord>{lineOf(q("N1-L1"), q("P1"), 3, 12000), lineOf(q("N1-L2"), q("P2"), 1.5, 8000)};
    // Agrees with the two lines above: 3 x 12000 + 1.5 x 8000 = 36000 + 12000 = 48000. Change a
    // line and this total has to follow.
    sold.orderDetail->totalPrice = 48000.0;
    runSync(session.f.t.db->dao<OrderDao>().put(sold));
    // A sale of another shop: without "return-from-another-store" it is not offered.
    auto elsewhere = soldOrder(q("N2"), q("AB-1002"), daysAgo(2));
    elsewhere.orderDetail->shopId = q("S2");
    runSync(session.f.t.db->dao<OrderDao>().put(elsewhere));
    RoutedSale sale(session, false);
    waitForSale(sale);

    QTest::mouseClick(sale.page->findChild<CustomButton*>(q("saleReturn")), Qt::LeftButton);
    return_exchange::ReturnExchangePage* list = nullptr;
    // `list` is looked up again on every poll, and the && keeps the controller from being read
    // while the page is not there. The status is awaited too, since an order count read before the
    // load ends would prove nothing.
    ASSERT_TRUE(waitUntil([&] {
        list = shown<return_exchange::ReturnExchangePage>(sale.window);
        return list && list->controller().state().getOrdersStatus == Progress::success;
    }, 10000));
    settle(300);
    // Both stored orders are recent, so a count of one shows that N2 was left out because of its
    // shop. The row looked up next confirms that N1 is the one that stayed.
    ASSERT_EQ(list->controller().state().orders.size(), 1u);
    auto* row = list->findChild<OrderItemWidget*>(q("return_row_N1"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->findChild<WidgetButton*>(), Qt::LeftButton);
    return_exchange::ReturnOrderPage* order = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        order = shown<return_exchange::ReturnOrderPage>(sale.window);
        return order && order->controller().state().getOrderStatus == Progress::success;
    }));
    settle(300);
    // Only the second line is ticked. The sale must therefore end up with one return line, for P2,
    // although the sold order has two.
    auto* box = order->findChild<QWidget*>(q("return_line_N1-L2"))->findChild<QCheckBox*>();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    settle();
    QTest::mouseClick(order->confirmButton(), Qt::LeftButton);

    // A function instead of a stored reference: each poll below asks the controller for its
    // current state.
    const auto& state = [&]() -> const SaleState& { return sale.page->controller().state(); };
    ASSERT_TRUE(waitUntil([&] { return state().returnItems.size() == 1; }, 10000));
    EXPECT_EQ(state().returnItems.front().productId, q("P2"));
    EXPECT_EQ(state().returnOrder.id, q("N1"));
    // Confirming has to close the list underneath as well, not just the order page on top of it.
    EXPECT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>(sale.window) == nullptr; }));
}

// Sales are stamped on the shop's clock (the company's offset). When that clock already shows
// tomorrow, the evening's sales must still be offered for return: the list counts the shop's days.
TEST(SalePicks, theReturnListCountsTheShopsDays) {
    const QDateTime evening(QDate::currentDate(), QTime(22, 0));
    FakeClock clock(evening);
    Clock::setInstance(&clock);
    // Locals are destroyed in reverse order, so the session and the sale page declared further
    // down go first, while the fake clock is still installed. Then this guard uninstalls the
    // clock, and only after that is `clock` itself destroyed. Moving the guard below the session,
    // or above `clock`, would break that order.
    struct Restore {
        ~Restore() { Clock::setInstance(nullptr); }
    } restore;
    // Five hours ahead of this computer: 03:00 of the next day at the shop.
    const int shopOffset = evening.offsetFromUtc() + 5 * 3600;
    // The sign is written apart and the digits come from the absolute value. On a computer at
    // UTC+3 the shop offset is 28800 s and gives "+08:00"; at UTC-7:30 it is -9000 s and gives
    // "-02:30".
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(shopOffset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                             .arg(std::abs(shopOffset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(shopOffset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    // Shifting the UTC time by the offset makes the value read as the shop's wall clock, so date()
    // and toString() below give the shop's day and hour without a time zone conversion.
    const QDateTime atShop = evening.toUTC().addSecs(shopOffset);
    ASSERT_EQ(atShop.date(), evening.date().addDays(1));
    ComposedSession session;
    // The zone and the order are both stored before the sale page is built, so nothing is loaded
    // under another zone.
    runSync(session.f.storage->setTimeZone(zone));
    runSync(session.f.t.db->dao<OrderDao>().put(
        soldOrder(q("N1"), q("AB-1001"), atShop.toString(q("yyyy-MM-dd HH:mm:ss")))));
    RoutedSale sale(session, false);
    waitForSale(sale);

    QTest::mouseClick(sale.page->findChild<CustomButton*>(q("saleReturn")), Qt::LeftButton);
    return_exchange::ReturnExchangePage* list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = shown<return_exchange::ReturnExchangePage>(sale.window);
        return list && list->controller().state().getOrdersStatus == Progress::success;
    }, 10000));
    const auto& state = list->controller().state();
    // The period must end on the shop's date, which is tomorrow for this computer; ending on the
    // computer's date would cut the sale off.
    EXPECT_EQ(state.endDate.date(), atShop.date()) << zone.toStdString();
    ASSERT_EQ(state.orders.size(), 1u) << "a sale stamped " << atShop.toString(Qt::ISODate).toStdString()
                                       << " on the shop's clock (" << zone.toStdString() << ") is not offered";
    EXPECT_EQ(state.orders.front().id, q("N1"));
}

TEST(SalePicks, aPostponedOrderCompletedOnTheDraftsSheetIsRestoredIntoTheCart) {
    ComposedSession session({"order-return", "cashbox-shifts", "manual-discount", "delay-finish"});
    auto parked = postponedOrder(q("PO1"), daysAgo(-1));
    // The order is created yesterday, while the date handed to postponedOrder lies one day ahead.
    parked.createdAt = daysAgo(1);
    runSync(session.f.t.db->dao<OrderDao>().put(parked));
    RoutedSale sale(session, false);
    waitForSale(sale);

    QTest::mouseClick(sale.page->findChild<CustomButton*>(q("salePostponedOrders")), Qt::LeftButton);
    draft_postpone::DraftPostponePage* list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = shown<draft_postpone::DraftPostponePage>(sale.window);
        return list && list->controller().state().getPostponesStatus == Progress::success;
    }, 10000));
    settle(300);
    list->selectTab(1);  // the postponed orders
    settle(200);
    list->openOrder(q("PO1"));
    draft_postpone::SingleDraftPostponePage* detail = nullptr;
    // The visible detail page alone is not enough: the progress of loading its order is kept by
    // the list's controller, so that is where the wait looks for success.
    ASSERT_TRUE(waitUntil([&] {
        detail = shown<draft_postpone::SingleDraftPostponePage>(sale.window);
        return detail && list->controller().state().getOrderStatus == Progress::success;
    }));
    settle(300);
    QTest::mouseClick(detail->findChild<CustomButton*>(q("draft_complete")), Qt::LeftButton);

    const auto& state = [&]() -> const SaleState& { return sale.page->controller().state(); };
    // The sale already had an open order of its own after waitForSale, so merely having an order
    // id would prove nothing; the wait compares it with the parked order's id.
    ASSERT_TRUE(waitUntil([&] { return state().order.orderId == q("PO1"); }, 10000));
    EXPECT_TRUE(state().isOrderPostpone);
    EXPECT_DOUBLE_EQ(state().order.quantityOf(q("P1")), 2);
    EXPECT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>(sale.window) == nullptr; }));
}

TEST(SaleScreenSessionServices, aFailedCustomerSearchRaisesWhereOneWithoutMatchesGivesNone) {
    ComposedSession session;
    auto services = makeSaleScreenServices(session.locator);
    // Run first on the intact store, to show that an unmatched search ends normally with an empty
    // result.
    const auto none = runSync(services->searchCustomers(q("nobody"), 1));
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.rows.empty());
    // The store breaks under the search: the screen must hear of it, not see "no matches".
    runSync(session.f.t.db->write({"customer_cards"}, [](Sql& sql) { sql.exec(q("DROP TABLE customer_cards")); }));
    // The same search text and page as before, so the dropped table is the only difference that
    // can turn the empty result into an exception.
    EXPECT_ANY_THROW(runSync(services->searchCustomers(q("nobody"), 1)));
}

}  // namespace sale_pick_test
