/*
 * Describes the order_item_seller_roles table, where a seller with two roles on one line has two
 * rows. The rows are tied to their line by order id and item id values alone, so deleting the line
 * leaves them in place until they are deleted explicitly.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Roles of a seller of a line; no foreign key, removed by the order store itself.
struct OrderItemSellerRoleTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> sellerId;
    QString role;
};

template <>
struct Fields<OrderItemSellerRoleTableData> {
    using T = OrderItemSellerRoleTableData;
    static constexpr auto name = "OrderItemSellerRoleTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("sellerId", &T::sellerId),
        field("role", &T::role)
    );
};
template <>
struct TableOf<OrderItemSellerRoleTableData> {
    using R = OrderItemSellerRoleTableData;
    static constexpr const char* name = "order_item_seller_roles";
    // All four columns form the key, so a row holds no data outside it, and the same role given
    // twice to the same seller id on one line clashes.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("seller_id", &R::sellerId, PrimaryKey),
        col("role", &R::role, PrimaryKey)
    );
};

}  // namespace marvo
