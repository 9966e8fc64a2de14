#pragma once

#include <qcoro/qcorotask.h>

#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

// What the permission gates of a pass test, read afresh for every pass and level.
class SyncPermissionRepository {
public:
    virtual ~SyncPermissionRepository() = default;
    // Never fails.
    virtual QCoro::Task<SyncPermissionSnapshot> readSnapshot() = 0;
};

}  // namespace marvo
