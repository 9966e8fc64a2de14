// The home page's figures: the back office's totals over loopback against the fake back office
// (given, absent, refused, late), the orders made here by delivery state on a real database
// file, whole percentages, and the page readable in both languages at both sizes.

#include <gtest/gtest.h>

#include "../sales_history/sales_support.h"
#include "../shifts_returns/screen_support.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/services/logging/log.h"
#include "core/di/service_locator.h"
#include "core/presentation/app_router.h"
#include "core/services/session/session_scope_controller.h"
#include "features/dashboard/data/dashboard_repository_impl.h"
#include "features/dashboard/di/dashboard_routes.h"
#include "features/dashboard/presentation/dashboard_bloc.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/dashboard_shop_menu.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "support/network_fakes.h"
#include "support/fake_back_office.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/virtual_time.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>

#include "core/database_sqlite/daos/sync_metadata_dao.h"

using namespace marvo;
using namespace marvo::dashboard;
using namespace marvo::test;

namespace dashboard_test {
using dashboard::OrderSyncCounts;

namespace {

// The session's REST side as BackOfficeApi builds it, with a back office that a test may take
// down first (a request it holds then ends, as a real connection would).
struct DashboardRig {
    std::unique_ptr<FakeBackOffice> office = std::make_unique<FakeBackOffice>();
    FakeBackOffice& server = *office;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> client = factory.createApi(&credentials);
    SalesRig data;
    ProductsApiClient products{*client, urls.baseUrlFor()};
    CustomersApiClient customers{*client, urls.baseUrlFor()};
    VirtualTime time{false};
    DashboardRepositoryImpl repository{products, customers, *data.f.t.db, *data.f.storage, &data.statuses, time,
                                       std::chrono::seconds(5)};
};

}  // namespace

TEST(Dashboard, wholePercentages) {
    struct Case {
        qint64 part, whole;
        int percent;
    };
    const Case cases[] = {{0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {2, 3, 66}, {57, 100, 57}, {99, 100, 99}, {100, 100, 100},
                          {120, 100, 100}, {999'999, 1'000'000, 99}};
    for (const auto& c : cases) EXPECT_EQ(percentOf(c.part, c.whole), c.percent) << c.part << " of " << c.whole;
}

TEST(Dashboard, serverTotalsGivenAbsentRefusedAndLate) {
    DashboardRig rig;
    rig.server.json("GET", QStringLiteral("/v2/product-search"), Json{{"count", 1234}, {"products", Json::array()}});
    rig.server.json("GET", QStringLiteral("/v1/customer"), Json{{"customers", Json::array()}});
    EXPECT_EQ(runSync(rig.repository.getProducts()), 1234);
    const SeenRequest asked = rig.server.allRequests().back();
    EXPECT_EQ(asked.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("1")) << "only the total is read";
    EXPECT_EQ(runSync(rig.repository.getCustomers()), 0) << "an answer without a count";

    rig.server.failNext(QStringLiteral("/v2/product-search"), 500);
    EXPECT_ANY_THROW(runSync(rig.repository.getProducts()));

    rig.server.hangNext(QStringLiteral("/v1/customer"));
    std::exception_ptr failure;
    bool done = false;
    auto late = [&]() -> QCoro::Task<> {
        try {
            auto asking = rig.repository.getCustomers();
            co_await std::move(asking);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    const auto seen = rig.server.allRequests().size();
    auto running = late();
    ASSERT_TRUE(waitUntil([&] { return rig.server.allRequests().size() > seen; }));
    EXPECT_FALSE(done);
    rig.time.advance(std::chrono::seconds(5));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(failure) << "no answer in time is a failure, not 0";
    // The request still held ends with the back office.
    rig.office.reset();
    waitUntil([] { return false; }, 200);
}

TEST(Dashboard, ordersMadeHereByDeliveryState) {
    DashboardRig rig;
    const auto store = [&](const char* id, auto change) {
        auto o = soldOrder(QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("2026-02-10 10:00:00"));
        change(o);
        rig.data.store(o);
    };
    const auto status = [&](const char* id, OutboundEntityStatus s) {
        rig.data.statuses.snapshot.set(OutboundEntityKind::order, QString::fromLatin1(id), s);
    };
    EXPECT_EQ(runSync(rig.repository.getOrderSyncCounts(std::nullopt)), OrderSyncCounts{}) << "no orders";
    store("confirmed", [](OrderSnapshot& o) {
        o.createdOffline = true;
        o.serverConfirmedAtMs = 1'770'000'000'000;
    });
    store("sending", [](OrderSnapshot& o) { o.createdOffline = true; });
    status("sending", OutboundEntityStatus::sending);
    // Made elsewhere: counts nowhere, whatever the queue says of it.
    store("blocked", [](OrderSnapshot&) {});
    status("blocked", OutboundEntityStatus::blocked);
    store("failed", [](OrderSnapshot& o) { o.createdOffline = true; });
    status("failed", OutboundEntityStatus::blockedByConflict);
    store("fromServer", [](OrderSnapshot&) {});
    store("madeHereUnconfirmed", [](OrderSnapshot& o) { o.createdOffline = true; });
    store("unpaid", [](OrderSnapshot& o) { o.isPaid = false; });
    status("unpaid", OutboundEntityStatus::failed);
    store("deleted", [](OrderSnapshot& o) { o.deleted = true; });
    status("deleted", OutboundEntityStatus::failed);
    store("otherShop", [](OrderSnapshot& o) {
        o.createdOffline = true;
        o.orderDetail->shopId = QStringLiteral("S2");
    });
    status("otherShop", OutboundEntityStatus::sending);
    // The queue's word goes before the origin's: a confirmed order sent again is on its way; one
    // the queue lists as never queued is where its row says (confirmed: delivered).
    store("confirmedResent", [](OrderSnapshot& o) {
        o.createdOffline = true;
        o.serverConfirmedAtMs = 1'770'000'000'000;
    });
    status("confirmedResent", OutboundEntityStatus::sending);
    store("confirmedNotQueued", [](OrderSnapshot& o) {
        o.createdOffline = true;
        o.serverConfirmedAtMs = 1'770'000'000'000;
    });
    status("confirmedNotQueued", OutboundEntityStatus::notQueued);
    status("queuedByServerOnly", OutboundEntityStatus::synced);  // not stored here
    store("otherCompany", [](OrderSnapshot& o) {
        o.companyId = QStringLiteral("C2");
        o.createdOffline = true;
        o.serverConfirmedAtMs = 1'770'000'000'000;
    });
    status("otherCompany", OutboundEntityStatus::failed);
    // Delivered: confirmed, confirmedNotQueued; on their way: sending, madeHereUnconfirmed (not
    // handed to the queue yet), otherShop, confirmedResent; refused: failed.
    EXPECT_EQ(runSync(rig.repository.getOrderSyncCounts(std::nullopt)), (OrderSyncCounts{2, 4, 1}));
    EXPECT_EQ(runSync(rig.repository.getOrderSyncCounts(QStringLiteral("S1"))), (OrderSyncCounts{2, 3, 1}));
    EXPECT_EQ(runSync(rig.repository.getOrderSyncCounts(QStringLiteral("S9"))), OrderSyncCounts{});
}

namespace {

int errorsLoggedAs(const QString& message) {
    Log::init();
    int n = 0;
    for (const auto& e : Log::viewer().history())
        if (e.level == LogLevel::error && e.message == message) ++n;
    return n;
}

}  // namespace

// The ten reference stores counted one by one on a real file (the fixture's user fills one); an
// empty order prefix is not a filled store; a store that cannot be read ends the count there.
TEST(Dashboard, settingsCountStoreByStore) {
    DashboardRig rig;
    MarvoSqliteDatabase& db = *rig.data.f.t.db;
    EXPECT_EQ(runSync(rig.repository.getSettings()), 1) << "the signed-in user only";
    struct Step {
        const char* store;
        std::function<void()> fill;
    };
    const std::vector<Step> steps = {
        {"company (before its shops)", [&] { CompanyTableData c; c.id = QStringLiteral("C1"); runSync(db.dao<CompanyDao>().add(c)); }},
        {"shops", [&] { runSync(db.dao<ShopDao>().replaceAll({ShopSnapshot{ShopTableData{QStringLiteral("S1"), QStringLiteral("C1")}}})); }},
        {"payment types", [&] { CompanyPaymentTypeSnapshot t; t.id = QStringLiteral("PT1"); runSync(db.dao<CompanyPaymentTypeDao>().putAll({t})); }},
        {"permissions", [&] { UserPermissionsSnapshot p; p.userId = QStringLiteral("U1"); runSync(db.dao<UserPermissionsDao>().putAll({p})); }},
        {"currencies", [&] { CompanyCurrencySnapshot c; c.companyId = QStringLiteral("C1"); ASSERT_TRUE(runSync(db.dao<CompanyCurrencyDao>().replace(c))); }},
        {"receipt templates", [&] { ChequeSnapshot c; c.id = QStringLiteral("T1"); ASSERT_TRUE(runSync(db.dao<ChequeDao>().replaceAll({c}))); }},
        {"cashboxes", [&] { CashboxSnapshot c; c.cashbox.id = QStringLiteral("K1"); c.cashbox.companyId = QStringLiteral("C1"); c.cashbox.shopId = QStringLiteral("S1"); runSync(db.dao<CashboxDao>().replaceAll({c})); }},
        {"integrations", [&] { ApplicationTableData a; a.id = QStringLiteral("A1"); ASSERT_TRUE(runSync(db.dao<ApplicationDao>().replaceAll({a}))); }},
    };
    int expected = 1;
    for (const Step& step : steps) {
        step.fill();
        EXPECT_EQ(runSync(rig.repository.getSettings()), ++expected) << step.store;
    }
    runSync(rig.data.f.storage->setOrderPrefix(QString()));
    EXPECT_EQ(runSync(rig.repository.getSettings()), 9) << "an empty order prefix";
    runSync(rig.data.f.storage->setOrderPrefix(QStringLiteral("AB")));
    EXPECT_EQ(runSync(rig.repository.getSettings()), 10);

    // The currencies (the sixth store) unreadable: the five before it count.
    const int before = errorsLoggedAs(QStringLiteral("get settings error"));
    runSync(db.write(TableNames{}, [](Sql& sql) { sql.exec(QStringLiteral("DROP TABLE company_currencies")); }));
    EXPECT_EQ(runSync(rig.repository.getSettings()), 5);
    EXPECT_EQ(errorsLoggedAs(QStringLiteral("get settings error")), before + 1);
}

// Products made here by the queue's state, the confirmation time where the queue does not know
// them; products of the back office, of another company or deleted count nowhere.
TEST(Dashboard, productsMadeHereByDeliveryState) {
    DashboardRig rig;
    struct Made {
        const char* id;
        bool createdHere;
        bool confirmed;
        std::optional<OutboundEntityStatus> queue;
        const char* company = "C1";
        bool deleted = false;
    };
    const Made made[] = {
        {"confirmed", true, true, std::nullopt},
        {"unconfirmed", true, false, std::nullopt},
        {"sending", true, false, OutboundEntityStatus::sending},
        {"waiting", true, false, OutboundEntityStatus::blocked},
        {"refused", true, false, OutboundEntityStatus::failed},
        {"conflict", true, false, OutboundEntityStatus::blockedByConflict},
        {"queueSaysSent", true, false, OutboundEntityStatus::synced},
        {"fromServer", false, true, OutboundEntityStatus::failed},
        {"otherCompany", true, true, std::nullopt, "C2"},
        {"deleted", true, true, OutboundEntityStatus::failed, "C1", true},
    };
    for (const Made& m : made) {
        ProductTableData p;
        p.id = QString::fromLatin1(m.id);
        p.companyId = QString::fromLatin1(m.company);
        p.createdOffline = m.createdHere;
        p.deleted = m.deleted;
        if (m.confirmed) p.serverConfirmedAtMs = 1'770'000'000'000;
        rig.data.f.addProduct(ProductSnapshot(p, {}));
    }
    EXPECT_EQ(runSync(rig.repository.getProductSyncCounts()), (OrderSyncCounts{1, 0, 0}))
        << "before the queue's first picture only the confirmation time tells";
    for (const Made& m : made)
        if (m.queue) rig.data.statuses.snapshot.set(OutboundEntityKind::product, QString::fromLatin1(m.id), *m.queue);
    EXPECT_EQ(runSync(rig.repository.getProductSyncCounts()), (OrderSyncCounts{2, 2, 2}));
}

// The controller follows the shops and the signed-in user of the store, counts on request and
// forgets everything on Clear.
TEST(Dashboard, controllerFollowsShopsAndUserAndClears) {
    DashboardRig rig;
    MarvoSqliteDatabase& db = *rig.data.f.t.db;
    ProductTableData p;
    p.id = QStringLiteral("P1");
    p.companyId = QStringLiteral("C1");
    p.createdOffline = true;
    rig.data.f.addProduct(ProductSnapshot(p, {}));
    rig.data.statuses.snapshot.set(OutboundEntityKind::product, QStringLiteral("P1"), OutboundEntityStatus::failed);

    DashboardBloc bloc(rig.repository);
    CompanyTableData company;
    company.id = QStringLiteral("C1");
    runSync(db.dao<CompanyDao>().add(company));
    ShopTableData main{QStringLiteral("S1"), QStringLiteral("C1")};
    main.name = QStringLiteral("Main");
    ShopTableData corner{QStringLiteral("S2"), QStringLiteral("C1")};
    corner.name = QStringLiteral("Corner");
    runSync(db.dao<ShopDao>().replaceAll({ShopSnapshot{main}, ShopSnapshot{corner}}));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().shops.size() == 2; }));
    EXPECT_EQ(bloc.state().shops[1].name, QStringLiteral("Corner"));

    struct Case {
        const char* why;
        std::optional<QString> currentShop;
        QString shopName;
    };
    const Case cases[] = {
        {"the entry of the current shop names it", QStringLiteral("S2"), QStringLiteral("Corner")},
        {"no entry of the current shop", QStringLiteral("S9"), QString()},
        {"no current shop", std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        UserSnapshot u = saleUser(QStringLiteral("U1"), QStringLiteral("Anna"), QStringLiteral("Karimova"));
        u.currentShopId = c.currentShop;
        u.shops = {UserShopSnapshot{QStringLiteral("S1"), std::nullopt},
                   UserShopSnapshot{QStringLiteral("S2"), UserShopDetailSnapshot{QStringLiteral("Corner")}}};
        runSync(db.dao<UserDao>().put(u));
        ASSERT_TRUE(waitUntil([&] {
            return bloc.state().user.currentShopId == c.currentShop && bloc.state().user.shops.size() == 2;
        })) << c.why;
        EXPECT_EQ(bloc.state().user.shopName, c.shopName) << c.why;
        EXPECT_EQ(bloc.state().user.currentCashboxId, QString()) << c.why;
        EXPECT_EQ(bloc.state().user.shops[0].name, std::nullopt) << c.why;
    }

    bloc.add(GetSettingsData{});
    bloc.add(GetProductSyncCounts{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().settingsCount == 3 && bloc.state().offlineProducts == 1; }));
    EXPECT_EQ(bloc.state().failedProducts, 1);
    bloc.add(Clear{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state() == DashboardState{}; }));
    EXPECT_TRUE(bloc.state().user.shops.empty());
}

namespace {

// A session whose state the test moves by hand.
class SteeredSession final : public SessionScopeController {
public:
    QCoro::Task<> begin() override { co_return; }
    QCoro::Task<SessionEndResult> end(qint64, bool, UnsentWorkConsent) override { co_return SessionEndResult::ended; }
    void enter(SessionState state) { setState(state); }
};

// The dashboard page inside `root`, if any (the page has no meta-object of its own).
DashboardPage* dashboardIn(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* page = dynamic_cast<DashboardPage*>(w)) return page;
    return nullptr;
}

template <typename T>
std::shared_ptr<T> borrowed(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

}  // namespace

// The route's page follows the store's shops and user and asks the back office over the session's
// clients. A logout drops the session scope while the frame is still on screen (the router
// replaces it only later): by then the page has let go of every session service.
TEST(DashboardRoute, aLogoutLeavesNoSessionServiceHeldByThePageStillOnScreen) {
    DashboardRig rig;
    ServiceLocator locator;
    auto session = std::make_shared<SteeredSession>();
    session->enter(SessionState::active);
    locator.registerSingleton<SessionScopeController>(session);
    locator.registerSingleton<MarvoSqliteDatabase>(borrowed(*rig.data.f.t.db));
    locator.registerSingleton<LocalStorage>(borrowed(*rig.data.f.storage));
    locator.pushScope(QStringLiteral("session"));
    locator.registerSingleton<ProductsApiClient>(std::make_shared<ProductsApiClient>(*rig.client, rig.urls.baseUrlFor()));
    locator.registerSingleton<CustomersApiClient>(std::make_shared<CustomersApiClient>(*rig.client, rig.urls.baseUrlFor()));
    locator.registerSingleton<OutboundStatusSnapshots>(std::make_shared<FixedStatuses>());

    QStackedWidget stack;
    AppRouter router(stack, nullptr);
    QPointer<QWidget> route = makeDashboardRoute(router, locator);
    route->resize(test::smallWindow);
    route->show();
    auto* page = dashboardIn(route);
    ASSERT_NE(page, nullptr);
    // The shop watch has delivered: the page is following the store.
    CompanyTableData company;
    company.id = QStringLiteral("C1");
    runSync(rig.data.f.t.db->dao<CompanyDao>().add(company));
    runSync(rig.data.f.t.db->dao<ShopDao>().replaceAll({ShopSnapshot{ShopTableData{QStringLiteral("S1"), QStringLiteral("C1")}}}));
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().shops.size() == 1; }));

    // A total asked of the back office may still be on its way at the logout: its handler holds
    // the clients until the answer comes, and nothing longer.
    const std::weak_ptr<ProductsApiClient> products = locator.get<ProductsApiClient>();
    const std::weak_ptr<CustomersApiClient> customers = locator.get<CustomersApiClient>();
    const std::weak_ptr<OutboundStatusSnapshots> statuses = locator.get<OutboundStatusSnapshots>();
    session->enter(SessionState::ending);
    locator.popScope();
    EXPECT_TRUE(waitUntil([&] { return products.expired() && customers.expired() && statuses.expired(); }))
        << "kept past logout: " << locator.stillHeldAfterLastPop().join(", ").toStdString();
    ASSERT_FALSE(route.isNull()) << "the frame went with the session; the router drops it";
    EXPECT_EQ(dashboardIn(route), nullptr);
    // A later change of the store reaches nothing.
    runSync(rig.data.f.t.db->dao<ShopDao>().replaceAll({}));
    delete route.data();
}

