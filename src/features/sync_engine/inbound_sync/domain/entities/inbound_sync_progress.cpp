#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_progress.h"

#include <algorithm>

namespace marvo {

namespace {
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

QString reasonText(const InboundSyncFailureReasonEntity& reason) {
    const QString prefix = QStringLiteral("InboundSyncFailureReasonEntity.");
    if (const auto* k = std::get_if<InboundSyncKindReason>(&reason)) {
        return prefix + QStringLiteral("kind(kind: ") + enumText(k->kind) + u')';
    }
    if (const auto* s = std::get_if<InboundSyncStaleReason>(&reason)) {
        return prefix + QStringLiteral("stale(staleKey: ") + s->staleKey + u')';
    }
    if (const auto* b = std::get_if<InboundSyncBlockedReason>(&reason)) {
        return prefix + QStringLiteral("blocked(blockedByKey: ") + b->blockedByKey + u')';
    }
    if (const auto* r = std::get_if<InboundSyncRejectedReason>(&reason)) {
        return prefix + QStringLiteral("rejected(statusCode: ") + QString::number(r->statusCode) + u')';
    }
    const auto& e = std::get<InboundSyncServerErrorReason>(reason);
    return prefix + QStringLiteral("serverError(statusCode: ") + QString::number(e.statusCode) + u')';
}

double InboundSyncProgress::progress() const {
    if (totalRequests <= 0) return 0.0;
    return std::clamp(static_cast<double>(completedRequests) / static_cast<double>(totalRequests), 0.0, 1.0);
}

InboundSyncProgress InboundSyncProgress::withoutFailure() const {
    InboundSyncProgress p = *this;
    p.errorMessage.reset();
    p.errorDetails.reset();
    p.failureReason.reset();
    return p;
}

QString InboundSyncProgress::toString() const {
    return QStringLiteral("InboundSyncProgress(%1/%2, current: %3, hasFailed: %4, reason: %5, awaitingServer: %6, isCompleted: %7)")
        .arg(completedRequests)
        .arg(totalRequests)
        .arg(currentRequest, flag(hasFailed()), failureReason ? reasonText(*failureReason) : QStringLiteral("null"),
             flag(isAwaitingServer), flag(isCompleted));
}

}  // namespace marvo
