#pragma once

#include "core/di/module.h"

namespace marvo {

// The synchronisation of the session with the back office: the inbound and outbound engines,
// their stores and the outbound gateway; started with the session and stopped before it ends.
[[nodiscard]] Module syncModule();

}  // namespace marvo
