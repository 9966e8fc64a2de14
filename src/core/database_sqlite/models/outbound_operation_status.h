#pragma once

#include <array>
#include <utility>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// The state of one queued operation. failedPermanent is not terminal: it is unresolved local work
// that waits for the user to retry or cancel it.
enum class OutboundOperationStatus {
    pending,
    running,
    blocked,
    retryWait,
    succeeded,
    failedPermanent,
    cancelled,
};

template <>
struct EnumDescription<OutboundOperationStatus> {
    static constexpr const char* name = "OutboundOperationStatus";
    static constexpr std::array values{
        std::pair{OutboundOperationStatus::pending, "pending"},
        std::pair{OutboundOperationStatus::running, "running"},
        std::pair{OutboundOperationStatus::blocked, "blocked"},
        std::pair{OutboundOperationStatus::retryWait, "retryWait"},
        std::pair{OutboundOperationStatus::succeeded, "succeeded"},
        std::pair{OutboundOperationStatus::failedPermanent, "failedPermanent"},
        std::pair{OutboundOperationStatus::cancelled, "cancelled"},
    };
};

[[nodiscard]] constexpr bool isTerminal(OutboundOperationStatus status) {
    return status == OutboundOperationStatus::succeeded || status == OutboundOperationStatus::cancelled;
}

// The unresolved statuses, in the order the queue readers list them.
inline constexpr std::array openOutboundStatuses{
    OutboundOperationStatus::pending,  OutboundOperationStatus::running,         OutboundOperationStatus::blocked,
    OutboundOperationStatus::retryWait, OutboundOperationStatus::failedPermanent,
};
// The open statuses without running: operations that no pass holds.
inline constexpr std::array waitingOutboundStatuses{
    OutboundOperationStatus::pending,
    OutboundOperationStatus::blocked,
    OutboundOperationStatus::retryWait,
    OutboundOperationStatus::failedPermanent,
};
inline constexpr std::array terminalOutboundStatuses{OutboundOperationStatus::succeeded,
                                                     OutboundOperationStatus::cancelled};

}  // namespace marvo
