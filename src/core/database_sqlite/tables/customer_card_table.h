/*
 * Stores the cards of a customer as child rows that disappear with the customer. The customer row
 * has to be inserted first when foreign keys are enforced.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/customer_table.h"

namespace marvo {

// One card of a customer. card_id may be NULL: NULLs in a rowid table's key never collide.
struct CustomerCardTableData {
    QString customerId;
    // Without a card id the key cannot recognise a card already stored: saving the same list twice
    // gives two rows per such card unless the customer's old rows are removed first.
    std::optional<QString> cardId;
    std::optional<QString> name;
    std::optional<QString> code;
    // NULL means the state was not given, which is not the same as inactive.
    std::optional<bool> isActive;
};

template <>
struct Fields<CustomerCardTableData> {
    using T = CustomerCardTableData;
    static constexpr auto name = "CustomerCardTableData";
    static constexpr auto fields = entries(
        field("customerId", &T::customerId),
        field("cardId", &T::cardId),
        field("name", &T::name),
        field("code", &T::code),
        field("isActive", &T::isActive)
    );
};
template <>
struct TableOf<CustomerCardTableData> {
    using R = CustomerCardTableData;
    static constexpr const char* name = "customer_cards";
    static constexpr auto columns = entries(
        col("customer_id", &R::customerId, PrimaryKey).references<CustomerTableData>(OnDelete::cascade),
        col("card_id", &R::cardId, PrimaryKey),
        col("name", &R::name),
        col("code", &R::code),
        col("is_active", &R::isActive)
    );
};

}  // namespace marvo
