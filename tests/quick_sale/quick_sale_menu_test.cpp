/*
 * Drives the quick sale's action menu and the cart's pay button through mouse clicks and checks
 * what becomes of the cheques, the left page and the tiles. Most tests build a QuickSalePageWorld,
 * put coroutine lambdas in its host in place of the dialogs and the payment screen, and arrange
 * cheques before opening the page. The host is handed to the page in open(), so a lambda has to be
 * set before that call. Handlers run asynchronously, so checks come after settle() or waitUntil().
 * The scale switch is tested apart, as a single row over a database.
 */
#include <QLabel>
#include <QMouseEvent>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "core/services/localization/localization.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "features/quick_sale/presentation/quick_sale_action_menu.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo::test::quick_sale_menu_test {
namespace {

// The null check leaves only this helper, not the calling test: with a missing button the test is
// marked failed and its next lines still run. One round of events follows the click, which may not
// be enough for a coroutine it starts, so callers settle or wait before they look at the result.
void press(QWidget* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QApplication::processEvents();
}

// Switches the left page to the menu before it searches, so a later check of leftPage() tells
// whether the action itself left the menu. Gives null when no MenuTile has this object name;
// callers pass the result to press() or assert on it.
MenuTile* menuEntry(QuickSalePageWorld& t, const char* name) {
    t.page->showLeftPage(QuickSaleLeftPage::actions);
    t.settle();
    return t.page->findChild<MenuTile*>(QString::fromLatin1(name));
}

// The order holds three teas while the return tests give back two, so a returned quantity of 2 can
// only come from the picked line and not from the order. Tests that need a postponed order take
// this one and replace its id.
OrderEntity soldOrder() {
    OrderEntity order;
    order.id = QStringLiteral("parent-1");
    order.orderNumber = QStringLiteral("P-77");
    OrderDetailEntity detail;
    detail.cashboxId = QStringLiteral("cashbox-of-parent");
    detail.orderItems = std::vector{soldLine(QStringLiteral("tea"), 3, 10000)};
    order.orderDetail = detail;
    return order;
}

PermissionEntity permission(bool active) {
    PermissionEntity p;
    p.isActive = active;
    return p;
}

// The filter is a pure function of the permissions and the shop, so no page is opened. Only an
// active permission for other shops lifts the filter to nullopt; holding it switched off, or
// having a different one switched on, keeps S1. An unknown shop still gives a filter that has a
// value, so it is not mistaken for every shop.
TEST(QuickSaleMenuReturns, theReturnListLooksInTheTillsShopUnlessOtherShopsMayBeReturned) {
    const QString other = QStringLiteral("return-from-another-store");
    struct Case {
        const char* what;
        std::map<QString, PermissionEntity> permissions;
        std::optional<QString> shop;
        std::optional<QString> looksIn;  // none: every shop
    };
    const std::vector<Case> cases{
        {"no such permission", {}, QStringLiteral("S1"), QStringLiteral("S1")},
        {"permission held but off", {{other, permission(false)}}, QStringLiteral("S1"), QStringLiteral("S1")},
        {"permission on", {{other, permission(true)}}, QStringLiteral("S1"), std::nullopt},
        {"another permission on", {{QStringLiteral("order-debt"), permission(true)}}, QStringLiteral("S1"), QStringLiteral("S1")},
        {"no shop known", {}, std::nullopt, QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(returnShopFilter(c.permissions, c.shop), c.looksIn) << c.what;
}

// The cashier picks a sold order's line in the return list: a return cheque for it opens and the
// products come back; a return list closed without a pick leaves the menu and the cheques alone.
TEST(QuickSaleMenuReturns, aPickedReturnOpensItsChequeAndACancelledOneChangesNothing) {
    QuickSalePageWorld t;
    std::vector<std::optional<QString>> asked;
    bool cancel = false;
    // Captures by reference, so changing cancel between two presses changes the next answer
    // without reopening the page. Each question is recorded before the answer is chosen, so a
    // cancelled one counts too.
    t.host.pickReturn = [&](QWidget*, std::optional<QString> shop) -> QCoro::Task<std::optional<QuickSaleReturn>> {
        asked.push_back(shop);
        if (cancel) co_return std::nullopt;
        co_return QuickSaleReturn{soldOrder(), {soldLine(QStringLiteral("tea"), 2, 10000)}, {}, false};
    };
    t.w.open();
    // The milk goes on the first cheque before the page opens; open() keeps a controller that
    // already runs. This line is what shows at the end that the return left the other cheque
    // alone.
    t.w.addProduct(goods("milk", 5));
    t.open();

    cancel = true;
    press(menuEntry(t, "grocery_action_returns"));
    t.settle();
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::actions) << "a cancelled return keeps the menu open";
    EXPECT_EQ(t.w.state().cheques.size(), 1U);
    EXPECT_TRUE(t.w.orders.returns.empty());

    cancel = false;
    press(menuEntry(t, "grocery_action_returns"));
    // One cheque with milk plus the return's own makes two. The test stops here if the second
    // never comes, because the checks below read the active cheque and would otherwise look at the
    // milk sale.
    ASSERT_TRUE(waitUntil([&] { return t.w.state().cheques.size() == 2U; }));
    t.settle();
    EXPECT_EQ(asked, (std::vector<std::optional<QString>>{QStringLiteral("shop-1"), QStringLiteral("shop-1")}));
    const auto& cheque = t.w.active();
    EXPECT_EQ(cheque.saleType, ChequeSaleType::returnSale);
    ASSERT_EQ(cheque.returnItems.size(), 1U);
    EXPECT_DOUBLE_EQ(valueOf(cheque.returnItems[0].availableMeasurementValue), 2);
    ASSERT_EQ(t.w.orders.returns.size(), 1U);
    EXPECT_EQ(t.w.orders.returns[0].parentId, QStringLiteral("parent-1"));
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products);
    EXPECT_EQ(t.w.state().cheques[0].items.size(), 1U) << "the sale on the other cheque stays";
}

// A postponed order picked from the drafts continues in a cheque of its own; a closed drafts list
// changes nothing.
TEST(QuickSaleMenuDrafts, aPickedPostponedOrderOpensInItsOwnCheque) {
    QuickSalePageWorld t;
    // Empty at first, which stands for a drafts list closed without a pick. The lambda reads it at
    // each press, so filling it later turns the same host into one that picks an order.
    std::optional<QuickSaleDraft> answer;
    int asked = 0;
    t.host.pickDraft = [&](QWidget*) -> QCoro::Task<std::optional<QuickSaleDraft>> {
        ++asked;
        co_return answer;
    };
    t.w.open();
    t.open();
    press(menuEntry(t, "grocery_action_drafts"));
    t.settle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::actions);
    ASSERT_EQ(t.w.state().cheques.size(), 1U);
    EXPECT_EQ(t.w.active().saleType, ChequeSaleType::sale);

