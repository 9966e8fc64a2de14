#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// The owner row of a stored permission tree.
struct UserPermissionsTableData {
    QString userId;
    bool operator==(const UserPermissionsTableData&) const = default;
};

template <>
struct TableOf<UserPermissionsTableData> {
    static constexpr const char* name = "user_permissions";
    static constexpr const char* rowClass = "UserPermissionsTableData";
    static constexpr auto columns = std::tuple{
        col("user_id", &UserPermissionsTableData::userId, PrimaryKey),
    };
};

}  // namespace marvo
