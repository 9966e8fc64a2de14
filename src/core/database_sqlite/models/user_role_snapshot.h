/*
 * Pairs a role id with optional role details, so an id can stand without them.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/models/user_role_detail_snapshot.h"

namespace marvo {

struct UserRoleSnapshot {
    std::optional<QString> roleId;
    std::optional<UserRoleDetailSnapshot> role;
    bool operator==(const UserRoleSnapshot&) const = default;
};

}  // namespace marvo
