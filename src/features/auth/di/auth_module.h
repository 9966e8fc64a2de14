#pragma once

#include "core/di/module.h"

namespace marvo {

// The sign-in: the company's domain and the password.
[[nodiscard]] Module authModule();

}  // namespace marvo