TEST(DashboardScreens, readableInBothLanguagesAtBothSizes) {
    ScreenShots shots;
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(lang.toStdString());
        Localization::initialize(lang);
        DashboardRig rig;
        rig.server.json("GET", QStringLiteral("/v2/product-search"), Json{{"count", 100}, {"products", Json::array()}});
        rig.server.json("GET", QStringLiteral("/v1/customer"), Json{{"count", 2480}, {"customers", Json::array()}});
        for (int i = 0; i < 57; ++i) {
            ProductTableData p;
            p.id = QStringLiteral("P%1").arg(i);
            p.name = QStringLiteral("Product %1").arg(i);
            rig.data.f.addProduct(ProductSnapshot(p, {}));
        }
        auto failed = soldOrder(QStringLiteral("F1"), QStringLiteral("AB-1"), QStringLiteral("2026-02-10 10:00:00"));
        failed.createdOffline = true;
        rig.data.store(failed);
        rig.data.statuses.snapshot.set(OutboundEntityKind::order, QStringLiteral("F1"), OutboundEntityStatus::failed);
        CompanyTableData company;
        company.id = QStringLiteral("C1");
        runSync(rig.data.f.t.db->dao<CompanyDao>().add(company));
        std::vector<ShopSnapshot> shops;
        for (const char* name : {"Chilonzor", "Yunusobod", "Mirzo Ulug'bek tumani, Buyuk Ipak Yo'li 12", "Sergeli", "Olmazor"}) {
            ShopTableData shop{QStringLiteral("S%1").arg(shops.size() + 1), QStringLiteral("C1")};
            shop.name = QString::fromLatin1(name);
            shops.push_back(ShopSnapshot{shop});
        }
        runSync(rig.data.f.t.db->dao<ShopDao>().replaceAll(shops));
        int opened = 0;
        QWidget window;
        auto* page = new DashboardPage(std::make_shared<DashboardBloc>(rig.repository), DashboardLinks{.openSyncErrors = [&] { ++opened; }},
                                       &window);
        layout::Column{page}.attachTo(&window);
        window.resize(smallWindow);
        window.show();  // the page reads its counts as it comes on screen
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = page->controller().state();
            return s.getProductsStatus == Progress::success && s.getCustomersStatus == Progress::success &&
                   s.dbProductsCount == 57 && s.failedOrders == 1;
        }));
        settle(50);
        EXPECT_TRUE(page->productsPercent()->text().contains(QStringLiteral("57 %"))) << page->productsPercent()->text().toStdString();
        for (const QSize size : {smallWindow, largeWindow}) {
            const QStringList problems = expectReadableAt(window, size);
            EXPECT_TRUE(problems.isEmpty()) << size.width();
            saveScreen(window, QStringLiteral("dashboard_") + lang + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
        // The shop menu over the page: every row readable, a long name on two lines.
        window.resize(smallWindow);
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().shops.size() == 5; }));
        QTest::mouseClick(page->shopButton(), Qt::LeftButton, {}, page->shopButton()->rect().center());
        ASSERT_TRUE(waitUntil([&] { return page->shopMenu() && page->shopMenu()->isVisible(); }));
        expectReadable(*page->shopMenu());
        if (const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR"); !dir.isEmpty()) {
            QPixmap shot = window.grab();
            QPainter painter(&shot);
            painter.drawPixmap(window.mapFromGlobal(page->shopMenu()->pos()), page->shopMenu()->grab());
            painter.end();
            EXPECT_TRUE(shot.save(dir + QStringLiteral("/dashboard_shop_menu_") + lang + QStringLiteral("_1366.png")));
        }
        page->shopMenu()->close();
        ASSERT_TRUE(page->syncErrorsButton()->isVisible());
        QTest::mouseClick(page->syncErrorsButton(), Qt::LeftButton, {}, page->syncErrorsButton()->rect().center());
        EXPECT_TRUE(waitUntil([&] { return opened == 1; }));
    }
}

