#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace marvo {

class Sql;

// What a scan shows of the open order's line of the scanned product: the line's own values and
// whether its product copy is marked.
struct OrderLineGlance {
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<double> price;
    std::optional<bool> freePrice;
    bool hasProduct = false;  // the line carries a product copy
    std::optional<bool> productIsMarked;
    bool operator==(const OrderLineGlance&) const = default;
};

// The last line, in the order's own line order, of stored order `orderId` that holds one of
// `productIds`: the line the whole order read back would end with among those products. Nothing
// when the order is not stored or has no such line. Reads the one line, not the order.
[[nodiscard]] std::optional<OrderLineGlance> lastOrderLineOf(Sql& sql, const QString& orderId,
                                                             const QSet<QString>& productIds);

}  // namespace marvo
