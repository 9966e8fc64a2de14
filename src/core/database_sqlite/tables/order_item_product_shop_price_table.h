/*
 * Stores one set of prices for each shop of a sold product, with the currencies of the retail and
 * supply sides beside them. The prices in further currencies and the promotions are kept in
 * separate tables whose keys begin with the same order, item and shop. No foreign key joins them,
 * so removing a row here leaves those rows in place.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Prices per shop of a sold product; no foreign key.
struct OrderItemProductShopPriceTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    // Retail and supply currency are separate columns, so a retail price and a supply price in one
    // row may not be directly comparable.
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    // The lowest, highest and plain supply price are stored side by side as given; nothing in this
    // mapping derives one from another or checks their order.
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    // Null means that no promotional price was given, which code has to keep apart from a price of
    // 0.
    std::optional<double> promoPrice;
};

template <>
struct Fields<OrderItemProductShopPriceTableData> {
    using T = OrderItemProductShopPriceTableData;
    static constexpr auto name = "OrderItemProductShopPriceTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("shopId", &T::shopId),
        field("retailPrice", &T::retailPrice),
        field("retailCurrency", &T::retailCurrency),
        field("supplyCurrency", &T::supplyCurrency),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice),
        field("fromSupplyPrice", &T::fromSupplyPrice),
        field("promoPrice", &T::promoPrice)
    );
};
template <>
struct TableOf<OrderItemProductShopPriceTableData> {
    using R = OrderItemProductShopPriceTableData;
    static constexpr const char* name = "order_item_product_shop_prices";
    // The key has three parts, so an item with prices in 3 shops has 3 rows, and a query by order
    // and item alone has to expect several.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("shop_id", &R::shopId, PrimaryKey),
        col("retail_price", &R::retailPrice),
        col("retail_currency", &R::retailCurrency),
        col("supply_currency", &R::supplyCurrency),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("supply_price", &R::supplyPrice),
        col("wholesale_price", &R::wholesalePrice),
        col("min_price", &R::minPrice),
        col("max_price", &R::maxPrice),
        col("from_supply_price", &R::fromSupplyPrice),
        col("promo_price", &R::promoPrice)
    );
};

}  // namespace marvo
