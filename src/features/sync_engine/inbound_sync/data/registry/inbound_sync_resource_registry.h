#pragma once

#include <QString>

#include <vector>

#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

// The fixed table of the thirty inbound resources. Stateless: each call builds a new list, in
// registration order (reference snapshots, catalogue snapshots, bootstraps, deltas, maintenance).
class InboundSyncResourceRegistry {
public:
    static std::vector<SyncResourceDescriptor> build();
    // "SYNC_OP_" + the name with a "_" before every capital, upper-cased: SYNC_OP_SERVER_UTC_TIME.
    static QString displayNameKey(SyncResource resource);
};

}  // namespace marvo
