/*
 * Stores the promotions of a sold product, repeated for each shop whose price lists them. The
 * shops that a promotion names are kept in a table of their own, whose key starts with the same
 * four columns as this one.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Promotions listed under a shop price of a sold product; no foreign key.
struct OrderItemProductPromoTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    std::optional<QString> externalId;
    std::optional<QString> name;
    // The number has to be read together with discountType, since nothing in the row itself fixes
    // its unit.
    std::optional<double> discountValue;
    std::optional<QString> discountType;
};

template <>
struct Fields<OrderItemProductPromoTableData> {
    using T = OrderItemProductPromoTableData;
    static constexpr auto name = "OrderItemProductPromoTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("shopId", &T::shopId),
        field("promoId", &T::promoId),
        field("externalId", &T::externalId),
        field("name", &T::name),
        field("discountValue", &T::discountValue),
        field("discountType", &T::discountType)
    );
};
template <>
struct TableOf<OrderItemProductPromoTableData> {
    using R = OrderItemProductPromoTableData;
    static constexpr const char* name = "order_item_product_promos";
    // Shop id is part of the key, so promotion "p1" listed under two shops takes two rows, each
    // with its own copy of the name and discount. A change to one copy does not reach the other.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("shop_id", &R::shopId, PrimaryKey),
        col("promo_id", &R::promoId, PrimaryKey),
        col("external_id", &R::externalId),
        col("name", &R::name),
        col("discount_value", &R::discountValue),
        col("discount_type", &R::discountType)
    );
};

}  // namespace marvo