// The page reads its counts when it comes on screen, so the first download's products show as soon
// as its view gives way, without Refresh. Its cards as a table over delivery states: each products
// row counts its states and opens the catalogue on them, the refused orders open the sales
// history; the last downloads are on the shop's clock; product counts follow every 30 s.
TEST(DashboardPage, freshOnScreenAndItsRowsOverDeliveryStates) {
    Localization::initialize(QStringLiteral("en"));
    VirtualTime timers;  // the page's refresh
    DashboardRig rig;
    rig.server.json("GET", QStringLiteral("/v2/product-search"), Json{{"count", 12}, {"products", Json::array()}});
    rig.server.json("GET", QStringLiteral("/v1/customer"), Json{{"count", 3}, {"customers", Json::array()}});
    runSync(rig.data.f.storage->setTimeZone(QStringLiteral("+05:00")));
    std::vector<CatalogPageArgument> catalogs;
    int syncErrors = 0;
    QWidget window;
    auto* stack = new QStackedWidget;
    stack->addWidget(new QWidget);  // the first download's view, until it is done
    auto* page = new DashboardPage(std::make_shared<DashboardBloc>(rig.repository),
                                   DashboardLinks{.openSyncErrors = [&] { ++syncErrors; },
                                                  .openCatalog = [&](CatalogPageArgument a) { catalogs.push_back(a); }});
    stack->addWidget(page);
    layout::Column{stack}.attachTo(&window);
    window.resize(smallWindow);
    window.show();
    settle(50);
    EXPECT_FALSE(page->refreshing()) << "nothing runs behind the first download's view";
    // The download writes its products, then its view gives way to the page.
    const auto addProduct = [&](const QString& id, bool confirmed, std::optional<OutboundEntityStatus> queue) {
        ProductTableData p;
        p.id = id;
        p.companyId = QStringLiteral("C1");
        p.createdOffline = true;
        if (confirmed) p.serverConfirmedAtMs = 1'770'000'000'000;
        rig.data.f.addProduct(ProductSnapshot(p, {}));
        if (queue) rig.data.statuses.snapshot.set(OutboundEntityKind::product, id, *queue);
    };
    addProduct(QStringLiteral("synced"), true, std::nullopt);
    addProduct(QStringLiteral("sending"), false, OutboundEntityStatus::sending);
    addProduct(QStringLiteral("refused1"), false, OutboundEntityStatus::failed);
    addProduct(QStringLiteral("refused2"), false, OutboundEntityStatus::blockedByConflict);
    for (int i = 0; i < 8; ++i) rig.data.f.addProduct(ProductSnapshot(ProductTableData{.id = QStringLiteral("S%1").arg(i)}, {}));
    const auto finished = [&](const char* resource, QDateTime utc) {
        SyncMetadataTableData row;
        row.resource = SyncMetadataDao::keyOf(QString::fromLatin1(resource));
        row.lastFinishedAt = utc;
        runSync(rig.data.f.t.db->dao<SyncMetadataDao>().upsert(SyncMetadataTableCompanion::of(row)));
    };
    finished("productsDelta", QDateTime(QDate(2026, 2, 10), QTime(7, 0, 5), QTimeZone::utc()));
    finished("customersDelta", QDateTime(QDate(2026, 2, 10), QTime(19, 30), QTimeZone::utc()));
    stack->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = page->controller().state();
        return s.dbProductsCount == 12 && s.getProductsStatus == Progress::success && s.offlineProducts == 4 &&
               !s.syncDates.lastDownloads.empty();
    }));
    settle(50);
    EXPECT_EQ(page->productsFigure()->text(), QStringLiteral("12 of 12"));
    EXPECT_TRUE(page->refreshing());
    // Shown on the shop's clock (five hours ahead), the customers' on the next day already.
    EXPECT_EQ(page->productsLastDownload()->text(), QStringLiteral("Last download: 2026-02-10 12:00:05"));
    EXPECT_EQ(page->customersLastDownload()->text(), QStringLiteral("Last download: 11.02.2026 00:30"));
    EXPECT_EQ(page->settingsLastDownload()->text(), QStringLiteral("Last download: ")) << "never downloaded";
    using S = CatalogSyncStatus;
    struct Row {
        const char* name;
        QString count;
        std::vector<CatalogSyncStatus> opens;
    };
    const Row rows[] = {
        {"made here", QStringLiteral("4 pcs"), {S::synced, S::notSynced, S::syncError}},
        {"synced", QStringLiteral("1 pc"), {S::synced}},
        {"on their way", QStringLiteral("1 pc"), {S::notSynced}},
        {"refused", QStringLiteral("2 pcs"), {S::syncError}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(page->productCount(i)->text(), rows[i].count);
        QWidget* row = page->productRow(i);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        ASSERT_TRUE(waitUntil([&] { return catalogs.size() == std::size_t(i + 1); }));
        EXPECT_EQ(catalogs.back().syncStatuses(), rows[i].opens);
    }
    QTest::mouseClick(page->syncErrorsButton(), Qt::LeftButton, {}, page->syncErrorsButton()->rect().center());
    EXPECT_TRUE(waitUntil([&] { return syncErrors == 1; }));
    // A product refused later shows at the next refresh, 30 s on, without Refresh.
    addProduct(QStringLiteral("refused3"), false, OutboundEntityStatus::failed);
    timers.advance(std::chrono::milliseconds(DashboardPage::refreshMs - 1000));
    settle(50);
    EXPECT_EQ(page->productCount(3)->text(), QStringLiteral("2 pcs"));
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(waitUntil([&] { return page->productCount(3)->text() == QStringLiteral("3 pcs"); }));
    // Behind another page it stops.
    stack->setCurrentIndex(0);
    EXPECT_FALSE(page->refreshing());
}

