#pragma once

#include "core/di/module.h"

namespace marvo {

// The signed-in window: the session's shops, its frame and every menu entry's route (the
// profile settings its own, the others a placeholder until their feature adds its page).
[[nodiscard]] Module mainWindowModule();

}  // namespace marvo
