#pragma once

#include "core/di/module.h"

namespace marvo {

// The customers' debts page, and the repayments whose answer an earlier session lost.
[[nodiscard]] Module debtsModule();

}  // namespace marvo
