/*
 * Decides whether an order was paid in full through one payment type and how much of a line can
 * still go back.
 */
#include "features/return_exchange/domain/entities/return_exchange_entities.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo::return_exchange {

const QString OrderMarvoPayCoverage::qrPaymentTypeId = QString::fromLatin1(kMarvoPayPaymentTypeId);

bool OrderMarvoPayCoverage::isFullyPaidByMarvoPay(const OrderEntity& order) {
    const double debt = order.debt && order.debt->amount ? order.debt->amount->toDouble() : 0.0;
    // Any remaining debt rules out full coverage, whatever the payments are.
    if (debt > 0) return false;
    if (!order.orderDetail) return false;
    const auto& detail = *order.orderDetail;
    if (detail.loyaltyPayment && detail.loyaltyPayment->toDouble() > 0) return false;
    // Without this check an order with no payments would pass the loop below and count as covered.
    if (!detail.orderPayments || detail.orderPayments->empty()) return false;
    for (const auto& payment : *detail.orderPayments)
        if (payment.companyPaymentType.paymentTypeId != qrPaymentTypeId) return false;
    return true;
}

double numOr(const std::optional<Num>& value, double fallback) { return value ? value->toDouble() : fallback; }

double returnableQuantity(const OrderItemEntity& line) {
    // A line that sold 5 and took back 2 leaves 3.
    return numOr(line.measurementValue) - numOr(line.returnedMeasurementValue);
}

}  // namespace marvo::return_exchange
