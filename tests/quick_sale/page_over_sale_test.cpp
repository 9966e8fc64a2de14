// The quick-sale page over the real cart on a database file, driven from the keyboard as a
// cashier drives it.
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <memory>

#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/quick_sale_action_menu.h"
#include "features/quick_sale/presentation/same_barcode_chooser.h"
#include "quick_sale_over_sale.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/temp_folders.h"
#include "support/window_sizes.h"

namespace marvo::test::page_over_sale_test {
namespace {

const QString kShared = QStringLiteral("4780777");

// A key as the main window passes it on: on the key stream as it goes down (while whatever is
// open still covers the page), then to the focused widget.
void press(QuickSaleOverSale& w, int key) {
    w.keyStream.add(key);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : w.window.get(), static_cast<Qt::Key>(key));
    w.settle();
}

// Two products of the shop carry one barcode: the chooser opens from the keyboard, and only the
// product chosen goes into the cheque, once.
TEST(QuickSaleSameBarcode, aSharedCodeOpensTheChooserAndAddsTheProductChosen) {
    struct Case {
        const char* what;
        std::vector<int> keys;  // pressed while the chooser is open
        QString added;          // none: the cheque stays empty
    };
    const Case cases[] = {
        {"Enter takes the first row", {Qt::Key_Return}, QStringLiteral("p-a")},
        {"Down then Enter takes the second", {Qt::Key_Down, Qt::Key_Return}, QStringLiteral("p-b")},
        {"Down past the end stays on the last", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, QStringLiteral("p-b")},
        {"Escape adds nothing", {Qt::Key_Escape}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuickSaleOverSale w;
        w.store.put(shelfProduct(QStringLiteral("p-a"), kShared, 5));
        w.store.put(shelfProduct(QStringLiteral("p-b"), kShared, 5));
        w.openPage();
        w.scan(kShared);
        auto* chooser = sheetOver<SameBarcodeChooser>(*w.window);
        ASSERT_NE(chooser, nullptr) << "no chooser for a code two products share";
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == chooser; })) << "the chooser does not take the keys";
        for (int key : c.keys) press(w, key);
        ASSERT_TRUE(waitUntil([&] { return dialogsOver(*w.window).isEmpty(); })) << "the chooser stays open";
        w.settle();
        const auto& items = w.state().activeCheque()->items;
        if (c.added.isEmpty()) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items.front().id, c.added);
        EXPECT_DOUBLE_EQ(valueOf(items.front().measurementValue), 1);
        // The window's focus goes back to the search field (offscreen, no window manager gives
        // the window back its activation).
        EXPECT_EQ(w.window->focusWidget(), &w.search()) << "the next scan has nowhere to go";
    }
}

