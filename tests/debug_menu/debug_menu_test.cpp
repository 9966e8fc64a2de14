/*
 * Feeds key presses to the debug menu's shortcut handler and checks who gets the menu, which
 * entries it lists and what each entry opens. Most tests go through MenuHarness, whose gate
 * decides from a settable session state and from permissions stored in a temporary database.
 * Pressing the keys starts an asynchronous access check, so tests wait for menuShown, menuRefused
 * or a settled event loop before they look at the result. Two further tests put the handler inside
 * MarvoApp, one with a fixed access answer and one wired up by installDebugMenu from a service
 * locator.
 */
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/debug_menu.h"
#include "app/marvo_app.h"
#include "core/config/env_config.h"
#include "core/di/service_locator.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "database/database_test_support.h"
#include "debug_menu_support.h"
#include "packages/network_debugger/network_page.h"
#include "shared/presentation/debugging/debug_menu.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A session controller whose state the test sets.
class SettableSession final : public SessionScopeController {
public:
    // Beginning and ending do no work here, so the state moves when a test calls set() and at no
    // other time.
    QCoro::Task<> begin() override { co_return; }
    QCoro::Task<SessionEndResult> end(qint64, bool, UnsentWorkConsent) override { co_return SessionEndResult::nothingToEnd; }
    // Each change to active counts as a new session, even active after active. The generation is
    // raised before setState, so whoever reacts to the state change already reads the new number.
    void set(SessionState state) {
        if (state == SessionState::active) ++_generation;
        setState(state);
    }
};

// Builds a snapshot of one section with one active top node, "cashdesk", and hangs the given slugs
// below it as children. permissions({{"setting", false}}) gives cashdesk > setting with setting
// inactive, so a reader must go down into the children and look at isActive as well as the slug.
UserPermissionsSnapshot permissions(std::vector<std::pair<QString, bool>> slugs) {
    PermissionNodeSnapshot top;
    top.id = QStringLiteral("n-top");
    top.slug = QStringLiteral("cashdesk");
    top.isActive = true;
    for (const auto& [slug, active] : slugs) {
        PermissionNodeSnapshot child;
        child.id = QStringLiteral("n-") + slug;
        child.slug = slug;
        child.isActive = active;
        top.children.push_back(child);
    }
    // The node is copied into the section here, so its children have to be complete by this line.
    return UserPermissionsSnapshot{{PermissionSectionSnapshot{QStringLiteral("s"), QStringLiteral("main"), 1, {top}}},
                                   QStringLiteral("user-1")};
}

// The menu's shortcut over a plain window; the gate is real, over a real permissions table.
struct MenuHarness {
    // Members are destroyed in reverse order, so the handler and the gate go before the session
    // and the database that their callbacks read through this. Keep these two declared above them.
    TempDatabase database;
    SettableSession session;
    bool beforeLogin = false;
    std::shared_ptr<DebugMenuGate> gate;
    QWidget window;
    std::unique_ptr<DebugMenuShortcutHandler> handler;
    int shown = 0;
    // Object names of the widgets the sync queue was asked to open over, one per request.
    QStringList queueOpenedOver;

