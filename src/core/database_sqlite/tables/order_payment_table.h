/*
 * Describes the order_payments table, where an order can have several payments, told apart by
 * payment id and deleted with the order. The payment type is held here as an id; more of its data
 * sits in a child row of order_payment_company_payment_types under the same key.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// One row per payment of an order.
struct OrderPaymentTableData {
    QString orderId;
    QString paymentId;
    std::optional<QString> companyPaymentTypeId;
    // Amounts are binary floating point: 0.1 + 0.2 does not equal 0.3 exactly, so compare sums of
    // payments with a tolerance or after rounding.
    std::optional<double> paidAmount;
    // Optional and separate from paidAmount. Subtracting it in SQL while it is NULL gives NULL,
    // not the paid amount.
    std::optional<double> returnedAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
};

template <>
struct Fields<OrderPaymentTableData> {
    using T = OrderPaymentTableData;
    static constexpr auto name = "OrderPaymentTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("paymentId", &T::paymentId),
        field("companyPaymentTypeId", &T::companyPaymentTypeId),
        field("paidAmount", &T::paidAmount),
        field("returnedAmount", &T::returnedAmount),
        field("giftCardId", &T::giftCardId),
        field("isCertificate", &T::isCertificate),
        field("isVoucher", &T::isVoucher)
    );
};
template <>
struct TableOf<OrderPaymentTableData> {
    using R = OrderPaymentTableData;
    static constexpr const char* name = "order_payments";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("payment_id", &R::paymentId, PrimaryKey),
        col("company_payment_type_id", &R::companyPaymentTypeId),
        col("paid_amount", &R::paidAmount),
        col("returned_amount", &R::returnedAmount),
        col("gift_card_id", &R::giftCardId),
        col("is_certificate", &R::isCertificate),
        col("is_voucher", &R::isVoucher)
    );
};

}  // namespace marvo
