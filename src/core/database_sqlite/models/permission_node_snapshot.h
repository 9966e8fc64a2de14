#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace marvo {

struct PermissionNodeSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> route;
    std::optional<QString> description;
    std::optional<qint64> sequenceNumber;
    std::vector<PermissionNodeSnapshot> children;
    std::optional<bool> isActive;
    std::optional<QString> slug;
    bool operator==(const PermissionNodeSnapshot&) const = default;
};

}  // namespace marvo
