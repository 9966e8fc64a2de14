/*
 * Drives the whole main window and the parts behind it: the side menu built from permissions, the
 * sync indicator, keyboard focus, shop and cashbox changes, sign-out, the hidden reset, update
 * offers and the layer that covers the window. A fixture supplies the database, storage, server
 * and session; a test sets these up, replaces parameters through arrange, and only then calls
 * mainPage, because the parameters are applied there. Actions that wait for a dialog are started
 * detached, so the test can answer the dialogs meanwhile and then look at the recorded
 * navigations, session ends and stored values.
 */
#include <QPushButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QTimer>

#include <cstdlib>

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/presentation/route_arguments.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/utils/functions/app_streams.h"
#include "core/services/localization/localization.h"
#include "features/main_window/data/unsent_work_with_doubts.h"
#include "features/main_window/data/unsent_work_with_open_sales.h"
#include "features/quick_sale/public/saved_open_cheques.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/presentation/hydrated_storage.h"
#include "features/main_window/presentation/footer_controls.h"
#include "shared/presentation/dialogs/update_dialog.h"
#include "shared/presentation/widgets/decorations.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/main_window/presentation/profile_sheet.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "main_window_test_support.h"
#include "shared/presentation/widgets/pressable_picture.h"
#include "features/app_update/public/app_update_bloc.h"
#include "features/main_window/presentation/update_buttons.h"
#include "update/cubit_rig.h"
#include "core/async/detached.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "inbound_engine/inbound_engine_harness.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/domain/outbound_status.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

// Translates the keys with the language current at the time of the call, so the result has to be
// built after any change of locale; the menu's visibleTitles is compared with it.
QStringList titles(std::initializer_list<const char*> keys) {
    QStringList out;
    for (const char* k : keys) out << l10n(k);
    return out;
}

// Gives untranslated keys, unlike titles(), since buildMenus puts keys into its items. The order
// of the menu is kept, so a comparison covers order as well.
QStringList entryTitles(const std::vector<MenuItem>& menus) {
    QStringList out;
    for (const auto& m : menus) out << m.titleKey;
    return out;
}

// Collects the pages under the entry with this key. An entry that is absent and one without pages
// both give an empty list.
QStringList pagesOf(const std::vector<MenuItem>& menus, const char* entry) {
    QStringList out;
    for (const auto& m : menus)
        if (m.titleKey == QLatin1String(entry))
            for (const auto& s : m.subItems) out << s.titleKey;
    return out;
}

}  // namespace

// ---- side menu by permissions ----

TEST(SideMenu, permissionsDecideTheEntriesAndPages) {
    struct Case {
        const char* name;
        std::vector<PermissionNodeSnapshot> granted;
        QStringList entries;
        QStringList salesPages;
    };
    // Entries shown whatever is granted. The Sales entry stays even when it has no page under it,
    // which is why the rows give the entries and the sales pages separately.
    const QStringList always{QStringLiteral("MENU_SALES"), QStringLiteral("MENU_CLIENTS"), QStringLiteral("SETTINGS")};
    const Case cases[] = {
        {"nothing granted", {}, always, {}},
        {"catalogue", {permission("catalog-operations")},
         QStringList{QStringLiteral("MENU_PRODUCTS")} + always, {}},
        {"inactive catalogue", {permission("catalog-operations", false)}, always, {}},
        {"new sales", {permission("order-new")}, always, {QStringLiteral("MENU_NEW_SALE"), QStringLiteral("MENU_QUICK_SALE")}},
        {"orders only", {permission("orders")}, always, {QStringLiteral("MENU_ALL_SALES")}},
        {"report printing only", {permission("report-print")}, always, {QStringLiteral("MENU_ALL_SALES")}},
        {"everything",
         {permission("catalog-operations"), permission("order-new"), permission("all-sales")},
         QStringList{QStringLiteral("MENU_PRODUCTS")} + always,
         {QStringLiteral("MENU_NEW_SALE"), QStringLiteral("MENU_QUICK_SALE"), QStringLiteral("MENU_ALL_SALES")}},
    };
    for (const auto& c : cases) {
        // A fresh permission tree goes through the mapper and the menu builder without any window.
        // As the rows show, an inactive permission counts as not granted, all sales is opened by
        // any of orders, report-print or all-sales, and order-new brings both kinds of new sale.
        const auto menus = buildMenus(UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(permissionTree(c.granted), true));
        EXPECT_EQ(entryTitles(menus), c.entries) << c.name;
        EXPECT_EQ(pagesOf(menus, "MENU_SALES"), c.salesPages) << c.name;
    }
}

TEST(MainWindow, theMenuFollowsThePermissionsStoredForTheUser) {
    MainWindowFixture f;
    f.grant({permission("order-new")});
    auto* page = f.mainPage();
    ASSERT_TRUE(waitUntil([&] { return !page->controller().state().permissions.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return page->sideBar()->visibleTitles() == titles({"MENU_SALES", "MENU_CLIENTS", "SETTINGS"}); }));
    // Index 0 is Sales at this point, because Products is not granted. With an entry open, the bar
    // lists the entry's own title first and then its pages.
    page->sideBar()->openEntry(0);
    EXPECT_TRUE(waitUntil([&] { return page->sideBar()->visibleTitles() == titles({"MENU_SALES", "MENU_NEW_SALE", "MENU_QUICK_SALE"}); }));
    // A permission granted later shows its entry at once.
    f.grant({permission("order-new"), permission("catalog-operations")});
    // Leaving the drill-down brings back the list of entries, which now has Products in front: the
    // new grant reached the menu without the window being opened again.
    page->sideBar()->closeEntry();
    EXPECT_TRUE(waitUntil([&] {
        return page->sideBar()->visibleTitles() == titles({"MENU_PRODUCTS", "MENU_SALES", "MENU_CLIENTS", "SETTINGS"});
    }));
}

namespace main_window_test {
// Figures the test changes, telling the window as the dashboard's controller does.
struct ChangingStats final : SyncStatsSource {
    std::optional<SyncFigures> now;
    std::function<void()> changed;
    [[nodiscard]] std::optional<SyncFigures> figures() const override { return now; }
    void onFiguresChanged(std::function<void()> c) override { changed = std::move(c); }
    void set(std::optional<SyncFigures> figures) {
        // The value is stored before the callback runs, so a listener that reads figures() at once
        // gets the new one. Before anyone has registered, the figures change silently.
        now = figures;
        if (changed) changed();
    }
};
}  // namespace main_window_test

// The side menu's sync indicator shows the figures as they change, and none while there are none.
TEST(MainWindow, theSyncIndicatorFollowsTheDashboardsFigures) {
    MainWindowFixture f;
    auto stats = std::make_shared<main_window_test::ChangingStats>();
    f.arrange = [&](MainPage::Params& p) { p.syncStats = stats; };
    auto* page = f.mainPage();
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); }));
    EXPECT_EQ(page->findChild<ProgressBar*>(), nullptr) << "no figures yet";
    const struct {
        SyncFigures figures;
        int percent;
    } steps[] = {
        {{0, 0, 100, 0, 0}, 50},       // orders 1, products 0, customers 1, settings 0
        {{4, 2, 100, 100, 10}, 87},    // 0.5 + 1 + 1 + 1
        {{40, 38, 1000, 800, 10}, 93}, // 0.95 + 0.8 + 1 + 1
    };
    // Each sum is divided by the four shares and cut to a whole percent: 3.5 / 4 = 0.875 gives 87,
    // and 3.75 / 4 = 0.9375 gives 93.
    for (const auto& step : steps) {
        stats->set(step.figures);
        ASSERT_TRUE(waitUntil([&] {
            // A bar that has been replaced may still be among the children while hidden, so only
            // visible ones count.
            for (auto* bar : page->findChildren<ProgressBar*>())
                if (bar->isVisible() && bar->barValue() == step.percent) return true;
            return false;
        })) << step.percent;
    }
    stats->set(std::nullopt);
    EXPECT_TRUE(waitUntil([&] {
        for (auto* bar : page->findChildren<ProgressBar*>())
            if (bar->isVisible()) return false;
        return true;
    }));
    // The source outlives the page and still holds the callback it was given, so the next call
    // shows that the callback copes with a page that is gone.
    delete page;
    stats->set(SyncFigures{});  // the window is gone: nothing is drawn
}

namespace main_window_test {
// The outbound queue's statuses, published as the test changes them.
struct LiveStatuses final : OutboundStatusSnapshots {
    OutboundStatusSnapshot now;
    Stream<OutboundStatusSnapshot> stream;
    [[nodiscard]] OutboundStatusSnapshot current() const override { return now; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return stream; }
    void set(OutboundEntityKind kind, const char* id, OutboundEntityStatus status) {
        // Setting the same kind and id again replaces the earlier status, so an order can move
        // from sending to failed to synced without being counted twice. The whole snapshot is
        // published, after it has been updated, so current() and the stream agree.
        now.set(kind, QString::fromLatin1(id), status);
        stream.add(now);
    }
};
}  // namespace main_window_test

