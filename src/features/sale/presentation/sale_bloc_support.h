#pragma once

// What the files of the sale controller (sale_bloc*.cpp) share: the settings' text values and
// small conversions. Not for use outside the controller.

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/utils/num.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/sale_order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo::sale_controller {

inline constexpr auto kPercentage = "PERCENTAGE";
inline constexpr auto kCurrency = "CURRENCY";
inline constexpr auto kRemoveGiftCard = "removeGiftCard";
inline constexpr auto kSystemCashPaymentType = "00ed9cff-9576-432f-849b-7bbcc2fed640";

inline double real(const std::optional<Num>& value) { return value ? value->toDouble() : 0.0; }

inline QString text(const char* value) { return QString::fromLatin1(value); }

// A handler with nothing to wait for.
QCoro::Task<> finished();

inline DiscountValueKind valueKindOf(const QString& unit) {
    return unit == QLatin1String(kPercentage) ? DiscountValueKind::percentage : DiscountValueKind::amount;
}

inline const SaleOrderItemEntity* lineOf(const SaleOrderEntity& order, const QString& productId) {
    return order.lastLineOf(productId);
}

// The text the cashier reads for a failure.
QString userText(const std::exception_ptr& error);

inline std::vector<QString> namesOf(const QStringList& names) { return {names.begin(), names.end()}; }

// Where a returned line's largest quantity is kept: under the line's own id, under its product's
// only when it has none.
inline QString returnLineKey(const OrderItemEntity& line) {
    if (line.id && !line.id->isEmpty()) return *line.id;
    return line.productId.value_or(QString());
}

}  // namespace marvo::sale_controller
