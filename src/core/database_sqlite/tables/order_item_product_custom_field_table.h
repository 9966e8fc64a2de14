/*
 * Stores the custom fields of a sold product, one row per field. The rows belong to the order's
 * product row, which is identified by two columns, so the link is declared for the table as a
 * whole and not on a single column.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_item_product_table.h"

namespace marvo {

// Custom fields of a sold product.
struct OrderItemProductCustomFieldTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldValue;
    // Null here means the origin was not given, which is distinct from false.
    std::optional<bool> fromParent;
};

template <>
struct Fields<OrderItemProductCustomFieldTableData> {
    using T = OrderItemProductCustomFieldTableData;
    static constexpr auto name = "OrderItemProductCustomFieldTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("customFieldId", &T::customFieldId),
        field("customFieldName", &T::customFieldName),
        field("customFieldSystemName", &T::customFieldSystemName),
        field("customFieldValue", &T::customFieldValue),
        field("fromParent", &T::fromParent)
    );
};
template <>
struct TableOf<OrderItemProductCustomFieldTableData> {
    using R = OrderItemProductCustomFieldTableData;
    static constexpr const char* name = "order_item_product_custom_fields";
    // The field's id completes the key; its name, system name and value do not, so renaming a
    // field or changing its value keeps the same row.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("custom_field_id", &R::customFieldId, PrimaryKey),
        col("custom_field_name", &R::customFieldName),
        col("custom_field_system_name", &R::customFieldSystemName),
        col("custom_field_value", &R::customFieldValue),
        col("from_parent", &R::fromParent)
    );
    // The first pair of names is meant for this table and the second for the product table,
    // matched by position. They are plain strings, so renaming a key column means changing them
    // too. The product row has to be inserted first, and deleting it deletes its custom fields.
    static constexpr std::array foreignKeys{
        foreignKey<OrderItemProductTableData>("order_id, item_id", "order_id, item_id", OnDelete::cascade)};
};

}  // namespace marvo
