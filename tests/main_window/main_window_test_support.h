/*
 * Runs a real main page against a temporary database, real settings and a connected websocket,
 * with small fakes standing in for the session, the unsent-work source and the back office. The
 * fixture's constructor stores a signed-in user and connects the socket. A test then grants
 * permissions or sets the arrange hook as needed, and calls mainPage() to get the page. What the
 * page does is read back from the recorded navigations, the recorded session ends and the stored
 * user. The free functions at the end find flash messages and visible widgets under the window.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/network/websocket/websocket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "features/main_window/data/main_repository.h"
#include "features/main_window/presentation/main_page.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"

namespace marvo::test {

// Records how the main window ends the session; refuses a logout that would lose unsent work
// without the user's confirmation, as the session controller does.
class RecordingSession final : public SessionScopeController {
public:
    RecordingSession() { setState(SessionState::active); }
    std::vector<UnsentWorkConsent> ends;
    int unsent = 0;
    QCoro::Task<> begin() override { co_return; }
    QCoro::Task<SessionEndResult> end(qint64, bool, UnsentWorkConsent consent) override {
        // Recorded before the refusal check, so refused attempts count too. With unsent = 2, a
        // call without discardConfirmed and then one with it leave two entries, and only the
        // second makes the session inactive.
        ends.push_back(consent);
        if (unsent > 0 && consent != UnsentWorkConsent::discardConfirmed) co_return SessionEndResult::refusedUnsentWork;
        setState(SessionState::inactive);
        co_return SessionEndResult::ended;
    }
};

// Answers with whatever summary holds when asked. It is not linked to RecordingSession::unsent, so
// a test that needs both to report unsent work must set both.
class FixedUnsentWork final : public UnsentWorkSource {
public:
    UnsentWorkSummary summary;
    QCoro::Task<UnsentWorkSummary> exitSummary() override {
        UnsentWorkSummary copy = summary;
        co_return copy;
    }
};

// The slug doubles as the id, so two nodes with the same slug also share an id.
inline PermissionNodeSnapshot permission(const char* slug, bool active = true) {
    PermissionNodeSnapshot p;
    p.id = QString::fromLatin1(slug);
    p.slug = QString::fromLatin1(slug);
    p.isActive = active;
    return p;
}

// Puts all nodes into one section. The user id must match the user the fixture stores, u-1.
inline UserPermissionsSnapshot permissionTree(std::vector<PermissionNodeSnapshot> nodes) {
    PermissionSectionSnapshot section;
    section.id = QStringLiteral("sec-1");
    section.key = QStringLiteral("main");
    section.permissions = std::move(nodes);
    UserPermissionsSnapshot tree;
    tree.sections.push_back(section);
    tree.userId = QStringLiteral("u-1");
    return tree;
}

inline UserShopSnapshot userShop(const char* id, const char* name) {
    UserShopSnapshot s;
    s.shopId = QString::fromLatin1(id);
    s.shop = UserShopDetailSnapshot{QString::fromLatin1(name)};
    return s;
}

// A signed-in session against the fake back office: real database and settings, the websocket
// and its answer matching, the main window's repository and state.
struct MainWindowFixture {
    // Members are destroyed in reverse order of declaration. The window comes after the session,
    // storage, socket and navigations, so the pages it owns are deleted while those still exist.
    TempDatabase t;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    BackOfficeApi api;
    FakeReachability reachability;
    WebSocketService socket{api.credentials, api.urls, reachability, nullptr};
    std::unique_ptr<WsRpcClient> rpc = makeWsRpcClient(socket);
    std::shared_ptr<MainRepositoryImpl> repository;
    RecordingSession session;
    std::shared_ptr<FixedUnsentWork> unsent = std::make_shared<FixedUnsentWork>();
    struct Navigation {
        AppPagesEnum page;
        QVariant argument;
        bool rebuild = false;
    };
    std::vector<Navigation> navigations;
    QWidget window;

    explicit MainWindowFixture(std::chrono::milliseconds answerWait = std::chrono::milliseconds(1500)) {
        runSync(t.db->dao<LocalStorageDao>().initialize());
        kv = std::make_unique<KeyValueStore>(t.db->dao<LocalStorageDao>());
        storage = runSync(LocalStorage::create(*kv, secure));
        // These ids must agree with the user row stored below: u-1 and shop s-1 appear in both.
        runSync(storage->setUserId(QStringLiteral("u-1")));
        runSync(storage->setCompanyId(QStringLiteral("c-1")));
        runSync(storage->setCurrentShopId(QStringLiteral("s-1")));
        runSync(storage->setCurrentShopName(QStringLiteral("Main")));
        UserSnapshot user;
        user.id = QStringLiteral("u-1");
        user.firstName = QStringLiteral("Alpha");
        user.lastName = QStringLiteral("Beta");
        user.currentShopId = QStringLiteral("s-1");
        user.currentCashboxId = QStringLiteral("cb-1");
        user.shops = {userShop("s-1", "Main"), userShop("s-2", "Second")};
        EXPECT_TRUE(runSync(t.db->dao<UserDao>().put(user)));
        repository = std::make_shared<MainRepositoryImpl>(*t.db, *storage, *api.client, api.urls.baseUrlFor(), *rpc,
                                                          answerWait);
        socket.connect();
        // A constructor cannot use the ASSERT macros, so a failed connection marks the test as
        // failed but lets it run on.
        EXPECT_TRUE(waitUntil([&] { return socket.isConnected(); }));
        window.resize(1390, 860);
        window.show();
    }
    // The body runs before any member is destroyed, so the RPC client is disposed while its socket
    // still exists, and the socket after it.
    ~MainWindowFixture() {
        disposeWsRpcClient(*rpc);
        runSync(socket.dispose());
    }

    // Hands over a complete tree through replace, so pass all the nodes a test needs in one call.
    void grant(std::vector<PermissionNodeSnapshot> nodes) {
        EXPECT_TRUE(runSync(t.db->dao<UserPermissionsDao>().replace(permissionTree(std::move(nodes)))));
    }
    std::optional<UserSnapshot> storedUser() { return runSync(t.db->dao<UserDao>().find(QStringLiteral("u-1"))); }

    // Adjusts the page's parameters before it is built.
    std::function<void(MainPage::Params&)> arrange;

    // Each call builds a new bloc and page over the same repository and storage. The window owns
    // the page, so callers must not delete it through a smart pointer of their own.
    MainPage* mainPage() {
        MainPage::Params p;
        p.bloc = std::make_shared<MainBloc>(repository, *storage);
        p.storage = storage.get();
        p.session = &session;
        p.unsent = unsent;
        p.navigate = [this](AppPagesEnum page, QVariant argument, bool rebuild) {
            navigations.push_back({page, std::move(argument), rebuild});
        };
        p.support = {QStringLiteral("+998 71 000 00 00"), QUrl(QStringLiteral("https://t.me/x")), QUrl(QStringLiteral("https://wa.me/1"))};
        p.openUrl = [](const QUrl&) { return true; };
        p.version = QStringLiteral("2.4.1");
        p.buildNumber = QStringLiteral("57");
        // Runs after the defaults are filled in, so it can override them. Setting it after this
        // call does not affect a page already built.
        if (arrange) arrange(p);
        auto* page = new MainPage(std::move(p), &window);
        page->resize(window.size());
        page->show();
        return page;
    }
};

// Takes the last bar in findChildren order, whether visible or not, and returns an empty string
// when there is none.
inline QString lastFlash(QWidget* window) {
    QString out;
    for (auto* bar : window->findChildren<AppFlashBar*>()) out = bar->message();
    return out;
}

// Polls until a T under the window is visible; if several are, the last one found wins. The wait's
// result is ignored, so a timeout returns nullptr and callers must check for it.
template <typename T>
T* shown(QWidget* window) {
    T* found = nullptr;
    waitUntil([&] {
        for (T* w : window->findChildren<T*>())
            if (w->isVisible()) found = w;
        return found != nullptr;
    });
    return found;
}

}  // namespace marvo::test
