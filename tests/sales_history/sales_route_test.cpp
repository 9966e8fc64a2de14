// The route "/allSales" as the session composes it: the day it opens on is the shop's, the day its
// sales are stamped with, even when the till's own clock is still on the day before or after.
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/di/service_locator.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/local_receipt_data_source.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/public/app_files.h"
#include "features/sales_history/di/sales_history_routes.h"
#include "features/sales_history/presentation/all_sales_page.h"
#include "sales_support.h"
#include "support/fake_clock.h"

namespace marvo::test::sales_route_test {
namespace {

using namespace marvo::sales_history;

struct TillZone {
    explicit TillZone(const char* zone) { qputenv("TZ", zone); }
    ~TillZone() { qunsetenv("TZ"); }
};

TEST(SalesHistoryRoute, opensOnTheShopsDayWhateverTheTillsClockSays) {
    struct Case {
        const char* name;
        const char* tillZone;
        QString shopZone;
        QDateTime nowUtc;
        QString shopDay;
    };
    const Case cases[] = {
        {"shop ahead, till still on the day before", "UTC", QStringLiteral("+05:00"),
         QDateTime(QDate(2026, 12, 28), QTime(22, 30), QTimeZone::utc()), QStringLiteral("2026-12-29")},
        {"shop behind, till already on the next day", "Asia/Tashkent", QStringLiteral("-03:00"),
         QDateTime(QDate(2026, 12, 28), QTime(20, 30), QTimeZone::utc()), QStringLiteral("2026-12-28")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TillZone zone(c.tillZone);
        FakeClock clock{c.nowUtc};
        Clock::setInstance(&clock);
        SalesRig rig;
        runSync(rig.f.storage->setTimeZone(c.shopZone));
        runSync(rig.f.t.db->dao<UserPermissionsDao>().replace(UserPermissionsSnapshot{}));
        rig.store(soldOrder(q("TODAY"), q("AB-1"), c.shopDay + q(" 01:20:00")));
        const QString tillDay = c.nowUtc.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        ASSERT_NE(tillDay, c.shopDay);
        rig.store(soldOrder(q("TILL-DAY"), q("AB-2"), tillDay + q(" 12:00:00")));

        LocalReceiptDataSource receipts{rig.orders, rig.f.t.db->dao<ShopDao>(), rig.f.t.db->dao<ChequeDao>(),
                                        rig.f.t.db->dao<UserDao>(), *rig.f.kv};
        ReceiptLogoLoader logos;
        ServiceLocator locator;
        locator.registerSingleton(std::make_shared<AppFiles>(receipts, logos));
        locator.registerSingleton(std::shared_ptr<SystemPrintService>(std::make_shared<CupsPrintService>()));
        locator.registerSingleton(std::shared_ptr<MarvoSqliteDatabase>(rig.f.t.db.get(), [](MarvoSqliteDatabase*) {}));
        locator.registerSingleton(std::shared_ptr<LocalStorage>(rig.f.storage.get(), [](LocalStorage*) {}));
        std::unique_ptr<QWidget> route(makeAllSalesRoute(locator, QVariant()));
        Clock::setInstance(nullptr);  // the page's own timers run on the system clock
        route->resize(1366, 768);
        route->show();
        auto* page = route->findChild<AllSalesPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().getOrdersStatus == Progress::success; }));
        EXPECT_EQ(page->controller().state().startDate.date().toString(Qt::ISODate), c.shopDay);
        EXPECT_EQ(page->controller().shownOrderIds(), QStringList{q("TODAY")});
        route.reset();
    }
}

}  // namespace
}  // namespace marvo::test::sales_route_test
