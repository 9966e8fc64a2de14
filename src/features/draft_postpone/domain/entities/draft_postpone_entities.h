#pragma once

#include <optional>

#include "shared/domain/customer_entity.h"
#include "shared/domain/order_entity.h"

namespace marvo::draft_postpone {

// What the sale side restores into its cart.
struct DraftPostponeArguments {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    bool isPostpone = false;
};

}  // namespace marvo::draft_postpone
