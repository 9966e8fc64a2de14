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
    bool operator==(const UserRoleTableData&) const = default;
};

template <>
struct TableOf<UserRoleTableData> {
    using R = UserRoleTableData;
    static constexpr const char* name = "user_roles";
    static constexpr const char* rowClass = "UserRoleTableData";
    static constexpr auto columns = std::tuple{
        col("user_id", &R::userId, PrimaryKey).references<UserTableData>(OnDelete::cascade),
        col("role_id", &R::roleId, PrimaryKey),
        col("role_name", &R::roleName),
    };
};

}  // namespace marvo
