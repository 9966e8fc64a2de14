#pragma once

#include "core/database_sqlite/daos/order_dao.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

// The outbound queue's order states as the order store's queries take them (ids bound into the
// SQL). Other kinds of record and empty ids are left out.
[[nodiscard]] OrderDeliveries orderDeliveriesOf(const OutboundStatusSnapshot& snapshot);

}  // namespace marvo
