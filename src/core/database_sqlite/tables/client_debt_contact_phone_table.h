/*
 * Stores the contact phones of a debt as child rows of client_debts, one number per row, so a debt
 * can have none or many. The struct is one row, and Fields and TableOf map its two members to keys
 * and columns.
 */
#pragma once

#include <QString>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/client_debt_table.h"

namespace marvo {

// One contact phone number of a debt, stored as written.
struct ClientDebtContactPhoneTableData {
    QString debtId;
    QString phoneNumber;
};

template <>
struct Fields<ClientDebtContactPhoneTableData> {
    using T = ClientDebtContactPhoneTableData;
    static constexpr auto name = "ClientDebtContactPhoneTableData";
    static constexpr auto fields = entries(
        field("debtId", &T::debtId),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct TableOf<ClientDebtContactPhoneTableData> {
    using R = ClientDebtContactPhoneTableData;
    static constexpr const char* name = "client_debt_contact_phones";
    // Both columns form the key, so one debt cannot list the same text twice, yet "+1 23" and
    // "123" count as two numbers because the comparison is by exact text.
    static constexpr auto columns = entries(
        col("debt_id", &R::debtId, PrimaryKey).references<ClientDebtTableData>(OnDelete::cascade),
        col("phone_number", &R::phoneNumber, PrimaryKey)
    );
};

}  // namespace marvo
