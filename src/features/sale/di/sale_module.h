#pragma once

#include "core/di/module.h"

namespace marvo {

// The sale page of "/newSale" and "/grocerySale" in the signed-in window.
[[nodiscard]] Module saleModule();

}  // namespace marvo