// The indicator tells what the outbound queue holds as it changes, whatever the dashboard's share
// says: records on their way, records refused, and all clear again once they are delivered. A
// change of the counts has the figures counted again.
TEST(MainWindow, theSyncIndicatorTellsTheUnsentWorkAsTheQueueChanges) {
    Localization::initialize(QStringLiteral("en"));
    MainWindowFixture f;
    auto stats = std::make_shared<main_window_test::ChangingStats>();
    stats->now = SyncFigures{4, 4, 100, 100, 10};  // complete by the dashboard's figures
    int refreshed = 0;
    // Forwards the figures to the inner source and adds a count of refresh calls, which
    // ChangingStats does not record. The counter lives in the test and is reached through a
    // pointer.
    struct Counting final : SyncStatsSource {
        std::shared_ptr<main_window_test::ChangingStats> inner;
        int* refreshed;
        [[nodiscard]] std::optional<SyncFigures> figures() const override { return inner->figures(); }
        void onFiguresChanged(std::function<void()> c) override { inner->onFiguresChanged(std::move(c)); }
        void refresh() override { ++*refreshed; }
    };
    auto counting = std::make_shared<Counting>();
    counting->inner = stats;
    counting->refreshed = &refreshed;
    auto statuses = std::make_shared<main_window_test::LiveStatuses>();
    // One delivered order is present from the start; it must not show, so the indicator begins
    // with an empty text.
    statuses->set(OutboundEntityKind::order, "o-0", OutboundEntityStatus::synced);
    f.arrange = [&](MainPage::Params& p) {
        p.syncStats = counting;
        p.outbound = statuses;
    };
    auto* page = f.mainPage();
    page->setChild(new QWidget, AppPagesEnum::newSale);
    // Gives the text of the first visible bar. "(none)" stands for no bar at all and so differs
    // from an empty text, which means a bar with nothing unsent.
    const auto says = [&] {
        for (auto* bar : page->findChildren<ProgressBar*>())
            if (bar->isVisible()) return bar->unsentText();
        return QStringLiteral("(none)");
    };
    const auto waiting = [](int n) { return Localization::text(QStringLiteral("SYNC_PANEL_WAITING"), {{QStringLiteral("count"), QString::number(n)}}); };
    const auto refused = [](int n) { return Localization::text(QStringLiteral("SYNC_PANEL_REFUSED"), {{QStringLiteral("count"), QString::number(n)}}); };
    ASSERT_TRUE(waitUntil([&] { return says().isEmpty(); })) << says().toStdString();

    // Statuses add up from row to row. Sending and blocked both count as waiting, failed counts as
    // refused and synced as nothing. After the fourth row o-1 has failed while o-2 is sending and
    // c-1 is blocked: two waiting and one refused, on two lines.
    const struct Step {
        OutboundEntityKind kind;
        const char* id;
        OutboundEntityStatus status;
        QString said;
    } steps[] = {
        {OutboundEntityKind::order, "o-1", OutboundEntityStatus::sending, waiting(1)},
        {OutboundEntityKind::order, "o-2", OutboundEntityStatus::sending, waiting(2)},
        {OutboundEntityKind::customer, "c-1", OutboundEntityStatus::blocked, waiting(3)},
        {OutboundEntityKind::order, "o-1", OutboundEntityStatus::failed, waiting(2) + u'\n' + refused(1)},
        {OutboundEntityKind::order, "o-2", OutboundEntityStatus::synced, waiting(1) + u'\n' + refused(1)},
        {OutboundEntityKind::customer, "c-1", OutboundEntityStatus::synced, refused(1)},
        {OutboundEntityKind::order, "o-1", OutboundEntityStatus::synced, QString()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.said.toStdString());
        const int before = refreshed;
        statuses->set(step.kind, step.id, step.status);
        EXPECT_TRUE(waitUntil([&] { return says() == step.said; })) << says().toStdString();
        // Exactly one more: a change that caused no recount, or several, would fail.
        EXPECT_EQ(refreshed, before + 1) << "the figures are counted again";
        // Collapsed, the icon's tooltip says the same.
        page->toggleMenu();
        EXPECT_TRUE(waitUntil([&] { return says() == step.said; })) << "collapsed: " << says().toStdString();
        page->toggleMenu();
    }
}

// From the frame, the first Tab reaches the menu's first entry, which shows that it has the keys,
// even when the page shown has buttons of its own; Enter opens the entry with its first page
// focused, and Enter again opens that page.
TEST(MainWindow, tabReachesTheMenuFirstAndEnterTwiceOpensTheFirstPage) {
    MainWindowFixture f;
    f.grant({permission("order-new")});
    // The focused look comes from the style sheet, and the picture comparison below relies on it.
    // The sheet belongs to the application and is cleared at the end.
    qApp->setStyleSheet(AppStyle::styleSheet());
    auto* page = f.mainPage();
    ASSERT_TRUE(waitUntil([&] { return page->sideBar()->visibleTitles() == titles({"MENU_SALES", "MENU_CLIENTS", "SETTINGS"}); }));
    // A page with buttons of its own, built after the menu.
    auto* child = new QWidget;
    auto* button = new QPushButton(QStringLiteral("A page's button"), child);
    button->setFocusPolicy(Qt::StrongFocus);
    page->setChild(child, AppPagesEnum::dashboardPage);
    ASSERT_TRUE(waitUntil([&] { return page->sideBar()->visibleTitles().size() == 3; }));
    QApplication::setActiveWindow(&f.window);
    page->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->hasFocus(); }));
    // Tiles may exist that are not shown, and they are matched by the translated title held in a
    // property. The caller gets null when the tile is not there yet and can ask again.
    const auto tileOf = [&](const QString& title) -> QWidget* {
        for (auto* w : page->sideBar()->findChildren<QWidget*>(QStringLiteral("menuTile")))
            if (w->isVisible() && w->property("menuTitle").toString() == title) return w;
        return nullptr;
    };
    QWidget* sales = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sales = tileOf(l10n("MENU_SALES"))) != nullptr; }));
    const QImage unfocused = sales->grab().toImage();
    QTest::keyClick(page, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sales) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_NE(sales->grab().toImage(), unfocused) << "the focused entry looks as it did without the focus";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->sideBar()->subMenuOpen(); }));
    ASSERT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->property("menuTitle").toString() == l10n("MENU_NEW_SALE");
    })) << "the first page of the entry does not have the keys";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !f.navigations.empty(); }));
    EXPECT_EQ(f.navigations.back().page, AppPagesEnum::newSale);
    qApp->setStyleSheet(QString());
}

// The first load's card is a modal window of its own over the window, which takes the keys when it
// opens; a till without a window manager gives them back to no window when it closes (the
// offscreen platform neither, and the test activates none). When Enter on its start of work closes
// it, the window has the keys back: Tab reaches "Sales", Enter opens it and Enter again its first
// page.
TEST(MainWindow, theFirstLoadCardHandsTheKeysToTheWindowWhenItCloses) {
    MainWindowFixture f;
    f.grant({permission("order-new")});
    auto* page = f.mainPage();
    ASSERT_TRUE(waitUntil([&] { return page->sideBar()->visibleTitles() == titles({"MENU_SALES", "MENU_CLIENTS", "SETTINGS"}); }));
    InboundEngineHarness h({Desc(R::company)});
    // The load takes one second of the harness's time, which the test moves on by hand: first by
    // the card's delay, and later by two seconds, more than the load needs to finish.
    h.repo->takes[R::company] = seconds(1);
    auto* gate = new FirstLoadGate(h.engine, std::make_shared<InboundSyncBloc>(h.engine), new QWidget);
    page->setChild(gate, AppPagesEnum::dashboardPage);
    QApplication::setActiveWindow(nullptr);  // nothing has the keys before the card opens
    h.time.advance(milliseconds(FirstLoadGate::dialogDelayMs));
    ASSERT_TRUE(waitUntil([&] { return gate->showsFirstLoad(); }));
    FirstLoadView* card = nullptr;
    // Searches the widgets under the window by their C++ type. The cast is assigned inside the
    // condition, so card points at the match when the wait succeeds.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* w : f.window.findChildren<QWidget*>())
            if ((card = dynamic_cast<FirstLoadView*>(w)) != nullptr) return true;
        return false;
    }));
    h.time.advance(seconds(2));  // the pass is done
    ASSERT_TRUE(waitUntil([&] { return card->showsDone(); }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == card->startWorkButton(); }))
        << "the card's start of work does not have the keys; active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !gate->showsFirstLoad(); }));

    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &f.window; })) << "the window did not get the keys back";
    // The focus has to land on the page itself and not on some child of it, because the following
    // Tab is expected to reach the first menu entry from there.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << " has the keys";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->property("menuTitle").toString(), l10n("MENU_SALES"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->property("menuTitle").toString() == l10n("MENU_NEW_SALE");
    })) << "the first page of the entry does not have the keys";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !f.navigations.empty(); }));
    EXPECT_EQ(f.navigations.back().page, AppPagesEnum::newSale);
}

TEST(MainWindow, choosingAPageNavigatesAndTheSamePageAgainReloads) {
    MainWindowFixture f;
    f.grant({permission("order-new")});
    auto* page = f.mainPage();
    ASSERT_TRUE(waitUntil([&] { return !page->sideBar()->visibleTitles().isEmpty(); }));
    page->sideBar()->openEntry(0);
    page->sideBar()->choose(AppPagesEnum::newSale);
    ASSERT_TRUE(waitUntil([&] { return f.navigations.size() == 1; }));
    EXPECT_EQ(f.navigations[0].page, AppPagesEnum::newSale);
    // No page is shown yet, so this is a plain navigation. The argument is built with all four of
    // its flags off.
    EXPECT_FALSE(f.navigations[0].rebuild);
    ASSERT_TRUE(f.navigations[0].argument.canConvert<NewSalePageArgument>());
    EXPECT_EQ(f.navigations[0].argument.value<NewSalePageArgument>(), (NewSalePageArgument{false, false, false, false}));
    // The test plays the router here: navigations are only recorded, and setChild tells the window
    // which page it now shows. Choosing that same page must then ask for a rebuild.
    page->setChild(new QWidget, AppPagesEnum::newSale);
    page->sideBar()->choose(AppPagesEnum::newSale);
    ASSERT_TRUE(waitUntil([&] { return f.navigations.size() == 2; }));
    EXPECT_TRUE(f.navigations[1].rebuild) << "the page shown is rebuilt";
}

TEST(MainWindow, collapsingClosesTheDrillDownAndIsRemembered) {
    MainWindowFixture f;
    auto* page = f.mainPage();
    // With nothing granted the entries are Sales, Clients and Settings, so index 2 is Settings.
    page->sideBar()->openEntry(2);
    ASSERT_TRUE(page->sideBar()->subMenuOpen());
    page->toggleMenu();
    EXPECT_FALSE(page->sideBar()->subMenuOpen());
    EXPECT_EQ(page->sideBar()->width(), SideNavigationBar::collapsedWidth);
    // The drill-down and the width change at once, but the stored choice is awaited, as it may be
    // written later than toggleMenu returns.
    EXPECT_TRUE(waitUntil([&] { return !f.storage->menuExpansion(); }));
    page->toggleMenu();
    EXPECT_FALSE(page->sideBar()->subMenuOpen()) << "expanding again shows the entries, not the drill-down";
}

// ---- shop change: nothing local changes without the server's confirmation ----

