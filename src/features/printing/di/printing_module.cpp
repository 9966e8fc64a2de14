/*
 * Builds the printing module, whose root step registers the services and awaits nothing; the
 * co_return is what makes the lambda a coroutine.
 */
#include "features/printing/di/printing_module.h"

#include "features/printing/di/printing_registration.h"

namespace marvo {

Module printingModule() {
    Module module{.name = QStringLiteral("printing")};
    module.root = [](ServiceLocator& locator, RootStart) -> QCoro::Task<> {
        registerPrintingServices(locator);
        co_return;
    };
    return module;
}

}  // namespace marvo
