#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/public/sale_order_entity.h"
#include "features/till/public/till_values.h"

namespace marvo {

struct OrderItemEntity;
struct OrderSnapshot;

// The stored open order as the sale shows it. `availableAmounts` (product id -> quantity the
// caller knows is available) fills each line's available quantity. Lines whose quantity is not
// above 0 (the returned part of an exchange) are left out; every other line is kept, also several
// lines of one product. Throws std::invalid_argument when a kept line has no product id.
[[nodiscard]] SaleOrderEntity parseOrderResponse(const OrderSnapshot& snapshot,
                                                 const std::optional<QHash<QString, Num>>& availableAmounts = std::nullopt);

}  // namespace marvo
