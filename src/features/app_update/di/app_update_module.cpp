/*
 * Builds a module whose root step only registers the version check's factories in the given
 * locator, without running a check.
 */
#include "features/app_update/di/app_update_module.h"

#include "features/app_update/di/app_update_registration.h"

namespace marvo {

Module appUpdateModule() {
    Module module{.name = QStringLiteral("app update")};
    module.root = [](ServiceLocator& locator, RootStart) -> QCoro::Task<> {
        registerAppUpdate(locator);
        co_return;
    };
    return module;
}

}  // namespace marvo
