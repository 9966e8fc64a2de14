#include "features/catalog/di/catalog_module.h"

#include <QPointer>
#include <QVariant>

#include "core/di/service_locator.h"
#include "core/presentation/app_router.h"
#include "features/catalog/di/catalog_routes.h"
#include "features/catalog/public/di/product_details_flow.h"
#include "features/main_window/public/di/main_window_pages.h"

namespace marvo {

Module catalogModule() {
    Module module{.name = QStringLiteral("catalog")};
    // The way to the catalogue page for screens without the router: registered with the root
    // scope, given the router's way there with the routes.
    module.root = [](ServiceLocator& locator, RootStart) -> QCoro::Task<> {
        locator.registerSingleton<CatalogNavigation>(std::make_shared<CatalogNavigation>());
        co_return;
    };
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        // Screens opened over a page (the single order view) leave for the catalogue through it.
        if (auto navigation = locator.tryGet<CatalogNavigation>())
            navigation->setGo([window = QPointer<AppRouter>(&router)](const CatalogPageArgument& argument) {
                if (window) window->go(routeOf(AppPagesEnum::catalog), QVariant::fromValue(argument));
            });
        addMainWindowRoute(router, locator,
                           {.path = routeOf(AppPagesEnum::catalog),
                            .under = AppPagesEnum::catalog,
                            .page = [](const MainWindowPageRequest& r) { return makeCatalogRoute(r.locator, r.argument); }});
    };
    return module;
}

}  // namespace marvo
