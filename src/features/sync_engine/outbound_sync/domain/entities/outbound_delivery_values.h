#pragma once

#include <QString>

#include <map>
#include <optional>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

// Something a pass learned that the screens may want to say (a refusal the queue cannot fix).
struct OutboundEngineNotice {
    enum class Kind { invariantViolation, historyClosed };
    Kind kind = Kind::invariantViolation;
    QString operationId;
    QString entityId;
    QString message;
    // For historyClosed: where the order was made.
    std::optional<QString> shopId;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    bool operator==(const OutboundEngineNotice&) const = default;
};

// What one send gave: the result, the raw error text of the answer when the delivery keeps it
// instead of the encoded error data, and a notice to publish.
struct OutboundSendOutcome {
    OutboundResult result = OutboundSucceeded{};
    std::optional<QString> rawErrorJson;
    std::optional<OutboundEngineNotice> notice;
    // The answer said nothing of this operation: back to pending as it was, no attempt counted.
    bool requeue = false;
};

// The counts of one lane in one pass.
struct OutboundLaneOutcome {
    int sent = 0;  // operations, each once a pass: a sale with its fiscal log is two
    std::map<OutboundOperationKind, int> sentByKind;
    int succeeded = 0;
    int retried = 0;
    int parked = 0;
    int batches = 0;
    int conflicts = 0;
    bool operator==(const OutboundLaneOutcome&) const = default;
};

}  // namespace marvo
