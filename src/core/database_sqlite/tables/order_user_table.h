/*
 * Maps the table that keeps the user of an order in a row of its own. The struct is the row in
 * memory, Fields lists its members under camelCase names, and TableOf ties the same members to the
 * snake_case SQL columns. A new member therefore needs an entry in both lists.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// The cashier of the order as the order carried it.
struct OrderUserTableData {
    QString orderId;
    std::optional<QString> userId;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
};

template <>
struct Fields<OrderUserTableData> {
    using T = OrderUserTableData;
    static constexpr auto name = "OrderUserTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("userId", &T::userId),
        field("name", &T::name),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct TableOf<OrderUserTableData> {
    using R = OrderUserTableData;
    static constexpr const char* name = "order_users";
    // order_id alone is the key, so a second user row for the same order conflicts with the first.
    // user_id has no foreign key, so the row can name a user who is not stored locally.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("user_id", &R::userId),
        col("name", &R::name),
        col("first_name", &R::firstName),
        col("last_name", &R::lastName),
        col("phone_number", &R::phoneNumber)
    );
};

}  // namespace marvo
