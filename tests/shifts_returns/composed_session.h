/*
 * Puts together, for tests, the services that the sale page looks up in a ServiceLocator, and then
 * the page itself. ComposedSession first fills the stored data and the canned replies, then
 * registers the services, and connects the socket last. RoutedSale takes such a session and has
 * the page built from its locator. Both work on the same fixtures, partly through pointers that
 * own nothing, so a session must outlive the RoutedSale made from it. The shift replies follow two
 * fields of the session, so an accepted opening changes what the next status request gets.
 */
#pragma once

// A session scope as the program composes it for the sale routes, over a real database file, the
// fake back office (HTTP and a real websocket) and the fake fiscal service.

#include <QComboBox>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include "composition/core_registrations.h"
#include "features/draft_postpone/di/draft_postpone_registration.h"
#include "features/open_cashbox/di/open_cashbox_registration.h"
#include "features/quick_sale/di/quick_sale_route.h"
#include "features/return_exchange/di/return_exchange_registration.h"
#include "features/sale/di/routed_sale_page.h"
#include "features/sale/public/di/quick_sale_view.h"
#include "core/config/env_config.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/async/detached.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/server_config.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/websocket_service.h"
#include "core/presentation/route_arguments.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/session/session_events.h"
#include "features/main_window/di/shift_page_dialog.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/open_cashbox/presentation/pages/open_cashbox_page.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/till/di/till_registration.h"
#include "screen_support.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shift_support.h"
#include "shared/presentation/dialogs/modal_sheet.h"

#include <gtest/gtest.h>

