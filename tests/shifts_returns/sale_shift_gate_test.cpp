// The sale page as the sale routes compose it over a session scope, against the fake back office
// and the fake fiscal service: a closed shift shows the shift page in the sale page's place, and
// opening the shift there leads on to the sale.

#include "composed_session.h"

using namespace marvo;
using namespace marvo::test;

TEST(SaleShiftGate, aClosedShiftShowsTheShiftPageAndOpeningItThereLeadsToTheSale) {
    ComposedSession session;
    QMainWindow window;
    window.resize(1390, 900);
    NewSalePageArgument argument;
    argument.financeEnabled = true;
    argument.getUserFromApi = true;
    auto* page = dynamic_cast<NewSalePage*>(makeRoutedSalePage(session.locator, argument));
    ASSERT_NE(page, nullptr);
    window.setCentralWidget(page);
    window.show();

    // The gate finds the shift closed: the shift page stands in the sale's place.
    ASSERT_TRUE(waitUntil([&] { return page->shiftPage() != nullptr; }, 20000));
    EXPECT_EQ(page->stack()->currentIndex(), 0);
    auto* shiftPage = dynamic_cast<open_cashbox::OpenCashboxPage*>(page->shiftPage());
    ASSERT_NE(shiftPage, nullptr);
    EXPECT_TRUE(shiftPage->isVisible());
    EXPECT_EQ(shiftPage->selectedCashboxId(), q("CB1"));
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = shiftPage->controller().state();
        return s.getCashBoxesStatus == Progress::success && s.getCashboxStatus != Progress::inProgress;
    }));

    // Open: the fiscal Z-report first (the cashbox has a fiscal module), the opening, the join of
    // this device, then the sale page joins the new shift itself and shows the sale.
    QTest::mouseClick(shiftPage->findChild<WidgetButton*>(q("open_cashbox_button")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->stack()->currentIndex() == 2; }, 20000));
    EXPECT_EQ(session.fiscal.received.size(), 1u);
    EXPECT_EQ(session.server.hits(q("/v1/cashbox-history")), 1);
    // Once by the shift page, once by the sale page's own join.
    EXPECT_EQ(session.server.hits(q("/v1/cashbox-history-device")), 2);
    EXPECT_EQ(session.f.storage->historyId(), q("H-2"));
    ASSERT_TRUE(waitUntil([&] { return page->shiftPage() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return page->controller().state().order.orderId.has_value(); }, 10000));
}

TEST(SaleShiftGate, theClosedShiftNoticeOpensTheShiftPageAndAnswersTheJoinedShift) {
    ComposedSession session;
    session.shiftOpen = true;  // another device's shift is open: it is joined, not reopened
    QMainWindow window;
    window.resize(1390, 900);
    window.show();
    std::optional<std::optional<OpenedShift>> answered;
    auto run = [&]() -> QCoro::Task<> {
        auto opening = openShiftPage(session.locator, &window, q("S1"), q("CB1"));
        answered = co_await std::move(opening);
    };
    startDetached(run(), q("test: shift page"));
    open_cashbox::OpenCashboxPage* shiftPage = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* top : QApplication::topLevelWidgets())
            for (auto* w : top->findChildren<QWidget*>())
                if (auto* found = dynamic_cast<open_cashbox::OpenCashboxPage*>(w)) shiftPage = found;
        return shiftPage && shiftPage->controller().state().getCashboxStatus == Progress::success;
    }, 10000));
    settle(200);
    EXPECT_EQ(shiftPage->selectedCashboxId(), q("CB1"));
    QTest::mouseClick(shiftPage->findChild<WidgetButton*>(q("open_cashbox_button")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }, 20000));
    ASSERT_TRUE(answered->has_value());
    EXPECT_EQ((*answered)->historyId, q("H-1"));
    EXPECT_EQ((*answered)->cashboxId, q("CB1"));
    EXPECT_EQ(session.server.hits(q("/v1/cashbox-history")), 0);
    EXPECT_TRUE(session.fiscal.received.empty());
}

TEST(Screens, salePageShowingTheShiftPage) {
    ScreenShots shots;
    for (const QString& lang : {q("ru"), q("en")}) {
        Localization::setLocale(lang);
        ComposedSession session;
        RoutedSale sale(session, true);
        ASSERT_TRUE(waitUntil([&] { return sale.page->shiftPage() != nullptr; }, 20000));
        auto* shiftPage = dynamic_cast<open_cashbox::OpenCashboxPage*>(sale.page->shiftPage());
        ASSERT_TRUE(waitUntil([&] { return shiftPage->controller().state().getCashboxStatus == Progress::success; }));
        settle(300);
        shots.save(sale.window, q("sale_shift_gate"), lang);
    }
}
