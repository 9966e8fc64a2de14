/*
 * Links each promotion of a sold product to the shops it names, one row per shop, with the whole
 * row serving as the key.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Shops named by a promotion of a sold product; no foreign key.
struct OrderItemProductPromoShopTableData {
    QString orderId;
    QString itemId;
    // This shop is the one whose price lists the promotion, while promoShopId is a shop that the
    // promotion itself names.
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    QString promoShopId;
};

template <>
struct Fields<OrderItemProductPromoShopTableData> {
    using T = OrderItemProductPromoShopTableData;
    static constexpr auto name = "OrderItemProductPromoShopTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("shopId", &T::shopId),
        field("promoId", &T::promoId),
        field("promoShopId", &T::promoShopId)
    );
};
template <>
struct TableOf<OrderItemProductPromoShopTableData> {
    using R = OrderItemProductPromoShopTableData;
    static constexpr const char* name = "order_item_product_promo_shops";
    // A promotion listed under shop "s1" that names "s1" and "s2" gives two rows, which differ
    // only in promo_shop_id. No row is removed by cascade when its promotion goes.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("shop_id", &R::shopId, PrimaryKey),
        col("promo_id", &R::promoId, PrimaryKey),
        col("promo_shop_id", &R::promoShopId, PrimaryKey)
    );
};

}  // namespace marvo
