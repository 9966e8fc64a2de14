#pragma once

#include <QSet>
#include <QString>

#include <tsl/ordered_map.h>

#include "shared/domain/permission_entity.h"

namespace marvo {

struct UserPermissionsSnapshot;

// The signed-in user's permissions by slug, in the order first seen.
using PermissionsBySlug = tsl::ordered_map<QString, PermissionEntity>;

struct UserPermissionsSnapshotEntityMapper {
    // The children of every section's top-level nodes; with `withTopLevel` also the top-level
    // nodes themselves. Deeper levels are not visited. A later slug replaces the value and keeps
    // the earlier position.
    [[nodiscard]] static PermissionsBySlug toPermissionsBySlug(const UserPermissionsSnapshot& permissions,
                                                               bool withTopLevel = false);
    // The slugs of the active permissions, top-level nodes included.
    [[nodiscard]] static QSet<QString> toActiveSlugs(const UserPermissionsSnapshot& permissions);
};

}  // namespace marvo
