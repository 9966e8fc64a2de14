// The sale page as the sale routes compose it over a session scope, against the fake back office
// and the fake fiscal service: a closed shift shows the shift page in the sale page's place, and
// opening the shift there leads on to the sale.

#include <QComboBox>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/di/registrations.h"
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
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/open_cashbox/presentation/pages/open_cashbox_page.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/sale/presentation/sale_controller_registration.h"
#include "features/sale/sale_cart_registration.h"
#include "screen_support.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include <iostream>
#include "shift_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Reports the network as reachable as soon as it is watched.
class ReachableMonitor final : public ReachabilityMonitor {
public:
    void start() override { Q_EMIT reachabilityChanged(true); }
};

// The signed-in user's permissions as the inbound sync stores them.
UserPermissionsSnapshot granted(std::initializer_list<const char*> slugs) {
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
    section.permissions.push_back(sales);
    UserPermissionsSnapshot tree;
    tree.sections.push_back(section);
    tree.userId = q("U1");
    return tree;
}

template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// The environment of the fake back office, with the fiscal service of the test environment on the
// fake fiscal service.
EnvConfig environmentOf(const FakeBackOffice& server, const FakeFiscalService& fiscal) {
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
    std::shared_ptr<EnvConfig> env = std::make_shared<EnvConfig>(environmentOf(server, fiscal));
    std::shared_ptr<ApiUrls> urls = std::make_shared<ApiUrls>(config, *env);
    ApiTransportFactory factory{device, language, *urls, q("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::shared_ptr<WebSocketService> socket = std::make_shared<WebSocketService>(credentials, *urls, reachability, nullptr);
    std::shared_ptr<ConnectivityService> connectivity =
        std::make_shared<ConnectivityService>(std::make_shared<ReachableMonitor>(), *f.storage);
    std::shared_ptr<SessionEvents> events = std::make_shared<SessionEvents>();
    ServiceLocator locator;
    bool shiftOpen = false;
    QString shiftId = q("H-1");

    ComposedSession() {
        runSync(f.kv->put(q("internetConnection"), q("true")));
        runSync(f.kv->put(q("computerName"), q("till-7")));
        EXPECT_TRUE(runSync(f.t.db->dao<UserPermissionsDao>().replace(
            granted({"order-return", "cashbox-shifts", "manual-discount"}))));
        server.json("GET", q("/v1/user-self"),
                    {{"id", "U1"}, {"first_name", "Anna"}, {"current_shop_id", "S1"}, {"current_cashbox_id", "CB1"}});
        server.json("GET", q("/v1/cash-box"),
                    {{"cash_boxes", {{{"id", "CB1"}, {"name", "Front"}, {"e_pos", 1}, {"shop_id", "S1"}}}}, {"count", 1}});
        // The cashbox's shift: closed under H-1 until an opening is accepted, then open under H-2.
        server.route("GET", q("/v1/cashbox-current-status"), [this](const SeenRequest&) {
            Json history{{"id", shiftId.toStdString()}, {"action_type", shiftOpen ? "open" : "close"}, {"comment", ""}};
            return FakeReply::json({{"history", history},
                                    {"balances", {{{"currency_id", "UZS-ID"}, {"currency_name", "UZS"}, {"cash_amount", 0}}}}});
        });
        server.route("POST", q("/v1/cashbox-history"), [this](const SeenRequest&) {
            shiftOpen = true;
            shiftId = q("H-2");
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
        locator.registerSingleton<HttpClient>(std::shared_ptr<HttpClient>(factory.createApi(&credentials)),
                                              instanceName<SessionClient>());
        locator.registerSingleton<HttpClient>(std::shared_ptr<HttpClient>(factory.createEpos()), instanceName<EposClient>());
        locator.registerSingleton<WebSocketService>(socket);
        locator.registerSingleton<ConnectivityService>(connectivity);
        locator.registerSingleton<SessionEvents>(events);
        registerApiClients(locator);
        registerSaleCart(locator);
        registerSaleController(locator);
        registerShiftsReturnsDrafts(locator);

        connectivity->start();
        socket->connect();
        EXPECT_TRUE(waitUntil([&] { return socket->isConnected(); }));
    }
};

}  // namespace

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
    const bool shown = waitUntil([&] { return page->stack()->currentIndex() == 2; }, 20000);
    if (!shown) {
        const auto& st = page->controller().state();
        std::cerr << "index " << page->stack()->currentIndex() << " gate " << cashboxGateDecision(st).reason.toStdString()
                  << " fiscal " << session.fiscal.received.size() << " open " << session.server.hits(q("/v1/cashbox-history"))
                  << " join " << session.server.hits(q("/v1/cashbox-history-device")) << " err " << st.errorMessage.toStdString()
                  << " perms " << st.permissions.size() << " create " << int(st.createOrderStatus) << std::endl;
        if (page->shiftPage()) {
            const auto& ss = dynamic_cast<open_cashbox::OpenCashboxPage*>(page->shiftPage())->controller().state();
            std::cerr << "shift open " << int(ss.openCashBoxStatus) << " join " << int(ss.joinCashboxShiftStatus) << " err "
                      << ss.errorMessage.value_or(QString()).toStdString() << std::endl;
        }
        for (auto* bar : window.findChildren<AppFlashBar*>()) std::cerr << "flash " << bar->message().toStdString() << std::endl;
    }
    ASSERT_TRUE(shown);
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
