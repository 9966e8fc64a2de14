#pragma once

#include "core/di/module.h"

namespace marvo {

// The till of the session: its ports over the cart, the orders and the reference data.
[[nodiscard]] Module tillModule();

}  // namespace marvo
