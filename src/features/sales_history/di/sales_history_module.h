#pragma once

#include "core/di/module.h"

namespace marvo {

// The sales history page in the signed-in window.
[[nodiscard]] Module salesHistoryModule();

}  // namespace marvo
