#pragma once

#include "core/di/module.h"

namespace marvo {

// The checkout scales and the label-scale upload.
[[nodiscard]] Module scalesModule();

}  // namespace marvo
