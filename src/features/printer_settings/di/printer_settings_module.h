#pragma once

#include "core/di/module.h"

namespace marvo {

// The workstation's printer settings and their page.
[[nodiscard]] Module printerSettingsModule();

}  // namespace marvo
