#pragma once

#include "features/sale/public/sale_host.h"

namespace marvo {

struct SaleState;

// Who sells and where, as a view the sale page hosts reads it from the sale's state.
[[nodiscard]] SaleHostContext saleHostContextOf(const SaleState& sale);

}  // namespace marvo
