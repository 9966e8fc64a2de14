/*
 * Registers the sales history page with the main window: the module's route callback binds the
 * all-sales path to a factory that hands each request's locator and argument to makeAllSalesRoute,
 * with a placeholder asked for on failure.
 */
#include "features/sales_history/di/sales_history_module.h"

#include "features/main_window/public/di/main_window_pages.h"
#include "features/sales_history/di/sales_history_routes.h"

namespace marvo {

Module salesHistoryModule() {
    Module module{.name = QStringLiteral("sales history")};
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        addMainWindowRoute(router, locator,
                           {.path = routeOf(AppPagesEnum::allSales),
                            .under = AppPagesEnum::allSales,
                            .page = [](const MainWindowPageRequest& r) { return makeAllSalesRoute(r.locator, r.argument); },
                            .placeholderOnFailure = true});
    };
    return module;
}

}  // namespace marvo
