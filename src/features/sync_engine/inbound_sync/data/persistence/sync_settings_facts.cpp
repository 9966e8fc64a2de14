/*
 * Passes the user id and the administrator flag straight through to the local storage and adds no
 * logic.
 */
#include "core/local_source/local_storage.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"

namespace marvo {

QString LocalStorageSyncSettingsFacts::userId() const { return _storage.userId(); }

QCoro::Task<> LocalStorageSyncSettingsFacts::setIsAdmin(bool admin) { return _storage.setIsAdmin(admin); }

}  // namespace marvo
