/*
 * Hands the application the debts feature's two hooks: a coroutine that settles repayments in
 * doubt, and a callback that registers the customer debts page, which is built from the router and
 * locator of each request.
 */
#include "features/debts/di/debts_module.h"

#include "features/debts/di/debts_routes.h"
#include "features/main_window/public/di/main_window_pages.h"

namespace marvo {

Module debtsModule() {
    Module module{.name = QStringLiteral("debts")};
    module.settleInDoubt = settleRepaymentsInDoubt;
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        addMainWindowRoute(router, locator,
                           {.path = routeOf(AppPagesEnum::clientsDebt),
                            .under = AppPagesEnum::clientsDebt,
                            .page = [](const MainWindowPageRequest& r) { return makeClientsDebtRoute(r.router, r.locator); }});
    };
    return module;
}

}  // namespace marvo
