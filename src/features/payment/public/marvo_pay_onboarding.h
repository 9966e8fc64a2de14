#pragma once

#include <memory>

// The payment service's per-shop configurations, read and written for the integrations screens.
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
#include "features/till/public/marvo_pay_shops_prefetch.h"

namespace marvo {

// The till's early read of the payment service's shops over `onboarding`, which keeps the answer
// for the payment screen.
[[nodiscard]] std::shared_ptr<MarvoPayShopsPrefetch> marvoPayShopsPrefetch(std::shared_ptr<MarvoPayOnboardingRepository> onboarding);

}  // namespace marvo
