/*
 * Describes the order_payment_company_payment_types table, which keeps payment type data with the
 * payment that used it. The payment's own key is also the key here, so a payment has at most one
 * such row, and the row is deleted with the payment, which in turn is deleted with the order. A
 * reader starting from order_payments has to join on both ids and allow for no row being there.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_payment_table.h"

namespace marvo {

// The company payment type a payment used, as the order carried it.
struct OrderPaymentCompanyPaymentTypeTableData {
    QString orderId;
    QString paymentId;
    // The payment row has a member of the same name. The two are separate columns, and nothing in
    // the schema keeps them equal.
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> companyId;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    // Plain text without a foreign key: the only one in this table leads to the payment, so a
    // value here is accepted without any matching row elsewhere.
    std::optional<QString> paymentTypeId;
    std::optional<QString> paymentTypeRefId;
    std::optional<QString> paymentTypeRefName;
};

template <>
struct Fields<OrderPaymentCompanyPaymentTypeTableData> {
    using T = OrderPaymentCompanyPaymentTypeTableData;
    static constexpr auto name = "OrderPaymentCompanyPaymentTypeTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("paymentId", &T::paymentId),
        field("companyPaymentTypeId", &T::companyPaymentTypeId),
        field("companyId", &T::companyId),
        field("token", &T::token),
        field("name", &T::name),
        field("isCashPaymentType", &T::isCashPaymentType),
        field("sequence", &T::sequence),
        field("dontShowInMakePayment", &T::dontShowInMakePayment),
        field("paymentTypeId", &T::paymentTypeId),
        field("paymentTypeRefId", &T::paymentTypeRefId),
        field("paymentTypeRefName", &T::paymentTypeRefName)
    );
};
template <>
struct TableOf<OrderPaymentCompanyPaymentTypeTableData> {
    using R = OrderPaymentCompanyPaymentTypeTableData;
    static constexpr const char* name = "order_payment_company_payment_types";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("payment_id", &R::paymentId, PrimaryKey),
        col("company_payment_type_id", &R::companyPaymentTypeId),
        col("company_id", &R::companyId),
        col("token", &R::token),
        col("name", &R::name),
        col("is_cash_payment_type", &R::isCashPaymentType),
        col("sequence", &R::sequence),
        col("dont_show_in_make_payment", &R::dontShowInMakePayment),
        col("payment_type_id", &R::paymentTypeId),
        col("payment_type_ref_id", &R::paymentTypeRefId),
        col("payment_type_ref_name", &R::paymentTypeRefName)
    );
    // Both columns are named because a payment id is unique only together with its order id.
    // std::array takes its element type and length from the initialiser, so a further foreign key
    // only needs another element.
    static constexpr std::array foreignKeys{
        foreignKey<OrderPaymentTableData>("order_id, payment_id", "order_id, payment_id", OnDelete::cascade)};
};

}  // namespace marvo