    OrderEntity parked = soldOrder();
    parked.id = QStringLiteral("parked-1");
    parked.orderNumber = QStringLiteral("N-5");
    answer = QuickSaleDraft{parked, true};
    press(menuEntry(t, "grocery_action_drafts"));
    // The restored cheque is recognised by the order's id, which becomes its chequeId. The order
    // has one tea line, hence the single item expected below.
    ASSERT_TRUE(waitUntil([&] { return t.w.active().chequeId == QStringLiteral("parked-1"); }));
    t.settle();
    EXPECT_EQ(t.w.active().saleType, ChequeSaleType::postponeSale);
    ASSERT_EQ(t.w.active().items.size(), 1U);
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products);
}

// Only a sale with lines is parked: an empty cheque, a return and a cheque already postponed are
// refused with a notice, the postpone sheet is not asked and the cheque stays.
TEST(QuickSaleMenuPostpone, aChequeThatIsNoSaleWithLinesIsNotPostponed) {
    enum class Kind { empty, returned, postponed, sale };
    const std::vector<std::pair<const char*, Kind>> cases{
        {"an empty cheque", Kind::empty}, {"a return", Kind::returned}, {"a postponed cheque", Kind::postponed}, {"a sale", Kind::sale}};
    for (const auto& [what, kind] : cases) {
        QuickSalePageWorld t;
        int asked = 0;
        // Answers with nothing even for the sale, so that case also ends with the same cheque and
        // the menu open. The count alone shows whether the sheet was reached.
        t.host.postpone = [&asked](QWidget*) -> QCoro::Task<std::optional<QuickSaleHost::Postpone>> {
            ++asked;
            co_return std::nullopt;
        };
        t.w.open();
        if (kind == Kind::sale) t.w.addProduct(goods("milk", 5));
        if (kind == Kind::returned) {
            t.w.returns->add(GroceryCreateReturnEvent{{soldLine(QStringLiteral("tea"), 2, 10000)}, soldOrder(), {}, false});
            t.w.settle();
        }
        if (kind == Kind::postponed) {
            OrderEntity parked = soldOrder();
            parked.id = QStringLiteral("parked-1");
            t.w.bloc->add(GroceryRestoreOrderEvent{parked, true});
            t.w.settle();
            // Makes sure the restored cheque really is a postponed one; otherwise the refusal
            // below could have another cause and the case would prove nothing.
            ASSERT_EQ(t.w.active().saleType, ChequeSaleType::postponeSale) << what;
        }
        t.open();
        // Read after the arrangement, since a return or a restored order may have made another
        // cheque the active one.
        const QString chequeId = t.w.active().chequeId;
        press(menuEntry(t, "grocery_action_postpone"));
        t.settle();
        QStringList told;
        for (auto* bar : t.window->findChildren<AppFlashBar*>())
            if (bar->isVisible()) told << bar->message();
        EXPECT_EQ(asked, kind == Kind::sale ? 1 : 0) << what;
        // Compares two booleans, so one line checks both directions: the notice must be shown for
        // the three refused kinds and must be absent for the sale.
        EXPECT_EQ(told.contains(l10n("ACTION_CANNOT_POSTPONE")), kind != Kind::sale) << what << ": " << told.join(u'|').toStdString();
        EXPECT_EQ(t.w.active().chequeId, chequeId) << what;
        EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::actions) << what;
    }
}

