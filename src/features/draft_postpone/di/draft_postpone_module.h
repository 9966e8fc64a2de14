#pragma once

#include "core/di/module.h"

namespace marvo {

// The drafts and postponed orders of the session.
[[nodiscard]] Module draftPostponeModule();

}  // namespace marvo
