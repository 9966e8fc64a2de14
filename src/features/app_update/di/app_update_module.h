#pragma once

#include "core/di/module.h"

namespace marvo {

// The check for a newer version of the program.
[[nodiscard]] Module appUpdateModule();

}  // namespace marvo
