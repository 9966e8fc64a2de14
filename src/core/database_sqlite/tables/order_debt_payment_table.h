/*
 * Lists the debt repayments of an order, one row per payment, in a table whose rows are deleted
 * with their order.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// Repayments of debt listed on an order.
struct OrderDebtPaymentTableData {
    QString orderId;
    std::optional<QString> paymentId;
    std::optional<double> amount;
};

template <>
struct Fields<OrderDebtPaymentTableData> {
    using T = OrderDebtPaymentTableData;
    static constexpr auto name = "OrderDebtPaymentTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("paymentId", &T::paymentId),
        field("amount", &T::amount)
    );
};
template <>
struct TableOf<OrderDebtPaymentTableData> {
    using R = OrderDebtPaymentTableData;
    static constexpr const char* name = "order_debt_payments";
    // Order id and payment id form the key together. Payments "a" and "b" on one order are two
    // rows, and the amount lies outside the key, so a changed amount belongs to the same row.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("payment_id", &R::paymentId, PrimaryKey),
        col("amount", &R::amount)
    );
};

}  // namespace marvo
