/*
 * Stores the payment ids of a debt as child rows of client_debts, one id per row, with Fields and
 * TableOf mapping the same two members.
 */
#pragma once

#include <QString>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/client_debt_table.h"

namespace marvo {

// One payment identifier of a debt.
struct ClientDebtPaymentIdTableData {
    QString debtId;
    QString paymentId;
};

template <>
struct Fields<ClientDebtPaymentIdTableData> {
    using T = ClientDebtPaymentIdTableData;
    static constexpr auto name = "ClientDebtPaymentIdTableData";
    static constexpr auto fields = entries(
        field("debtId", &T::debtId),
        field("paymentId", &T::paymentId)
    );
};
template <>
struct TableOf<ClientDebtPaymentIdTableData> {
    using R = ClientDebtPaymentIdTableData;
    static constexpr const char* name = "client_debt_payment_ids";
    // The pair is the key: an id appears once per debt but may appear under several debts. The
    // payment_id column has no reference, so SQLite does not check that such a payment exists.
    static constexpr auto columns = entries(
        col("debt_id", &R::debtId, PrimaryKey).references<ClientDebtTableData>(OnDelete::cascade),
        col("payment_id", &R::paymentId, PrimaryKey)
    );
};

}  // namespace marvo
