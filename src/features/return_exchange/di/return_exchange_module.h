#pragma once

#include "core/di/module.h"

namespace marvo {

// The return list of the session.
[[nodiscard]] Module returnExchangeModule();

}  // namespace marvo
