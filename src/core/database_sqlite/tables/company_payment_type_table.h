/*
 * Keeps the payment types of a company, one row per id, with the flags and position used to
 * present them. Only the id is in the key: company and payment type ids are ordinary nullable
 * values that may repeat across rows.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// A payment type the back office set up for the company; `sequence` is its display position.
// `companyId` is a plain value: deleting the company row leaves these rows.
struct CompanyPaymentTypeTableData {
    // Rows are found by this id alone, so the same id arriving for a second company addresses the
    // first company's row.
    QString id;
    std::optional<QString> companyId;
    // This is a separate value from id, and several rows may carry the same one.
    std::optional<QString> paymentTypeId;
    std::optional<QString> paymentTypeName;
    std::optional<QString> token;
    std::optional<QString> name;
    // The optional flags have three states: true, false and not given. A reader has to choose what
    // NULL means before using one as a plain bool.
    std::optional<bool> isCashPaymentType;
    // Nothing makes positions unique or present. SQLite puts NULL first in ascending order, and
    // equal positions need a second sort column for a stable order.
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isEditable;
};

template <>
struct Fields<CompanyPaymentTypeTableData> {
    using T = CompanyPaymentTypeTableData;
    static constexpr auto name = "CompanyPaymentTypeTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("paymentTypeId", &T::paymentTypeId),
        field("paymentTypeName", &T::paymentTypeName),
        field("token", &T::token),
        field("name", &T::name),
        field("isCashPaymentType", &T::isCashPaymentType),
        field("sequence", &T::sequence),
        field("dontShowInMakePayment", &T::dontShowInMakePayment),
        field("isEditable", &T::isEditable)
    );
};
template <>
struct TableOf<CompanyPaymentTypeTableData> {
    using R = CompanyPaymentTypeTableData;
    static constexpr const char* name = "company_payment_types";
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("company_id", &R::companyId),
        col("payment_type_id", &R::paymentTypeId),
        col("payment_type_name", &R::paymentTypeName),
        col("token", &R::token),
        col("name", &R::name),
        col("is_cash_payment_type", &R::isCashPaymentType),
        col("sequence", &R::sequence),
        col("dont_show_in_make_payment", &R::dontShowInMakePayment),
        col("is_editable", &R::isEditable)
    );
};
using CompanyPaymentTypeTableCompanion = Companion<CompanyPaymentTypeTableData>;

}  // namespace marvo
