#pragma once

#include "core/di/module.h"

namespace marvo {

// The cash shifts of the session.
[[nodiscard]] Module openCashboxModule();

}  // namespace marvo
