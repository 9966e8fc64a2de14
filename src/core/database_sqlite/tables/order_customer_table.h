/*
 * Keeps a copy of the customer for each order, in a table tied to the orders on one side and
 * referred to by the phone numbers on the other. Rows have to be inserted in that order: order,
 * customer, phone numbers.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// The order's customer as the order carried it.
struct OrderCustomerTableData {
    QString orderId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<double> balance;
};

template <>
struct Fields<OrderCustomerTableData> {
    using T = OrderCustomerTableData;
    static constexpr auto name = "OrderCustomerTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("name", &T::name),
        field("customerType", &T::customerType),
        field("balance", &T::balance)
    );
};
template <>
struct TableOf<OrderCustomerTableData> {
    using R = OrderCustomerTableData;
    static constexpr const char* name = "order_customers";
    // The order id is the whole key, so an order has at most one customer row. No customer id is
    // kept, so the same person on two orders gives two independent rows.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("first_name", &R::firstName),
        col("last_name", &R::lastName),
        col("name", &R::name),
        col("customer_type", &R::customerType),
        col("balance", &R::balance)
    );
};

}  // namespace marvo
