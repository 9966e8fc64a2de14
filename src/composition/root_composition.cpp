/*
 * Walks the module list in order to fill the root scope and to install the routes, passing over a
 * module that lacks the part concerned.
 */
#include "composition/root_composition.h"

#include "core/di/service_locator.h"

namespace marvo {

QCoro::Task<> configureDependencies(RootCompositionOptions options, ServiceLocator& locator, std::vector<Module> modules) {
    for (const Module& module : modules) {
        if (!module.root) continue;
        // Each root part finishes before the next begins, so a module can look up what earlier
        // ones registered.
        auto registering = module.root(locator, RootStart{options, modules});
        co_await std::move(registering);
    }
}

void installRoutes(AppRouter& router, ServiceLocator& locator, const std::vector<Module>& modules) {
    for (const Module& module : modules)
        if (module.routes) module.routes(router, locator);
}

}  // namespace marvo
