/*
 * Describes the feature to the application as a module with two hooks: one registers its services
 * in the locator, the other adds its page to the router.
 */
#include "features/printer_settings/di/printer_settings_module.h"

#include "features/main_window/public/di/main_window_pages.h"
#include "features/printer_settings/di/printer_settings_registration.h"
#include "features/printer_settings/di/printer_settings_routes.h"

namespace marvo {

Module printerSettingsModule() {
    Module module{.name = QStringLiteral("printer settings")};
    // Only factories are registered here, so nothing is awaited; the co_return makes the lambda
    // the coroutine that the hook's return type asks for.
    module.root = [](ServiceLocator& locator, RootStart) -> QCoro::Task<> {
        registerPrinterSettings(locator);
        co_return;
    };
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        addMainWindowRoute(router, locator,
                           {.path = routeOf(AppPagesEnum::equipmentSettings),
                            .under = AppPagesEnum::equipmentSettings,
                            .page = [](const MainWindowPageRequest& r) { return makePrinterSettingsRoute(r.locator); }});
    };
    return module;
}

}  // namespace marvo