namespace {

// The ways the server can deal with a change: confirm before or after the reply to the request,
// stay silent, refuse in the pushed message, give a reply without a correlation id, or fail the
// request itself.
enum class Answer { early, late, never, refused, noCorrelationId, requestFails };

void arrangeShopAnswer(FakeBackOffice& server, Answer answer) {
    const QString path = QStringLiteral("/v1/user/set-current-shop/s-2");
    if (answer == Answer::requestFails) {
        // Only the next request to this path fails, with status 500, and no route is set up, so no
        // confirming message can follow.
        server.failNext(path, 500, 1, R"({"error":"down"})");
        return;
    }
    // The reply to the request carries only a correlation id; the verdict comes as a separate
    // pushed message with the same id. For early and refused that message is pushed before the
    // handler returns, so the client may get it before it knows the id. Answer::never leaves the
    // id without any message.
    server.route("PATCH", path, [&server, answer](const SeenRequest&) {
        if (answer == Answer::noCorrelationId) return FakeReply::json(Json::object());
        const Json message = {{"status_code", answer == Answer::refused ? 500 : 200},
                              {"data", {{"shop_id", "s-2"}}},
                              {"error", nullptr},
                              {"correlation_id", "corr-shop"}};
        if (answer == Answer::early || answer == Answer::refused) server.push(message);
        // The delay of 400 ms lies inside the 800 ms the tests give the fixture. The message is
        // copied into the timer's lambda because it runs after the handler has returned.
        if (answer == Answer::late) QTimer::singleShot(400, [&server, message] { server.push(message); });
        return FakeReply::json({{"message", "corr-shop"}});
    });
}

}  // namespace

TEST(ShopChange, theLocalUserAndSettingsChangeOnlyOnceTheServerConfirms) {
    struct Case {
        const char* name;
        Answer answer;
        bool confirmed;
    };
    const Case cases[] = {
        {"answer before the request returns", Answer::early, true},
        {"answer after the request returns", Answer::late, true},
        {"no answer", Answer::never, false},
        {"refused", Answer::refused, false},
        {"no correlation id", Answer::noCorrelationId, false},
        {"request fails", Answer::requestFails, false},
    };
    for (const auto& c : cases) {
        // A short limit keeps the row without an answer quick: the change has to be given up when
        // it passes.
        MainWindowFixture f(800ms);
        arrangeShopAnswer(f.api.server, c.answer);
        auto* page = f.mainPage();
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); })) << c.name;
        page->setChild(new QWidget, AppPagesEnum::newSale);
        page->controller().add(ChangeShopEvent{QStringLiteral("s-2"), QStringLiteral("Second")});
        const QString expected = l10n(c.confirmed ? "CHANGE_SHOP_SUCCESS" : "CHANGE_SHOP_FAILURE");
        // The flash is the sign that the outcome is settled, and it is awaited first. Only then
        // are the stored user, the storage and the state read, so a value written too early in a
        // failing row would be found.
        ASSERT_TRUE(waitUntil([&] { return lastFlash(&f.window) == expected; }, 4000)) << c.name;
        EXPECT_EQ(f.storedUser()->currentShopId, QString::fromLatin1(c.confirmed ? "s-2" : "s-1")) << c.name;
        // The shop is held in two places, the user's record and the key storage, and both have to
        // move together or stay together: s-2 with the name Second, or s-1 with Main.
        EXPECT_EQ(f.storage->currentShopId(), QString::fromLatin1(c.confirmed ? "s-2" : "s-1")) << c.name;
        EXPECT_EQ(f.storage->currentShopName(), QString::fromLatin1(c.confirmed ? "Second" : "Main")) << c.name;
        EXPECT_EQ(f.storedUser()->currentCashboxId, QStringLiteral("cb-1")) << c.name << ": the cashbox stays bound";
        EXPECT_EQ(page->controller().state().changeShopStatus,
                  c.confirmed ? SubmissionStatus::success : SubmissionStatus::failure)
            << c.name << ": the state keeps the outcome; the notice was an effect, shown once";
        // Only a confirmed change reopens the page. The page set above was newSale, so that is the
        // page navigated to, and rebuild is set because it is the one already shown.
        if (c.confirmed) {
            ASSERT_TRUE(waitUntil([&] { return !f.navigations.empty(); })) << c.name;
            EXPECT_EQ(f.navigations.back().page, AppPagesEnum::newSale) << c.name;
            EXPECT_TRUE(f.navigations.back().rebuild) << c.name;
            EXPECT_TRUE(f.navigations.back().argument.value<NewSalePageArgument>().getUserFromApi)
                << c.name << ": the page opens again for the new shop, reading the cashier from the server";
        }
    }
}

TEST(ShopChange, theProfileSheetAsksForTheChangeWithoutStoringTheShop) {
    MainWindowFixture f(800ms);
    arrangeShopAnswer(f.api.server, Answer::never);
    auto* page = f.mainPage();
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.shops.size() == 2; }));
    // openProfile does not finish until the sheet is answered, so it is started detached and the
    // sheet is then picked up from the window. The same goes for changeShop and its own sheet.
    startDetached(page->openProfile(), QStringLiteral("test"));
    auto* sheet = shown<ProfileSheet>(&f.window);
    ASSERT_NE(sheet, nullptr);
    startDetached(sheet->changeShop(), QStringLiteral("test"));
    auto* shops = shown<ChangeShopSheet>(&f.window);
    ASSERT_NE(shops, nullptr);
    // Index 1 is the second of the user's two shops, s-2.
    shops->choose(1);
    // Checked while the request is out and the answer is missing: the choice in the sheet alone
    // must not have touched the storage. The same holds again after the limit has passed.
    ASSERT_TRUE(waitUntil([&] { return f.api.server.hits(QStringLiteral("/v1/user/set-current-shop/s-2")) == 1; }));
    EXPECT_EQ(f.storage->currentShopId(), QStringLiteral("s-1")) << "not stored before the server confirms";
    ASSERT_TRUE(waitUntil([&] { return lastFlash(&f.window) == l10n("CHANGE_SHOP_FAILURE"); }, 4000));
    EXPECT_EQ(f.storage->currentShopId(), QStringLiteral("s-1"));
    EXPECT_EQ(f.storedUser()->currentShopId, QStringLiteral("s-1"));
}

TEST(CashboxRebind, theLocalRecordTakesTheCashboxOnlyOnceTheServerConfirms) {
    struct Case {
        const char* name;
        Answer answer;
        bool confirmed;
    };
    const Case cases[] = {{"early", Answer::early, true},        {"late", Answer::late, true},
                          {"never", Answer::never, false},        {"refused", Answer::refused, false},
                          {"request fails", Answer::requestFails, false}};
    for (const auto& c : cases) {
        MainWindowFixture f(800ms);
        const QString path = QStringLiteral("/v1/change-cashbox/cb-2");
        if (c.answer == Answer::requestFails) {
            f.api.server.failNext(path, 500, 1, R"({"error":"down"})");
        } else {
            FakeBackOffice& server = f.api.server;
            const Answer answer = c.answer;
            // The same exchange as for the shop, on another path and with another id; a refusal
            // here has status 400 in the message.
            server.route("PUT", path, [&server, answer](const SeenRequest&) {
                const Json message = {{"status_code", answer == Answer::refused ? 400 : 200},
                                      {"data", Json::object()},
                                      {"correlation_id", "corr-cb"}};
                if (answer == Answer::early || answer == Answer::refused) server.push(message);
                if (answer == Answer::late) QTimer::singleShot(400, [&server, message] { server.push(message); });
                return FakeReply::json({{"message", "corr-cb"}});
            });
        }
        // The bloc is used without a window here, and a failed binding reaches the caller as an
        // exception. It is caught whatever its type, so each row only says whether one came.
        auto bloc = std::make_shared<MainBloc>(f.repository, *f.storage);
        std::exception_ptr failure;
        try {
            runSync(bloc->bindCurrentCashbox(QStringLiteral("cb-2")));
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(failure == nullptr, c.confirmed) << c.name;
        EXPECT_EQ(f.storedUser()->currentCashboxId, QString::fromLatin1(c.confirmed ? "cb-2" : "cb-1")) << c.name;
    }
}

TEST(CashboxRebind, anEmptyIdNeitherCallsTheServerNorWrites) {
    MainWindowFixture f;
    // An empty id is neither an error nor a request to unbind: the call ends normally and the
    // stored cashbox stays.
    runSync(f.repository->bindCurrentCashbox(QString()));
    EXPECT_EQ(f.api.server.allRequests().size(), 0u);
    EXPECT_EQ(f.storedUser()->currentCashboxId, QStringLiteral("cb-1"));
}

// ---- logout ----

namespace {

// `anywayAlone`: "log out anyway" is the only answer, no confirmation of a loss follows it.
enum class Step { none, cancelFirst, cancelFirstByButton, anywayAlone, confirmFirstCancelSecond, confirmBoth };

// Plays the cashier at the one or two dialogs of a sign-out. It must be called after the action
// has been started, and it returns at the first answer that ends the dialogue. A missing dialog
// fails the test, but an ASSERT leaves only this helper, so callers still wait for the action to
// finish.
void answerDialogs(QWidget* window, Step step) {
    if (step == Step::none) return;
    auto* first = shown<SyncRequiredDialog>(window);
    ASSERT_NE(first, nullptr);
    if (step == Step::cancelFirst) {
        closeDialogOf(first, 0);  // a click beside it
        return;
    }
    if (step == Step::cancelFirstByButton) {
        QTest::mouseClick(first->cancelButton(), Qt::LeftButton);
        return;
    }
    // From here on the first dialog has been passed. With anywayAlone no further answer is given,
    // so an unexpected second dialog would leave the sign-out unfinished and the caller's wait
    // would fail.
    QTest::mouseClick(first->logoutAnywayButton(), Qt::LeftButton);
    if (step == Step::anywayAlone) return;
    auto* second = shown<ForceLogoutConfirmDialog>(window);
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(step == Step::confirmBoth ? second->confirmButton() : second->cancelButton(), Qt::LeftButton);
}

}  // namespace

TEST(Logout, unsentWorkIsDiscardedOnlyAfterBothConfirmations) {
    struct Case {
        const char* name;
        const char* result;
        int unsent;
        Step step;
        std::vector<UnsentWorkConsent> ends;
    };
    using C = UnsentWorkConsent;
    // An empty list of ends means the session end was not even tried. Where nothing is unsent it
    // is tried once without consent, and after both confirmations once with it. Force logout
    // follows the same rules as the plain one.
    const Case cases[] = {
        {"nothing unsent", ProfileSheet::logout, 0, Step::none, {C::notGiven}},
        {"unsent, dialog dismissed", ProfileSheet::logout, 2, Step::cancelFirst, {}},
        {"unsent, second confirmation cancelled", ProfileSheet::logout, 2, Step::confirmFirstCancelSecond, {}},
        {"unsent, both confirmed", ProfileSheet::logout, 2, Step::confirmBoth, {C::discardConfirmed}},
        {"force logout with unsent work takes the dialogs", ProfileSheet::forceLogout, 2, Step::cancelFirst, {}},
        {"force logout confirmed", ProfileSheet::forceLogout, 2, Step::confirmBoth, {C::discardConfirmed}},
        {"force logout, nothing unsent", ProfileSheet::forceLogout, 0, Step::none, {C::notGiven}},
    };
    for (const auto& c : cases) {
        MainWindowFixture f;
        // Two separate counts: the summary is what the page looks at before it asks,
        // session.unsent is what the session finds when it is ended. They are set alike here;
        // other tests make them differ to imitate work arriving in between.
        f.unsent->summary.count = c.unsent;
        f.session.unsent = c.unsent;
        auto* page = f.mainPage();
        bool done = false;
        // The lambda has no captures and takes everything as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures live in the lambda object and could be gone
        // by the time the coroutine resumes. The flag shows that the whole sign-out has run to its
        // end.
        auto run = [](MainPage* p, QString r, bool* flag) -> QCoro::Task<> {
            co_await p->onProfileResult(r);
            *flag = true;
        };
        startDetached(run(page, QString::fromLatin1(c.result), &done), QStringLiteral("test"));
        answerDialogs(&f.window, c.step);
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.name;
        EXPECT_EQ(f.session.ends, c.ends) << c.name;
    }
}

TEST(Logout, failedOperationsChangeTheDialogsWording) {
    for (bool needsUser : {false, true}) {
        MainWindowFixture f;
        f.unsent->summary = {1, true, needsUser};
        auto* page = f.mainPage();
        startDetached(page->onProfileResult(QString::fromLatin1(ProfileSheet::logout)), QStringLiteral("test"));
        auto* dialog = shown<SyncRequiredDialog>(&f.window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("syncRequiredTitle"))->text(),
                  l10n(needsUser ? "SYNC_ERRORS_TITLE" : "SYNC_REQUIRED_TITLE"));
        closeDialogOf(dialog, 0);
        // A condition that never holds turns waitUntil into a plain 50 ms run of the event loop,
        // so the detached sign-out can finish before the fixture it uses is destroyed.
        waitUntil([] { return false; }, 50);
    }
}