// The title's shop menu: every shop of the store under "all shops", the chosen one checked; the
// orders are counted again for the chosen row whichever way the menu closes.
TEST(DashboardPage, theShopMenuCountsTheOrdersOfTheChosenShop) {
    Localization::initialize(QStringLiteral("en"));
    DashboardRig rig;
    CompanyTableData company;
    company.id = QStringLiteral("C1");
    runSync(rig.data.f.t.db->dao<CompanyDao>().add(company));
    ShopTableData one{QStringLiteral("S1"), QStringLiteral("C1")};
    one.name = QStringLiteral("Chilonzor");
    ShopTableData two{QStringLiteral("S2"), QStringLiteral("C1")};
    two.name = QStringLiteral("Yunusobod");
    runSync(rig.data.f.t.db->dao<ShopDao>().replaceAll({ShopSnapshot{one}, ShopSnapshot{two}}));
    const auto refused = [&](const char* id, const char* shop) {
        auto order = soldOrder(QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("2026-02-10 10:00:00"));
        order.orderDetail->shopId = QString::fromLatin1(shop);
        order.createdOffline = true;
        rig.data.store(order);
        rig.data.statuses.snapshot.set(OutboundEntityKind::order, QString::fromLatin1(id), OutboundEntityStatus::failed);
    };
    refused("F1", "S1");
    refused("F2", "S2");
    refused("F3", "S2");
    QWidget window;
    auto* page = new DashboardPage(std::make_shared<DashboardBloc>(rig.repository), DashboardLinks{}, &window);
    layout::Column{page}.attachTo(&window);
    window.resize(smallWindow);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().failedOrders == 3 && page->controller().state().shops.size() == 2; }));
    const auto choose = [&](int row) {
        QTest::mouseClick(page->shopButton(), Qt::LeftButton, {}, page->shopButton()->rect().center());
        ASSERT_TRUE(waitUntil([&] { return page->shopMenu() && page->shopMenu()->isVisible(); }));
        DashboardShopMenu* menu = page->shopMenu();
        // The panel of its size at its place in the window, rows 56 high, the chosen one marked.
        EXPECT_EQ(menu->panel()->size(), QSize(320, 224));
        EXPECT_EQ(menu->panel()->mapToGlobal(QPoint()), window.mapToGlobal(QPoint(288, 96)));
        const auto& rows = menu->rows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0]->height(), 56);
        const auto said = [](QWidget* w) { return w->findChild<QLabel*>()->text(); };
        EXPECT_EQ(said(rows[0]), QStringLiteral("All shops"));
        EXPECT_EQ(said(rows[2]), QStringLiteral("Yunusobod"));
        for (int r = 0; r < 3; ++r) EXPECT_EQ(menu->marked(r), r == menu->chosen()) << r;
        if (row < 0) {
            menu->close();  // a click outside it
        } else {
            QTest::mouseClick(rows[std::size_t(row)], Qt::LeftButton, {}, rows[std::size_t(row)]->rect().center());
        }
        ASSERT_TRUE(waitUntil([&] { return page->shopMenu() == nullptr; }));
    };
    struct Case {
        const char* name;
        int row;  // -1: closed by a click outside
        qint64 failed;
        const char* title;
    };
    const Case cases[] = {
        {"the second shop", 2, 2, "Yunusobod"},
        {"closed outside: the same shop again", -1, 2, "Yunusobod"},
        {"the first shop", 1, 1, "Chilonzor"},
        {"every shop", 0, 3, "All shops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.row);
        EXPECT_TRUE(waitUntil([&] { return page->controller().state().failedOrders == c.failed; }));
        EXPECT_TRUE(waitUntil([&] { return page->shopButton()->params().text.startsWith(QString::fromLatin1(c.title)); }))
            << page->shopButton()->params().text.toStdString();
        // The card draws the count after the state holds it.
        EXPECT_TRUE(waitUntil([&] { return page->orderCount(3)->text().startsWith(QString::number(c.failed)); }))
            << page->orderCount(3)->text().toStdString();
    }
}