    explicit MenuHarness(bool openBeforeLogin = false) : beforeLogin(openBeforeLogin) {
        DebugMenuGate::Sources sources;
        // State, generation and permissions are read afresh at each call, so a test can change
        // them after the harness is built. openBeforeLogin below is a plain value fixed at
        // construction.
        sources.state = [this] { return session.state(); };
        sources.generation = [this] { return session.generation(); };
        sources.permissions = [this] { return database.db->dao<UserPermissionsDao>().get(); };
        sources.openBeforeLogin = beforeLogin;
        gate = std::make_shared<DebugMenuGate>(std::move(sources));
        DebugMenuServices services;
        // The callback holds its own share of the gate, so the gate lives at least as long as the
        // handler's services.
        services.access = [g = gate] { return g->check(); };
        services.sessionActive = [this] { return session.state() == SessionState::active; };
        services.openSyncQueue = [this](QWidget* over) { queueOpenedOver << over->objectName(); };
        handler = std::make_unique<DebugMenuShortcutHandler>(std::move(services));
        QObject::connect(handler.get(), &DebugMenuShortcutHandler::menuShown, [this] { ++shown; });
        // This name is what ends up in queueOpenedOver when the queue opens over the window.
        window.setObjectName(QStringLiteral("root"));
        window.resize(1200, 800);
        window.show();
    }
    // Closes an open menu while the window, session and database still exist.
    ~MenuHarness() { closeMenu(); }
    // A failed ASSERT leaves this helper but not the test that called it, which then carries on
    // with the permissions not stored.
    void store(const UserPermissionsSnapshot& p) { ASSERT_TRUE(runSync(database.db->dao<UserPermissionsDao>().replace(p))); }
    // The permissions are written before the session turns active, so a check that runs on the
    // state change finds them in the table.
    void signIn(const UserPermissionsSnapshot& p) {
        store(p);
        session.set(SessionState::active);
    }
    // Calls the handler directly, past Qt's event delivery, so window focus plays no part. The
    // last argument marks a keyboard auto-repeat.
    void down(int key) { handler->handleKeyEvent(&window, QEvent::KeyPress, key, false); }
    void up(int key) { handler->handleKeyEvent(&window, QEvent::KeyRelease, key, false); }
    void repeat(int key) { handler->handleKeyEvent(&window, QEvent::KeyPress, key, true); }
    // Presses the keys in order without releasing them, then gives the asynchronous access check
    // 50 ms to finish. A second round that needs fresh presses calls releaseAll() first.
    void keys(std::initializer_list<int> pressed) {
        for (int k : pressed) down(k);
        settle(50);
    }
    // Covers the keys pressed anywhere in these tests. Releasing one that isn't held is expected
    // to be harmless.
    void releaseAll() {
        for (int k : {Qt::Key_Control, Qt::Key_Meta, Qt::Key_Shift, Qt::Key_D, Qt::Key_A}) up(k);
    }
    // Does nothing when there is no menu, so a test may close it and leave the destructor to call
    // this again. Otherwise it clicks the close button as a user would and waits until the handler
    // reports the menu closed.
    void closeMenu() {
        if (!handler || !handler->menu()) return;
        auto* close = handler->menu()->findChild<QWidget*>(QStringLiteral("debugMenuClose"));
        QTest::mouseClick(close, Qt::LeftButton);
        waitUntil([this] { return !handler->isMenuOpen(); });
    }
};

}  // namespace

// Checks the decision alone, with no gate, database or window. An active session is judged by its
// permissions, an inactive one by the build flag.
TEST(DebugMenuAccess, onlyTheSettingsPermissionOrAnAllowedBuildBeforeLoginOpensIt) {
    struct Case {
        const char* name;
        SessionState state;
        std::optional<UserPermissionsSnapshot> permissions;
        bool beforeLogin;
        bool allowed;
    };
    // The last case has both the permission and the build flag and is still refused, because a
    // session that is ending is neither active nor signed out.
    const Case cases[] = {
        {"an administrator with the settings permission", SessionState::active, permissions({{"setting", true}}), false, true},
        {"a cashier without it", SessionState::active, permissions({{"order-new", true}, {"orders", true}}), false, false},
        {"the permission granted but switched off", SessionState::active, permissions({{"setting", false}}), false, false},
        {"no stored permissions", SessionState::active, std::nullopt, false, false},
        {"before login, off by default", SessionState::inactive, std::nullopt, false, false},
        {"before login, allowed by the build", SessionState::inactive, std::nullopt, true, true},
        {"while a session ends", SessionState::ending, permissions({{"setting", true}}), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideDebugMenuAccess(c.state, c.permissions, c.beforeLogin).allowed, c.allowed) << c.name;
}

TEST(DebugMenuShortcut, aCashierWithoutThePermissionGetsNothingAndTheRefusalIsLogged) {
    MenuHarness h;
    h.signIn(permissions({{"order-new", true}, {"all-sales", true}}));
    // The log history is shared by the whole process and may hold this line already, so the test
    // compares with a count taken beforehand instead of expecting exactly one.
    const int before = loggedCount(QStringLiteral("DebugMenu: refused — the signed-in user lacks the \"setting\" permission"));
    h.keys({Qt::Key_Control, Qt::Key_Shift, Qt::Key_D});
    ASSERT_TRUE(waitUntil([&] { return !h.handler->isMenuOpen(); }));
    // The counter would also catch a menu that had opened and closed again, which isMenuOpen()
    // alone would miss.
    EXPECT_EQ(h.shown, 0);
    EXPECT_EQ(loggedCount(QStringLiteral("DebugMenu: refused — the signed-in user lacks the \"setting\" permission")), before + 1);
    EXPECT_FALSE(h.gate->mayActOnQueue());

    // Signed out, the menu stays shut unless the build says otherwise.
    h.releaseAll();
    // The keys were released just before, so the next three presses are new ones and start a
    // second attempt, now judged as signed out.
    h.session.set(SessionState::inactive);
    h.keys({Qt::Key_Control, Qt::Key_Shift, Qt::Key_D});
    ASSERT_TRUE(waitUntil([&] { return !h.handler->isMenuOpen(); }));
    EXPECT_EQ(h.shown, 0);
}

TEST(DebugMenuShortcut, theShortcutOpensOnceInAnyOrderWithEitherModifier) {
    struct Case {
        const char* name;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"Command, Shift, D", {Qt::Key_Meta, Qt::Key_Shift, Qt::Key_D}},
        {"D, Shift, Control", {Qt::Key_D, Qt::Key_Shift, Qt::Key_Control}},
        {"with another key held", {Qt::Key_A, Qt::Key_Control, Qt::Key_Shift, Qt::Key_D}},
    };
    // A new harness for each case starts with no held keys and a count of zero.
    for (const auto& c : cases) {
        MenuHarness h;
        h.signIn(permissions({{"setting", true}}));
        for (int k : c.keys) h.down(k);
        ASSERT_TRUE(waitUntil([&] { return h.shown == 1; })) << c.name;
        // Pressing D again, or any key, while it is open opens nothing further.
        h.down(Qt::Key_D);
        // Together with the D above, these complete the combination a second time while the menu
        // is open.
        h.down(Qt::Key_Control);
        h.down(Qt::Key_Shift);
        settle(50);
        EXPECT_EQ(h.shown, 1) << c.name;
    }
}