namespace {

// The dialog's line that names the waiting work (`items`, in its order), and no word of sales in
// the dialog where no sale waits.
void expectTheUnsentWorkNamed(QWidget* dialog, const char* line, const QStringList& items, bool salesWait) {
    auto* named = dialog->findChild<QLabel*>(QString::fromLatin1(line));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(),
              Localization::text(QStringLiteral("SYNC_UNSENT_LIST"), {{QStringLiteral("list"), items.join(QStringLiteral(", "))}}));
    if (salesWait) return;
    // The first four letters of the translated word, in lower case, serve as a stem, so that
    // inflected and capitalised forms are found too. All labels of the dialog are searched, not
    // just the one with the list.
    const QString sales = l10n("SYNC_QUEUE_KIND_SALES").left(4).toLower();
    for (auto* label : dialog->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().toLower().contains(sales)) << label->text().toStdString();
}

}  // namespace

// The warning names what a logout would lose, kind by kind: a customer card waiting to be sent is
// not called a sale, and nothing in the dialog speaks of sales unless sales are waiting.
TEST(Logout, theWarningNamesWhatIsUnsent) {
    using K = UnsentWorkKind;
    struct Case {
        const char* name;
        std::map<UnsentWorkKind, int> unsent;
        std::vector<std::pair<const char*, int>> named;  // kind label, count, in the dialog's order
    };
    const Case cases[] = {
        {"one customer card", {{K::customers, 1}}, {{"SYNC_QUEUE_KIND_CUSTOMERS", 1}}},
        {"sales and a goods receipt", {{K::goodsReceipts, 1}, {K::sales, 2}},
         {{"SYNC_QUEUE_KIND_SALES", 2}, {"SYNC_QUEUE_KIND_PRODUCT_IMPORTS", 1}}},
        {"a product card", {{K::products, 3}}, {{"SYNC_QUEUE_KIND_PRODUCTS", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f;
        int count = 0;
        for (const auto& [kind, n] : c.unsent) count += n;
        f.unsent->summary = {count, true, false, c.unsent};
        auto* page = f.mainPage();
        startDetached(page->onProfileResult(QString::fromLatin1(ProfileSheet::logout)), QStringLiteral("test"));
        auto* dialog = shown<SyncRequiredDialog>(&f.window);
        ASSERT_NE(dialog, nullptr);
        QStringList items;
        // The expected items follow the row's own vector, not the map: sales come before the goods
        // receipt in the dialog, however the two were listed in the map.
        for (const auto& [key, n] : c.named)
            items << Localization::text(QStringLiteral("SYNC_UNSENT_ITEM"),
                                        {{QStringLiteral("kind"), l10n(key)}, {QStringLiteral("count"), QString::number(n)}});
        expectTheUnsentWorkNamed(dialog, "syncRequiredUnsent", items, c.unsent.contains(K::sales));
        closeDialogOf(dialog, 0);
        waitUntil([] { return false; }, 50);
    }
}

TEST(Logout, anUncountableBacklogCountsAsUnsent) {
    MainWindowFixture f;
    // Count zero, but not known to be zero. The warning must still come, and dismissing it must
    // leave the session alone.
    f.unsent->summary = {0, false, false};
    auto* page = f.mainPage();
    startDetached(page->onProfileResult(QString::fromLatin1(ProfileSheet::logout)), QStringLiteral("test"));
    auto* dialog = shown<SyncRequiredDialog>(&f.window);
    ASSERT_NE(dialog, nullptr);
    closeDialogOf(dialog, 0);
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(f.session.ends.empty());
}

// A repayment whose answer was lost is named in the logout warning, as unsent sales are; the
// logout keeps it, so with nothing else unsent the warning says it stays rather than that data is
// deleted. A repayment in doubt of another company is not this logout's.
TEST(Logout, theWarningNamesTheRepaymentsInDoubt) {
    struct Case {
        const char* name;
        const char* company;  // whose repayment is in doubt
        int unsentSales;
        bool warned;
    };
    const Case cases[] = {
        {"a repayment in doubt alone", "c-1", 0, true},
        {"a repayment in doubt beside unsent sales", "c-1", 2, true},
        {"another company's repayment in doubt", "c-2", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f;
        RequestInDoubtTableData doubt;
        // The signed-in user belongs to c-1, so a record kept under c-2 must not be counted.
        doubt.companyId = QString::fromLatin1(c.company);
        doubt.requestKey = QStringLiteral("debt:debt-1");
        doubt.kind = QLatin1String(RequestInDoubtKind::debtRepayment);
        doubt.record = QStringLiteral(R"({"debt_id":"debt-1"})");
        runSync(f.t.db->dao<RequestInDoubtDao>().keep(doubt));
        if (c.unsentSales > 0) f.unsent->summary = {c.unsentSales, true, false, {{UnsentWorkKind::sales, c.unsentSales}}};
        f.arrange = [&f](MainPage::Params& p) {
            // Wraps the fixture's queue, so the unsent sales and the repayments in doubt reach the
            // page through one source. It reads the doubts from the same database the record was
            // put in above.
            p.unsent = std::make_shared<UnsentWorkWithDoubts>(f.unsent, f.t.db->dao<RequestInDoubtDao>(), *f.storage);
        };
        auto* page = f.mainPage();
        bool done = false;
        auto run = [](MainPage* p, bool* flag) -> QCoro::Task<> {
            co_await p->onProfileResult(QString::fromLatin1(ProfileSheet::logout));
            *flag = true;
        };
        startDetached(run(page, &done), QStringLiteral("test"));
        // The other company's record leaves the sign-out with nothing to ask: it ends by itself,
        // without a dialog, and the session is ended without consent.
        if (!c.warned) {
            ASSERT_TRUE(waitUntil([&] { return done; }));
            EXPECT_EQ(f.window.findChild<SyncRequiredDialog*>(), nullptr);
            EXPECT_EQ(f.session.ends, (std::vector<UnsentWorkConsent>{UnsentWorkConsent::notGiven}));
            continue;
        }
        auto* dialog = shown<SyncRequiredDialog>(&f.window);
        ASSERT_NE(dialog, nullptr);
        auto* named = dialog->findChild<QLabel*>(QStringLiteral("syncRequiredInDoubt"));
        ASSERT_NE(named, nullptr);
        EXPECT_TRUE(named->isVisible());
        EXPECT_EQ(named->text(), Localization::text(QStringLiteral("LOGOUT_REPAYMENTS_IN_DOUBT"), {{QStringLiteral("count"), QStringLiteral("1")}}));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("syncRequiredTitle"))->text(),
                  l10n(c.unsentSales > 0 ? "SYNC_REQUIRED_TITLE" : "LOGOUT_REPAYMENTS_IN_DOUBT_TITLE"));
        // Looks for the visible sentence about deletion. A hidden label may hold the same text, so
        // visibility is part of the test; the sentence may be shown only if sales are unsent.
        bool speaksOfDeleting = false;
        for (auto* label : dialog->findChildren<QLabel*>())
            speaksOfDeleting = speaksOfDeleting || (label->isVisible() && label->text() == l10n("SYNC_REQUIRED_DESCRIPTION"));
        EXPECT_EQ(speaksOfDeleting, c.unsentSales > 0);
        // Only unsent sales are lost: a repayment in doubt alone takes no confirmation of a loss.
        answerDialogs(&f.window, c.unsentSales > 0 ? Step::confirmBoth : Step::anywayAlone);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Consent to discard is passed on only when there is something to discard: two unsent
        // sales give discardConfirmed, while the doubt alone ends the session with notGiven.
        EXPECT_EQ(f.session.ends, (std::vector<UnsentWorkConsent>{c.unsentSales > 0 ? UnsentWorkConsent::discardConfirmed
                                                                                     : UnsentWorkConsent::notGiven}));
    }
}

// A sale of the signed-in company not finished on this computer: one line, unpaid unless `paid`,
// parked until `parkedUntil` when given.
OrderSnapshot unfinishedSale(const QString& id, std::optional<QString> parkedUntil = std::nullopt, bool paid = false) {
    OrderSnapshot s;
    s.id = id;
    s.companyId = QStringLiteral("c-1");
    s.orderNumber = QStringLiteral("N-") + id;
    s.orderType = QStringLiteral("SALE");
    s.createdAt = QStringLiteral("2026-12-31 10:00:00");
    s.isPaid = paid;
    s.deleted = false;
    // Parking takes both fields: the time until which the sale waits and the active status.
    // Without parkedUntil neither is set and the sale is a plain draft.
    if (parkedUntil) {
        s.futureTime = *parkedUntil;
        s.parkStatus = QStringLiteral("active");
    }
    OrderDetailRecord d;
    d.id = QStringLiteral("D-") + id;
    d.orderId = id;
    d.shopId = QStringLiteral("s-1");
    // One line of quantity 1 at price 10, so its total is 10. Its id is made from the order's,
    // which keeps the ids of several sales apart.
    OrderItemRecord line;
    line.id = id + QStringLiteral("-L1");
    line.productId = QStringLiteral("p-1");
    line.measurementValue = 1.0;
    line.price = 10.0;
    line.totalPrice = 10.0;
    d.orderItems = std::vector<OrderItemRecord>{line};
    s.orderDetail = d;
    return s;
}

// The quick sale's saved state with a cheque for each of `cheques`: its id, and whether it holds
// a line.
nlohmann::ordered_json savedCheques(const std::vector<std::pair<QString, bool>>& cheques) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [id, withLine] : cheques) {
        nlohmann::ordered_json cheque;
        cheque["chequeId"] = id.toStdString();
        cheque["items"] = nlohmann::ordered_json::array();
        // Only this entry decides whether the cheque has a line; returnItems stays empty in both
        // cases. A row with o-2 and false gives a cheque that is present in the state but empty.
        if (withLine) cheque["items"].push_back({{"id", "p-1"}, {"measurementValue", 1}});
        cheque["returnItems"] = nlohmann::ordered_json::array();
        list.push_back(cheque);
    }
    return {{"cheques", list}};
}

