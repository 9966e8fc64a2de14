#pragma once

namespace marvo {

class ServiceLocator;

// The payment screen's data in the session scope: the company payment types and the payment
// repository (fiscal transaction, local payment write, precheck).
void registerPayment(ServiceLocator& locator);

}  // namespace marvo
