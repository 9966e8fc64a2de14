#pragma once

#include "core/di/module.h"

namespace marvo {

// The integrations: the session's payment-service setup, the applications page and an application's details.
[[nodiscard]] Module integrationsModule();

}  // namespace marvo