// The logout deletes the sales not finished on this computer, so its warning names them as it names
// unsent sales: the quick sale's open cheques with lines (its saved state) and the drafts and
// postponed sales (the orders). A cheque whose order already holds its lines counts once; an empty
// cheque and a postponed sale paid since are no loss.
TEST(Logout, theWarningNamesOpenChequesAndDrafts) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, bool>> cheques;
        std::vector<OrderSnapshot> orders;
        int openCheques;
        int drafts;
    };
    // In the third row the cheque and the order share the id o-1, so the sale is counted once, as
    // an open cheque and not as a draft: 1 and 0, not 1 and 1. Of the two postponed sales only the
    // unpaid pp-1 counts, giving 0 and 1.
    const Case cases[] = {
        {"an open cheque", {{QStringLiteral("o-1"), true}}, {}, 1, 0},
        {"a draft", {}, {unfinishedSale(QStringLiteral("d-1"))}, 0, 1},
        {"a cheque whose order holds its lines", {{QStringLiteral("o-1"), true}}, {unfinishedSale(QStringLiteral("o-1"))}, 1, 0},
        {"a postponed sale and one paid since",
         {},
         {unfinishedSale(QStringLiteral("pp-1"), QStringLiteral("2027-01-02 10:00:00")),
          unfinishedSale(QStringLiteral("pp-2"), QStringLiteral("2027-01-02 10:00:00"), true)},
         0,
         1},
        {"an empty cheque", {{QStringLiteral("o-2"), false}}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f;
        InMemoryHydratedStorage saved;
        // The state has to be saved under this exact key, spelled as it is, because
        // savedChequesWithLines is given only the storage and finds the entry itself.
        runSync(saved.write(QStringLiteral("GrocceryBloc"), savedCheques(c.cheques)));
        for (const auto& order : c.orders) runSync(f.t.db->dao<OrderDao>().put(order));
        f.arrange = [&f, &saved](MainPage::Params& p) {
            // Adds the sales not finished on this till to the fixture's queue. The orders come
            // from the database, the cheques through a callback, so the saved state is read when
            // the callback is called and not when the source is built.
            p.unsent = std::make_shared<UnsentWorkWithOpenSales>(f.unsent, f.t.db->dao<OrderDao>(), *f.storage,
                                                                 [&saved] { return savedChequesWithLines(saved); });
        };
        auto* page = f.mainPage();
        bool done = false;
        auto run = [](MainPage* p, bool* flag) -> QCoro::Task<> {
            co_await p->onProfileResult(QString::fromLatin1(ProfileSheet::logout));
            *flag = true;
        };
        startDetached(run(page, &done), QStringLiteral("test"));
        // The empty cheque must count as no loss, so the sign-out ends without a dialog.
        if (c.openCheques == 0 && c.drafts == 0) {
            ASSERT_TRUE(waitUntil([&] { return done; }));
            EXPECT_EQ(f.window.findChild<SyncRequiredDialog*>(), nullptr);
            EXPECT_EQ(f.session.ends, (std::vector<UnsentWorkConsent>{UnsentWorkConsent::notGiven}));
            continue;
        }
        auto* dialog = shown<SyncRequiredDialog>(&f.window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(f.session.ends.empty()) << "the session ended before the cashier answered";
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("syncRequiredTitle"))->text(), l10n("LOGOUT_OPEN_SALES_TITLE"));
        auto* named = dialog->findChild<QLabel*>(QStringLiteral("syncRequiredOpenSales"));
        ASSERT_NE(named, nullptr);
        EXPECT_TRUE(named->isVisible());
        QStringList items;
        const auto item = [](const char* kind, int count) {
            return Localization::text(QStringLiteral("SYNC_UNSENT_ITEM"),
                                      {{QStringLiteral("kind"), l10n(kind)}, {QStringLiteral("count"), QString::number(count)}});
        };
        // Cheques come before drafts, and a kind with a count of zero is left out of the list, not
        // shown as zero.
        if (c.openCheques > 0) items << item("LOGOUT_KIND_OPEN_CHEQUES", c.openCheques);
        if (c.drafts > 0) items << item("LOGOUT_KIND_DRAFTS", c.drafts);
        EXPECT_EQ(named->text(),
                  Localization::text(QStringLiteral("LOGOUT_OPEN_SALES_LIST"), {{QStringLiteral("list"), items.join(QStringLiteral(", "))}}));
        // Answering the first dialog is enough, since nothing waits in the outbound queue. The
        // session is then ended without consent to discard.
        answerDialogs(&f.window, Step::anywayAlone);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(f.session.ends, (std::vector<UnsentWorkConsent>{UnsentWorkConsent::notGiven}));
    }
}

namespace {

// The main page of `f` over the real count of drafts and the fixture's queue, asked to sign out;
// `done` turns true once the sign-out has had its answers.
void signOutOverTheDrafts(MainWindowFixture& f, bool* done) {
    f.arrange = [&f](MainPage::Params& p) {
        // The callback reports no open cheques, so drafts are the only sales that can be found
        // unfinished here.
        p.unsent = std::make_shared<UnsentWorkWithOpenSales>(f.unsent, f.t.db->dao<OrderDao>(), *f.storage,
                                                             [] { return QStringList(); });
    };
    auto* page = f.mainPage();
    auto run = [](MainPage* p, bool* flag) -> QCoro::Task<> {
        co_await p->onProfileResult(QString::fromLatin1(ProfileSheet::logout));
        *flag = true;
    };
    // The sign-out outlives this function, so the flag must belong to the caller and stay alive
    // until it is set.
    startDetached(run(page, done), QStringLiteral("test"));
}

}  // namespace

