#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// One phone number of a customer, stored as given.
struct CustomerPhoneNumberTableData {
    QString customerId;
    QString phoneNumber;
    bool operator==(const CustomerPhoneNumberTableData&) const = default;
};

template <>
struct TableOf<CustomerPhoneNumberTableData> {
    using R = CustomerPhoneNumberTableData;
    static constexpr const char* name = "customer_phone_numbers";
    static constexpr const char* rowClass = "CustomerPhoneNumberTableData";
    static constexpr auto columns = std::tuple{
        col("customer_id", &R::customerId, PrimaryKey).constraint("REFERENCES customers (id) ON DELETE CASCADE"),
        col("phone_number", &R::phoneNumber, PrimaryKey),
    };
};

}  // namespace marvo
