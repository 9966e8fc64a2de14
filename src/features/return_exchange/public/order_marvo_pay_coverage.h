#pragma once

#include <QString>

#include "shared/domain/order_entity.h"

namespace marvo::return_exchange {

// An order paid wholly through the QR payment service may only be returned whole.
struct OrderMarvoPayCoverage {
    static const QString qrPaymentTypeId;
    [[nodiscard]] static bool isFullyPaidByMarvoPay(const OrderEntity& order);
};

}  // namespace marvo::return_exchange
