#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"

#include <stdexcept>

namespace marvo {

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::replaceSnapshot(SyncResource resource, Token,
                                                                                      SyncLimits) {
    throw std::invalid_argument(("resource: is not a snapshot resource: " + QString::fromLatin1(enumName(resource))).toStdString());
    co_return {};
}

}  // namespace marvo
