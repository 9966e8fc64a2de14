#pragma once

#include <QString>

#include "core/database_sqlite/table.h"

namespace marvo {

// The owner row of a stored permission tree.
struct UserPermissionsTableData {
    QString userId;
};

template <>
struct Fields<UserPermissionsTableData> {
    using T = UserPermissionsTableData;
    static constexpr auto name = "UserPermissionsTableData";
    static constexpr auto fields = entries(
        field("userId", &T::userId)
    );
};
template <>
struct TableOf<UserPermissionsTableData> {
    static constexpr const char* name = "user_permissions";
    static constexpr auto columns = entries(
        col("user_id", &UserPermissionsTableData::userId, PrimaryKey)
    );
};

}  // namespace marvo
