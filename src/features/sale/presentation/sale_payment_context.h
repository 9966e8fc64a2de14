#pragma once

#include "features/till/public/till_payment_order.h"

namespace marvo {

struct SaleState;

// What the payment screen takes from the sale's state beside the order it is handed.
[[nodiscard]] TillSaleContext tillSaleContextOf(const SaleState& sale);

}  // namespace marvo
