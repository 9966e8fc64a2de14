/*
 * Builds the all-sales route under a faked UTC time and checks which day its page starts on. Each
 * case stores a shop time zone, installs the fake clock, registers borrowed services in a locator
 * and only then makes the route. The page is dug out of the returned widget tree, and its
 * controller's start and end dates are compared with the shop's calendar day.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/di/service_locator.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/local_receipt_data_source.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/public/app_files.h"
#include "features/sales_history/di/sales_history_routes.h"
#include "features/sales_history/presentation/all_sales_page.h"
#include "sales_support.h"
#include "support/fake_clock.h"

namespace marvo::test::sales_history_route_test {
namespace {

template <typename T>
std::shared_ptr<T> borrowed(T& object) {
    // Aliasing an empty owner gives a pointer with no control block, so nothing is deleted when
    // the last copy goes. The object must therefore outlive every holder, here the locator and the
    // route.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// Searches all descendants but not the root itself; gives null when no page is among them.
sales_history::AllSalesPage* pageIn(QWidget* root) {
    for (auto* w : root->findChildren<QWidget*>())
        if (auto* page = dynamic_cast<sales_history::AllSalesPage*>(w)) return page;
    return nullptr;
}

// The history opens on the shop's today: sales are stamped on the shop's wall clock, so late in
// the evening in the shop (or early in the morning) the device's own date is another day.
TEST(SalesHistoryRoute, opensOnTheShopsDayWhateverTheDevicesClockSays) {
    struct Case {
        const char* what;
        QString zone;
        QDateTime nowUtc;
        QString shown;  // the day the history opens on
    };
    // 21:30 UTC plus five hours is 02:30 on the 11th; 02:30 UTC minus five hours is 21:30 on the
    // 9th.
    const std::vector<Case> cases{
        {"the shop five hours ahead, already tomorrow", QStringLiteral("+05:00"),
         QDateTime(QDate(2026, 3, 10), QTime(21, 30), Qt::UTC), QStringLiteral("2026-03-11")},
        {"the shop five hours behind, still yesterday", QStringLiteral("-05:00"),
         QDateTime(QDate(2026, 3, 10), QTime(2, 30), Qt::UTC), QStringLiteral("2026-03-09")},
    };
    for (const auto& c : cases) {
        SalesRig rig;
        runSync(rig.f.storage->setTimeZone(c.zone));
        FakeClock clock;
        clock.set(c.nowUtc);
        Clock::setInstance(&clock);
        // Declared after the clock, so it is destroyed first and the global pointer never outlives
        // the clock, even when the assertion below returns early.
        struct Restore {
            ~Restore() { Clock::setInstance(nullptr); }
        } restore;
        // The shift report's printing, which the page offers (never used here).
        LocalReceiptDataSource source{rig.orders, rig.f.t.db->dao<ShopDao>(), rig.f.t.db->dao<ChequeDao>(),
                                      rig.f.t.db->dao<UserDao>(), *rig.f.kv};
        ReceiptLogoLoader logos;
        AppFiles files{source, logos};
        CupsPrintService prints;
        ServiceLocator locator;
        locator.registerSingleton<MarvoSqliteDatabase>(borrowed(*rig.f.t.db));
        locator.registerSingleton<LocalStorage>(borrowed(*rig.f.storage));
        locator.registerSingleton<AppFiles>(borrowed(files));
        locator.registerSingleton<SystemPrintService>(borrowed<SystemPrintService>(prints));
        std::unique_ptr<QWidget> route(makeAllSalesRoute(locator, {}));
        auto* page = pageIn(route.get());
        // A missing page ends the whole test here, since the state is read through this pointer.
        ASSERT_NE(page, nullptr) << c.what;
        const auto& state = page->controller().state();
        EXPECT_EQ(state.startDate.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")), c.shown) << c.what;
        EXPECT_EQ(state.endDate.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace marvo::test::sales_history_route_test
