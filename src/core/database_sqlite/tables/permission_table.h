/*
 * Maps a user's permission tree stored as flat rows, one per node. The nodes belong to the user's
 * header row by a cascading foreign key, while their section and the node above them are plain
 * ids.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/user_permissions_table.h"

namespace marvo {

// One permission node in flattened form: the tree's shape lives in nested_under_id alone.
struct PermissionTableData {
    QString userId;
    std::optional<QString> sectionId;
    // No foreign key backs this id, so nodes can be inserted in any order, and deleting a node
    // leaves those nested under it in place.
    std::optional<QString> nestedUnderId;
    std::optional<QString> permissionId;
    std::optional<QString> name;
    std::optional<QString> route;
    std::optional<QString> description;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
    std::optional<QString> slug;
};

template <>
struct Fields<PermissionTableData> {
    using T = PermissionTableData;
    static constexpr auto name = "PermissionTableData";
    static constexpr auto fields = entries(
        field("userId", &T::userId),
        field("sectionId", &T::sectionId),
        field("nestedUnderId", &T::nestedUnderId),
        field("permissionId", &T::permissionId),
        field("name", &T::name),
        field("route", &T::route),
        field("description", &T::description),
        field("sequenceNumber", &T::sequenceNumber),
        field("isActive", &T::isActive),
        field("slug", &T::slug)
    );
};
template <>
struct TableOf<PermissionTableData> {
    using R = PermissionTableData;
    static constexpr const char* name = "permissions";
    // nested_under_id is outside the key, so a node has one place per user and section: storing P5
    // under P1 and again under P2 in the same section conflicts. In two different sections, P5 can
    // stand twice.
    static constexpr auto columns = entries(
        col("user_id", &R::userId, PrimaryKey).references<UserPermissionsTableData>(OnDelete::cascade),
        col("section_id", &R::sectionId, PrimaryKey),
        col("nested_under_id", &R::nestedUnderId),
        col("permission_id", &R::permissionId, PrimaryKey),
        col("name", &R::name),
        col("route", &R::route),
        col("description", &R::description),
        col("sequence_number", &R::sequenceNumber),
        col("is_active", &R::isActive),
        col("slug", &R::slug)
    );
};

}  // namespace marvo
