/*
 * Wraps an optional shop name in a value that compares by content.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct UserShopDetailSnapshot {
    std::optional<QString> name;
    bool operator==(const UserShopDetailSnapshot&) const = default;
};

}  // namespace marvo
