/*
 * Decides when an operation may go out again and builds the changed copy of it after a success, a
 * failure or a reset. applyFailure takes the wait from delayFor and stores its end twice, as
 * wall-clock time in the copy and as elapsed time in _waits; isDue later reads them back,
 * preferring the elapsed one. The operation passed in is not altered, so the returned copy has to
 * be used for a change to take effect.
 */
#include "features/sync_engine/outbound_sync/domain/services/outbound_retry_policy.h"

#include <algorithm>
#include <cmath>

#include "core/async/elapsed_clock.h"
#include "core/async/random_source.h"
#include "core/network/http/answer_headers.h"
#include "core/utils/ordered_json.h"
#include "shared/domain/json_value.h"

namespace marvo {

using std::chrono::milliseconds;

// Without a stored time the operation is due at once, which is how pending operations get through.
// On the wall clock, a time 600,000 ms ahead still waits, while one 1,200,000 ms ahead lies past
// the horizon and counts as due.
bool OutboundRetryPolicy::isDue(const OutboundOperation& operation, const QDateTime& now) const {
    if (!operation.nextAttemptAtUtc) return true;
    if (const auto left = timedWaitLeft(operation)) return left->count() <= 0;
    const qint64 ahead = now.msecsTo(*operation.nextAttemptAtUtc);
    return ahead <= 0 || ahead > horizon.count();
}

std::optional<milliseconds> OutboundRetryPolicy::timedWaitLeft(const OutboundOperation& operation) const {
    if (!_elapsed || !operation.nextAttemptAtUtc) return std::nullopt;
    const auto wait = _waits.find(operation.operationId);
    // A stored time this run did not set (another run's, or a reset) goes by the wall clock.
    if (wait == _waits.end() || wait->second.nextAttemptAtUtc != *operation.nextAttemptAtUtc) return std::nullopt;
    return std::max(milliseconds(0), wait->second.endsAt - _elapsed->elapsed());
}

// Keeps _waits from growing with operations that have left the queue. Pass the full set still of
// interest: a dropped wait falls back to the stored wall-clock time.
void OutboundRetryPolicy::keepWaitsOf(const std::vector<OutboundOperation>& operations) {
    std::map<QString, TimedWait> kept;
    for (const auto& o : operations)
        if (auto wait = _waits.find(o.operationId); wait != _waits.end()) kept.insert(*wait);
    _waits = std::move(kept);
}

milliseconds OutboundRetryPolicy::delayFor(qint64 attempt, std::optional<milliseconds> retryAfter) {
    // A server-given wait is returned without jitter and without the minimum delay; zero or
    // negative values fall through to the schedule.
    if (retryAfter && retryAfter->count() > 0) return std::min({*retryAfter, longestRetryAfter, horizon});
    const qint64 index = attempt <= 0 ? 0 : attempt - 1;
    const qint64 cap = attempt < 21 ? 60'000 : (attempt <= 50 ? 300'000 : 900'000);
    static constexpr qint64 firstThree[] = {5'000, 15'000, 45'000};
    const qint64 base = index < 3 ? firstThree[index] : cap;
    const qint64 ms = std::min(base, cap);
    const double r = _random.nextDouble();
    // The factor 2r - 1 maps 0..1 to -1..1. For attempt 2 and r = 0.25, 15,000 * 0.2 * -0.5 gives
    // -1,500, so the wait is 13,500 ms.
    const auto jitter = static_cast<qint64>(std::llround(static_cast<double>(ms) * 0.2 * (2.0 * r - 1.0)));
    // The upper clamp keeps the promise of the horizon: a wait drawn past it would make the
    // operation due at once (isDue) and send it again in the very next pass.
    return milliseconds(std::clamp<qint64>(ms + jitter, minimumDelay.count(), horizon.count()));
}

// attemptCount is left as it is; only the backoff counter returns to zero.
OutboundOperation OutboundRetryPolicy::applySuccess(const QDateTime& now, const OutboundOperation& operation) {
    _waits.erase(operation.operationId);
    OutboundOperationChanges c;
    c.status = OutboundOperationStatus::succeeded;
    c.completedAtUtc = now;
    c.updatedAtUtc = now;
    c.backoffAttempt = 0;
    c.clearError = true;
    c.clearLease = true;
    c.clearNextAttempt = true;
    c.clearCorrelationId = true;
    c.clearOnlineFailureSince = true;
    return operation.copyWith(c);
}

OutboundOperation OutboundRetryPolicy::applyFailure(const OutboundError& error, const QDateTime& now,
                                                    const OutboundOperation& operation) {
    OutboundOperationChanges c;
    c.updatedAtUtc = now;
    c.clearLease = true;
    c.clearCorrelationId = true;
    _waits.erase(operation.operationId);
    // Being offline is not held against the operation: neither counter rises, the last error
    // stays, and with no next attempt time it is due again at once.
    if (error.failureClass == OutboundFailureClass::offline) {
        c.status = OutboundOperationStatus::pending;
        c.clearNextAttempt = true;
        c.clearOnlineFailureSince = true;
        return operation.copyWith(c);
    }
    c.attemptCount = operation.attemptCount + 1;
    c.backoffAttempt = operation.backoffAttempt + 1;
    c.lastErrorCode = error.code;
    // A passing refusal (too many requests, a server error of its own) says nothing of what an
    // earlier attempt, whose answer was lost, did: the record of that attempt is not given up.
    c.lastFailureClass = error.failureClass == OutboundFailureClass::retryable && operation.earlierAttemptMayHaveLanded()
                             ? OutboundFailureClass::unknownOutcome
                             : error.failureClass;
    c.lastErrorMessage = error.message;
    // Data from an earlier failure must not stay beside the new code and message, so it is cleared
    // when this error brings none.
    if (auto data = encodeOutboundErrorData(error.data))
        c.lastErrorData = *data;
    else
        c.clearErrorData = true;
    // Keeps the start of the current run of failures; later failures do not move it.
    c.onlineFailureSinceUtc = operation.onlineFailureSinceUtc.value_or(now);
    if (error.failureClass == OutboundFailureClass::terminal) {
        c.status = OutboundOperationStatus::failedPermanent;
        c.clearNextAttempt = true;
    } else {
        c.status = OutboundOperationStatus::retryWait;
        // Uses the counter already raised above, so a first failure asks for attempt 1 and waits
        // about 5 s. As backoffAttempt drives this and not attemptCount, a reset restarts the
        // schedule while the total goes on.
        const milliseconds delay = delayFor(*c.backoffAttempt, error.retryAfter);
        c.nextAttemptAtUtc = now.addMSecs(delay.count());
        // The stored time doubles as a key: timedWaitLeft trusts this entry only while the
        // operation still carries exactly this nextAttemptAtUtc.
        if (_elapsed) _waits[operation.operationId] = TimedWait{*c.nextAttemptAtUtc, _elapsed->elapsed() + delay};
    }
    return operation.copyWith(c);
}

// Makes the operation due immediately. Unless clearError is set, the last error remains readable
// on it.
OutboundOperation OutboundRetryPolicy::resetBackoff(const QDateTime& now, const OutboundOperation& operation,
                                                    bool clearError) {
    _waits.erase(operation.operationId);
    OutboundOperationChanges c;
    c.status = OutboundOperationStatus::pending;
    c.backoffAttempt = 0;
    c.updatedAtUtc = now;
    c.clearNextAttempt = true;
    c.clearLease = true;
    c.clearCorrelationId = true;
    c.clearOnlineFailureSince = true;
    c.clearError = clearError;
    return operation.copyWith(c);
}

bool OutboundRetryPolicy::isConnectivityFailure(const OutboundOperation& operation) {
    if (!operation.lastErrorCode || operation.lastFailureClass == OutboundFailureClass::terminal) return false;
    const QString& code = *operation.lastErrorCode;
    return code == QLatin1String(transportCode) || code == QLatin1String(networkCode) ||
           code == QLatin1String(timeoutCode);
}

std::optional<QString> encodeOutboundErrorData(const std::optional<JsonValue>& data) {
    if (!data || data->isNull()) return std::nullopt;
    const auto& json = data->json();
    // An empty object or array counts as no data, while values such as 0 and false are kept.
    if ((json.is_object() || json.is_array() || json.is_string()) && json.empty()) return std::nullopt;
    try {
        return QString::fromStdString(json.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // text that is not valid UTF-8
    }
}

}  // namespace marvo
