#pragma once

// Why a pass failed, as shown to the cashier, and the progress of the first load.

#include <QString>

#include <optional>
#include <variant>

#include "shared/domain/record.h"

namespace marvo {

enum class InboundSyncFailureKind {
    offline,
    noResponse,
    timeout,
    unauthorized,
    forbidden,
    rateLimited,
    badData,
    localWrite,
    stillRunning,
    internal,
};
template <>
struct EnumDescription<InboundSyncFailureKind> {
    using E = InboundSyncFailureKind;
    static constexpr auto name = "InboundSyncFailureKind";
    static constexpr std::array values{
        std::pair{E::offline, "offline"},         std::pair{E::noResponse, "noResponse"},
        std::pair{E::timeout, "timeout"},         std::pair{E::unauthorized, "unauthorized"},
        std::pair{E::forbidden, "forbidden"},     std::pair{E::rateLimited, "rateLimited"},
        std::pair{E::badData, "badData"},         std::pair{E::localWrite, "localWrite"},
        std::pair{E::stillRunning, "stillRunning"}, std::pair{E::internal, "internal"}};
};

struct InboundSyncKindReason {
    InboundSyncFailureKind kind = InboundSyncFailureKind::internal;
    bool operator==(const InboundSyncKindReason&) const = default;
};
// The display-name key of the resource whose data is too old.
struct InboundSyncStaleReason {
    QString staleKey;
    bool operator==(const InboundSyncStaleReason&) const = default;
};
// The display-name key of the blocking resource.
struct InboundSyncBlockedReason {
    QString blockedByKey;
    bool operator==(const InboundSyncBlockedReason&) const = default;
};
// An HTTP status below 500.
struct InboundSyncRejectedReason {
    int statusCode = 0;
    bool operator==(const InboundSyncRejectedReason&) const = default;
};
// An HTTP status of 500 or more.
struct InboundSyncServerErrorReason {
    int statusCode = 0;
    bool operator==(const InboundSyncServerErrorReason&) const = default;
};

using InboundSyncFailureReasonEntity = std::variant<InboundSyncKindReason, InboundSyncStaleReason, InboundSyncBlockedReason,
                                                    InboundSyncRejectedReason, InboundSyncServerErrorReason>;

// "InboundSyncFailureReasonEntity.kind(kind: InboundSyncFailureKind.timeout)" and the like.
QString reasonText(const InboundSyncFailureReasonEntity& reason);
inline InboundSyncFailureReasonEntity kindReason(InboundSyncFailureKind kind) { return InboundSyncKindReason{kind}; }

struct InboundSyncProgress {
    qint64 totalRequests = 0;      // resources planned in the pass, plus chained deltas
    qint64 completedRequests = 0;  // finished, skipped or blocked so far
    QString currentRequest;        // display-name key shown as running, or of the failed resource
    QString currentRequestUrl;     // endpoint of the failed resource
    std::optional<QString> errorMessage;  // "NO_INTERNET_CONNECTION" or the failed resource's key
    std::optional<QString> errorDetails;
    qint64 retryAttempts = 0;
    bool isCompleted = false;  // the first load finished in this pass
    std::optional<InboundSyncFailureReasonEntity> failureReason;
    bool isAwaitingServer = false;

    bool operator==(const InboundSyncProgress&) const = default;

    // completed / total clamped to 0..1; 0 without a total.
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool hasFailed() const { return failureReason.has_value(); }
    // This value with the failure fields (message, details, reason) emptied: the copy's
    // `clearFailure`; set the fields the same call gives afterwards.
    [[nodiscard]] InboundSyncProgress withoutFailure() const;
    [[nodiscard]] QString toString() const;
};

}  // namespace marvo
