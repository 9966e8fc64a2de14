/*
 * Describes the rows that hang under a loyalty programme: a plain struct, a list of its members
 * under their camelCase names, and a list of the same members under their SQL column names. Both
 * lists are written by hand, so a new member has to be added to each.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"

namespace marvo {

// One level of a loyalty programme; read back in the order written, never by sequence number.
struct LoyaltyProgramLevelTableData {
    QString programId;
    std::optional<QString> levelId;
    std::optional<QString> name;
    // Being optional, an absent price stays distinct from a price of 0.
    std::optional<double> purchasePrice;
    std::optional<double> discount;
    std::optional<qint64> sequenceNumber;
};

template <>
struct Fields<LoyaltyProgramLevelTableData> {
    using T = LoyaltyProgramLevelTableData;
    static constexpr auto name = "LoyaltyProgramLevelTableData";
    static constexpr auto fields = entries(
        field("programId", &T::programId),
        field("levelId", &T::levelId),
        field("name", &T::name),
        field("purchasePrice", &T::purchasePrice),
        field("discount", &T::discount),
        field("sequenceNumber", &T::sequenceNumber)
    );
};
template <>
struct TableOf<LoyaltyProgramLevelTableData> {
    using R = LoyaltyProgramLevelTableData;
    static constexpr const char* name = "loyalty_program_levels";
    // Programme id and level id form the key together, so programme "p1" can hold levels "a" and
    // "b" as two rows. The programme row has to exist before its levels go in, and deleting it
    // removes them.
    static constexpr auto columns = entries(
        col("program_id", &R::programId, PrimaryKey).references<LoyaltyProgramTableData>(OnDelete::cascade),
        col("level_id", &R::levelId, PrimaryKey),
        col("name", &R::name),
        col("purchase_price", &R::purchasePrice),
        col("discount", &R::discount),
        col("sequence_number", &R::sequenceNumber)
    );
};

}  // namespace marvo
