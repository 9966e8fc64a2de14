#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// An order made at this till, by id. The order's own row says so too (created_offline), but the
// row goes with the wipe at a session's end and comes back from the back office as an order made
// elsewhere; this record stays through the wipe (it holds ids alone), so the order is known as
// made here when it is downloaded again.
struct TillOrderTableData {
    QString orderId;
};

template <>
struct Fields<TillOrderTableData> {
    using T = TillOrderTableData;
    static constexpr auto name = "TillOrderTableData";
    static constexpr auto fields = entries(field("orderId", &T::orderId));
};
template <>
struct TableOf<TillOrderTableData> {
    using R = TillOrderTableData;
    static constexpr const char* name = "till_orders";
    static constexpr auto columns = entries(col("order_id", &R::orderId, PrimaryKey));
};

}  // namespace marvo
