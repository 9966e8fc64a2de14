#pragma once

#include "core/di/module.h"

namespace marvo {

// The home page of the signed-in window and its controller, behind the first load's progress
// while the login's first load is not done.
[[nodiscard]] Module dashboardModule();

}  // namespace marvo
