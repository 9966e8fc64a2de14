/*
 * Builds the scales module, whose root step registers the services in the locator and ends without
 * awaiting anything.
 */
#include "features/scales/di/scales_module.h"

#include "features/scales/di/scales_registration.h"

namespace marvo {

Module scalesModule() {
    Module module{.name = QStringLiteral("scales")};
    module.root = [](ServiceLocator& locator, RootStart) -> QCoro::Task<> {
        registerScaleServices(locator);
        co_return;
    };
    return module;
}

}  // namespace marvo
