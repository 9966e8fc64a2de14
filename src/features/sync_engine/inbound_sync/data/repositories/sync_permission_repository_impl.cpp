/*
 * Flattens the stored permission tree into slugs and pairs them with the session's administrator
 * flag, giving the snapshot that decides which resources are gated.
 */
#include "features/sync_engine/inbound_sync/data/repositories/sync_permission_repository_impl.h"

#include <exception>

#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/sync_session_context.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// Adds a node before its children. A missing isActive counts as inactive, and a slug that occurs
// twice in the tree is added twice.
void collect(const std::vector<PermissionNodeSnapshot>& nodes, std::vector<QString>& out) {
    for (const auto& node : nodes) {
        if (node.isActive.value_or(false) && node.slug && !node.slug->isEmpty()) out.push_back(*node.slug);
        collect(node.children, out);
    }
}

}  // namespace

std::vector<QString> SyncPermissionRepositoryImpl::collectActiveSlugs(
    const std::vector<PermissionSectionSnapshot>& sections) {
    std::vector<QString> out;
    for (const auto& section : sections) collect(section.permissions, out);
    return out;
}

QCoro::Task<SyncPermissionSnapshot> SyncPermissionRepositoryImpl::readSnapshot() {
    try {
        auto read = _db.read([](Sql& sql) { return UserPermissionsDao::first(sql); });
        const std::optional<UserPermissionsSnapshot> tree = co_await read;
        if (!tree) co_return SyncPermissionSnapshot{};
        co_return SyncPermissionSnapshot::of(collectActiveSlugs(tree->sections), _session.isAdmin(), true);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("SyncPermissionRepositoryImpl: reading permissions failed — failing closed"), e);
    }
    // Reached only from the handler above. The administrator flag is passed as false here without
    // asking the session, so an administrator gets the same empty, loaded snapshot.
    co_return SyncPermissionSnapshot::of({}, false, true);
}

}  // namespace marvo
