// The home page's figures: the back office's totals over loopback against the fake back office
// (given, absent, refused, late), the orders made here by delivery state on a real database
// file, whole percentages, and the page readable in both languages at both sizes.

#include <gtest/gtest.h>

#include "../sales_history/sales_support.h"
#include "../shifts_returns/screen_support.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/dashboard/data/dashboard_repository_impl.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "shared/presentation/buttons/custom_button.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "support/network_fakes.h"
#include "support/fake_back_office.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/virtual_time.h"

#include <QLabel>

using namespace marvo;
using namespace marvo::dashboard;
using namespace marvo::test;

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
    store("sending", [](OrderSnapshot&) {});
    status("sending", OutboundEntityStatus::sending);
    store("blocked", [](OrderSnapshot&) {});
    status("blocked", OutboundEntityStatus::blocked);
    store("failed", [](OrderSnapshot&) {});
    status("failed", OutboundEntityStatus::blockedByConflict);
    store("fromServer", [](OrderSnapshot&) {});
    store("madeHereUnconfirmed", [](OrderSnapshot& o) { o.createdOffline = true; });
    store("unpaid", [](OrderSnapshot& o) { o.isPaid = false; });
    status("unpaid", OutboundEntityStatus::failed);
    store("deleted", [](OrderSnapshot& o) { o.deleted = true; });
    status("deleted", OutboundEntityStatus::failed);
    store("otherShop", [](OrderSnapshot& o) { o.orderDetail->shopId = QStringLiteral("S2"); });
    status("otherShop", OutboundEntityStatus::sending);
    EXPECT_EQ(runSync(rig.repository.getOrderSyncCounts(std::nullopt)), (OrderSyncCounts{1, 3, 1}));
    EXPECT_EQ(runSync(rig.repository.getOrderSyncCounts(QStringLiteral("S1"))), (OrderSyncCounts{1, 2, 1}));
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
        rig.data.store(failed);
        rig.data.statuses.snapshot.set(OutboundEntityKind::order, QStringLiteral("F1"), OutboundEntityStatus::failed);
        int opened = 0;
        QWidget window;
        auto* page = new DashboardPage(std::make_shared<DashboardBloc>(rig.repository), [&] { ++opened; }, &window);
        layout::Column{page}.attachTo(&window);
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
        ASSERT_TRUE(page->syncErrorsButton()->isVisible());
        QTest::mouseClick(page->syncErrorsButton(), Qt::LeftButton, {}, page->syncErrorsButton()->rect().center());
        EXPECT_TRUE(waitUntil([&] { return opened == 1; }));
    }
}
