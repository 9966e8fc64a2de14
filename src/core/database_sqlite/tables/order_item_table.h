/*
 * Describes the order_items table, the middle link between an order and the product data of its
 * lines. The struct carries a row, Fields names its members, and TableOf maps them to columns and
 * ties order_id to the order. Deleting an order deletes its lines, and a deleted line in turn
 * deletes its row in order_item_products. The seller tables hold the same pair of ids without a
 * foreign key, so that chain passes them by.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// One row per order line.
struct OrderItemTableData {
    QString orderId;
    // Unique only within its order: item 1 of order A and item 1 of order B are two rows, so a
    // look-up of one line needs the order id as well.
    QString itemId;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    // SQL's SUM skips rows with no value here: lines of 10, none and 5 give 15. If no row has a
    // value, it gives NULL, not 0.
    std::optional<double> totalPrice;
    std::optional<double> price;
    std::optional<double> salePrice;
    std::optional<double> roundingPrice;
    // The four discount members from here to discountValue are stored as given. No column is
    // declared as computed from another, so a writer that changes one has to set the others
    // itself.
    std::optional<QString> discountUnit;
    std::optional<double> discountAmount;
    std::optional<double> discountPercent;
    std::optional<double> discountValue;
    std::optional<double> measurementValue;
    std::optional<double> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<qint64> sequenceNumber;
    // Three states: empty is not false, and a SQL test for = 0 leaves the empty rows out.
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<qint64> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    // Not optional, unlike the flags above. The initial false and the column default of 0 agree,
    // so a row inserted without this column holds the same value as a freshly made struct.
    bool hasMarkingCodes = false;
};

template <>
struct Fields<OrderItemTableData> {
    using T = OrderItemTableData;
    static constexpr auto name = "OrderItemTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("productId", &T::productId),
        field("productTypeId", &T::productTypeId),
        field("productVariantId", &T::productVariantId),
        field("name", &T::name),
        field("sku", &T::sku),
        field("barcode", &T::barcode),
        field("retailPrice", &T::retailPrice),
        field("supplyPrice", &T::supplyPrice),
        field("totalPrice", &T::totalPrice),
        field("price", &T::price),
        field("salePrice", &T::salePrice),
        field("roundingPrice", &T::roundingPrice),
        field("discountUnit", &T::discountUnit),
        field("discountAmount", &T::discountAmount),
        field("discountPercent", &T::discountPercent),
        field("discountValue", &T::discountValue),
        field("measurementValue", &T::measurementValue),
        field("returnedMeasurementValue", &T::returnedMeasurementValue),
        field("measurementType", &T::measurementType),
        field("sequenceNumber", &T::sequenceNumber),
        field("isReturned", &T::isReturned),
        field("hasManualDiscount", &T::hasManualDiscount),
        field("promoId", &T::promoId),
        field("usedWholesalePrice", &T::usedWholesalePrice),
        field("returnDaysWithDiscount", &T::returnDaysWithDiscount),
        field("freePrice", &T::freePrice),
        field("hasMarkingCodes", &T::hasMarkingCodes)
    );
};
template <>
struct TableOf<OrderItemTableData> {
    using R = OrderItemTableData;
    static constexpr const char* name = "order_items";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("item_id", &R::itemId, PrimaryKey),
        col("product_id", &R::productId),
        col("product_type_id", &R::productTypeId),
        col("product_variant_id", &R::productVariantId),
        col("name", &R::name),
        col("sku", &R::sku),
        col("barcode", &R::barcode),
        col("retail_price", &R::retailPrice),
        col("supply_price", &R::supplyPrice),
        col("total_price", &R::totalPrice),
        col("price", &R::price),
        col("sale_price", &R::salePrice),
        col("rounding_price", &R::roundingPrice),
        col("discount_unit", &R::discountUnit),
        col("discount_amount", &R::discountAmount),
        col("discount_percent", &R::discountPercent),
        col("discount_value", &R::discountValue),
        col("measurement_value", &R::measurementValue),
        col("returned_measurement_value", &R::returnedMeasurementValue),
        col("measurement_type", &R::measurementType),
        col("sequence_number", &R::sequenceNumber),
        col("is_returned", &R::isReturned),
        col("has_manual_discount", &R::hasManualDiscount),
        col("promo_id", &R::promoId),
        col("used_wholesale_price", &R::usedWholesalePrice),
        col("return_days_with_discount", &R::returnDaysWithDiscount),
        col("free_price", &R::freePrice),
        col("has_marking_codes", &R::hasMarkingCodes).defaultsTo("0")
    );
};

}  // namespace marvo
