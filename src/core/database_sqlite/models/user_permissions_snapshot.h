/*
 * Ties a list of permission sections to a user id; two trees are equal only with their sections in
 * the same order.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/permission_section_snapshot.h"

namespace marvo {

// The signed-in user's permission tree.
struct UserPermissionsSnapshot {
    std::vector<PermissionSectionSnapshot> sections;
    std::optional<QString> userId;
    bool operator==(const UserPermissionsSnapshot&) const = default;
};

}  // namespace marvo
