/*
 * Builds the feature's module, whose session step registers the shift repository in the given
 * locator.
 */
#include "features/open_cashbox/di/open_cashbox_module.h"

#include "features/open_cashbox/di/open_cashbox_registration.h"

namespace marvo {

Module openCashboxModule() {
    Module module{.name = QStringLiteral("open cashbox")};
    module.session = registerOpenCashbox;
    return module;
}

}  // namespace marvo
