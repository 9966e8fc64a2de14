#pragma once

#include <vector>

#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_permission_repository.h"

namespace marvo {

class MarvoSqliteDatabase;
class SyncSessionContext;

// Reads the signed-in user's stored permission tree. No stored tree (before the first
// permissions download) gives a snapshot that is not loaded, so no gate applies; a tree that
// cannot be read gives a loaded snapshot without slugs, so every gate stays shut until it can be.
// The administrator flag is the session's (the permission tree carries none).
class SyncPermissionRepositoryImpl : public SyncPermissionRepository {
public:
    SyncPermissionRepositoryImpl(MarvoSqliteDatabase& db, const SyncSessionContext& session)
        : _db(db), _session(session) {}

    QCoro::Task<SyncPermissionSnapshot> readSnapshot() override;

    // Depth first in stored order: an active node with a non-empty slug adds it; the children of
    // every node are walked, active or not.
    static std::vector<QString> collectActiveSlugs(const std::vector<PermissionSectionSnapshot>& sections);

private:
    MarvoSqliteDatabase& _db;
    const SyncSessionContext& _session;
};

}  // namespace marvo