// The customer the payment screen picks (a debt's debtor) becomes the paid cheque's client; one
// picked after the cashier left that cheque goes to no cheque.
TEST(QuickSaleMenuPayment, theCustomerThePaymentScreenPicksJoinsThePaidChequeOnly) {
    QuickSalePageWorld t;
    std::vector<TillPaymentOrder> paid;
    // Keeps the payment order after the screen has closed, and with it the callback for a picked
    // customer. The test can then call it once while the paid cheque is active and again after the
    // cashier has left it.
    t.host.pay = [&paid](QWidget*, TillPaymentOrder payment, TillSaleContext) -> QCoro::Task<PaymentOutcome> {
        paid.push_back(payment);
        co_return PaymentOutcome::cancelled();  // the cashier closes the payment screen
    };
    CustomerEntity debtor;
    debtor.id = QStringLiteral("c-7");
    debtor.firstName = QStringLiteral("Dilshod");
    t.w.open();
    t.w.addProduct(goods("milk", 5));
    t.w.bloc->add(GroceryCreateChequeEvent{});
    t.w.settle();
    t.w.addProduct(goods("tea", 5));
    t.open();
    const QString second = t.w.active().chequeId;
    press(t.page->cart()->payButton());
    ASSERT_TRUE(waitUntil([&] { return !paid.empty(); }));
    ASSERT_TRUE(paid[0].onClientSelected.call);
    paid[0].onClientSelected.call(debtor);
    t.settle();
    EXPECT_EQ(t.w.active().chequeId, second);
    EXPECT_EQ(t.w.active().customer.id, QStringLiteral("c-7"));

    // Takes the debtor off the second cheque before switching to the first. With both cheques free
    // of a customer, a late pick that landed on either would show in the loop below.
    t.w.bloc->add(GroceryRemoveClientEvent{second});
    t.w.bloc->add(GrocerySwitchChequeEvent{0});
    t.settle();
    paid[0].onClientSelected.call(debtor);  // late: the cashier is on the first cheque now
    t.settle();
    for (const auto& cheque : t.w.state().cheques) EXPECT_FALSE(cheque.customer.id.has_value()) << cheque.chequeId.toStdString();
}

