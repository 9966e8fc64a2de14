/*
 * Stores the stock figures of a sold product for each shop, so that an order keeps the numbers it
 * came with. A row is one wide record: three key columns followed by optional quantities, sums and
 * flags. The figures are kept as separate values, and nothing in the mapping computes one from
 * another. The rows are not tied to the order or product tables, so they stay until they are
 * deleted explicitly.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Stock figures per shop of a sold product as the order carried them; no foreign key.
struct OrderItemProductShopStockTableData {
    // Order, item and shop are the identifying members. Of these the shop alone is optional in the
    // struct, while the order and the item are always present as strings.
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    // The figure and the isSmallLeft flag are stored independently, so changing one does not
    // update the other.
    std::optional<double> smallLeftMeasurementValue;
    // An optional flag tells true, false and not given apart, so testing has_value() alone does
    // not say whether it is set.
    std::optional<bool> hasTrigger;
    // This block holds the overall figures: a quantity, the lowest and highest supply price, and a
    // supply sum. Each can be null by itself, so the presence of the quantity does not promise the
    // sum.
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    // The active figures repeat the four overall ones, member for member.
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    // The inactive side has a quantity and a supply sum but no lowest or highest supply price, so
    // code that treats the active and inactive groups alike has to allow for the difference.
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    // The spelling with a single r runs through the member, the field name and the column. The
    // column name is part of the stored table, so changing it also means changing existing
    // databases.
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    // The retail sums come in three versions, overall, active and inactive, and each is stored as
    // its own value. If one part is null, adding the other to it does not give the overall sum.
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
};

template <>
struct Fields<OrderItemProductShopStockTableData> {
    using T = OrderItemProductShopStockTableData;
    static constexpr auto name = "OrderItemProductShopStockTableData";
    // These names follow the members exactly and are separate from the column names below. The
    // member pointers are checked by the compiler, but the strings are not, so a misspelt name
    // still builds.
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("shopId", &T::shopId),
        field("smallLeftMeasurementValue", &T::smallLeftMeasurementValue),
        field("hasTrigger", &T::hasTrigger),
        field("totalMeasurementValue", &T::totalMeasurementValue),
        field("totalMinSupplyPrice", &T::totalMinSupplyPrice),
        field("totalMaxSupplyPrice", &T::totalMaxSupplyPrice),
        field("totalSupplySum", &T::totalSupplySum),
        field("totalActiveMeasurementValue", &T::totalActiveMeasurementValue),
        field("totalActiveMinSupplyPrice", &T::totalActiveMinSupplyPrice),
        field("totalActiveMaxSupplyPrice", &T::totalActiveMaxSupplyPrice),
        field("totalActiveSupplySum", &T::totalActiveSupplySum),
        field("totalInactiveMeasurementValue", &T::totalInactiveMeasurementValue),
        field("totalInactiveSupplySum", &T::totalInactiveSupplySum),
        field("totalSoldMeasurementValue", &T::totalSoldMeasurementValue),
        field("totalImportedMeasurementValue", &T::totalImportedMeasurementValue),
        field("totalTransferArrivedMeasurementValue", &T::totalTransferArrivedMeasurementValue),
        field("totalTransferedMeasurementValue", &T::totalTransferedMeasurementValue),
        field("totalInTransferMeasurementValue", &T::totalInTransferMeasurementValue),
        field("totalInTransferSupplySum", &T::totalInTransferSupplySum),
        field("totalWrittenOffMeasurementValue", &T::totalWrittenOffMeasurementValue),
        field("importStartedMeasurementValue", &T::importStartedMeasurementValue),
        field("isSmallLeft", &T::isSmallLeft),
        field("totalRetailSum", &T::totalRetailSum),
        field("totalActiveRetailSum", &T::totalActiveRetailSum),
        field("totalInactiveRetailSum", &T::totalInactiveRetailSum)
    );
};
template <>
struct TableOf<OrderItemProductShopStockTableData> {
    using R = OrderItemProductShopStockTableData;
    static constexpr const char* name = "order_item_product_shop_stocks";
    // The list pairs each SQL name with its member by hand. Many neighbours share the type
    // optional double, so swapping two pointers, say those of the active and inactive supply sums,
    // would compile and silently store each figure under the other's name. One row exists per
    // order, item and shop: a product with stock in 2 shops has 2 rows.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("shop_id", &R::shopId, PrimaryKey),
        col("small_left_measurement_value", &R::smallLeftMeasurementValue),
        col("has_trigger", &R::hasTrigger),
        col("total_measurement_value", &R::totalMeasurementValue),
        col("total_min_supply_price", &R::totalMinSupplyPrice),
        col("total_max_supply_price", &R::totalMaxSupplyPrice),
        col("total_supply_sum", &R::totalSupplySum),
        col("total_active_measurement_value", &R::totalActiveMeasurementValue),
        col("total_active_min_supply_price", &R::totalActiveMinSupplyPrice),
        col("total_active_max_supply_price", &R::totalActiveMaxSupplyPrice),
        col("total_active_supply_sum", &R::totalActiveSupplySum),
        col("total_inactive_measurement_value", &R::totalInactiveMeasurementValue),
        col("total_inactive_supply_sum", &R::totalInactiveSupplySum),
        col("total_sold_measurement_value", &R::totalSoldMeasurementValue),
        col("total_imported_measurement_value", &R::totalImportedMeasurementValue),
        col("total_transfer_arrived_measurement_value", &R::totalTransferArrivedMeasurementValue),
        col("total_transfered_measurement_value", &R::totalTransferedMeasurementValue),
        col("total_in_transfer_measurement_value", &R::totalInTransferMeasurementValue),
        col("total_in_transfer_supply_sum", &R::totalInTransferSupplySum),
        col("total_written_off_measurement_value", &R::totalWrittenOffMeasurementValue),
        col("import_started_measurement_value", &R::importStartedMeasurementValue),
        col("is_small_left", &R::isSmallLeft),
        col("total_retail_sum", &R::totalRetailSum),
        col("total_active_retail_sum", &R::totalActiveRetailSum),
        col("total_inactive_retail_sum", &R::totalInactiveRetailSum)
    );
};

}  // namespace marvo
