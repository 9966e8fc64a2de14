// The route "/allSales" as the session composes it: the day it opens on is the shop's, the day its
// sales are stamped with, even when the till's own clock is still on the day before or after.
#include <QTimeZone>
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
#include "features/sales_history/public/sales_history_entry.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "sales_support.h"
#include "support/fake_clock.h"

namespace marvo::test::sales_route_test {
namespace {

using namespace marvo::sales_history;

// Sets the process's TZ variable for one scope, which is what local-time conversions such as
// toLocalTime() go by. The destructor removes the variable, so the object has to outlive whatever
// still reads local time.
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
    // The two cases lie on opposite sides of midnight. 22:30 UTC on the 28th is 03:30 on the 29th
    // at +05:00, while a UTC till still shows the 28th. 20:30 UTC is 17:30 on the 28th at -03:00,
    // while a Tashkent till already shows 01:30 on the 29th.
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
        // Installed by address and before the rig, so everything set up from here to the route's
        // construction runs at the case's moment.
        Clock::setInstance(&clock);
        SalesRig rig;
        runSync(rig.f.storage->setTimeZone(c.shopZone));
        runSync(rig.f.t.db->dao<UserPermissionsDao>().replace(UserPermissionsSnapshot{}));
        // The stamp is text on the shop's own day, 2026-12-29 01:20:00 in the first case, so this
        // sale must be listed.
        rig.store(soldOrder(q("TODAY"), q("AB-1"), c.shopDay + q(" 01:20:00")));
        const QString tillDay = c.nowUtc.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        // Proves that the till's zone took effect. With both days equal, a route that opened on
        // the till's day would pass unnoticed.
        ASSERT_NE(tillDay, c.shopDay);
        // The counterexample: a route that took its day from the till would list this sale.
        rig.store(soldOrder(q("TILL-DAY"), q("AB-2"), tillDay + q(" 12:00:00")));

        // Declared before the locator and so destroyed after it, as is the logo loader; the
        // AppFiles registered below is built from both.
        LocalReceiptDataSource receipts{rig.orders, rig.f.t.db->dao<ShopDao>(), rig.f.t.db->dao<ChequeDao>(),
                                        rig.f.t.db->dao<UserDao>(), *rig.f.kv};
        ReceiptLogoLoader logos;
        ServiceLocator locator;
        locator.registerSingleton(std::make_shared<AppFiles>(receipts, logos));
        locator.registerSingleton(std::shared_ptr<SystemPrintService>(std::make_shared<CupsPrintService>()));
        // The rig keeps ownership of the database and the storage. The empty deleters let the
        // locator hold shared pointers to them without freeing them a second time.
        locator.registerSingleton(std::shared_ptr<MarvoSqliteDatabase>(rig.f.t.db.get(), [](MarvoSqliteDatabase*) {}));
        locator.registerSingleton(std::shared_ptr<LocalStorage>(rig.f.storage.get(), [](LocalStorage*) {}));
        std::unique_ptr<QWidget> route(makeAllSalesRoute(locator, QVariant()));
        Clock::setInstance(nullptr);  // the page's own timers run on the system clock
        route->resize(1366, 768);
        route->show();
        auto* page = route->findChild<AllSalesPage*>();
        ASSERT_NE(page, nullptr);
        // The orders arrive asynchronously, so the day and the list are read once loading has
        // succeeded.
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().getOrdersStatus == Progress::success; }));
        EXPECT_EQ(page->controller().state().startDate.date().toString(Qt::ISODate), c.shopDay);
        EXPECT_EQ(page->controller().shownOrderIds(), QStringList{q("TODAY")});
        // The page goes while the database, the locator and the till's zone still exist.
        route.reset();
    }
}

