/*
 * Breaks a sold set product down into its components, one row per component product, without any
 * tie that would delete the rows along with the order line.
 */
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
    // The quantity is optional, so a component can be recorded without one.
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
};

template <>
struct Fields<OrderItemProductSetProductTableData> {
    using T = OrderItemProductSetProductTableData;
    static constexpr auto name = "OrderItemProductSetProductTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("productId", &T::productId),
        field("measurementValue", &T::measurementValue),
        field("imageUrl", &T::imageUrl)
    );
};
template <>
struct TableOf<OrderItemProductSetProductTableData> {
    using R = OrderItemProductSetProductTableData;
    static constexpr const char* name = "order_item_product_set_products";
    // The component's product id completes the key, so a set lists each product once. Two units of
    // the same product have to be expressed through measurement_value, not through two rows.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("product_id", &R::productId, PrimaryKey),
        col("measurement_value", &R::measurementValue),
        col("image_url", &R::imageUrl)
    );
};

}  // namespace marvo
