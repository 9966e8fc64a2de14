#pragma once

#include <exception>
#include <functional>

#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_progress.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_result.h"

namespace marvo {

// Turns a resource's result, or the error behind it, into the reason shown to the cashier.
class InboundSyncFailureClassifier {
public:
    using NameOf = std::function<QString(SyncResource)>;

    static InboundSyncFailureReasonEntity classifyResult(const InboundSyncResult* result, const NameOf& nameOf);
    static InboundSyncFailureReasonEntity classifyError(std::exception_ptr error);
};

}  // namespace marvo