// Right and Left move the caret while the search field holds what the cashier typed; with the
// field empty they raise and lower the selected line.
TEST(QuickSaleArrowKeys, rightAndLeftMoveTheCaretWhileTheSearchHoldsText) {
    struct Case {
        const char* what;
        QString typed;
        std::vector<int> keys;
        double quantity;  // of the scanned line afterwards
        int caret;        // in the search field afterwards
    };
    const Case cases[] = {
        {"Right twice at the end of a typed search raises nothing", QStringLiteral("bread"), {Qt::Key_Right, Qt::Key_Right}, 1, 5},
        {"Left twice in a typed search moves the caret only", QStringLiteral("bread"), {Qt::Key_Left, Qt::Key_Left}, 1, 3},
        {"Left then Right in a typed search moves the caret only", QStringLiteral("bread"), {Qt::Key_Left, Qt::Key_Right}, 1, 5},
        {"Right with an empty search raises the line", QString(), {Qt::Key_Right, Qt::Key_Right}, 3, 0},
        {"Left with an empty search lowers the line", QString(), {Qt::Key_Right, Qt::Key_Left}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuickSaleOverSale w;
        w.store.put(shelfProduct(QStringLiteral("p-bread"), QStringLiteral("4780123"), 5));
        w.openPage();
        w.scan(QStringLiteral("4780123"));
        w.search().setFocus();
        QTest::keyClicks(&w.search(), c.typed);
        w.settle();
        for (int key : c.keys) press(w, key);
        ASSERT_EQ(w.state().activeCheque()->items.size(), 1U);
        EXPECT_DOUBLE_EQ(valueOf(w.state().activeCheque()->items.front().measurementValue), c.quantity);
        EXPECT_EQ(w.search().text(), c.typed);
        EXPECT_EQ(w.search().cursorPosition(), c.caret);
    }
}

// A click on the cart's empty area leaves the F keys selling the favourites.
TEST(QuickSaleFavouriteKeys, theFKeysSellAfterAClickOnTheCartsEmptyArea) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-milk"), QStringLiteral("4780555"), 5));
    GroceryFavorite milk;
    milk.entityId = QStringLiteral("p-milk");
    milk.product = goods(QStringLiteral("p-milk"), 5, 100);
    w.favourites.stored = {milk};
    w.favourites.server = {milk};
    w.openPage();
    // The page stands in a frame that takes the keyboard back from the screens, as the main
    // window's does: a click where no control takes the focus gives it to that frame.
    auto* frame = new QWidget(w.window.get());
    frame->setFocusPolicy(Qt::StrongFocus);
    layout::Column{w.page.data()}.margins(Space::none).attachTo(frame);
    w.window->layout()->addWidget(frame);
    w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    w.settle();
    ASSERT_EQ(w.favouritesState().favorites.size(), 1U);
    QListView* cart = w.page->cart()->lineList();
    const QPoint empty(cart->viewport()->width() / 2, cart->viewport()->height() - 10);
    QTest::mouseClick(cart->viewport(), Qt::LeftButton, {}, empty);
    w.settle();
    ASSERT_EQ(QApplication::focusWidget(), frame);
    press(w, Qt::Key_F1);
    press(w, Qt::Key_F1);
    ASSERT_EQ(w.state().activeCheque()->items.size(), 1U);
    EXPECT_DOUBLE_EQ(valueOf(w.state().activeCheque()->items.front().measurementValue), 2);
}

// The orders the drafts list shows: unpaid sales of the shop with lines.
QStringList draftIds(QuickSaleOverSale& w) {
    QStringList ids;
    const auto rows = runSync(w.store.db->dao<OrderDao>().draftPostponeRows(w.store.storage->companyId(), QString(), true, {},
                                                                            QString(), QStringLiteral("shop-1")));
    for (const auto& row : rows) ids << row.id;
    return ids;
}

// Closing the cash shift from the menu: the cheques with lines stay as drafts, and only once the
// shift is closed does the quick sale start empty; a cancelled exit keeps the cheques and says
// nothing. After a restart no cheque stands a second time beside its draft.
TEST(QuickSaleShiftClose, aClosedShiftLeavesNoChequeAndNoneTwiceAmongTheDrafts) {
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "the shift closed" : "the exit cancelled");
        TempFolders folders;
        const QString dir = folders.documents();
        auto w = std::make_unique<QuickSaleOverSale>(dir);
        w->store.put(shelfProduct(QStringLiteral("p-a"), QStringLiteral("4780001"), 5));
        w->store.put(shelfProduct(QStringLiteral("p-b"), QStringLiteral("4780002"), 5));
        int asked = 0;
        w->hostSetup = [&asked, closed](QuickSaleHost& host) {
            host.closeShift = [&asked, closed](QWidget*) -> QCoro::Task<bool> {
                ++asked;
                co_return closed;
            };
        };
        w->openPage();
        w->scan(QStringLiteral("4780001"));
        w->scan(QStringLiteral("4780001"));
        w->bloc->add(GroceryCreateChequeEvent{});
        w->settle();
        w->scan(QStringLiteral("4780002"));
        const QString first = w->state().cheques[0].chequeId;
        const QString second = w->state().cheques[1].chequeId;
        w->page->showLeftPage(QuickSaleLeftPage::actions);
        w->settle();
        auto* close = w->page->findChild<MenuTile*>(QStringLiteral("grocery_action_close_shift"));
        ASSERT_NE(close, nullptr);
        tap(close);
        ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
        w->settle();
        QStringList told;
        for (auto* bar : w->window->findChildren<AppFlashBar*>())
            if (bar->isVisible()) told << bar->message();
        const QString kept =
            Localization::text(QStringLiteral("GROCERY_CHEQUES_KEPT_AS_DRAFTS"), {{QStringLiteral("count"), QStringLiteral("2")}});
        EXPECT_EQ(draftIds(*w).size(), 2);
        EXPECT_TRUE(draftIds(*w).contains(first) && draftIds(*w).contains(second)) << draftIds(*w).join(u',').toStdString();
        if (!closed) {
            EXPECT_EQ(w->state().cheques.size(), 2U);
            EXPECT_FALSE(told.contains(kept)) << "a cancelled exit told of drafts";
            continue;
        }
        EXPECT_TRUE(told.contains(kept)) << told.join(u'|').toStdString();
        for (const auto& cheque : w->state().cheques) EXPECT_TRUE(cheque.items.empty()) << "a cheque with lines is left";
        w->flush();
        w.reset();
        w = std::make_unique<QuickSaleOverSale>(dir);
        w->start();
        for (const auto& cheque : w->state().cheques) {
            EXPECT_NE(cheque.chequeId, first);
            EXPECT_NE(cheque.chequeId, second);
        }
        EXPECT_EQ(draftIds(*w).size(), 2) << "a kept cheque left the drafts";
    }
}

