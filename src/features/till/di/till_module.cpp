/*
 * Names the till module and hands over registerTill as its session step.
 */
#include "features/till/di/till_module.h"

#include "features/till/di/till_registration.h"

namespace marvo {

Module tillModule() {
    Module module{.name = QStringLiteral("till")};
    module.session = registerTill;
    return module;
}

}  // namespace marvo
