#pragma once

#include "core/di/module.h"

namespace marvo {

// The receipt and report printing services.
[[nodiscard]] Module printingModule();

}  // namespace marvo