// The hidden reset is told to analytics as "clear_shared_preferences" with "hidden" before the
// window's reset action runs.
TEST(Dashboard, theHiddenResetIsToldToAnalyticsBeforeTheWindowsResetRuns) {
    DashboardRig rig;
    std::vector<std::pair<QString, QString>> events;
    std::vector<std::size_t> eventsAtReset;
    DashboardBloc::Hooks hooks;
    hooks.sendAnalytics = [&](QString event, QString sub) { events.emplace_back(event, sub); };
    hooks.onResetLocalData = [&]() -> QCoro::Task<> {
        eventsAtReset.push_back(events.size());
        co_return;
    };
    DashboardBloc bloc(rig.repository, hooks);
    bloc.add(ResetLocalData{});
    ASSERT_TRUE(waitUntil([&] { return eventsAtReset.size() == 1; }));
    EXPECT_EQ(eventsAtReset.front(), 1U) << "told first";
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0], std::pair(QStringLiteral("clear_shared_preferences"), QStringLiteral("hidden")));
}

// One controller per window: the home page drawn over the window's hub is that controller, the
// sync indicator's figures are its counts and follow them after the page has gone, and a logout
// leaves no session service held.
TEST(DashboardHub, theHomePageAndTheSyncIndicatorShareOneController) {
    DashboardRig rig;
    rig.server.json("GET", QStringLiteral("/v2/product-search"), Json{{"count", 100}, {"products", Json::array()}});
    rig.server.json("GET", QStringLiteral("/v1/customer"), Json{{"count", 7}, {"customers", Json::array()}});
    for (int i = 0; i < 40; ++i) {
        ProductTableData p;
        p.id = QStringLiteral("P%1").arg(i);
        rig.data.f.addProduct(ProductSnapshot(p, {}));
    }
    CompanyTableData company;
    company.id = QStringLiteral("C1");
    runSync(rig.data.f.t.db->dao<CompanyDao>().add(company));  // with the fixture's order prefix: two filled stores
    ServiceLocator locator;
    auto session = std::make_shared<SteeredSession>();
    session->enter(SessionState::active);
    locator.registerSingleton<SessionScopeController>(session);
    locator.registerSingleton<MarvoSqliteDatabase>(borrowed(*rig.data.f.t.db));
    locator.registerSingleton<LocalStorage>(borrowed(*rig.data.f.storage));
    locator.pushScope(QStringLiteral("session"));
    locator.registerSingleton<ProductsApiClient>(std::make_shared<ProductsApiClient>(*rig.client, rig.urls.baseUrlFor()));
    locator.registerSingleton<CustomersApiClient>(std::make_shared<CustomersApiClient>(*rig.client, rig.urls.baseUrlFor()));
    locator.registerSingleton<OutboundStatusSnapshots>(std::make_shared<FixedStatuses>());

    auto hub = std::make_shared<DashboardHub>(locator);
    int changes = 0;
    hub->onFiguresChanged([&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] {
        const auto f = hub->figures();
        return f && f->apiProductsCount == 100 && f->dbProductsCount == 40 && f->settingsCount == 2;
    })) << "the indicator has its figures without the home page: "
         << (hub->figures() ? QStringLiteral("%1 %2 %3").arg(hub->figures()->apiProductsCount).arg(hub->figures()->dbProductsCount).arg(hub->figures()->settingsCount).toStdString() : "none");
    EXPECT_GT(changes, 0);

    QStackedWidget stack;
    AppRouter router(stack, nullptr);
    QPointer<QWidget> route = makeDashboardRoute(router, locator, hub);
    auto* page = dashboardIn(route);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(&page->controller(), hub->bloc().get()) << "the page draws the window's controller";
    ASSERT_TRUE(waitUntil([&] { return page->productsFigure()->text().contains(QStringLiteral("40")); }));
    delete route.data();

    ProductTableData more;
    more.id = QStringLiteral("P-new");
    rig.data.f.addProduct(ProductSnapshot(more, {}));
    const int before = changes;
    hub->bloc()->add(GetDbProducts{});
    ASSERT_TRUE(waitUntil([&] { return hub->figures()->dbProductsCount == 41; })) << "the controller outlives the page";
    EXPECT_GT(changes, before);

    // A count still running at the logout (the new product starts the watched ones again) holds
    // the session's clients until its answer comes; then nothing of the session is left.
    const std::pair<const char*, std::weak_ptr<void>> sessionObjects[] = {
        {"products client", locator.get<ProductsApiClient>()},
        {"customers client", locator.get<CustomersApiClient>()},
        {"outbound statuses", locator.get<OutboundStatusSnapshots>()},
    };
    session->enter(SessionState::ending);
    locator.popScope();
    EXPECT_FALSE(hub->figures()) << "the indicator hides once the session is gone";
    for (const auto& [what, object] : sessionObjects)
        EXPECT_TRUE(waitUntil([&object = object] { return object.expired(); })) << what << " kept past logout";
}

