#include "features/dashboard/di/dashboard_module.h"

#include <QWidget>

#include "core/async/detached.h"
#include "core/services/logging/log.h"
#include "features/dashboard/di/dashboard_routes.h"
#include "features/main_window/public/di/main_window_pages.h"
#include "features/sync_engine/public/di/first_load_route.h"

namespace marvo {
namespace {

QWidget* dashboardOrPlaceholder(const MainWindowPageRequest& request) {
    try {
        return makeDashboardRoute(request.router, request.locator, std::dynamic_pointer_cast<DashboardHub>(request.home));
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the page could not be built: ") + routeOf(AppPagesEnum::dashboardPage),
               std::current_exception());
        return mainWindowPlaceholder(AppPagesEnum::dashboardPage);
    }
}

QWidget* homePage(const MainWindowPageRequest& request) {
    if (!hasInboundSync(request.locator)) return dashboardOrPlaceholder(request);
    // Until the first load of this login is done the dashboard shows its progress. Its hidden
    // reset of the local data is the dashboard controller's (told to analytics), which ends in the
    // logout's questions about unsent work.
    std::weak_ptr<MainWindowHome> home = request.home;
    auto fallback = request.windowReset;
    auto reset = [home, fallback] {
        if (auto live = home.lock()) live->resetLocalData();
        else startDetached(fallback(), QStringLiteral("MainPage: the hidden reset"));
    };
    return makeFirstLoadRoute(request.locator, dashboardOrPlaceholder(request), reset);
}

}  // namespace

Module dashboardModule() {
    Module module{.name = QStringLiteral("dashboard")};
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        setMainWindowHome(router, [](ServiceLocator& l) -> std::shared_ptr<MainWindowHome> { return std::make_shared<DashboardHub>(l); });
        addMainWindowRoute(router, locator, {.path = routeOf(AppPagesEnum::dashboardPage), .under = AppPagesEnum::dashboardPage, .page = homePage});
    };
    return module;
}

}  // namespace marvo