// The sign-out speaks only of what holds: the confirmation that unsent data is lost comes only
// when the outbound queue holds work (it names it), never for open cheques or drafts alone; every
// dialog has a cancel, and cancelling any of them keeps the session.
TEST(Logout, eachDialogAppearsOnlyWhenItsReasonHoldsAndEachCanBeCancelled) {
    using K = UnsentWorkKind;
    using C = UnsentWorkConsent;
    struct Case {
        const char* name;
        std::map<UnsentWorkKind, int> queued;  // what the outbound queue holds
        bool draft;                            // a draft of the signed-in company on the till
        Step step;
        std::vector<UnsentWorkConsent> ends;
    };
    const Case cases[] = {
        {"nothing waiting, nothing open", {}, false, Step::none, {C::notGiven}},
        {"a draft, logged out anyway", {}, true, Step::anywayAlone, {C::notGiven}},
        {"a draft, the warning cancelled", {}, true, Step::cancelFirstByButton, {}},
        {"sales waiting, the warning cancelled", {{K::sales, 2}}, false, Step::cancelFirstByButton, {}},
        {"sales waiting, the loss not confirmed", {{K::sales, 2}}, false, Step::confirmFirstCancelSecond, {}},
        {"sales waiting and a draft, the loss confirmed", {{K::sales, 2}}, true, Step::confirmBoth, {C::discardConfirmed}},
        {"a customer card waiting, the loss confirmed", {{K::customers, 1}}, false, Step::confirmBoth, {C::discardConfirmed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f;
        int queued = 0;
        for (const auto& [kind, n] : c.queued) queued += n;
        f.unsent->summary = {queued, true, false, c.queued};
        f.session.unsent = queued;
        if (c.draft) runSync(f.t.db->dao<OrderDao>().put(unfinishedSale(QStringLiteral("d-1"))));
        bool done = false;
        signOutOverTheDrafts(f, &done);
        // The steps that reach the second dialog are played here by hand and not by answerDialogs,
        // because the second dialog's text has to be read before it is answered.
        if (c.step == Step::confirmBoth || c.step == Step::confirmFirstCancelSecond) {
            auto* first = shown<SyncRequiredDialog>(&f.window);
            ASSERT_NE(first, nullptr);
            QTest::mouseClick(first->logoutAnywayButton(), Qt::LeftButton);
            auto* second = shown<ForceLogoutConfirmDialog>(&f.window);
            ASSERT_NE(second, nullptr);
            QStringList items;
            for (const auto& [kind, n] : c.queued)
                items << Localization::text(QStringLiteral("SYNC_UNSENT_ITEM"),
                                            {{QStringLiteral("kind"), l10n(kind == K::sales ? "SYNC_QUEUE_KIND_SALES" : "SYNC_QUEUE_KIND_CUSTOMERS")},
                                             {QStringLiteral("count"), QString::number(n)}});
            expectTheUnsentWorkNamed(second, "forceLogoutUnsent", items, c.queued.contains(K::sales));
            QTest::mouseClick(c.step == Step::confirmBoth ? second->confirmButton() : second->cancelButton(), Qt::LeftButton);
        } else {
            answerDialogs(&f.window, c.step);
        }
        // A confirmation of a loss nobody answers keeps the logout waiting.
        ASSERT_TRUE(waitUntil([&] { return done; })) << "a dialog is still waiting for an answer";
        EXPECT_EQ(f.session.ends, c.ends);
        // The two records must tell the same story: no attempt to end leaves the session active,
        // and in these rows any attempt succeeded.
        EXPECT_EQ(f.session.state(), c.ends.empty() ? SessionState::active : SessionState::inactive);
    }
}

// A sale queued while the cashier reads the warning about a draft is no draft: the session end
// finds it, and its loss is asked about before anything goes.
TEST(Logout, aSaleQueuedWhileTheOpenSalesWarningIsReadIsAskedAboutBeforeItGoes) {
    MainWindowFixture f;
    runSync(f.t.db->dao<OrderDao>().put(unfinishedSale(QStringLiteral("d-1"))));
    bool done = false;
    signOutOverTheDrafts(f, &done);
    auto* first = shown<SyncRequiredDialog>(&f.window);
    ASSERT_NE(first, nullptr);
    // Set only now, while the first dialog is open: the summary behind that dialog was taken
    // without this sale. The session end then refuses for lack of consent, and the ordinary
    // questions about unsent work start.
    f.session.unsent = 1;  // the sale reaches the queue now
    QTest::mouseClick(first->logoutAnywayButton(), Qt::LeftButton);
    auto* again = shown<SyncRequiredDialog>(&f.window);
    ASSERT_NE(again, nullptr) << "the queued sale went without a word";
    EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("syncRequiredTitle"))->text(), l10n("SYNC_REQUIRED_TITLE"));
    QTest::mouseClick(again->logoutAnywayButton(), Qt::LeftButton);
    auto* sure = shown<ForceLogoutConfirmDialog>(&f.window);
    ASSERT_NE(sure, nullptr);
    QTest::mouseClick(sure->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // One attempt was made, without consent, and it did not end the session; cancelling the last
    // question means that no second attempt follows.
    EXPECT_EQ(f.session.ends, (std::vector<UnsentWorkConsent>{UnsentWorkConsent::notGiven}));
    EXPECT_EQ(f.session.state(), SessionState::active);
}

TEST(Logout, workThatAppearsWhileDecidingIsAskedAboutAgain) {
    MainWindowFixture f;
    f.session.unsent = 1;  // the summary saw nothing, but the session end finds a sale
    auto* page = f.mainPage();
    bool done = false;
    auto run = [](MainPage* p, bool* flag) -> QCoro::Task<> {
        co_await p->onProfileResult(QString::fromLatin1(ProfileSheet::logout));
        *flag = true;
    };
    startDetached(run(page, &done), QStringLiteral("test"));
    answerDialogs(&f.window, Step::confirmBoth);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The first attempt goes without consent and is turned down; the second carries the consent
    // given in the two dialogs.
    EXPECT_EQ(f.session.ends, (std::vector<UnsentWorkConsent>{UnsentWorkConsent::notGiven, UnsentWorkConsent::discardConfirmed}));
}

TEST(Logout, theProfileSheetsClickAndLongPressBothLeadToTheLogout) {
    for (bool longPress : {false, true}) {
        MainWindowFixture f;
        auto* page = f.mainPage();
        startDetached(page->openProfile(), QStringLiteral("test"));
        auto* sheet = shown<ProfileSheet>(&f.window);
        ASSERT_NE(sheet, nullptr);
        QTest::mouseClick(sheet->logoutButton(), Qt::LeftButton);
        auto* confirm = shown<LogoutConfirmSheet>(&f.window);
        ASSERT_NE(confirm, nullptr);
        if (longPress) {
            // Calls the long-press handler directly, so the test does not have to hold the button
            // for real. Both ways must end the session exactly once.
            confirm->yesButton()->params().onLongPress();
        } else {
            QTest::mouseClick(confirm->yesButton(), Qt::LeftButton);
        }
        EXPECT_TRUE(waitUntil([&] { return f.session.ends.size() == 1; })) << longPress;
    }
}

// The dashboard's hidden reset wipes the account's data and ends the program: unsent work goes
// only after the logout's two confirmations, and anything short of them changes nothing.
TEST(DashboardReset, unsentWorkTakesTheLogoutDialogsBeforeTheProgramEnds) {
    struct Case {
        const char* name;
        int unsent;
        bool countKnown;
        Step step;
        std::vector<UnsentWorkConsent> ends;
        bool quits;
    };
    using C = UnsentWorkConsent;
    const Case cases[] = {
        {"nothing unsent", 0, true, Step::none, {C::notGiven}, true},
        {"unsent, dialog dismissed", 3, true, Step::cancelFirst, {}, false},
        {"unsent, second confirmation cancelled", 3, true, Step::confirmFirstCancelSecond, {}, false},
        {"unsent, both confirmed", 3, true, Step::confirmBoth, {C::discardConfirmed}, true},
        {"a backlog that cannot be counted, dismissed", 0, false, Step::cancelFirst, {}, false},
    };
    for (const auto& c : cases) {
        MainWindowFixture f;
        f.unsent->summary.count = c.unsent;
        f.unsent->summary.countKnown = c.countKnown;
        // When the count is unknown the session is still given one piece of unsent work. The row
        // dismisses the dialog, so the session end must not be reached at all.
        f.session.unsent = c.countKnown ? c.unsent : 1;
        int quits = 0;
        // The quit action is replaced by a counter, so ending the program is only recorded.
        f.arrange = [&](MainPage::Params& p) { p.quit = [&] { ++quits; }; };
        auto* page = f.mainPage();
        bool done = false;
        // The reset action is taken by value: the coroutine's frame then owns the function object
        // for as long as its task is running, while the temporary returned by dashboardResetAction
        // is gone after the statement.
        auto run = [](std::function<QCoro::Task<>()> reset, bool* flag) -> QCoro::Task<> {
            co_await reset();
            *flag = true;
        };
        startDetached(run(page->dashboardResetAction(), &done), QStringLiteral("test"));
        answerDialogs(&f.window, c.step);
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.name;
        EXPECT_EQ(f.session.ends, c.ends) << c.name;
        EXPECT_EQ(quits, c.quits ? 1 : 0) << c.name;
    }
}

TEST(DashboardReset, workFoundAtTheEndIsAskedAboutAndKeepingItKeepsTheProgramRunning) {
    MainWindowFixture f;
    f.session.unsent = 1;  // the summary saw nothing, but the session end finds a sale
    int quits = 0;
    f.arrange = [&](MainPage::Params& p) { p.quit = [&] { ++quits; }; };
    auto* page = f.mainPage();
    bool done = false;
    auto run = [](MainPage* p, bool* flag) -> QCoro::Task<> {
        co_await p->resetLocalData();
        *flag = true;
    };
    startDetached(run(page, &done), QStringLiteral("test"));
    auto* dialog = shown<SyncRequiredDialog>(&f.window);
    ASSERT_NE(dialog, nullptr);
    closeDialogOf(dialog, 0);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Tried once without consent and turned down. Dismissing the question then stops the reset
    // before the quit action, so the program stays.
    EXPECT_EQ(f.session.ends, (std::vector<UnsentWorkConsent>{UnsentWorkConsent::notGiven}));
    EXPECT_EQ(f.session.state(), SessionState::active);
    EXPECT_EQ(quits, 0);
}

// The hidden reset is the first-load view's download picture held down. With sales still unsent
// it asks as a logout does; dismissing the question keeps the session, its data and the program.
TEST(DashboardReset, holdingTheFirstLoadPictureAsksAboutUnsentSalesAndARefusalKeepsEverything) {
    MainWindowFixture f;
    f.unsent->summary.count = 2;
    f.unsent->summary.countKnown = true;
    f.session.unsent = 2;
    int quits = 0;
    f.arrange = [&](MainPage::Params& p) { p.quit = [&] { ++quits; }; };
    auto* page = f.mainPage();
    InboundEngineHarness h({Desc(R::company)});
    // Thirty seconds of the harness's time, which this test does not advance, so the load stays
    // unfinished and the picture can be pressed.
    h.repo->takes[R::company] = seconds(30);
    auto* view = new FirstLoadView(std::make_shared<InboundSyncBloc>(h.engine), nullptr, {},
                                   [action = page->dashboardResetAction()] { startDetached(action(), QStringLiteral("test")); });
    page->setChild(view, AppPagesEnum::dashboardPage);
    ASSERT_TRUE(waitUntil([&] { return view->picture()->isVisible(); }));

    // Press and release are sent apart. The button stays down while shown() waits for the dialog,
    // which gives the long press time to be recognised. The release comes before the assertion, so
    // it is sent even when no dialog came.
    QTest::mousePress(view->picture(), Qt::LeftButton);
    auto* asked = shown<SyncRequiredDialog>(&f.window);
    QTest::mouseRelease(view->picture(), Qt::LeftButton);
    ASSERT_NE(asked, nullptr) << "the long press reset without asking";
    closeDialogOf(asked, 0);  // a click beside it
    ASSERT_TRUE(waitUntil([&] {
        for (auto* dialog : f.window.findChildren<SyncRequiredDialog*>())
            if (dialog->isVisible()) return false;
        return true;
    }));
    EXPECT_TRUE(f.session.ends.empty()) << "the session was ended";
    EXPECT_EQ(f.session.state(), SessionState::active);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(f.unsent->summary.count, 2);
}

TEST(MainWindow, aNewLanguageRelabelsTheMenuAtTheNextBuild) {
    MainWindowFixture f;
    auto* page = f.mainPage();
    Localization::setLocale(QStringLiteral("en"));
    // The menu is expected to take the new language with this call, not with the change of locale
    // before it. The English titles are written out below, so the check does not lean on the same
    // lookup as the menu.
    page->setChild(new QWidget, AppPagesEnum::profileSettings);
    EXPECT_EQ(page->sideBar()->visibleTitles(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Customers"), QStringLiteral("Settings")}));
    Localization::setLocale(QStringLiteral("ru"));
    page->setChild(new QWidget, AppPagesEnum::profileSettings);
    EXPECT_EQ(page->sideBar()->visibleTitles(), titles({"MENU_SALES", "MENU_CLIENTS", "SETTINGS"}));
}

// ---- the "Internet" switch of test servers ----

namespace {

class QuietMonitor final : public ReachabilityMonitor {
public:
    // Reports the network as reachable once, when started, and nothing after that, so later
    // changes in the test come from the switch alone.
    void start() override { Q_EMIT reachabilityChanged(true); }
};

}  // namespace

TEST(InternetSwitch, showsOnTestServersWhileTheMenuIsExpandedAndForcesTheProgramOffline) {
    struct Case {
        const char* name;
        std::optional<QString> serverType;
        bool shown;
    };
    const Case cases[] = {{"production", QStringLiteral("PROD"), false},
                          {"no server type stored (production)", std::nullopt, false},
                          {"staging", QStringLiteral("STAGING"), true}};
    Localization::initialize(QStringLiteral("ru"));
    for (const Case& c : cases) {
        MainWindowFixture f;
        // A row without a server type leaves the storage as it is, which must be treated like
        // production.
        if (c.serverType) runSync(f.storage->setServerType(*c.serverType));
        ConnectivityService connectivity(std::make_shared<QuietMonitor>(), *f.storage);
        connectivity.start();
        f.arrange = [&](MainPage::Params& p) { p.connectivity = &connectivity; };
        auto* page = f.mainPage();
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); })) << c.name;
        InternetSwitch* control = nullptr;  // a replaced footer waits hidden for its deletion
        // The time limit depends on the expectation. Where the switch is expected the wait ends
        // when it appears; where it is not, the full time has to pass, so it is kept to 300 ms.
        waitUntil([&] {
            for (auto* candidate : page->findChildren<InternetSwitch*>())
                if (candidate->isVisible()) control = candidate;
            return control != nullptr;
        }, c.shown ? 3000 : 300);
        EXPECT_EQ(control != nullptr, c.shown) << c.name;
        if (!c.shown) continue;
        auto* label = control->findChild<QLabel*>(QStringLiteral("internetLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), "Интернет") << "the Russian screens say it in Russian";
        std::vector<bool> published;
        connectivity.subscribe(&connectivity, [&](bool online) { published.push_back(online); });
        EXPECT_EQ(control->fill(), AppColors::success) << "online is not shown as an alarm";
        OnOffSwitch* toggle = control->toggle();
        EXPECT_TRUE(toggle->value()) << "the switch shows the network as on";
        // The toggle's rectangle is moved into the tile's coordinates, as it need not be a direct
        // child of the tile. The centre may be off by one pixel, which leaves room for rounding.
        const QRect knob(toggle->mapTo(control, QPoint(0, 0)), toggle->size());
        EXPECT_TRUE(control->rect().contains(knob)) << "the switch lies inside the tile";
        EXPECT_LE(std::abs(knob.center().y() - control->rect().center().y()), 1) << "centred on the tile's label line";
        QTest::mouseClick(toggle, Qt::LeftButton);
        // At least two values, the last one offline: a single value could be the state told at
        // subscription and not the result of the click.
        ASSERT_TRUE(waitUntil([&] { return published.size() >= 2 && !published.back(); })) << "offline is published";
        // The footer may be rebuilt by the change: the tile shown now is asked, not the pressed one.
        EXPECT_TRUE(waitUntil([&] {
            for (auto* shown : page->findChildren<InternetSwitch*>())
                if (shown->isVisible() && !shown->toggle()->value() && shown->fill() == AppColors::error) return true;
            return false;
        })) << "the switch shows the network off on a red tile";
        EXPECT_FALSE(connectivity.isOnline());
        EXPECT_FALSE(connectivity.debugNetworkEnabled());
        page->toggleMenu();
        EXPECT_TRUE(waitUntil([&] {
            for (auto* control : page->findChildren<InternetSwitch*>())
                if (control->isVisible()) return false;
            return true;
        })) << "a collapsed menu hides the switch";
    }
}

// ---- keys and the forced update ----

TEST(MainWindowKeys, eachKeyDownInTheWindowIsPublishedOnceAndNothingElse) {
    MainWindowFixture f;
    auto* page = f.mainPage();
    auto* field = new QLineEdit(page);
    field->show();
    field->setFocus();
    // The offscreen platform has no window manager to make the window active (asked before the
    // window is exposed, the request is lost): the test does what a window manager would.
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    std::vector<int> keys;
    // Subscribed only after the field has the focus, so keys from the setup cannot enter the list.
    Subscription s = AppStreams::keyStream().listen([&](int key) { keys.push_back(key); });
    QTest::keyClick(field, Qt::Key_7);
    QTest::keyPress(field, Qt::Key_A, Qt::NoModifier);
    QTest::keyRelease(field, Qt::Key_A, Qt::NoModifier);
    // The last argument marks the event as an auto-repeat, as sent while a key is held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QApplication::sendEvent(field, &repeat);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_7, Qt::Key_A})) << "a key travels up to the parents but counts once; repeats do not count";

    // A second top-level window in the same program. Its key goes through the same application
    // object, so the window has to be told apart by where the key was sent.
    QWidget other;
    auto* elsewhere = new QLineEdit(&other);
    other.show();
    QKeyEvent foreign(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QApplication::sendEvent(elsewhere, &foreign);
    EXPECT_EQ(keys.size(), 2u) << "keys of another window are not the main window's";
}

namespace {

// The version file's answer, as the legacy distribution reads it.
class OfferingRepository final : public app_update::AppUpdateRepository {
public:
    // Left empty it means that there is no newer version; the tests fill it before the check is
    // started.
    std::optional<app_update::NewVersion> offer;
    QCoro::Task<std::optional<app_update::NewVersion>> checkNewVersion(QString) override {
        auto copy = offer;
        co_return copy;
    }
};

// Builds a bloc whose check has already found the given version, with 2.4.0 as the running one.
// The repository is passed on by reference and is filled here, so the caller must keep it alive as
// long as the bloc. The wait at the end makes sure that the offer is in the state before any
// window is built.
std::shared_ptr<app_update::AppUpdateBloc> offering(OfferingRepository& repository, const char* version, bool force) {
    repository.offer = app_update::NewVersion{QString::fromLatin1(version), force,
                                              QStringLiteral("https://example.com/marvo.deb")};
    auto bloc = std::make_shared<app_update::AppUpdateBloc>(repository, [] { return QStringLiteral("2.4.0"); },
                                                            DesktopDistribution::legacy);
    bloc->add(app_update::CheckNewVersion{});
    EXPECT_TRUE(waitUntil([&] { return bloc->state().newVersion.has_value(); }));
    return bloc;
}

// Climbs from the content through its parents to the first QDialog, starting with the content
// itself. Returns null if there is none.
QDialog* holderOf(QWidget* content) {
    for (QWidget* w = content; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) return dialog;
    return nullptr;
}

}  // namespace

TEST(MainWindowUpdate, aForcedUpdateIsOfferedOnceAndCannotBeWavedAway) {
    MainWindowFixture f;
    OfferingRepository repository;
    auto updates = offering(repository, "2.5.0", true);
    f.arrange = [&](MainPage::Params& p) { p.appUpdates = updates; };
    auto* page = f.mainPage();
    auto* dialog = shown<UpdateDialog>(&f.window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->skipButton(), nullptr);
    QDialog* holder = holderOf(dialog);
    ASSERT_NE(holder, nullptr);
    // Escape normally rejects a QDialog. The short wait gives a close that comes through the event
    // loop time to happen, so the visibility check means something.
    QTest::keyClick(holder, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible()) << "a forced update is not dismissed";
    // A new child has the window build itself again, which is when a second offer could appear.
    page->setChild(new QWidget, AppPagesEnum::catalog);
    QTest::qWait(50);
    EXPECT_EQ(f.window.findChildren<UpdateDialog*>().size(), 1) << "offered once in the frame's life";
    // Held down on the warning, the forced dialog closes all the same.
    QPointer<QDialog> held(holder);
    // The dialog and its picture may be deleted while the button is still down, so both are
    // watched by QPointer, and the release goes to the window if the picture is gone.
    QPointer<PressablePicture> warning(dialog->warning());
    QTest::mousePress(warning, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !held || !held->isVisible(); })) << "closed while still held";
    // The button comes up over whatever is under the pointer now.
    QTest::mouseRelease(warning ? static_cast<QWidget*>(warning) : static_cast<QWidget*>(&f.window), Qt::LeftButton);
    QTest::qWait(20);
}

