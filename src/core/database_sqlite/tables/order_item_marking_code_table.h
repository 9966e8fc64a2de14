/*
 * Keeps the marking codes of an order line as bare facts: the three columns are the whole row and
 * together the whole key.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Marking codes recorded for a line; no foreign key, removed by the order store itself.
struct OrderItemMarkingCodeTableData {
    QString orderId;
    QString itemId;
    QString markingCode;
};

template <>
struct Fields<OrderItemMarkingCodeTableData> {
    using T = OrderItemMarkingCodeTableData;
    static constexpr auto name = "OrderItemMarkingCodeTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("markingCode", &T::markingCode)
    );
};
template <>
struct TableOf<OrderItemMarkingCodeTableData> {
    using R = OrderItemMarkingCodeTableData;
    static constexpr const char* name = "order_item_marking_codes";
    // Two codes on one line make two rows, while repeating a code on the same line conflicts. The
    // same code may stand on another line, because the item id is part of the key.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("marking_code", &R::markingCode, PrimaryKey)
    );
};

}  // namespace marvo
