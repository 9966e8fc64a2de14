#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// One customer debt. Names of the debtor, shop and recorder are copied in, with lower-case copies
// of the searchable ones so that the debt search never lower-cases inside SQL. The creation time
// and the due date are also kept read (written with the texts, never set on their own), so that
// the list sorts and filters by them in SQL: the creation moment and a due moment in milliseconds
// since the epoch, a due date without a time as its day ("yyyy-MM-dd").
struct ClientDebtTableData {
    QString id;
    QString companyId;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderNumberLower;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<double> paidAmount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    std::optional<QString> updatedAt;
    std::optional<QString> status;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerNameLower;
    std::optional<QString> customerFirstName;
    std::optional<QString> customerLastName;
    std::optional<QString> shopId;
    std::optional<QString> shopName;
    std::optional<QString> shopNameLower;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdByFirstName;
    std::optional<QString> createdByLastName;
    std::optional<qint64> createdAtMs;
    std::optional<qint64> repaymentAtMs;
    std::optional<QString> repaymentDay;
    // The three lower-case texts as one, a line break between them (none when absent): the search
    // by a text too short for the text index reads this alone.
    std::optional<QString> searchTextLower;
};

template <>
struct Fields<ClientDebtTableData> {
    using T = ClientDebtTableData;
    static constexpr auto name = "ClientDebtTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("orderId", &T::orderId),
        field("orderNumber", &T::orderNumber),
        field("orderNumberLower", &T::orderNumberLower),
        field("externalId", &T::externalId),
        field("amount", &T::amount),
        field("paidAmount", &T::paidAmount),
        field("comment", &T::comment),
        field("repaymentDate", &T::repaymentDate),
        field("createdAt", &T::createdAt),
        field("createdAtTz", &T::createdAtTz),
        field("repaymentAtTz", &T::repaymentAtTz),
        field("updatedAt", &T::updatedAt),
        field("status", &T::status),
        field("customerId", &T::customerId),
        field("customerName", &T::customerName),
        field("customerNameLower", &T::customerNameLower),
        field("customerFirstName", &T::customerFirstName),
        field("customerLastName", &T::customerLastName),
        field("shopId", &T::shopId),
        field("shopName", &T::shopName),
        field("shopNameLower", &T::shopNameLower),
        field("createdById", &T::createdById),
        field("createdByName", &T::createdByName),
        field("createdByFirstName", &T::createdByFirstName),
        field("createdByLastName", &T::createdByLastName),
        field("createdAtMs", &T::createdAtMs),
        field("repaymentAtMs", &T::repaymentAtMs),
        field("repaymentDay", &T::repaymentDay),
        field("searchTextLower", &T::searchTextLower)
    );
};
template <>
struct TableOf<ClientDebtTableData> {
    using R = ClientDebtTableData;
    static constexpr const char* name = "client_debts";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId),
        col("order_id", &R::orderId),
        col("order_number", &R::orderNumber),
        col("order_number_lower", &R::orderNumberLower),
        col("external_id", &R::externalId),
        col("amount", &R::amount),
        col("paid_amount", &R::paidAmount),
        col("comment", &R::comment),
        col("repayment_date", &R::repaymentDate),
        col("created_at", &R::createdAt),
        col("created_at_tz", &R::createdAtTz),
        col("repayment_at_tz", &R::repaymentAtTz),
        col("updated_at", &R::updatedAt),
        col("status", &R::status),
        col("customer_id", &R::customerId),
        col("customer_name", &R::customerName),
        col("customer_name_lower", &R::customerNameLower),
        col("customer_first_name", &R::customerFirstName),
        col("customer_last_name", &R::customerLastName),
        col("shop_id", &R::shopId),
        col("shop_name", &R::shopName),
        col("shop_name_lower", &R::shopNameLower),
        col("created_by_id", &R::createdById),
        col("created_by_name", &R::createdByName),
        col("created_by_first_name", &R::createdByFirstName),
        col("created_by_last_name", &R::createdByLastName),
        col("created_at_ms", &R::createdAtMs),
        col("repayment_at_ms", &R::repaymentAtMs),
        col("repayment_day", &R::repaymentDay),
        col("search_text_lower", &R::searchTextLower)
    );
};
using ClientDebtTableCompanion = Companion<ClientDebtTableData>;

}  // namespace marvo