namespace marvo::test {


// Reports the network as reachable as soon as it is watched.
class ReachableMonitor final : public ReachabilityMonitor {
public:
    // The signal goes out inside start() itself, so a receiver must be connected before the call;
    // one connected later hears nothing.
    void start() override { Q_EMIT reachabilityChanged(true); }
};

// The signed-in user's permissions as the inbound sync stores them.
inline UserPermissionsSnapshot granted(std::initializer_list<const char*> slugs) {
    // All slugs become active children of one "sales" node in one section. A slug serves as the
    // node's id too, so passing the same slug twice would give two nodes with one id.
    PermissionSectionSnapshot section;
    section.id = q("sec-1");
    section.key = q("main");
    PermissionNodeSnapshot sales;
    sales.id = q("sales");
    sales.slug = q("sales");
    sales.isActive = true;
    for (const char* slug : slugs) {
        PermissionNodeSnapshot p;
        p.id = q(slug);
        p.slug = q(slug);
        p.isActive = true;
        sales.children.push_back(p);
    }
    // push_back stores a copy, so the children have to be complete before this line, and the
    // section before it goes into the tree.
    section.permissions.push_back(sales);
    UserPermissionsSnapshot tree;
    tree.sections.push_back(section);
    // The same id that the fake /v1/user-self reply gives, so these permissions belong to the user
    // the session loads.
    tree.userId = q("U1");
    return tree;
}

// Wraps an object that somebody else owns. The deleter does nothing, so dropping the last copy
// leaves the object alone; the default deleter would call delete on a member of a fixture. The
// pointer does not keep the object alive either, so the object has to outlast every copy.
template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// The environment of the fake back office, with the fiscal service of the test environment on the
// fake fiscal service.
inline EnvConfig environmentOf(const FakeBackOffice& server, const FakeFiscalService& fiscal) {
    // The addresses are read once, here, so both fakes must already know theirs when this runs.
    // The staging entries lead to the fake back office, while the production ones name example
    // hosts.
    std::map<QString, QString> values{
        {q("MARVO_PLATFORM_ID"), q("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")},
        {q("MARVO_API_DOMAIN_PRODUCTION"), q("api.example.com")},
        {q("MARVO_API_URL_STAGING"), server.apiBase()},
        {q("MARVO_WS_URL_STAGING"), server.wsUrl()},
        {q("MARVO_WS_URL_PRODUCTION"), q("wss://ws.example.com/ws")},
        {q("MARVO_EPOS_DEV_URL"), QStringLiteral("http://127.0.0.1:%1/v1/send-epos").arg(fiscal.port())},
        {q("MARVO_EPOS_TOKEN"), q("QWPLM85TR4073911KZVB6")},
    };
    return EnvConfig(std::move(values));
}

// A session scope with the services the sale routes use, over a real database file, the fake back
// office (HTTP and websocket) and the fake fiscal service.
struct ComposedSession {
    SaleFixture f;
    FakeBackOffice server;
    FakeFiscalService fiscal;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    FakeReachability reachability;
    // Members are initialised in the order they are declared: env reads server and fiscal, urls
    // reads config and env, and factory and socket read urls. Moving one above what it reads would
    // hand it an object that is not built yet.
    std::shared_ptr<EnvConfig> env = std::make_shared<EnvConfig>(environmentOf(server, fiscal));
    std::shared_ptr<ApiUrls> urls = std::make_shared<ApiUrls>(config, *env);
    ApiTransportFactory factory{device, language, *urls, q("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::shared_ptr<WebSocketService> socket = std::make_shared<WebSocketService>(credentials, *urls, reachability, nullptr);
    std::shared_ptr<ConnectivityService> connectivity =
        std::make_shared<ConnectivityService>(std::make_shared<ReachableMonitor>(), *f.storage);
    std::shared_ptr<SessionEvents> events = std::make_shared<SessionEvents>();
    // Declared after the services and fixtures it points to, so it is destroyed before them and
    // its unowned pointers do not outlive their objects.
    ServiceLocator locator;
    bool shiftOpen = false;
    QString shiftId = q("H-1");

    // A list passed by a test replaces the three default permissions; it is not added to them.
    explicit ComposedSession(std::initializer_list<const char*> permissions = {"order-return", "cashbox-shifts",
                                                                              "manual-discount"}) {
        runSync(f.kv->put(q("internetConnection"), q("true")));
        runSync(f.kv->put(q("computerName"), q("till-7")));
        // ASSERT macros cannot be used in a constructor, so a failed step is recorded here and the
        // setup goes on.
        EXPECT_TRUE(runSync(f.t.db->dao<UserPermissionsDao>().replace(granted(permissions))));
        // The ids must agree with the cash-box reply below: the user's current cashbox CB1 is
        // listed there, in the user's current shop S1.
        server.json("GET", q("/v1/user-self"),
                    {{"id", "U1"}, {"first_name", "Anna"}, {"current_shop_id", "S1"}, {"current_cashbox_id", "CB1"}});
        server.json("GET", q("/v1/cash-box"),
                    {{"cash_boxes", {{{"id", "CB1"}, {"name", "Front"}, {"e_pos", 1}, {"shop_id", "S1"}}}}, {"count", 1}});
        // The cashbox's shift: closed under H-1 until an opening is accepted, then open under H-2.
        server.route("GET", q("/v1/cashbox-current-status"), [this](const SeenRequest&) {
            // Both fields are read anew at each request through the captured this, so the reply
            // follows the POST handler below. The session must therefore stay at one address while
            // the server can still call it.
            Json history{{"id", shiftId.toStdString()}, {"action_type", shiftOpen ? "open" : "close"}, {"comment", ""}};
            return FakeReply::json({{"history", history},
                                    {"balances", {{{"currency_id", "UZS-ID"}, {"currency_name", "UZS"}, {"cash_amount", 0}}}}});
        });
        server.route("POST", q("/v1/cashbox-history"), [this](const SeenRequest&) {
            shiftOpen = true;
            shiftId = q("H-2");
            // The push waits for a later turn of the event loop, when this handler has already
            // returned its reply. The correlation id "c-open" is the same as the message in that
            // reply, which ties the socket's answer to the request.
            QTimer::singleShot(0, [this] {
                server.push({{"status_code", 200}, {"correlation_id", "c-open"}, {"data", nullptr}, {"error", nullptr}});
            });
            return FakeReply::json({{"message", "c-open"}});
        });
        server.json("GET", q("/v1/cashbox-history/H-2/device"), Json::array());

        locator.registerSingleton<MarvoSqliteDatabase>(unowned(*f.t.db));
        locator.registerSingleton<LocalStorage>(unowned(*f.storage));
        locator.registerSingleton<KeyValueStore>(unowned(*f.kv));
        locator.registerSingleton<EnvConfig>(env);
        locator.registerSingleton<ServerConfig>(unowned<ServerConfig>(config));
        locator.registerSingleton<ApiUrls>(urls);
        // Two clients are registered under the one type HttpClient, so the instance name is what
        // tells them apart. Of the two, the session client is the one given the credentials.
        locator.registerSingleton<HttpClient>(std::shared_ptr<HttpClient>(factory.createApi(&credentials)),
                                              instanceName<SessionClient>());
        locator.registerSingleton<HttpClient>(std::shared_ptr<HttpClient>(factory.createEpos()), instanceName<EposClient>());
        locator.registerSingleton<WebSocketService>(socket);
        locator.registerSingleton<ConnectivityService>(connectivity);
        locator.registerSingleton<SessionEvents>(events);
        // The registrations of the features come after the services above, so they may look those
        // up straight away.
        registerApiClients(locator);
        registerTill(locator);
        registerOpenCashbox(locator);
        registerReturnExchange(locator);
        registerDraftPostpone(locator);
        locator.registerSingleton<QuickSaleView>(std::make_shared<QuickSaleView>(QuickSaleView{quickSaleViewMaker}));

        connectivity->start();
        socket->connect();
        // The constructor returns once the socket is connected or the wait has given up, so a test
        // starts on a live connection unless this expectation failed.
        EXPECT_TRUE(waitUntil([&] { return socket->isConnected(); }));
    }
};


// The sale page the sale routes build over the session, in a window of its own.
struct RoutedSale {
    QMainWindow window;
    NewSalePage* page = nullptr;
    RoutedSale(ComposedSession& session, bool financeEnabled) {
        window.resize(1390, 900);
        NewSalePageArgument argument;
        argument.financeEnabled = financeEnabled;
        argument.getUserFromApi = true;
        // The cast gives null when the maker returns some other kind of widget, and the next line
        // reports that.
        page = dynamic_cast<NewSalePage*>(makeRoutedSalePage(session.locator, argument));
        EXPECT_NE(page, nullptr);
        // The window takes ownership of the page, so page is just a way to reach it and must not
        // be deleted.
        window.setCentralWidget(page);
        window.show();
    }
    // The body runs before the window is destroyed, so open sheets can close and finish their
    // pending events while the window, the page and the session still exist.
    ~RoutedSale() {
        for (auto* sheet : window.findChildren<ModalSheet*>()) sheet->close();
        settle(300);
    }
};

}  // namespace marvo::test
