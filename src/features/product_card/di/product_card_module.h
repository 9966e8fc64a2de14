#pragma once

#include "core/di/module.h"

namespace marvo {

// The product cards: the product requests whose answer an earlier session lost.
[[nodiscard]] Module productCardModule();

}  // namespace marvo
