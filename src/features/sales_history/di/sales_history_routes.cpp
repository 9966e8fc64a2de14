/*
 * Builds the sales history page from the locator's services and the route argument. The repository
 * is made over the database and local storage, the bloc over the repository, and the page over the
 * bloc. The bloc knows the repository only by reference, so the HoldingPage around the page keeps
 * the repository and the storage alive. What the page does not do itself, such as opening an order
 * or printing the report, is passed in through AllSalesPageSeams.
 */
#include "features/sales_history/di/sales_history_routes.h"

#include <QBoxLayout>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "core/presentation/holding_page.h"
#include "core/di/holding.h"
#include "core/async/clock.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/presentation/route_arguments.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/order_view/public/di/order_sheet.h"
#include "features/sales_history/data/all_sales_repository_impl.h"
#include "features/sales_history/di/sales_report_seam.h"
#include "features/sales_history/presentation/all_sales_page.h"

namespace marvo {
QWidget* makeAllSalesRoute(ServiceLocator& locator, const QVariant& argument) {
    using namespace sales_history;
    AllSalesPageArgument request;
    // An argument of another type, or none, leaves the default request in place instead of failing
    // the route.
    if (argument.canConvert<AllSalesPageArgument>()) request = argument.value<AllSalesPageArgument>();
    auto db = locator.get<MarvoSqliteDatabase>();
    auto storage = locator.get<LocalStorage>();
    auto statuses = locator.tryGet<OutboundStatusSnapshots>();
    auto repository = makeHolding<AllSalesRepository, AllSalesRepositoryImpl>(together(db, storage, statuses), *db,
                                                                             *storage, statuses.get());
    // Sales are stamped with the shop's time, so "today" is the shop's day, which the till's own
    // clock can be a day behind or ahead of.
    auto shopToday = shopClockOf(storage);
    const QDateTime now = shopToday();
    // Held weakly so that the bloc's analytics callback does not prolong the storage's life; once
    // the storage is gone, events go out with an empty server type.
    std::weak_ptr<LocalStorage> settings = storage;
    auto analytics = [settings](QString event) {
        const auto live = settings.lock();
        AnalyticsService::sendEvent(live ? live->serverType() : QString(), event);
    };
    // A start date comes with a search (a debt's sale from its date on); alone it is not read.
    const bool searched = request.search && !request.search->isEmpty();
    const QDateTime start = searched && request.startDate ? *request.startDate : now;
    // The end is never before the start: a start three days ahead of now gives a range of that one
    // day, not a reversed one.
    auto bloc = std::make_shared<AllSalesBloc>(*repository, request.userShopId, start, std::max(start, now), nullptr, request.tab, request.search,
                                               std::move(analytics));
    AllSalesPageSeams seams;
    seams.openOrder = [&locator](QWidget* page, const QString& orderId) { showOrderSheet(locator, page, orderId); };
    seams.printReport = salesReportSeam(locator);
    seams.today = shopToday;
    seams.shopClock = ShopClock(storage);
    QString currency = storage->retailCurrency();
    if (currency.isEmpty()) currency = QStringLiteral("UZS");
    auto* holder = new HoldingPage(together(repository, storage));
    holder->setObjectName(QStringLiteral("allSalesHolder"));
    // The bloc is moved into the page below, so its chooser and clock are set first, and the
    // chooser needs the holder to exist as its parent.
    bloc->setSaveFileChooser(systemSaveFileChooser(holder));
    bloc->setShopClock(seams.shopClock);
    holder->setPage(new AllSalesPage(std::move(bloc), currency, std::move(seams)));
    return holder;
}

}  // namespace marvo
