/*
 * Describes the order_promo_codes table, in which order id and code together are the key and there
 * are no other columns, so the order in which codes were entered is not recorded. The rows are
 * deleted with their order.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// Promo codes applied to an order, one row per distinct code.
struct OrderPromoCodeTableData {
    QString orderId;
    // The same code twice for one order clashes on the key, while two orders may share a code.
    QString promoCode;
};

template <>
struct Fields<OrderPromoCodeTableData> {
    using T = OrderPromoCodeTableData;
    static constexpr auto name = "OrderPromoCodeTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("promoCode", &T::promoCode)
    );
};
template <>
struct TableOf<OrderPromoCodeTableData> {
    using R = OrderPromoCodeTableData;
    static constexpr const char* name = "order_promo_codes";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("promo_code", &R::promoCode, PrimaryKey)
    );
};

}  // namespace marvo
