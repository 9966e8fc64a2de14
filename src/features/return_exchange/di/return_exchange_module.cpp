/*
 * Wraps the return list's registration in a named module, to be run as its session step.
 */
#include "features/return_exchange/di/return_exchange_module.h"

#include "features/return_exchange/di/return_exchange_registration.h"

namespace marvo {

Module returnExchangeModule() {
    Module module{.name = QStringLiteral("return exchange")};
    module.session = registerReturnExchange;
    return module;
}

}  // namespace marvo
