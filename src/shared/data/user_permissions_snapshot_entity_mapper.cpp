/*
 * Flattens the stored permission tree into a map by slug, and derives the set of active slugs from
 * that map.
 */
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

#include "core/database_sqlite/models/user_permissions_snapshot.h"

namespace marvo {

namespace {

// A missing isActive counts as inactive. Nodes without a slug all share one key, so the last of
// them wins.
PermissionEntity entityOf(const PermissionNodeSnapshot& node) {
    return PermissionEntity{node.id.value_or(QString()), node.name.value_or(QString()), node.isActive.value_or(false),
                            node.slug.value_or(QString())};
}

void put(PermissionsBySlug& map, const PermissionEntity& permission) {
    if (auto it = map.find(permission.slug); it != map.end()) {
        // Entries of this map are read-only through the plain iterator; value() gives write access
        // without moving the entry.
        it.value() = permission;
    } else {
        map.insert({permission.slug, permission});
    }
}

}  // namespace

PermissionsBySlug UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(const UserPermissionsSnapshot& permissions,
                                                                           bool withTopLevel) {
    PermissionsBySlug result;
    for (const auto& section : permissions.sections) {
        for (const auto& node : section.permissions) {
            PermissionsBySlug ofNode;
            for (const auto& child : node.children) put(ofNode, entityOf(child));
            // Put after the children, so the node's own value wins over a child with the same
            // slug.
            if (withTopLevel) put(ofNode, entityOf(node));
            // If one node yields a, b and the next b, c, the result is a, b, c with b from the
            // second.
            for (const auto& [slug, permission] : ofNode) put(result, permission);
        }
    }
    return result;
}

QSet<QString> UserPermissionsSnapshotEntityMapper::toActiveSlugs(const UserPermissionsSnapshot& permissions) {
    QSet<QString> out;
    // Filtering follows the merge, so a slug whose last occurrence is inactive is left out even if
    // an earlier one was active.
    for (const auto& [slug, permission] : toPermissionsBySlug(permissions, true))
        if (permission.isActive) out.insert(slug);
    return out;
}

}  // namespace marvo
