/*
 * Describes the order_item_products table, which stores product data beside an order line. The
 * struct carries one row, the Fields specialisation names its members in camel case, and the
 * TableOf specialisation maps the same members to snake-case columns. Order id and item id
 * together are both the key and the link to the line, so a line has at most one product row.
 * Deletion reaches that row in two steps: an order takes its lines with it, and a line takes this
 * row.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_item_table.h"

namespace marvo {

// The product a line sold, as it stood at the sale.
struct OrderItemProductTableData {
    QString orderId;
    QString itemId;
    // Can be empty even though the row exists. The key is the line, not the product, so two lines
    // of one order can hold the same product id without a clash.
    std::optional<QString> productId;
    std::optional<QString> name;
    std::optional<QString> baseName;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    std::optional<QString> categoryName;
    std::optional<QString> brandName;
    std::optional<QString> categoryId;
    std::optional<QString> brandId;
    std::optional<QString> mainImageUrl;
    std::optional<QString> mainImage;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<QString> productTypeId;
    std::optional<bool> freePrice;
    std::optional<double> amount;
    // A 64-bit number, unlike the text ids around it, and the same type as giftCardId in the
    // payment row.
    std::optional<qint64> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<bool> isMarked;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    std::optional<QString> measurementUnitCompanyId;
    std::optional<QString> measurementUnitShortName;
    // Held as text, so it has to be parsed before it is used as a number.
    std::optional<QString> measurementUnitPrecision;
    std::optional<bool> measurementUnitIsDefault;
};

// Each string is paired with a member pointer: renaming a member breaks the build here, but the
// string keeps its old spelling until it is changed by hand.
template <>
struct Fields<OrderItemProductTableData> {
    using T = OrderItemProductTableData;
    static constexpr auto name = "OrderItemProductTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("productId", &T::productId),
        field("name", &T::name),
        field("baseName", &T::baseName),
        field("barcode", &T::barcode),
        field("sku", &T::sku),
        field("categoryName", &T::categoryName),
        field("brandName", &T::brandName),
        field("categoryId", &T::categoryId),
        field("brandId", &T::brandId),
        field("mainImageUrl", &T::mainImageUrl),
        field("mainImage", &T::mainImage),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("productTypeId", &T::productTypeId),
        field("freePrice", &T::freePrice),
        field("amount", &T::amount),
        field("giftCardId", &T::giftCardId),
        field("giftCardUseType", &T::giftCardUseType),
        field("status", &T::status),
        field("isMarked", &T::isMarked),
        field("measurementUnitId", &T::measurementUnitId),
        field("measurementUnitName", &T::measurementUnitName),
        field("measurementUnitCompanyId", &T::measurementUnitCompanyId),
        field("measurementUnitShortName", &T::measurementUnitShortName),
        field("measurementUnitPrecision", &T::measurementUnitPrecision),
        field("measurementUnitIsDefault", &T::measurementUnitIsDefault)
    );
};
template <>
struct TableOf<OrderItemProductTableData> {
    using R = OrderItemProductTableData;
    static constexpr const char* name = "order_item_products";
    // A separate list from the one in Fields, so a new member needs an entry in both.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("product_id", &R::productId),
        col("name", &R::name),
        col("base_name", &R::baseName),
        col("barcode", &R::barcode),
        col("sku", &R::sku),
        col("category_name", &R::categoryName),
        col("brand_name", &R::brandName),
        col("category_id", &R::categoryId),
        col("brand_id", &R::brandId),
        col("main_image_url", &R::mainImageUrl),
        col("main_image", &R::mainImage),
        col("retail_price", &R::retailPrice),
        col("supply_price", &R::supplyPrice),
        col("product_type_id", &R::productTypeId),
        col("free_price", &R::freePrice),
        col("amount", &R::amount),
        col("gift_card_id", &R::giftCardId),
        col("gift_card_use_type", &R::giftCardUseType),
        col("status", &R::status),
        col("is_marked", &R::isMarked),
        col("measurement_unit_id", &R::measurementUnitId),
        col("measurement_unit_name", &R::measurementUnitName),
        col("measurement_unit_company_id", &R::measurementUnitCompanyId),
        col("measurement_unit_short_name", &R::measurementUnitShortName),
        col("measurement_unit_precision", &R::measurementUnitPrecision),
        col("measurement_unit_is_default", &R::measurementUnitIsDefault)
    );
    // The link needs both columns at once: order_id alone repeats in order_items for an order with
    // several lines, and SQLite requires the referenced columns to be unique together. That is why
    // it stands here and not on a single column.
    static constexpr std::array foreignKeys{
        foreignKey<OrderItemTableData>("order_id, item_id", "order_id, item_id", OnDelete::cascade)};
};

}  // namespace marvo
