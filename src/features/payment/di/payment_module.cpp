/*
 * Names the module and gives it a session hook that runs both payment registrations on the locator
 * it is passed.
 */
#include "features/payment/di/payment_module.h"

#include "features/payment/di/payment_registration.h"
#include "features/payment/di/payment_ui_registration.h"

namespace marvo {

Module paymentModule() {
    Module module{.name = QStringLiteral("payment")};
    module.session = [](ServiceLocator& locator) {
        registerPayment(locator);
        registerPaymentUi(locator);
    };
    return module;
}

}  // namespace marvo
