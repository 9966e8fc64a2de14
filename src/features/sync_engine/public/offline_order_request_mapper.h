#pragma once

#include <QString>

#include "core/network/clients/orders/offline_order_request.h"
#include "shared/domain/order_entity.h"

namespace marvo {

// The body of the offline-order upload for one finished sale, return or exchange. Pure: no reads,
// no writes. Throws OrderDebtWithoutCustomer when the order carries a debt amount but no customer
// (the server could not book the debt on anybody).
orders::OfflineOrderRequest offlineOrderRequest(const OrderEntity& order, bool skipOfd, const QString& deviceId);

// The rounding remainder of one line: what its stored total differs from price × net quantity.
double offlineOrderLineDelta(const OrderItemEntity& line, bool isSale);

}  // namespace marvo