// The route as the session builds it, over the rig's database file.
struct RouteRig {
    // Member order matters: the receipts are built from the rig's DAOs, and destruction runs
    // backwards, so the locator lets go of its services before the rig and its database disappear.
    SalesRig rig;
    LocalReceiptDataSource receipts{rig.orders, rig.f.t.db->dao<ShopDao>(), rig.f.t.db->dao<ChequeDao>(),
                                    rig.f.t.db->dao<UserDao>(), *rig.f.kv};
    ReceiptLogoLoader logos;
    ServiceLocator locator;
    RouteRig() {
        runSync(rig.f.t.db->dao<UserPermissionsDao>().replace(UserPermissionsSnapshot{}));
        locator.registerSingleton(std::make_shared<AppFiles>(receipts, logos));
        locator.registerSingleton(std::shared_ptr<SystemPrintService>(std::make_shared<CupsPrintService>()));
        locator.registerSingleton(std::shared_ptr<MarvoSqliteDatabase>(rig.f.t.db.get(), [](MarvoSqliteDatabase*) {}));
        locator.registerSingleton(std::shared_ptr<LocalStorage>(rig.f.storage.get(), [](LocalStorage*) {}));
    }
    // Builds the route for an argument and hands ownership to `route`; the returned page belongs
    // to that widget. A second call destroys the previous route, so page pointers from earlier
    // calls must not be used again. Call it with the fake clock installed, because the range's
    // last day is taken from the clock while the route is built.
    AllSalesPage* open(std::unique_ptr<QWidget>& route, const AllSalesPageArgument& argument) {
        route.reset(makeAllSalesRoute(locator, QVariant::fromValue(argument)));
        route->resize(1366, 768);
        route->show();
        auto* page = route->findChild<AllSalesPage*>();
        // The result of the wait is dropped: after a timeout the page is still returned, and the
        // caller's expectations on its state have to notice. Null is returned when the route holds
        // no such page.
        if (page) waitUntil([&] { return page->controller().state().getOrdersStatus == Progress::success; });
        return page;
    }
};

// A debt's details open the sales history on the debt's sale: every tab, its number in the search
// field, from the debt's day to today; the refused sales open on their own tab.
TEST(SalesHistoryRoute, theEntriesOfADebtsSaleAndOfTheRefusedSales) {
    TillZone zone("UTC");
    FakeClock clock{QDateTime(QDate(2026, 2, 20), QTime(12, 0), QTimeZone::utc())};
    Clock::setInstance(&clock);
    RouteRig r;
    // Each of the other two sales fails one condition: EARLIER has the right number but lies a day
    // before the debt, and OTHER lies within the range but has another number.
    r.rig.store(soldOrder(q("DEBT-SALE"), q("AB-7"), q("2026-02-10 09:30:00")));
    r.rig.store(soldOrder(q("EARLIER"), q("AB-7"), q("2026-02-09 18:00:00")));
    r.rig.store(soldOrder(q("OTHER"), q("AB-8"), q("2026-02-15 10:00:00")));
    std::unique_ptr<QWidget> route;
    AllSalesPage* page = r.open(route, salesHistoryOfDebt(q("S1"), q("AB-7"), QDateTime(QDate(2026, 2, 10), QTime(9, 30))));
    Clock::setInstance(nullptr);
    ASSERT_NE(page, nullptr);
    const auto& s = page->controller().state();
    EXPECT_EQ(s.tab, 0);
    EXPECT_EQ(page->searchBar()->field()->lineEdit()->text(), q("AB-7"));
    EXPECT_EQ(s.startDate.date(), QDate(2026, 2, 10));
    // The end comes from the fake clock, the debt's argument giving just the start.
    EXPECT_EQ(s.endDate.date(), QDate(2026, 2, 20));
    EXPECT_EQ(page->controller().shownOrderIds(), QStringList{q("DEBT-SALE")}) << "the sale of the 9th is before the debt";

    // The clock is installed again for the second opening, which replaces the first route and its
    // page.
    Clock::setInstance(&clock);
    page = r.open(route, salesHistoryOfRefused(q("S1")));
    Clock::setInstance(nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->controller().state().tab, 5);
    // The number searched for by the debt's entry must not carry over into this one.
    EXPECT_TRUE(page->searchBar()->field()->lineEdit()->text().isEmpty());
    route.reset();
}

}  // namespace
}  // namespace marvo::test::sales_route_test
