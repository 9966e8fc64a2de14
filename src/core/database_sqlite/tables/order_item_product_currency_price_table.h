/*
 * Stores the prices of a sold product by shop and currency, in a table without a cascade from the
 * order or its lines. Deleting those leaves the rows here until they are deleted explicitly.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Prices of a sold product in a further currency, under its shop price; no foreign key.
struct OrderItemProductCurrencyPriceTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    std::optional<QString> currency;
    // Each price is optional on its own, so a row may carry some and lack others, and an absent
    // price is not the same as 0. The values are doubles, so sums and equality tests are subject
    // to binary rounding.
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
};

template <>
struct Fields<OrderItemProductCurrencyPriceTableData> {
    using T = OrderItemProductCurrencyPriceTableData;
    static constexpr auto name = "OrderItemProductCurrencyPriceTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("shopId", &T::shopId),
        field("currency", &T::currency),
        field("retailPrice", &T::retailPrice),
        field("minSupplyPrice", &T::minSupplyPrice),
        field("maxSupplyPrice", &T::maxSupplyPrice),
        field("supplyPrice", &T::supplyPrice),
        field("wholesalePrice", &T::wholesalePrice),
        field("minPrice", &T::minPrice),
        field("maxPrice", &T::maxPrice)
    );
};
template <>
struct TableOf<OrderItemProductCurrencyPriceTableData> {
    using R = OrderItemProductCurrencyPriceTableData;
    static constexpr const char* name = "order_item_product_currency_prices";
    // The key runs from order to item to shop to currency. An item with 2 shops and 2 further
    // currencies can therefore have up to 2 x 2 = 4 rows here, and a lookup without the currency
    // may return several.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("shop_id", &R::shopId, PrimaryKey),
        col("currency", &R::currency, PrimaryKey),
        col("retail_price", &R::retailPrice),
        col("min_supply_price", &R::minSupplyPrice),
        col("max_supply_price", &R::maxSupplyPrice),
        col("supply_price", &R::supplyPrice),
        col("wholesale_price", &R::wholesalePrice),
        col("min_price", &R::minPrice),
        col("max_price", &R::maxPrice)
    );
};

}  // namespace marvo
