#pragma once

#include <QString>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/customer_table.h"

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
        col("customer_id", &R::customerId, PrimaryKey).references<CustomerTableData>(OnDelete::cascade),
        col("phone_number", &R::phoneNumber, PrimaryKey),
    };
};

}  // namespace marvo
