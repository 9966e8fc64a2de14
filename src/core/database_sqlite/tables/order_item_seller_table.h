/*
 * Describes the order_item_sellers table, which stores a seller's names and phone number with the
 * line as well as the seller id. A row is found by order id, item id and seller id, and the same
 * three values lead to that seller's rows in order_item_seller_roles. No cascade reaches either
 * table, so removing a line means deleting from both.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Sellers credited with a line; no foreign key, removed by the order store itself.
struct OrderItemSellerTableData {
    QString orderId;
    QString itemId;
    // Not part of the key: two entries with different row ids but the same seller id on one line
    // still clash.
    std::optional<QString> sellerRowId;
    // Can be empty, and in SQL an equals sign does not match NULL, so a look-up for a row without
    // a seller id needs IS.
    std::optional<QString> sellerId;
    std::optional<QString> sellerName;
    std::optional<QString> sellerFirstName;
    std::optional<QString> sellerLastName;
    std::optional<QString> sellerPhoneNumber;
};

template <>
struct Fields<OrderItemSellerTableData> {
    using T = OrderItemSellerTableData;
    static constexpr auto name = "OrderItemSellerTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("sellerRowId", &T::sellerRowId),
        field("sellerId", &T::sellerId),
        field("sellerName", &T::sellerName),
        field("sellerFirstName", &T::sellerFirstName),
        field("sellerLastName", &T::sellerLastName),
        field("sellerPhoneNumber", &T::sellerPhoneNumber)
    );
};
template <>
struct TableOf<OrderItemSellerTableData> {
    using R = OrderItemSellerTableData;
    static constexpr const char* name = "order_item_sellers";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("seller_row_id", &R::sellerRowId),
        col("seller_id", &R::sellerId, PrimaryKey),
        col("seller_name", &R::sellerName),
        col("seller_first_name", &R::sellerFirstName),
        col("seller_last_name", &R::sellerLastName),
        col("seller_phone_number", &R::sellerPhoneNumber)
    );
};

}  // namespace marvo