// The cart's payment switch preselects its type for a sale, at the amount to pay; money that goes
// back (a return, an exchange) is counted out on the payment screen, with nothing preselected.
TEST(QuickSaleMenuPayment, thePaymentSwitchPreselectsOnlyForASale) {
    enum class Kind { sale, returned, exchange };
    struct Case {
        const char* what;
        Kind kind;
        std::optional<double> preselected;
    };
    // The sale comes to 2 x 1,000 = 2,000, the amount to preselect. In the exchange 20,000 goes
    // back against 1,000 sold, so 19,000 is still owed to the customer and nothing is preselected.
    const std::vector<Case> cases{
        {"a sale of two at 1,000", Kind::sale, 2000},
        {"a return of two at 10,000", Kind::returned, std::nullopt},
        {"an exchange: two back at 10,000, one sold at 1,000", Kind::exchange, std::nullopt},
    };
    for (const auto& c : cases) {
        QuickSalePageWorld t;
        PaymentTypeEntity cash;
        cash.id = QStringLiteral("cash");
        cash.name = QStringLiteral("Cash");
        cash.isCashPaymentType = true;
        cash.isActive = true;
        // Has to be in place before the event below asks for the cashbox's payment types. Cash is
        // the only type given, so it is the only one a sale could preselect.
        t.w.references.types = {cash};
        std::vector<TillPaymentOrder> paid;
        t.host.pay = [&paid](QWidget*, TillPaymentOrder payment, TillSaleContext) -> QCoro::Task<PaymentOutcome> {
            paid.push_back(payment);
            co_return PaymentOutcome::cancelled();
        };
        t.w.open();
        t.w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cashbox-A")});
        if (c.kind == Kind::sale) t.w.addProduct(goods("milk", 5), 2);
        if (c.kind != Kind::sale) {
            t.w.returns->add(GroceryCreateReturnEvent{{soldLine(QStringLiteral("tea"), 2, 10000)}, soldOrder(), {}, false});
            t.w.settle();
            ASSERT_EQ(t.w.active().saleType, ChequeSaleType::returnSale) << c.what;
        }
        if (c.kind == Kind::exchange) t.w.addProduct(goods("milk", 5));
        t.open();
        press(t.page->cart()->payButton());
        ASSERT_TRUE(waitUntil([&] { return !paid.empty(); })) << c.what;
        // Stops the test when only one side has a value, since the lines below dereference both.
        ASSERT_EQ(paid[0].preselectedType.has_value(), c.preselected.has_value()) << c.what;
        if (c.preselected) {
            EXPECT_EQ(paid[0].preselectedType->id, QStringLiteral("cash")) << c.what;
            EXPECT_DOUBLE_EQ(paid[0].preselectedAmount, *c.preselected) << c.what;
        }
    }
}

// The cashbox row (change the cashbox, close the shift) is there only where the company keeps its
// finances; it follows the sale page's context.
TEST(QuickSaleMenuCashbox, theCashboxRowFollowsTheCompanysFinances) {
    QuickSalePageWorld t;
    // Overrides the true set by the world's constructor, and does so before the controller starts.
    t.w.context.financesEnabled = false;
    t.w.open();
    t.open();
    MenuTile* close = menuEntry(t, "grocery_action_close_shift");
    // The tile exists even while it is hidden, so the same pointer can be checked again once the
    // context changes.
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isVisible());
    // A widget counts as visible only when its parents are, so this shows that the menu is open
    // and the close tile is hidden by itself.
    EXPECT_TRUE(t.page->findChild<MenuTile*>(QStringLiteral("grocery_action_drafts"))->isVisible());
    GrocerySaleContext withFinances = t.w.context;
    withFinances.financesEnabled = true;
    t.w.contexts.add(withFinances);
    t.settle();
    EXPECT_TRUE(close->isVisible());
    EXPECT_TRUE(t.page->findChild<MenuTile*>(QStringLiteral("grocery_action_change_cashbox"))->isVisible());
}

// The wholesale tile shows the quick sale's wholesale mode on its switch: a tap turns the mode,
// the switch follows it (also when the products panel's banner turns it off), and the menu stays.
// Every other tile carries its icon.
TEST(QuickSaleMenuTiles, theWholesaleSwitchFollowsTheModeAndTheOtherTilesCarryIcons) {
    QuickSalePageWorld t;
    t.w.open();
    t.open();
    MenuTile* wholesale = menuEntry(t, "grocery_action_wholesale");
    ASSERT_NE(wholesale, nullptr);
    ASSERT_NE(wholesale->toggle(), nullptr);
    EXPECT_EQ(wholesale->icon(), nullptr);
    EXPECT_FALSE(wholesale->toggle()->value());
    QTest::mouseClick(wholesale, Qt::LeftButton, {}, wholesale->rect().center());
    t.settle();
    EXPECT_TRUE(t.w.state().wholeSaleEnabled);
    EXPECT_TRUE(wholesale->toggle()->value());
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::actions);
    // A press on the switch itself turns the mode once.
    const QPoint onSwitch = wholesale->toggle()->mapTo(wholesale, wholesale->toggle()->rect().center());
    // If both the tile and its switch took the press, the mode would turn twice and end up on
    // again; the false expected below rules that out.
    QTest::mouseClick(wholesale, Qt::LeftButton, {}, onSwitch);
    t.settle();
    EXPECT_FALSE(t.w.state().wholeSaleEnabled);
    EXPECT_FALSE(wholesale->toggle()->value());
    t.w.bloc->add(GroceryWholeSaleToggleEvent{});
    t.settle();
    EXPECT_TRUE(wholesale->toggle()->value()) << "turned elsewhere";

    for (const char* name : {"grocery_action_postpone", "grocery_action_note", "grocery_action_returns", "grocery_action_drafts",
                             "grocery_action_change_cashbox", "grocery_action_close_shift"}) {
        MenuTile* tile = t.page->findChild<MenuTile*>(QString::fromLatin1(name));
        ASSERT_NE(tile, nullptr) << name;
        ASSERT_NE(tile->icon(), nullptr) << name;
        EXPECT_FALSE(tile->icon()->pixmap().isNull()) << name;
        EXPECT_EQ(tile->toggle(), nullptr) << name;
        EXPECT_FALSE(tile->label().isEmpty()) << name;
    }
}