TEST(DebugMenuShortcut, repeatsChangeNothingAndHeldKeysAreForgottenWhenItOpens) {
    MenuHarness h;
    h.signIn(permissions({{"setting", true}}));
    // Auto-repeat events arrive for all three keys, yet none enters the pressed set, so the
    // combination is never complete.
    h.repeat(Qt::Key_Control);
    h.repeat(Qt::Key_Shift);
    h.repeat(Qt::Key_D);
    settle(50);
    EXPECT_TRUE(h.handler->pressedKeys().isEmpty());
    EXPECT_EQ(h.shown, 0);

    h.keys({Qt::Key_Control, Qt::Key_Shift, Qt::Key_D});
    ASSERT_TRUE(waitUntil([&] { return h.shown == 1; }));
    // No release was sent. The handler emptied the set itself when the menu opened.
    EXPECT_TRUE(h.handler->pressedKeys().isEmpty());
    h.closeMenu();
    // Control and Shift are still physically held, but only a new press of each counts.
    h.down(Qt::Key_D);
    settle(50);
    EXPECT_EQ(h.shown, 1);
    // D still counts from the press above, so the set grows from D alone to D, Control and Shift,
    // and the menu opens a second time.
    h.keys({Qt::Key_Control, Qt::Key_Shift});
    ASSERT_TRUE(waitUntil([&] { return h.shown == 2; }));
}

TEST(DebugMenuDialog, entriesFollowTheSessionAndEachOpensItsScreenAfterTheMenuCloses) {
    // Never signed in, with the build flag on. The menu opens without the sync queue entry, which
    // needs an active session.
    MenuHarness before(true);
    before.keys({Qt::Key_Control, Qt::Key_Shift, Qt::Key_D});
    ASSERT_TRUE(waitUntil([&] { return before.shown == 1; }));
    EXPECT_EQ(before.handler->menu()->entryTitles(), (QStringList{"MARVO logs", "Network logs", "Proxy settings"}));
    before.closeMenu();

    MenuHarness h;
    h.signIn(permissions({{"setting", true}}));
    h.keys({Qt::Key_Control, Qt::Key_Shift, Qt::Key_D});
    ASSERT_TRUE(waitUntil([&] { return h.shown == 1; }));
    EXPECT_EQ(h.handler->menu()->entryTitles(), (QStringList{"MARVO logs", "Network logs", "Proxy settings", "Sync queue"}));
    EXPECT_TRUE(h.gate->mayActOnQueue());

    // Entries are picked by their title. The menu has to close first, and then the page appears
    // inside the window.
    ASSERT_TRUE(h.handler->menu()->trigger(QStringLiteral("Network logs")));
    ASSERT_TRUE(waitUntil([&] { return !h.handler->isMenuOpen(); }));
    QWidget* frame = nullptr;
    // The page's object name carries "Network", not the entry's full title "Network logs".
    ASSERT_TRUE(waitUntil([&] { return (frame = h.window.findChild<QWidget*>(QStringLiteral("debugPage:Network"))) != nullptr; }));
    EXPECT_TRUE(frame->findChild<network_debugger::NetworkPage*>());
    // The page covers the window completely.
    EXPECT_EQ(frame->geometry(), h.window.rect());
    // Back shows what was under the menu, not the menu.
    QPointer<QWidget> page(frame);
    QTest::mouseClick(frame->findChild<QToolButton*>(QStringLiteral("debugPageBack")), Qt::LeftButton);
    // Going back may hide the page or delete it. The QPointer turns null on deletion, so either
    // outcome ends the wait and a deleted page is not touched.
    ASSERT_TRUE(waitUntil([&] { return !page || !page->isVisible(); }));
    EXPECT_FALSE(h.handler->isMenuOpen());

    h.releaseAll();
    h.keys({Qt::Key_Control, Qt::Key_Shift, Qt::Key_D});
    ASSERT_TRUE(waitUntil([&] { return h.shown == 2; }));
    h.handler->menu()->trigger(QStringLiteral("Sync queue"));
    ASSERT_TRUE(waitUntil([&] { return !h.queueOpenedOver.isEmpty(); }));
    // The queue is opened over the root window, not over the menu that is closing.
    EXPECT_EQ(h.queueOpenedOver, QStringList{"root"});

    // The grant ends with its session.
    h.session.set(SessionState::inactive);
    // The same gate said yes while the session was active. No key was pressed and no new check was
    // asked for in between, so leaving the session is enough to withdraw the grant.
    EXPECT_FALSE(h.gate->mayActOnQueue());
}

