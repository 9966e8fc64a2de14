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
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const OrderItemProductCurrencyPriceTableData&) const = default;
};

template <>
struct TableOf<OrderItemProductCurrencyPriceTableData> {
    using R = OrderItemProductCurrencyPriceTableData;
    static constexpr const char* name = "order_item_product_currency_prices";
    static constexpr const char* rowClass = "OrderItemProductCurrencyPriceTableData";
    static constexpr auto columns = std::tuple{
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
        col("max_price", &R::maxPrice),
    };
};

}  // namespace marvo
