#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// An order whose QR payment was started and not yet settled. Rows outlive a logout, so each is
// tagged with its company: the next session reconciles only its own company's orders.
struct MarvoPayPendingPaymentTableData {
    QString orderId;
    std::optional<QString> invoiceId;
    std::optional<QString> companyId;
};

template <>
struct Fields<MarvoPayPendingPaymentTableData> {
    using T = MarvoPayPendingPaymentTableData;
    static constexpr auto name = "MarvoPayPendingPaymentTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("invoiceId", &T::invoiceId),
        field("companyId", &T::companyId)
    );
};
template <>
struct TableOf<MarvoPayPendingPaymentTableData> {
    using R = MarvoPayPendingPaymentTableData;
    static constexpr const char* name = "marvo_pay_pending_payment";
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey),
        col("invoice_id", &R::invoiceId),
        col("company_id", &R::companyId)
    );
};

}  // namespace marvo