namespace {

// A server copy of an order as the back office hands it back: made elsewhere, by its copy alone.
OrderSnapshot downloaded(OrderSnapshot o) {
    o.createdOffline = false;
    o.serverConfirmedAtMs.reset();
    return o;
}

qint64 sqlCount(SalesRig& data, const QString& text) {
    return runSync(data.f.t.db->read([text](Sql& sql) {
        const auto v = sql.scalar(text);
        return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : qint64(-1);
    }));
}

}  // namespace

// One day's sales on this till, read on the cashier's sales history (their own sales), the
// administrator's (every sale) and the home page, each against a plain count over the file: sales
// made here delivered and not, the session's end wiping the delivered ones and a new sign-in
// downloading them again, and sales of another till downloaded.
TEST(SalesFigures, everyPageCountsOneDaysSalesAsTheFileHoldsThem) {
    DashboardRig rig;
    SalesRig& data = rig.data;
    const QString day = QStringLiteral("2026-02-10 ");
    std::vector<OrderSnapshot> madeHere;
    for (int n = 1; n <= 8; ++n) {
        auto o = soldOrder(QStringLiteral("H%1").arg(n), QStringLiteral("AB-%1").arg(n), day + QStringLiteral("1%1:00:00").arg(n));
        o.createdOffline = true;
        o.orderDetail->userId = QStringLiteral("U1");
        // Five delivered, three still in the queue: two on their way, one refused.
        if (n <= 5) o.serverConfirmedAtMs = 1'770'700'000'000 + n;
        madeHere.push_back(o);
        data.store(o);
    }
    data.statuses.snapshot.set(OutboundEntityKind::order, QStringLiteral("H6"), OutboundEntityStatus::sending);
    data.statuses.snapshot.set(OutboundEntityKind::order, QStringLiteral("H7"), OutboundEntityStatus::blocked);
    data.statuses.snapshot.set(OutboundEntityKind::order, QStringLiteral("H8"), OutboundEntityStatus::failed);
    // The session ends: the delivered orders' rows are wiped, what the queue still holds stays.
    runSync(data.orders.clearExcept(QSet<QString>{QStringLiteral("H6"), QStringLiteral("H7"), QStringLiteral("H8")}));
    ASSERT_EQ(sqlCount(data, QStringLiteral("select count(*) from orders")), 3);
    // A new sign-in downloads them again, with three sales another cashier made at another till.
    std::vector<OrderSnapshot> copies;
    for (int n = 0; n < 5; ++n) copies.push_back(downloaded(madeHere[std::size_t(n)]));
    for (int n = 1; n <= 3; ++n) {
        auto o = soldOrder(QStringLiteral("E%1").arg(n), QStringLiteral("CD-%1").arg(n), day + QStringLiteral("0%1:00:00").arg(n));
        o.orderDetail->user = OrderUserRecord{QStringLiteral("U2"), QStringLiteral("Bobur"), {}, {}, {}};
        o.orderDetail->userId = QStringLiteral("U2");
        copies.push_back(o);
    }
    ASSERT_TRUE(runSync(data.orders.addBulk(copies)));

    const QString madeHereIds = QStringLiteral("('H1','H2','H3','H4','H5','H6','H7','H8')");
    const qint64 all = sqlCount(data, QStringLiteral("select count(*) from orders where display_sold_at like '2026-02-10%'"));
    const qint64 here = sqlCount(data, QStringLiteral("select count(*) from orders where id in ") + madeHereIds);
    // Held by the back office: every stored order but those the queue still holds.
    const qint64 held = sqlCount(data, QStringLiteral("select count(*) from orders where id not in ('H6','H7','H8')"));
    ASSERT_EQ(all, 11);
    ASSERT_EQ(here, 8);
    ASSERT_EQ(held, 8);

    sales_history::SalesQuery dayQuery;
    dayQuery.startDate = QStringLiteral("2026-02-10");
    dayQuery.endDate = QStringLiteral("2026-02-10");
    dayQuery.limit = 100;
    const auto administrator = runSync(data.repository.getOrdersStats(dayQuery));
    EXPECT_EQ(administrator.count, all);
    EXPECT_EQ(administrator.madeHere, here);
    EXPECT_EQ(administrator.madeElsewhere, all - here);
    EXPECT_EQ(administrator.success, held);
    EXPECT_EQ(administrator.waiting, 2);
    EXPECT_EQ(administrator.fail, 1);
    EXPECT_EQ(administrator.success + administrator.waiting + administrator.fail, administrator.count);

    sales_history::SalesQuery own = dayQuery;
    own.userId = QStringLiteral("U1");
    const auto cashier = runSync(data.repository.getOrdersStats(own));
    EXPECT_EQ(cashier.count, here);
    EXPECT_EQ(cashier.madeHere, here);
    EXPECT_EQ(cashier.madeElsewhere, 0);
    EXPECT_EQ(cashier.success, 5);
    EXPECT_EQ(cashier.waiting, 2);
    EXPECT_EQ(cashier.fail, 1);

    // The home page: the orders made here, by where they are.
    const OrderSyncCounts home = runSync(rig.repository.getOrderSyncCounts(std::nullopt));
    EXPECT_EQ(home, (OrderSyncCounts{5, 2, 1}));
    EXPECT_EQ(home.synced + home.onItsWay + home.needsAttention, here);
}

}  // namespace dashboard_test
