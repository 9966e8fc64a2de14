/*
 * Maps client_debt_transactions, the history of entries filed under a row of client_debts. The
 * struct holds one entry with its shop, author and customer copied in as plain columns, so reading
 * it needs no join. Fields gives the members their camelCase keys, and TableOf gives them their
 * columns, the two-part key and the link to the debt. The phones and payments of a transaction
 * live in tables of their own, which carry the same debt and transaction ids.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/client_debt_table.h"

namespace marvo {

// One transaction recorded against a debt. transaction_debt_id is the debt id the transaction
// itself carries, kept apart from debt_id (the debt it is filed under).
struct ClientDebtTransactionTableData {
    // The id that takes part in the key and the cascade; use this one, not transactionDebtId, to
    // find the entries of a debt.
    QString debtId;
    // Unique only within one debt, and only when present: ("d1", "t1") and ("d2", "t1") can both
    // exist, and so can two rows ("d1", NULL).
    std::optional<QString> transactionId;
    std::optional<QString> transactionDebtId;
    std::optional<QString> externalId;
    std::optional<QString> comment;
    // Kept as text with no millisecond column beside it, unlike in client_debts. Sorting by it in
    // SQL compares characters, which follows time only if the values share one format and one
    // offset.
    std::optional<QString> createdAt;
    std::optional<double> amount;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
    std::optional<QString> shopId;
    // A copy with no reference behind it: renaming the shop elsewhere leaves the name here as it
    // was written. The author and customer names below behave the same way.
    std::optional<QString> shopName;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdByFirstName;
    std::optional<QString> createdByLastName;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerType;
    std::optional<QString> customerFirstName;
    std::optional<QString> customerLastName;
};

template <>
struct Fields<ClientDebtTransactionTableData> {
    using T = ClientDebtTransactionTableData;
    static constexpr auto name = "ClientDebtTransactionTableData";
    static constexpr auto fields = entries(
        field("debtId", &T::debtId),
        field("transactionId", &T::transactionId),
        field("transactionDebtId", &T::transactionDebtId),
        field("externalId", &T::externalId),
        field("comment", &T::comment),
        field("createdAt", &T::createdAt),
        field("amount", &T::amount),
        field("sourceType", &T::sourceType),
        field("sourceId", &T::sourceId),
        field("cashboxId", &T::cashboxId),
        field("shopId", &T::shopId),
        field("shopName", &T::shopName),
        field("createdById", &T::createdById),
        field("createdByName", &T::createdByName),
        field("createdByFirstName", &T::createdByFirstName),
        field("createdByLastName", &T::createdByLastName),
        field("customerId", &T::customerId),
        field("customerName", &T::customerName),
        field("customerType", &T::customerType),
        field("customerFirstName", &T::customerFirstName),
        field("customerLastName", &T::customerLastName)
    );
};
template <>
struct TableOf<ClientDebtTransactionTableData> {
    using R = ClientDebtTransactionTableData;
    static constexpr const char* name = "client_debt_transactions";
    // Only debt_id is declared as a reference, so the shop, customer, cashbox and author ids are
    // stored without SQLite checking that they exist.
    static constexpr auto columns = entries(
        col("debt_id", &R::debtId, PrimaryKey).references<ClientDebtTableData>(OnDelete::cascade),
        col("transaction_id", &R::transactionId, PrimaryKey),
        col("transaction_debt_id", &R::transactionDebtId),
        col("external_id", &R::externalId),
        col("comment", &R::comment),
        col("created_at", &R::createdAt),
        col("amount", &R::amount),
        col("source_type", &R::sourceType),
        col("source_id", &R::sourceId),
        col("cashbox_id", &R::cashboxId),
        col("shop_id", &R::shopId),
        col("shop_name", &R::shopName),
        col("created_by_id", &R::createdById),
        col("created_by_name", &R::createdByName),
        col("created_by_first_name", &R::createdByFirstName),
        col("created_by_last_name", &R::createdByLastName),
        col("customer_id", &R::customerId),
        col("customer_name", &R::customerName),
        col("customer_type", &R::customerType),
        col("customer_first_name", &R::customerFirstName),
        col("customer_last_name", &R::customerLastName)
    );
};

}  // namespace marvo
