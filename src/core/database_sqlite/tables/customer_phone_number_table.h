/*
 * Stores a customer's phone numbers as child rows keyed by customer and number, removed together
 * with the customer.
 */
#pragma once

#include <QString>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/customer_table.h"

namespace marvo {

// One phone number of a customer, stored as given.
struct CustomerPhoneNumberTableData {
    QString customerId;
    // The comparison is on the exact text, so "+1 555" and "+1555" are two rows for one customer.
    // A list that repeats the same text collides on the key, while two customers may share a
    // number.
    QString phoneNumber;
};

template <>
struct Fields<CustomerPhoneNumberTableData> {
    using T = CustomerPhoneNumberTableData;
    static constexpr auto name = "CustomerPhoneNumberTableData";
    static constexpr auto fields = entries(
        field("customerId", &T::customerId),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct TableOf<CustomerPhoneNumberTableData> {
    using R = CustomerPhoneNumberTableData;
    static constexpr const char* name = "customer_phone_numbers";
    static constexpr auto columns = entries(
        col("customer_id", &R::customerId, PrimaryKey).references<CustomerTableData>(OnDelete::cascade),
        col("phone_number", &R::phoneNumber, PrimaryKey)
    );
};

}  // namespace marvo