// A cashbox changed on the sale page has its own payment types read for the quick payment.
TEST(QuickSalePaymentTypes, aNewCashboxHasItsPaymentTypesRead) {
    QuickSaleOverSale w;
    FakeTypes types;
    types.types = {cashType()};
    w.usePaymentTypes(borrowedBy(types));
    w.start();
    w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cb-1")});
    w.settle();
    GrocerySaleContext moved = w.context;
    moved.user->currentCashboxId = QStringLiteral("cb-2");
    w.contexts.add(moved);
    w.settle();
    EXPECT_EQ(types.asked, (std::vector<std::optional<QString>>{QStringLiteral("cb-1"), QStringLiteral("cb-2")}));
    // The same cashbox again reads nothing.
    w.contexts.add(moved);
    w.settle();
    EXPECT_EQ(types.asked.size(), 2U);
}

// A line of a sold order as the sales history gives it: its product with it.
OrderItemEntity soldOf(const QString& productId, double quantity) {
    OrderItemEntity item = soldLine(productId, quantity, 100);
    item.product.id = productId;
    item.product.name = QStringLiteral("Tea");
    return item;
}

// Yesterday's sale of three packs of tea, paid in cash, brought back.
OrderEntity soldTea() {
    OrderEntity order;
    order.id = QStringLiteral("parent-tea");
    order.orderNumber = QStringLiteral("P-1");
    OrderDetailEntity detail;
    detail.cashboxId = QStringLiteral("cb-1");
    detail.orderItems = std::vector{soldOf(QStringLiteral("p-tea"), 3)};
    order.orderDetail = detail;
    return order;
}

// Whether the order `id` is marked deleted (a missing one counts as deleted).
bool deleted(QuickSaleOverSale& w, const QString& id) {
    const auto order = runSync(w.store.db->dao<OrderDao>().get(id));
    return !order || order->deleted.value_or(false);
}

// An exchange whose last returned line is set to 0 keeps the new goods as a sale cheque of their
// own (its order made anew, the return order gone); a return without new goods closes.
TEST(QuickSaleExchange, theNewGoodsStayWhenTheLastReturnedLineGoesToZero) {
    for (const bool newGoods : {true, false}) {
        SCOPED_TRACE(newGoods ? "an exchange" : "a plain return");
        QuickSaleOverSale w;
        w.store.put(shelfProduct(QStringLiteral("p-tea"), QStringLiteral("4780300"), 5));
        w.store.put(shelfProduct(QStringLiteral("p-bread"), QStringLiteral("4780301"), 5));
        w.openPage();
        w.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-tea"), 2)}, soldTea(), {}, false});
        w.settle();
        ASSERT_EQ(w.state().activeCheque()->saleType, ChequeSaleType::returnSale);
        const QString returnId = w.state().activeCheque()->chequeId;
        const QString lineId = w.state().activeCheque()->returnItems.at(0).id.value_or(QString());
        if (newGoods) w.scan(QStringLiteral("4780301"));
        w.returns->add(GroceryReturnQuantityEvent{returnId, lineId, 0});
        w.settle();
        EXPECT_TRUE(deleted(w, returnId)) << "the emptied return order stays";
        ASSERT_EQ(w.state().cheques.size(), 1U);
        const auto& cheque = *w.state().activeCheque();
        EXPECT_NE(cheque.chequeId, returnId);
        EXPECT_EQ(cheque.saleType, ChequeSaleType::sale);
        EXPECT_TRUE(cheque.returnItems.empty());
        EXPECT_FALSE(deleted(w, cheque.chequeId));
        if (!newGoods) {
            EXPECT_TRUE(cheque.items.empty());
            continue;
        }
        ASSERT_EQ(cheque.items.size(), 1U) << "the exchange's new goods are gone";
        EXPECT_EQ(cheque.items.front().id, QStringLiteral("p-bread"));
    }
}

