/*
 * Plugs the feature into the application through two functions, one for the session's
 * registrations and one for the routes; the catalogue page goes inside the main window, while the
 * details page is a route of its own that takes an argument.
 */
#include "features/integrations/di/integrations_module.h"

#include <QVariant>

#include "core/presentation/app_router.h"
#include "features/integrations/di/integrations_routes.h"
#include "features/main_window/public/di/main_window_pages.h"

namespace marvo {

Module integrationsModule() {
    Module module{.name = QStringLiteral("integrations")};
    module.session = registerIntegrations;
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        addMainWindowRoute(router, locator,
                           {.path = routeOf(AppPagesEnum::applications),
                            .under = AppPagesEnum::applications,
                            .page = [](const MainWindowPageRequest& r) { return makeApplicationsRoute(r.router, r.locator); }});
        // The handler keeps references, so the router and locator must outlive the route.
        router.addRoute(QString::fromLatin1(applicationDetailsRoute), [&router, &locator](const QVariant& argument) {
            return makeApplicationDetailsRoute(router, locator, argument);
        });
    };
    return module;
}

}  // namespace marvo
