// A grocery till whose sale the back office refuses: closing the shift from the quick sale's menu
// stops at the orders that failed to synchronise, and the dialog's way to them opens the sales
// history on its sync-error tab for the till's shop, where the refused sale is listed.
#include "cashier_day_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace refused_sale_day_test {

class RefusedSaleDay : public CashierDay {
protected:
    bool screensWanted() const override { return false; }

    QuickSalePage* quick = nullptr;

    void toTheQuickSale() {
        MainPage* shell = shellOf(sale);
        ASSERT_NE(shell, nullptr);
        shell->sideBar()->openEntry(0);
        shell->sideBar()->choose(AppPagesEnum::grocerySale);
        ASSERT_TRUE(waitUntil([&] { return (quick = findIn<QuickSalePage>(window.get())) != nullptr; }, 20000)) << route().toStdString();
        sale = findIn<NewSalePage>(window.get());
        ASSERT_NE(sale, nullptr);
        ASSERT_TRUE(waitUntil([&] { return quick->products()->tiles().rowCount() >= 12; }, 20000)) << "the favourites did not load";
    }

    // One favourite sold by the piece, paid in cash through the cart's switch; answers its order id.
    void sellOneFavouriteInCash(QString& orderId) {
        const auto& tiles = quick->products()->tiles();
        int row = -1;
        for (int r = 0; r < tiles.rowCount() && row < 0; ++r) {
            const QuickSaleTile& tile = tiles.at(r);
            if (tile.kind != QuickSaleTile::Kind::product || !tile.product) continue;
            for (const Json& p : company.products())
                if (idOf(p) == tile.product->id.value_or(QString()) && !p["is_scalable"].get<bool>() && !p["is_marked"].get<bool>())
                    row = r;
        }
        ASSERT_GE(row, 0) << "no favourite is sold by the piece";
        const GroceryBloc& bloc = quick->controller();
        QListView* grid = quick->products()->grid();
        const QRect at = grid->visualRect(grid->model()->index(row, 0));
        ASSERT_FALSE(at.isEmpty()) << "tile " << row << " is not on the screen";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_TRUE(waitUntil([&] { return bloc.state().activeCheque() && !bloc.state().activeCheque()->items.empty(); }, 10000))
            << flashes(window.get()).toStdString();
        orderId = bloc.state().activeCheque()->chequeId;
        click(cashOnTheSwitch(quick));
        click(quick->cart()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return !bloc.state().chequeIndexOf(orderId); }, 30000))
            << "the paid cheque is still open; " << flashes(window.get()).toStdString();
    }
};

TEST_P(RefusedSaleDay, closingTheShiftFromTheQuickSaleLeadsToTheRefusedSaleOnTheSyncErrorTab) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openShift());
    ASSERT_NO_FATAL_FAILURE(toTheQuickSale());
    // The back office refuses the next sale for good.
    const QString orders = QStringLiteral("/v2/order-offline");
    const int sent = server.hits(orders);
    server.failNext(orders, 400, 1, R"({"error": {"message": "the sale is refused"}})");
    QString refused;
    ASSERT_NO_FATAL_FAILURE(sellOneFavouriteInCash(refused));
    ASSERT_TRUE(waitUntil([&] { return server.hits(orders) > sent; }, 30000)) << seen(server).toStdString();
    phase("sale refused");

    // The quick sale's menu closes the shift: the dialog stops at the refused sale.
    QApplication::setActiveWindow(window.get());
    for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
    click(quick->findChild<CustomButton*>(QStringLiteral("grocery_section_menu")));
    ASSERT_TRUE(waitUntil([&] { return quick->leftPage() == QuickSaleLeftPage::actions; }, 5000));
    click(quick->findChild<MenuTile*>(QStringLiteral("grocery_action_close_shift")));
    QPointer<ExitCashboxDialog> exit;
    ASSERT_TRUE(waitUntil([&] { return (exit = findIn<ExitCashboxDialog>(window.get())) != nullptr; }, 5000));
    click(exit->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !exit || exit->view() == ExitCashboxDialog::View::errors; }, 30000))
        << "view " << static_cast<int>(exit->view()) << "; " << flashes(window.get()).toStdString();
    ASSERT_TRUE(exit) << "the dialog left the shift over the refused sale; " << flashes(window.get()).toStdString();
    EXPECT_TRUE(exit->errorsText()->text().contains(l10nPlural("SYNC_ERRORS_COUNT", 1))) << exit->errorsText()->text().toStdString();
    EXPECT_TRUE(company.shiftOpen(company.cashboxId(0))) << "the shift closed over a refused sale";
    EXPECT_EQ(company.orderDeliveries(refused), 0);

    // Its way to the errors: the sales history of the till's shop on the sync-error tab.
    auto* toErrors = exit->findChild<QWidget*>(QStringLiteral("exitGoToErrors"));
    ASSERT_NE(toErrors, nullptr);
    click(toErrors);
    sales_history::AllSalesPage* history = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (history = findIn<sales_history::AllSalesPage>(window.get())) != nullptr; }, 20000))
        << route().toStdString();
    EXPECT_EQ(route(), QStringLiteral("/allSales"));
    ASSERT_TRUE(app()->router().currentArgument().canConvert<AllSalesPageArgument>());
    const auto argument = app()->router().currentArgument().value<AllSalesPageArgument>();
    EXPECT_EQ(argument.userShopId, company.shopId(0));
    EXPECT_EQ(argument.userShopId, ServiceLocator::instance().get<LocalStorage>()->currentShopId().value_or(QString()));
    EXPECT_EQ(argument.tab, 5);
    EXPECT_EQ(history->controller().state().tab, 5);
    const auto listed = [&] {
        QStringList ids;
        for (const auto& row : history->rows().records())
            if (!row.isHeading()) ids << row.order->id.value_or(QString());
        return ids;
    };
    ASSERT_TRUE(waitUntil([&] { return history->controller().state().getOrdersStatus == Progress::success && listed() == QStringList{refused}; },
                          20000))
        << listed().join(u',').toStdString();
    // The strip marks the sync-error tab alone.
    const auto tabs = history->tabs()->tabWidgets();
    ASSERT_EQ(tabs.size(), 6);
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(!static_cast<WidgetButton*>(tabs[i])->params().color, i == 5) << "tab " << i;
    EXPECT_TRUE(history->isVisible());
    // The day ends with the page's figures read, nothing of it still on its way.
    ASSERT_TRUE(waitUntil([&] { return history->controller().state().getStatsStatus == Progress::success; }, 20000));
    phase("sync errors shown");
}

INSTANTIATE_TEST_SUITE_P(Russian, RefusedSaleDay, ::testing::Values("ru"), [](const auto& info) { return std::string(info.param); });

}  // namespace refused_sale_day_test