// A return cheque invites goods in exchange where its own lines go, and its pay button says
// whether it gives money back or goods in exchange.
TEST(QuickSaleExchange, aReturnChequeSaysWhatItPaysAndInvitesGoodsInExchange) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-tea"), QStringLiteral("4780300"), 5));
    w.store.put(shelfProduct(QStringLiteral("p-bread"), QStringLiteral("4780301"), 5));
    w.openPage();
    w.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-tea"), 2)}, soldTea(), {}, false});
    w.settle();
    auto* title = w.page->findChild<QLabel*>(QStringLiteral("grocery_empty_title"));
    auto* pay = w.page->findChild<CustomButton*>(QStringLiteral("grocery_pay"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(pay, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), l10n("GROCERY_EXCHANGE_EMPTY_TITLE"));
    EXPECT_TRUE(pay->params().text.startsWith(l10n("GROCERY_PAY_BUTTON_RETURN"))) << pay->params().text.toStdString();
    w.scan(QStringLiteral("4780301"));
    EXPECT_FALSE(title->isVisible());
    EXPECT_TRUE(pay->params().text.startsWith(l10n("GROCERY_PAY_BUTTON_EXCHANGE"))) << pay->params().text.toStdString();
}

// The marking codes edited on a returned line go with its new count.
TEST(QuickSaleExchange, aReturnedLinesEditedCodesFollowItsCount) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-tea"), QStringLiteral("4780300"), 5));
    w.start();
    w.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-tea"), 3)}, soldTea(), {}, false});
    w.settle();
    const GroceryChequeEntity cheque = *w.state().activeCheque();
    const QString lineId = cheque.returnItems.at(0).id.value_or(QString());
    const std::vector<QString> codes{QStringLiteral("010478000000030021AAA"), QStringLiteral("010478000000030021BBB")};
    w.returns->add(GroceryReturnQuantityEvent{cheque.chequeId, lineId, 2, codes});
    w.settle();
    const auto& line = w.state().activeCheque()->returnItems.at(0);
    EXPECT_DOUBLE_EQ(valueOf(line.returnedMeasurementValue), 2);
    EXPECT_EQ(line.markingCodes, std::optional(codes));
}

// The menu says under its title which cashbox, shop and cashier it acts for.
// The notices raised over the window and still up.
QStringList noticesOver(QuickSaleOverSale& w) {
    QStringList told;
    for (auto* bar : w.window->findChildren<AppFlashBar*>())
        if (bar->isVisible()) told << bar->message();
    return told;
}

