#pragma once

#include <optional>

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/utils/ordered_json.h"
#include "shared/domain/order_entity.h"

namespace marvo {

// The read direction of the order store: a stored order as screens, controllers and
// repositories see it. `errors` is the decoded last sync error object of the order, if any; its
// "errors" entry (a list) becomes the entity's error list. Keeps no state; safe on a worker.
// Throws std::invalid_argument when "errors" is present but not a list.
OrderEntity dbOrderToEntity(const std::optional<OrderSnapshot>& order,
                            const std::optional<nlohmann::ordered_json>& errors = std::nullopt);
// The same of a stored order at hand (read in place, not copied into an optional first).
OrderEntity dbOrderToEntity(const OrderSnapshot& order, const std::optional<nlohmann::ordered_json>& errors = std::nullopt);

// One stored order line as an entity.
OrderItemEntity dbOrderItemToEntity(const OrderItemRecord& item);

}  // namespace marvo
