#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/user_table.h"

namespace marvo {

// One role a user holds.
struct UserRoleTableData {
    QString userId;
    std::optional<QString> roleId;
    std::optional<QString> roleName;
};

template <>
struct Fields<UserRoleTableData> {
    using T = UserRoleTableData;
    static constexpr auto name = "UserRoleTableData";
    static constexpr auto fields = entries(
        field("userId", &T::userId),
        field("roleId", &T::roleId),
        field("roleName", &T::roleName)
    );
};
template <>
struct TableOf<UserRoleTableData> {
    using R = UserRoleTableData;
    static constexpr const char* name = "user_roles";
    static constexpr auto columns = entries(
        col("user_id", &R::userId, PrimaryKey).references<UserTableData>(OnDelete::cascade),
        col("role_id", &R::roleId, PrimaryKey),
        col("role_name", &R::roleName)
    );
};

}  // namespace marvo
