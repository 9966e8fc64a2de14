#pragma once

#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/order_entity.h"
#include "features/return_exchange/public/order_marvo_pay_coverage.h"
#include "shared/domain/order_item_entity.h"

namespace marvo::return_exchange {

// The chosen lines of an order to return, each at the quantity that goes back, in the order of
// the order's lines.
struct ReturnOrderArguments {
    OrderEntity order;
    std::vector<OrderItemEntity> items;
};

// What the order screen shows of the company.
struct CompanyEntity {
    std::optional<QString> inn;
    std::optional<QString> name;
    bool financesEnabled = false;
    bool operator==(const CompanyEntity&) const = default;
};

[[nodiscard]] double numOr(const std::optional<Num>& value, double fallback = 0);

// Quantity of a line that is still returnable: sold minus already returned (absent = 0).
[[nodiscard]] double returnableQuantity(const OrderItemEntity& line);

}  // namespace marvo::return_exchange

Q_DECLARE_METATYPE(marvo::return_exchange::ReturnOrderArguments)
