/*
 * Gives the router two login routes, each a factory that builds a new page when called. The
 * factories capture the router and the locator by reference, so both must outlive the routes. Only
 * the password route reads its navigation argument.
 */
#include "features/auth/di/auth_module.h"

#include <QVariant>

#include "core/presentation/app_router.h"
#include "features/auth/di/auth_routes.h"

namespace marvo {

Module authModule() {
    Module module{.name = QStringLiteral("auth")};
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        router.addRoute(QString::fromLatin1(AppRouter::authDomain),
                        [&router, &locator](const QVariant&) { return makeAuthDomainRoute(router, locator); });
        router.addRoute(QString::fromLatin1(AppRouter::authPassword), [&router, &locator](const QVariant& argument) {
            return makeAuthPasswordRoute(router, locator, argument);
        });
    };
    return module;
}

}  // namespace marvo