// The shift closed from the menu with a continued postponed sale, a sale, a return and an exchange
// open: the sales go to the drafts and postponed list; the return and the exchange, which that
// list cannot hold, stay open as cheques,
// and the cashier is told of both. The controller keeps the cashier's rights, and when the quick
// sale shows again for the next shift it starts anew and sells.
TEST(QuickSaleShiftClose, returnsAndExchangesStayOpenAndTheNextShiftSells) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-tea"), QStringLiteral("4780300"), 5));
    w.store.put(shelfProduct(QStringLiteral("p-bread"), QStringLiteral("4780301"), 5));
    int closings = 0;
    int starts = 0;
    w.hostSetup = [&](QuickSaleHost& host) {
        host.closeShift = [&closings](QWidget*) -> QCoro::Task<bool> {
            ++closings;
            co_return true;
        };
        host.startSelling = [&] {
            ++starts;
            w.bloc->add(GroceryInitialEvent{});
            w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cb-1")});
            w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
        };
    };
    w.openPage();
    // A sale postponed and continued: its order waits in the postponed list all along.
    w.scan(QStringLiteral("4780300"));
    const QString parked = w.state().activeCheque()->chequeId;
    w.bloc->add(GroceryPostponeEvent{QString(), QStringLiteral("2027-01-02 10:00:00"), QStringLiteral("cb-1"), QStringLiteral("Till 1"),
                                     false});
    w.settle();
    ASSERT_FALSE(w.state().chequeIndexOf(parked).has_value());
    w.bloc->add(GroceryRestoreOrderEvent{dbOrderToEntity(w.store.order(parked)), true});
    w.settle();
    ASSERT_EQ(w.state().activeCheque()->chequeId, parked);
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    w.scan(QStringLiteral("4780301"));
    const QString sale = w.state().activeCheque()->chequeId;
    w.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-tea"), 1)}, soldTea(), {}, false});
    w.settle();
    const QString returned = w.state().activeCheque()->chequeId;
    OrderEntity secondSale = soldTea();
    secondSale.id = QStringLiteral("parent-tea-2");
    secondSale.orderNumber = QStringLiteral("P-2");
    w.returns->add(GroceryCreateReturnEvent{{soldOf(QStringLiteral("p-tea"), 1)}, secondSale, {}, false});
    w.settle();
    w.scan(QStringLiteral("4780301"));
    const QString exchanged = w.state().activeCheque()->chequeId;
    ASSERT_EQ(w.state().cheques.size(), 4U);
    ASSERT_FALSE(w.state().activeCheque()->items.empty()) << "the second return took no goods in exchange";
    const auto rights = w.state().permissions;
    ASSERT_FALSE(rights.empty());

    w.page->showLeftPage(QuickSaleLeftPage::actions);
    w.settle();
    auto* close = w.page->findChild<MenuTile*>(QStringLiteral("grocery_action_close_shift"));
    ASSERT_NE(close, nullptr);
    tap(close);
    ASSERT_TRUE(waitUntil([&] { return closings == 1; }));
    w.settle();
    const QStringList told = noticesOver(w);
    const auto count = [](const char* key, int n) {
        return Localization::text(QString::fromLatin1(key), {{QStringLiteral("count"), QString::number(n)}});
    };
    EXPECT_TRUE(told.contains(count("GROCERY_CHEQUES_KEPT_AS_DRAFTS", 2))) << told.join(u'|').toStdString();
    EXPECT_TRUE(told.contains(count("GROCERY_CHEQUES_KEPT_OPEN", 2))) << told.join(u'|').toStdString();
    EXPECT_EQ(draftIds(w), QStringList{sale});
    EXPECT_EQ(w.store.order(parked).parkStatus.value_or(QString()), QStringLiteral("active")) << "the postponed sale left its list";
    QStringList open;
    for (const auto& cheque : w.state().cheques) open << cheque.chequeId;
    EXPECT_EQ(open, (QStringList{returned, exchanged}));
    EXPECT_EQ(w.state().permissions, rights) << "the reset dropped the cashier's rights";
    EXPECT_EQ(starts, 0) << "started again before the next shift";

    // The sale page shows its shift page, then the quick sale again for the next shift.
    w.page->hide();
    w.settle();
    w.page->show();
    w.settle();
    EXPECT_EQ(starts, 1);
    open.clear();
    for (const auto& cheque : w.state().cheques) open << cheque.chequeId;
    EXPECT_EQ(open, (QStringList{returned, exchanged})) << "the kept cheques did not outlive the start";
    tap(w.page->findChild<CustomButton*>(QStringLiteral("grocery_new_cheque")));
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 3U);
    w.scan(QStringLiteral("4780300"));
    const auto* sold = w.state().activeCheque();
    ASSERT_NE(sold, nullptr);
    ASSERT_EQ(sold->items.size(), 1U) << "the next shift's scan reached no cheque";
    EXPECT_EQ(sold->items[0].id.value_or(QString()), QStringLiteral("p-tea"));
    // Shown again later (another page visited), the quick sale does not start twice.
    w.page->hide();
    w.page->show();
    w.settle();
    EXPECT_EQ(starts, 1);
}

TEST(QuickSaleMenu, theMenuNamesItsCashboxShopAndCashier) {
    QuickSaleOverSale w;
    w.context.user->firstName = QStringLiteral("Dilnoza");
    w.context.user->lastName = QStringLiteral("Rashidova");
    w.context.shop.name = QStringLiteral("Chorsu");
    CashboxEntity till;
    till.id = QStringLiteral("cb-1");
    till.name = QStringLiteral("Till 1");
    w.context.cashBoxes = {till};
    w.openPage();
    w.page->showLeftPage(QuickSaleLeftPage::actions);
    w.settle();
    auto* subtitle = w.page->findChild<QLabel*>(QStringLiteral("grocery_action_subtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->text(), QStringLiteral("Till 1 • Chorsu • Dilnoza Rashidova"));
}

}  // namespace
}  // namespace marvo::test::page_over_sale_test
