/*
 * Maps the sections of a user's stored permission tree, one row per user and section. The rows
 * hang off the user's row in the permissions header table, which has to exist first and takes them
 * along when it is deleted.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/user_permissions_table.h"

namespace marvo {

// One section of a stored permission tree.
struct PermissionSectionTableData {
    QString userId;
    std::optional<QString> sectionId;
    std::optional<QString> key;
    std::optional<qint64> sequenceNumber;
};

template <>
struct Fields<PermissionSectionTableData> {
    using T = PermissionSectionTableData;
    static constexpr auto name = "PermissionSectionTableData";
    static constexpr auto fields = entries(
        field("userId", &T::userId),
        field("sectionId", &T::sectionId),
        field("key", &T::key),
        field("sequenceNumber", &T::sequenceNumber)
    );
};
template <>
struct TableOf<PermissionSectionTableData> {
    using R = PermissionSectionTableData;
    static constexpr const char* name = "permission_sections";
    // section_id is part of the key but nullable, and SQLite treats nulls in a key as distinct, so
    // a repeated write with a null section adds a row and does not hit the old one.
    static constexpr auto columns = entries(
        col("user_id", &R::userId, PrimaryKey).references<UserPermissionsTableData>(OnDelete::cascade),
        col("section_id", &R::sectionId, PrimaryKey),
        col("key", &R::key),
        col("sequence_number", &R::sequenceNumber)
    );
};

}  // namespace marvo
