#pragma once

#include "core/di/module.h"

namespace marvo {

// The catalogue page in the signed-in window, and the way to it for screens without the router.
[[nodiscard]] Module catalogModule();

}  // namespace marvo
