#pragma once

#include "core/di/module.h"

namespace marvo {

// The payments of the session: their logic and the payment screen's services.
[[nodiscard]] Module paymentModule();

}  // namespace marvo
