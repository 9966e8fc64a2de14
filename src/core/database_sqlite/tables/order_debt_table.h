/*
 * Stores the debts attached to an order, with the enum that tells them apart and the text names
 * under which that enum is kept. Each row belongs to an order and a kind, and is deleted with the
 * order. The creator of the debt is flattened into columns of the same row, with a flag beside
 * them.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo {

// Which of an order's two debts a row holds. Stored by value name; an unknown stored name reads as `unknown`
// (logged), so one bad row cannot fail every list that contains it.
enum class OrderDebtKind { debt, parentOrderDebt, unknown };
template <>
struct EnumDescription<OrderDebtKind> {
    static constexpr const char* name = "OrderDebtKind";
    // These strings are what the rows contain, so reordering the enumerators leaves stored data
    // readable, while changing a string makes existing rows read as unknown. The unknown value
    // itself is left out of the list and has no name of its own here.
    static constexpr std::array values{
        std::pair{OrderDebtKind::debt, "debt"},
        std::pair{OrderDebtKind::parentOrderDebt, "parentOrderDebt"},
    };
    // This is the fallback for text that matches no pair above: "debt" gives debt, while a text
    // such as "other" gives unknown.
    static constexpr OrderDebtKind unknown = OrderDebtKind::unknown;
};

// The debt an order opened and the debt of its parent order, told apart by kind.
struct OrderDebtTableData {
    QString orderId;
    // A row built without a kind counts as the order's own debt.
    OrderDebtKind kind = OrderDebtKind::debt;
    std::optional<QString> debtId;
    // Unlike orderId, which ties the row to its owner, this is a plain column without a reference,
    // so it can name an order that has no row in the database.
    std::optional<QString> debtOrderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    // Dates are held as text, so SQL compares and sorts them as strings, not as points in time.
    std::optional<QString> repaymentDate;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<double> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    // The flag records whether there is a creator apart from the four optional columns below, so a
    // creator whose details are all absent still differs from no creator. The column default "0"
    // matches this false when an insert leaves the column out.
    bool hasCreatedBy = false;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdByFirstName;
    std::optional<QString> createdByLastName;
};

template <>
struct Fields<OrderDebtTableData> {
    using T = OrderDebtTableData;
    static constexpr auto name = "OrderDebtTableData";
    static constexpr auto fields = entries(
        field("orderId", &T::orderId),
        field("kind", &T::kind),
        field("debtId", &T::debtId),
        field("debtOrderId", &T::debtOrderId),
        field("orderNumber", &T::orderNumber),
        field("externalId", &T::externalId),
        field("amount", &T::amount),
        field("comment", &T::comment),
        field("repaymentDate", &T::repaymentDate),
        field("createdAt", &T::createdAt),
        field("status", &T::status),
        field("paidAmount", &T::paidAmount),
        field("updatedAt", &T::updatedAt),
        field("createdAtTz", &T::createdAtTz),
        field("repaymentAtTz", &T::repaymentAtTz),
        field("hasCreatedBy", &T::hasCreatedBy),
        field("createdById", &T::createdById),
        field("createdByName", &T::createdByName),
        field("createdByFirstName", &T::createdByFirstName),
        field("createdByLastName", &T::createdByLastName)
    );
};
template <>
struct TableOf<OrderDebtTableData> {
    using R = OrderDebtTableData;
    static constexpr const char* name = "order_debts";
    // Order id and kind form the key, so an order has at most one row of each kind: one for debt
    // and one for parentOrderDebt. A second debt of the same kind conflicts with the first.
    static constexpr auto columns = entries(
        col("order_id", &R::orderId, PrimaryKey).references<OrderTableData>(OnDelete::cascade),
        col("kind", &R::kind, PrimaryKey),
        col("debt_id", &R::debtId),
        col("debt_order_id", &R::debtOrderId),
        col("order_number", &R::orderNumber),
        col("external_id", &R::externalId),
        col("amount", &R::amount),
        col("comment", &R::comment),
        col("repayment_date", &R::repaymentDate),
        col("created_at", &R::createdAt),
        col("status", &R::status),
        col("paid_amount", &R::paidAmount),
        col("updated_at", &R::updatedAt),
        col("created_at_tz", &R::createdAtTz),
        col("repayment_at_tz", &R::repaymentAtTz),
        col("has_created_by", &R::hasCreatedBy).defaultsTo("0"),
        col("created_by_id", &R::createdById),
        col("created_by_name", &R::createdByName),
        col("created_by_first_name", &R::createdByFirstName),
        col("created_by_last_name", &R::createdByLastName)
    );
};

}  // namespace marvo
