#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/permission_node_snapshot.h"

namespace marvo {

struct PermissionSectionSnapshot {
    std::optional<QString> id;
    std::optional<QString> key;
    std::optional<qint64> sequenceNumber;
    std::vector<PermissionNodeSnapshot> permissions;  // the section's top-level nodes
    bool operator==(const PermissionSectionSnapshot&) const = default;
};

}  // namespace marvo
