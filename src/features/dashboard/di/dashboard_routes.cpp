#include "features/dashboard/di/dashboard_routes.h"

#include <QBoxLayout>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "app/di/holding_page.h"
#include "app/di/registrations.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/presentation/app_router.h"
#include "core/presentation/route_arguments.h"
#include "core/services/session/session_scope_controller.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/dashboard/data/dashboard_repository_impl.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/main_window/domain/main_window_entities.h"

namespace marvo {
QWidget* makeDashboardRoute(AppRouter& router, ServiceLocator& locator) {
    using namespace dashboard;
    auto products = locator.get<ProductsApiClient>();
    auto customers = locator.get<CustomersApiClient>();
    auto db = locator.get<MarvoSqliteDatabase>();
    auto storage = locator.get<LocalStorage>();
    auto statuses = locator.tryGet<OutboundStatusSnapshots>();
    auto repository = makeHolding<DashboardRepository, DashboardRepositoryImpl>(
        together(products, customers, db, storage, statuses), *products, *customers, *db, *storage, statuses.get(),
        TimerSource::instance());
    auto* holder = new HoldingPage(repository);
    holder->setObjectName(QStringLiteral("dashboardHolder"));
    const auto openSyncErrors = [&router, storage] {
        AllSalesPageArgument argument;
        argument.userShopId = storage->currentShopId().value_or(QString());
        argument.tab = 5;
        router.go(routeOf(AppPagesEnum::allSales), QVariant::fromValue(argument));
    };
    holder->setPage(new DashboardPage(std::make_shared<DashboardBloc>(*repository), openSyncErrors));
    // The figures come from the session's clients and stores: when the session ends the page and
    // its controller go with them, though the frame stays on screen until the router's next page.
    if (auto session = locator.tryGet<SessionScopeController>()) {
        QObject::connect(session.get(), &SessionScopeController::stateChanged, holder, [holder](SessionState state) {
            if (state != SessionState::active) holder->release();
        });
    }
    return holder;
}

}  // namespace marvo
