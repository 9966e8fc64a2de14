#include "features/sync_engine/inbound_sync/domain/entities/sync_limits.h"

namespace marvo {

const SyncLimits& SyncLimits::defaults() {
    static const SyncLimits limits;
    return limits;
}

}  // namespace marvo
