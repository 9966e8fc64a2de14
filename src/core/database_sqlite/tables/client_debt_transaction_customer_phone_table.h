/*
 * Stores customer phones per debt transaction, one number per row, keyed by debt, transaction and
 * number together and owned by the row in client_debts.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/client_debt_table.h"

namespace marvo {

// One phone number of a debt transaction's customer.
struct ClientDebtTransactionCustomerPhoneTableData {
    QString debtId;
    // Part of the key although optional. SQLite treats NULLs there as distinct, so the same debt
    // and phone can be stored repeatedly when this is absent.
    std::optional<QString> transactionId;
    QString phoneNumber;
};

template <>
struct Fields<ClientDebtTransactionCustomerPhoneTableData> {
    using T = ClientDebtTransactionCustomerPhoneTableData;
    static constexpr auto name = "ClientDebtTransactionCustomerPhoneTableData";
    static constexpr auto fields = entries(
        field("debtId", &T::debtId),
        field("transactionId", &T::transactionId),
        field("phoneNumber", &T::phoneNumber)
    );
};
template <>
struct TableOf<ClientDebtTransactionCustomerPhoneTableData> {
    using R = ClientDebtTransactionCustomerPhoneTableData;
    static constexpr const char* name = "client_debt_transaction_customer_phones";
    // Only debt_id has a reference: deleting the debt cascades here, while deleting a single
    // transaction does not.
    static constexpr auto columns = entries(
        col("debt_id", &R::debtId, PrimaryKey).references<ClientDebtTableData>(OnDelete::cascade),
        col("transaction_id", &R::transactionId, PrimaryKey),
        col("phone_number", &R::phoneNumber, PrimaryKey)
    );
};

}  // namespace marvo