// Follows one tile through no note, a saved note and a note saved as QString(), which brings the
// first label back. The texts are compared as std::string so that a failure prints them readably.
TEST(QuickSaleMenuTiles, theNoteTileOffersToViewTheNoteOnlyWhileTheChequeHasOne) {
    QuickSalePageWorld t;
    t.w.open();
    t.open();
    MenuTile* note = menuEntry(t, "grocery_action_note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->label().toStdString(), l10n("ACTION_MAKE_NOTE").toStdString());
    t.w.bloc->add(GrocerySaveNoteEvent{QStringLiteral("Deliver after 6 pm")});
    t.settle();
    EXPECT_EQ(note->label().toStdString(), l10n("ACTION_VIEW_NOTE").toStdString());
    t.w.bloc->add(GrocerySaveNoteEvent{QString()});
    t.settle();
    EXPECT_EQ(note->label().toStdString(), l10n("ACTION_MAKE_NOTE").toStdString());
}

// The menu's scale switch over the device settings in the database file.
struct ScaleSettingWorld {
    // Members are built in this order and each needs the one before: the dao comes from the
    // database, and the settings cubit works over the dao.
    TempDatabase t;
    AppSettingsDao& dao = t.db->dao<AppSettingsDao>();
    std::shared_ptr<AppSettingsCubit> settings = std::make_shared<AppSettingsCubit>(std::make_shared<AppSettingsRepositoryImpl>(dao));

    // A click on the switch, delivered at once (no turn of the event loop in between).
    static void click(OnOffSwitch* toggle) {
        const QPointF at = QRectF(toggle->rect()).center();
        // Only the release is sent, with no button left held. sendEvent delivers it before
        // returning and does not take ownership, so the event can live on the stack.
        QMouseEvent release(QEvent::MouseButtonRelease, at, toggle->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(toggle, &release);
    }
};

TEST(QuickSaleMenuScale, theSwitchStoresTheSettingAndATurnWhileLoadingChangesNothing) {
    ScaleSettingWorld w;
    runSync(w.settings->loadSettings());
    ScaleSettingRow row(w.settings);
    row.show();
    EXPECT_FALSE(row.toggle()->value());

    ScaleSettingWorld::click(row.toggle());
    // The click returns before the setting is stored, so the test waits for the value in the table
    // rather than reading it once.
    ASSERT_TRUE(waitUntil([&] { return runSync(w.dao.readScaleWeight()); }));
    EXPECT_TRUE(row.toggle()->value());
    EXPECT_EQ(row.draws(), 1);

    // A change of another setting draws nothing.
    w.settings->setPendingLocaleCode(QStringLiteral("en"));
    EXPECT_EQ(row.draws(), 1);

    // While the settings are read again, a turn is not taken.
    startDetached(w.settings->loadSettings(), QStringLiteral("test: load"));
    // Proves that the load has begun and is still unfinished when the click comes. The click runs
    // no event loop, so the load cannot finish in between.
    ASSERT_TRUE(w.settings->state().isLoading);
    ScaleSettingWorld::click(row.toggle());
    ASSERT_TRUE(waitUntil([&] { return !w.settings->state().isLoading; }));
    // Lets work queued by a wrongly taken turn run before the checks. Such a turn would change
    // true to false in the table, the cubit's state or the switch, so the three are checked
    // separately.
    QApplication::processEvents();
    EXPECT_TRUE(runSync(w.dao.readScaleWeight()));
    EXPECT_TRUE(w.settings->state().settings.readScaleWeight);
    EXPECT_TRUE(row.toggle()->value());
}

}  // namespace
}  // namespace marvo::test::quick_sale_menu_test