TEST(MainWindowUpdate, theFooterOffersTheSelfUpdateWhereItExistsAndElseTheVersionFile) {
    // The legacy offer: the control in its "available" phase opens a dialog a click beside closes.
    {
        MainWindowFixture f;
        OfferingRepository repository;
        auto updates = offering(repository, "2.6.0-build.3", false);
        f.arrange = [&](MainPage::Params& p) { p.appUpdates = updates; };
        f.mainPage();
        AppUpdateButton* control = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (control = shown<AppUpdateButton>(&f.window)) != nullptr; }));
        EXPECT_EQ(control->params().phase, AppUpdateButtonPhase::available);
        // The build suffix is shown as a plus: 2.6.0-build.3 becomes v2.6.0+3.
        EXPECT_EQ(control->versionLine(), QStringLiteral("v2.6.0+3"));
        EXPECT_TRUE(f.window.findChildren<UpdateDialog*>().isEmpty()) << "an update that is not forced waits for the click";
        QTest::mouseClick(control, Qt::LeftButton);
        auto* dialog = shown<UpdateDialog>(&f.window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dialog->skipButton(), nullptr);
        QPointer<QDialog> holder(holderOf(dialog));
        ASSERT_TRUE(holder);
        QTest::keyClick(holder, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !holder || !holder->isVisible(); })) << "dismissible";
    }
    // With the self-update controller the footer follows it, and the version file is not asked.
    {
        MainWindowFixture f;
        Rig rig;
        rig.updates->answers = {[] { return std::optional(update("3.1.0")); }};
        runSync(rig.cubit->check());
        // The rig keeps ownership of the cubit. The shared pointer gets a deleter that does
        // nothing, because a normal one would delete the cubit a second time.
        std::shared_ptr<DesktopUpdateCubit> cubit(rig.cubit.get(), [](DesktopUpdateCubit*) {});
        OfferingRepository repository;
        // A version file offer of 2.6.0 is present as well, so the expected v3.1.0 can only come
        // from the self-update, which takes precedence.
        auto updates = offering(repository, "2.6.0", false);
        f.arrange = [&](MainPage::Params& p) {
            p.desktopUpdates = cubit;
            p.appUpdates = updates;
        };
        f.mainPage();
        DesktopUpdateButton* adapter = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (adapter = shown<DesktopUpdateButton>(&f.window)) != nullptr; }));
        ASSERT_NE(adapter->control(), nullptr);
        EXPECT_EQ(adapter->control()->versionLine(), QStringLiteral("v3.1.0"));
        EXPECT_EQ(f.window.findChildren<AppUpdateButton*>().size(), 1) << "one control, the self-update's";
    }
    // Neither offers anything: no control.
    {
        MainWindowFixture f;
        f.mainPage();
        // Absence cannot be awaited, so the window is given 50 ms to show something.
        QTest::qWait(50);
        EXPECT_TRUE(f.window.findChildren<AppUpdateButton*>().isEmpty());
        EXPECT_TRUE(f.window.findChildren<DesktopUpdateButton*>().isEmpty());
    }
}

