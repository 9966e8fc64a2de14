/*
 * Stores any number of phone numbers for an order's customer, one row each. The rows refer to the
 * customer table, not to the order table directly.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_customer_table.h"

namespace marvo {

// Phone numbers of the order's customer; they hang on the customer row.
struct OrderCustomerPhoneNumberTableData {
    QString orderId;
    QString phoneNumber;
};

template <>
struct Fields<OrderCustomerPhoneNumberTableData> {
    using T = OrderCustomerPhoneNumberTableData;
    static constexpr auto name = "OrderCustomerPhoneNumberTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct TableOf<OrderCustomerPhoneNumberTableData> {
    using R = OrderCustomerPhoneNumberTableData;
    static constexpr const char* name = "order_customer_phone_numbers";
    // The pair is the key, so one number can appear once per order but again under other orders.
    // Deleting an order reaches these rows in two steps: the order removes its customer, and the
    // customer removes its numbers.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderCustomerTableData>(OnDelete::cascade),
        col("phone_number", &R::phoneNumber, PrimaryKey)
    );
};

}  // namespace marvo
