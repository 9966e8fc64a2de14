/*
 * Wraps an optional role name in a value that compares by content.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct UserRoleDetailSnapshot {
    std::optional<QString> name;
    bool operator==(const UserRoleDetailSnapshot&) const = default;
};

}  // namespace marvo
