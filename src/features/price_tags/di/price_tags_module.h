#pragma once

#include "core/di/module.h"

namespace marvo {

// The price-tag printing of the session.
[[nodiscard]] Module priceTagsModule();

}  // namespace marvo