// Sends real Qt key events to a focused text field inside the app, so they have to reach the
// handler through the root view and not through a direct call.
TEST(DebugMenuShortcut, theRootViewHearsTheShortcutWhereverTheFocusIs) {
    auto session = std::make_shared<SettableSession>();
    session->set(SessionState::active);
    MarvoApp app(session);
    app.resize(1000, 700);
    auto* field = new QLineEdit(&app);
    int shown = 0;
    DebugMenuServices services;
    // Grants access at once. The lambda is a coroutine and captures nothing, so it doesn't depend
    // on its closure staying alive.
    services.access = []() -> QCoro::Task<DebugMenuAccess> { co_return DebugMenuAccess{true, {}}; };
    auto* handler = new DebugMenuShortcutHandler(std::move(services));
    QObject::connect(handler, &DebugMenuShortcutHandler::menuShown, [&] { ++shown; });
    app.setDebugMenu(handler);
    app.show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    // The modifiers grow with each press, as a real keyboard reports them.
    QTest::keyPress(field, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(field, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyPress(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return shown == 1; }));
    auto* close = handler->menu()->findChild<QWidget*>(QStringLiteral("debugMenuClose"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !handler->isMenuOpen(); }));
}

// The root view's composition: the build setting decides whether the menu opens before login.
TEST(DebugMenuComposition, beforeLoginTheMenuOpensOnlyWhenTheEnvironmentFileSaysSo) {
    for (const bool enabled : {false, true}) {
        TempDatabase database;
        ServiceLocator locator;
        auto session = std::make_shared<SettableSession>();
        locator.registerSingleton<SessionScopeController>(session);
        std::map<QString, QString> values;
        // With the setting off, the key is left out altogether, so that run checks the default and
        // not an explicit "false".
        if (enabled) values[QString::fromLatin1(debugMenuBeforeLoginKey)] = QStringLiteral("true");
        locator.registerSingleton<EnvConfig>(std::make_shared<EnvConfig>(values));
        // The empty deleter leaves ownership with the TempDatabase. An ordinary shared_ptr would
        // delete the database a second time.
        locator.registerSingleton<MarvoSqliteDatabase>(std::shared_ptr<MarvoSqliteDatabase>(database.db.get(), [](MarvoSqliteDatabase*) {}));
        MarvoApp app(session);
        app.resize(900, 600);
        // Session, configuration and database are registered before this call, which takes the
        // menu's services from the locator.
        installDebugMenu(app, locator);
        app.show();
        DebugMenuShortcutHandler* handler = app.debugMenu();
        ASSERT_TRUE(handler);
        int shown = 0;
        QObject::connect(handler, &DebugMenuShortcutHandler::menuShown, [&] { ++shown; });
        int refused = 0;
        QObject::connect(handler, &DebugMenuShortcutHandler::menuRefused, [&] { ++refused; });
        for (int k : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_D}) handler->handleKeyEvent(&app, QEvent::KeyPress, k, false);
        // Exactly one of the two signals must come: 0 + 1 when the setting is off, 1 + 0 when it
        // is on. Waiting for either one means a refusal is observed, not inferred from silence.
        ASSERT_TRUE(waitUntil([&] { return shown + refused == 1; })) << enabled;
        EXPECT_EQ(shown, enabled ? 1 : 0);
        // A refused run has no menu to look into.
        if (!enabled) continue;
        // Signed out, the menu has no queue to show.
        EXPECT_EQ(handler->menu()->entryTitles(), (QStringList{"MARVO logs", "Network logs", "Proxy settings"}));
        handler->menu()->trigger(QStringLiteral("MARVO logs"));
        QWidget* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = app.findChild<QWidget*>(QStringLiteral("debugPage:MARVO logs"))) != nullptr; }));
        // Written after the page has opened, so the viewer must pick up new entries while it is
        // showing.
        Log::i(QStringLiteral("a line for the log viewer"));
        auto* viewer = page->findChild<LogViewerPage*>();
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(waitUntil([&] { return viewer->text().contains(QStringLiteral("a line for the log viewer")); }));
    }
}
