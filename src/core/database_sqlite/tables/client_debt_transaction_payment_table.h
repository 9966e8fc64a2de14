/*
 * Stores the payments that make up debt transactions, one per row, beneath client_debts. Fields
 * and TableOf map the struct's members to keys and columns, and the key runs from the debt through
 * the transaction to the payment.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/client_debt_table.h"

namespace marvo {

// One payment of a debt transaction.
struct ClientDebtTransactionPaymentTableData {
    QString debtId;
    std::optional<QString> transactionId;
    // If this or transactionId is absent, the key no longer prevents duplicates: ("d1", "t1",
    // NULL) can be stored twice, since SQLite never treats two NULLs as equal in a key.
    std::optional<QString> paymentId;
    // Binary floating point, so sums can be off in the last digits: 0.1 + 0.2 does not equal 0.3.
    // Compare totals with a tolerance.
    std::optional<double> amount;
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> companyPaymentTypeName;
    std::optional<QString> paymentTypeId;
};

template <>
struct Fields<ClientDebtTransactionPaymentTableData> {
    using T = ClientDebtTransactionPaymentTableData;
    static constexpr auto name = "ClientDebtTransactionPaymentTableData";
    static constexpr auto fields = entries(
        field("debtId", &T::debtId),
        field("transactionId", &T::transactionId),
        field("paymentId", &T::paymentId),
        field("amount", &T::amount),
        field("companyPaymentTypeId", &T::companyPaymentTypeId),
        field("companyPaymentTypeName", &T::companyPaymentTypeName),
        field("paymentTypeId", &T::paymentTypeId)
    );
};
template <>
struct TableOf<ClientDebtTransactionPaymentTableData> {
    using R = ClientDebtTransactionPaymentTableData;
    static constexpr const char* name = "client_debt_transaction_payments";
    // The cascade starts from the debt alone; transaction_id is not declared as a reference to
    // client_debt_transactions.
    static constexpr auto columns = entries(
        col("debt_id", &R::debtId, PrimaryKey).references<ClientDebtTableData>(OnDelete::cascade),
        col("transaction_id", &R::transactionId, PrimaryKey),
        col("payment_id", &R::paymentId, PrimaryKey),
        col("amount", &R::amount),
        col("company_payment_type_id", &R::companyPaymentTypeId),
        col("company_payment_type_name", &R::companyPaymentTypeName),
        col("payment_type_id", &R::paymentTypeId)
    );
};

}  // namespace marvo
