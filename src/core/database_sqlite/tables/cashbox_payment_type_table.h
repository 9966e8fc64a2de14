/*
 * Maps the `cashbox_payment_types` table, whose rows belong to a cashbox and repeat the details of
 * a company payment type. Those details can be read without a join, but nothing in the mapping
 * carries a later change of the company's type over to the copy.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/cashbox_table.h"

namespace marvo {

// One company payment type as configured on a cashbox: enabled or not, plus a copy of the type's
// fields as they arrived with the cashbox. `companyPaymentTypeId` links by value.
struct CashboxPaymentTypeTableData {
    // The only member that is not optional; the others may be missing from what arrived with the
    // cashbox.
    QString cashboxId;
    std::optional<QString> id;
    // Three answers are possible: on, off and not stated. Testing the optional itself only tells
    // whether a value is present, so a stored false passes that test; read the value as well.
    std::optional<bool> isActive;
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> companyId;
    std::optional<QString> paymentTypeId;
    std::optional<QString> paymentTypeName;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
};

template <>
struct Fields<CashboxPaymentTypeTableData> {
    using T = CashboxPaymentTypeTableData;
    static constexpr auto name = "CashboxPaymentTypeTableData";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId),
        field("id", &T::id),
        field("isActive", &T::isActive),
        field("companyPaymentTypeId", &T::companyPaymentTypeId),
        field("companyId", &T::companyId),
        field("paymentTypeId", &T::paymentTypeId),
        field("paymentTypeName", &T::paymentTypeName),
        field("token", &T::token),
        field("name", &T::name),
        field("isCashPaymentType", &T::isCashPaymentType),
        field("sequence", &T::sequence),
        field("dontShowInMakePayment", &T::dontShowInMakePayment)
    );
};
template <>
struct TableOf<CashboxPaymentTypeTableData> {
    using R = CashboxPaymentTypeTableData;
    static constexpr const char* name = "cashbox_payment_types";
    // The key spans `cashbox_id`, `id` and `company_payment_type_id`, so one cashbox can hold many
    // payment types and one type can appear on many cashboxes. `company_payment_type_id` has no
    // reference, so removing the company's type does not remove these rows.
    static constexpr auto columns = entries(
        col("cashbox_id", &R::cashboxId, PrimaryKey).references<CashboxTableData>(&CashboxTableData::id, OnDelete::cascade),
        col("id", &R::id, PrimaryKey),
        col("is_active", &R::isActive),
        col("company_payment_type_id", &R::companyPaymentTypeId, PrimaryKey),
        col("company_id", &R::companyId),
        col("payment_type_id", &R::paymentTypeId),
        col("payment_type_name", &R::paymentTypeName),
        col("token", &R::token),
        col("name", &R::name),
        col("is_cash_payment_type", &R::isCashPaymentType),
        col("sequence", &R::sequence),
        col("dont_show_in_make_payment", &R::dontShowInMakePayment)
    );
};

}  // namespace marvo
