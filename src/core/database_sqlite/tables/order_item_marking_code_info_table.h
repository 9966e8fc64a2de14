/*
 * Keeps the marking codes of an order line, each with the order that returned it if there is one.
 * Nothing ties the rows to the order tables, so deleting an order does not remove them by cascade.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// Marking codes of a line with the order that returned them; no foreign key.
struct OrderItemMarkingCodeInfoTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
};

template <>
struct Fields<OrderItemMarkingCodeInfoTableData> {
    using T = OrderItemMarkingCodeInfoTableData;
    static constexpr auto name = "OrderItemMarkingCodeInfoTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("itemId", &T::itemId),
        field("markingCode", &T::markingCode),
        field("returnedByOrderId", &T::returnedByOrderId)
    );
};
template <>
struct TableOf<OrderItemMarkingCodeInfoTableData> {
    using R = OrderItemMarkingCodeInfoTableData;
    static constexpr const char* name = "order_item_marking_code_infos";
    // The returning order lies outside the three-part key, so a code on a line has one row and can
    // name a single returning order. Marking it as returned is an update of that row, not a second
    // row.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("item_id", &R::itemId, PrimaryKey),
        col("marking_code", &R::markingCode, PrimaryKey),
        col("returned_by_order_id", &R::returnedByOrderId)
    );
};

}  // namespace marvo