// ---- company currencies, the WebKassa question, the shop list ----

TEST(CompanyCurrencies, theFirstSupplyCurrencyAndRateAreCarriedAndMissingOnesAreEmpty) {
    CompanyCurrencySnapshot full;
    full.retailCurrency = RetailCurrencySnapshot{QStringLiteral("retail"), QStringLiteral("UZS"), 2};
    full.supplyCurrencies = {{QStringLiteral("supply"), QStringLiteral("USD")}, {QStringLiteral("supply"), QStringLiteral("EUR")}};
    full.currencyRates = {{QStringLiteral("USD"), QStringLiteral("UZS"), 12650.0},
                          {QStringLiteral("EUR"), QStringLiteral("UZS"), 13800.0},
                          {QStringLiteral("RUB"), QStringLiteral("UZS"), 140.0}};
    // Only the first entry of each list is carried over: USD with its rate of 12650 to UZS. The
    // EUR supply currency and the EUR and RUB rates are dropped.
    EXPECT_EQ(companyCurrenciesOf(full),
              (CompanyCurrenciesEntity{QStringLiteral("UZS"), 2, QStringLiteral("USD"),
                                       CurrencyRatesEntity{12650.0, QStringLiteral("USD"), QStringLiteral("UZS")}}));
    EXPECT_EQ(companyCurrenciesOf(CompanyCurrencySnapshot{}), CompanyCurrenciesEntity{}) << "no rates: the empty rate";
}

TEST(CompanyCurrencies, theWindowFollowsTheStoredCurrenciesAndKeepsTheSettingsInStep) {
    struct Case {
        const char* name;
        CompanyCurrencySnapshot stored;
        const char* retail;
        qint64 precision;
        const char* supply;
    };
    CompanyCurrencySnapshot set;
    set.companyId = QStringLiteral("c-1");
    set.retailCurrency = RetailCurrencySnapshot{QStringLiteral("retail"), QStringLiteral("KZT"), 2};
    set.supplyCurrencies = {{QStringLiteral("supply"), QStringLiteral("EUR")}};
    CompanyCurrencySnapshot bare;
    bare.companyId = QStringLiteral("c-1");
    // With nothing set, the storage must end with UZS, a precision of 0 and USD, not with empty
    // texts.
    const Case cases[] = {{"currencies set", set, "KZT", 2, "EUR"}, {"nothing set", bare, "UZS", 0, "USD"}};
    for (const Case& c : cases) {
        MainWindowFixture f;
        // Neither row expects XXX, so the later wait can succeed only if the bloc has really
        // written the currency.
        runSync(f.storage->setRetailCurrency(QStringLiteral("XXX")));
        ASSERT_TRUE(runSync(f.t.db->dao<CompanyCurrencyDao>().replace(c.stored))) << c.name;
        // Building the bloc is enough to set off the writing; it must stay alive while the three
        // values are awaited one after another.
        auto bloc = std::make_shared<MainBloc>(f.repository, *f.storage);
        ASSERT_TRUE(waitUntil([&] { return f.storage->retailCurrency() == QString::fromLatin1(c.retail); })) << c.name;
        EXPECT_TRUE(waitUntil([&] { return f.storage->supplyCurrency() == QString::fromLatin1(c.supply); })) << c.name;
        EXPECT_TRUE(waitUntil([&] { return f.storage->retailPrecision() == c.precision; })) << c.name;
        EXPECT_EQ(bloc->state().companyCurrencies, companyCurrenciesOf(c.stored)) << c.name;
    }
}

namespace {

// The shops made by shopWithBoxes name c-1 as their company, and the tests store the company
// before them.
void storeCompany(MainWindowFixture& f) {
    CompanyTableData company;
    company.id = QStringLiteral("c-1");
    company.name = QStringLiteral("Shop One");
    runSync(f.t.db->dao<CompanyDao>().replace(company));
}

// Makes one cashbox per given value, with ids such as s-1-box-1 and s-1-box-2, in the order of the
// list. isActive is true for all of them; only the webKassa flag differs.
ShopSnapshot shopWithBoxes(const char* id, std::vector<std::optional<qint64>> webKassa) {
    ShopSnapshot s;
    s.shop.id = QString::fromLatin1(id);
    s.shop.companyId = QStringLiteral("c-1");
    s.shop.name = QString::fromLatin1(id);
    int n = 0;
    for (const auto& flag : webKassa) {
        ShopCashBoxTableData box;
        box.shopId = s.shop.id;
        box.id = QStringLiteral("%1-box-%2").arg(QString::fromLatin1(id)).arg(++n);
        box.isActive = true;
        box.webKassa = flag;
        s.cashBoxes.push_back(box);
    }
    return s;
}

}  // namespace

TEST(WebKassa, theCurrentShopsFirstCashboxDecides) {
    struct Case {
        const char* name;
        std::vector<ShopSnapshot> shops;
        bool webKassa;
    };
    // The current shop is s-1. Flags 0 and 1 give false and 1 and 0 give true, so only the first
    // cashbox is looked at. In the last row s-1 is listed second, so the shop is found by its id
    // and not by its position.
    const Case cases[] = {
        {"the current shop is not stored", {shopWithBoxes("s-9", {1})}, false},
        {"no cashbox", {shopWithBoxes("s-1", {})}, false},
        {"first inactive, a later one active", {shopWithBoxes("s-1", {0, 1})}, false},
        {"first active", {shopWithBoxes("s-2", {0}), shopWithBoxes("s-1", {1, 0})}, true},
    };
    for (const Case& c : cases) {
        MainWindowFixture f;
        storeCompany(f);
        runSync(f.t.db->dao<ShopDao>().replaceAll(c.shops));
        auto bloc = std::make_shared<MainBloc>(f.repository, *f.storage);
        // The question is about the user's current shop, so the user must have been loaded before
        // it is asked.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().user.currentShopId.has_value(); })) << c.name;
        EXPECT_EQ(runSync(bloc->shopIntegrations()).webKassa, c.webKassa) << c.name;
    }
}

TEST(WebKassa, aSalePageOfAWebKassaShopIsOpenedBlocked) {
    MainWindowFixture f;
    storeCompany(f);
    runSync(f.t.db->dao<ShopDao>().replaceAll({shopWithBoxes("s-1", {1})}));
    auto* page = f.mainPage();
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); }));
    // changePage needs the shop's cashbox flag before it navigates, so the navigation is awaited.
    // The answer travels in the page's argument.
    page->changePage(AppPagesEnum::grocerySale);
    ASSERT_TRUE(waitUntil([&] { return !f.navigations.empty(); }));
    const auto argument = f.navigations.back().argument.value<NewSalePageArgument>();
    EXPECT_TRUE(argument.shopHasWebKassa);
    EXPECT_TRUE(argument.isGrocerySale);
}

TEST(ShopList, theShopRepositoryListsEveryStoredShop) {
    MainWindowFixture f;
    storeCompany(f);
    runSync(f.t.db->dao<ShopDao>().replaceAll({shopWithBoxes("s-1", {1}), shopWithBoxes("s-2", {})}));
    ShopRepositoryImpl shops(*f.t.db);
    const std::vector<ShopEntity> all = runSync(shops.getShops());
    ASSERT_EQ(all.size(), 2u);
    QStringList ids;
    for (const auto& shop : all) ids << shop.id.value_or(QString());
    // Sorted, so the test does not depend on the order in which the shops are returned.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"s-1", "s-2"}));
}

TEST(MainWindowLayer, aViewOnTheLayerStreamCoversTheWindowUntilTheVeilIsClicked) {
    MainWindowFixture f;
    auto* page = f.mainPage();
    EXPECT_FALSE(page->overlay()->isVisible()) << "nothing left over from before";
    auto* card = new QLabel(QStringLiteral("Choose a seller"));
    card->setFixedSize(300, 200);
    // Watches the card, which belongs to the layer once it is on the stream: leaving the layer
    // must delete it, as the end of the test checks.
    QPointer<QLabel> watched(card);
    AppStreams::layerStateStream().add(QPointer<QWidget>(card));
    ASSERT_TRUE(page->overlay()->isVisible());
    EXPECT_EQ(page->overlay()->geometry(), page->rect());
    EXPECT_EQ(page->overlay()->view(), card);
    // The click is sent to the overlay at the card's centre, so the overlay itself has to tell the
    // view from the veil around it.
    QTest::mouseClick(page->overlay(), Qt::LeftButton, Qt::NoModifier, card->geometry().center());
    EXPECT_TRUE(page->overlay()->isVisible()) << "a click on the view itself keeps the layer";
    std::vector<bool> published;
    Subscription s = AppStreams::layerStateStream().listen([&](const QPointer<QWidget>& v) { published.push_back(v.isNull()); });
    QTest::mouseClick(page->overlay(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(published, std::vector<bool>{true}) << "a click on the veil publishes the empty value";
    EXPECT_FALSE(page->overlay()->isVisible());
    // The card is deleted by a deferred deletion, so these events are handled in each round of the
    // wait.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
    // With the layer gone, the focus target published for the rest of the program is the page.
    EXPECT_EQ(AppStreams::mainFocus().data(), page);
}
