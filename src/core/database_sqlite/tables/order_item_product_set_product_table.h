#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Components of a sold set product; no foreign key.
struct OrderItemProductSetProductTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
    bool operator==(const OrderItemProductSetProductTableData&) const = default;
};

template <>
struct TableOf<OrderItemProductSetProductTableData> {
    using R = OrderItemProductSetProductTableData;
    static constexpr const char* name = "order_item_product_set_products";
    static constexpr const char* rowClass = "OrderItemProductSetProductTableData";
    static constexpr auto columns = std::tuple{
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("product_id", &R::productId, PrimaryKey),
        col("measurement_value", &R::measurementValue),
        col("image_url", &R::imageUrl),
    };
};

}  // namespace marvo
