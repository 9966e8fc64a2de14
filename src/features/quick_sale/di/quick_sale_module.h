#pragma once

#include "core/di/module.h"

namespace marvo {

// The quick sale: the checkout scale's reader of the run, its page for the sale page it is drawn
// in, and the session's favourites.
[[nodiscard]] Module quickSaleModule();

}  // namespace marvo
