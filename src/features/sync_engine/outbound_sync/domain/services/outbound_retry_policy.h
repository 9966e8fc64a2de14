#pragma once

#include <QDateTime>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

class ElapsedClock;
class RandomSource;

// When an operation goes out again, and in which state it waits meanwhile.
//
// The next attempt is stored as a wall-clock time (the queue screen shows it, and it is what a
// restarted program goes by). A wait this policy set in this run is timed on `elapsed` besides: it
// ends when its delay has passed, whatever is done to the wall clock meanwhile (a till's clock set
// back a few minutes would otherwise hold every waiting delivery back by as much).
class OutboundRetryPolicy {
public:
    // How far ahead any next attempt may lie; a time further away counts as due (a skewed clock).
    static constexpr std::chrono::milliseconds horizon{900'000};
    static constexpr std::chrono::milliseconds minimumDelay{1000};

    // Without `elapsed`, every wait goes by the stored wall-clock time alone.
    explicit OutboundRetryPolicy(RandomSource& random, const ElapsedClock* elapsed = nullptr)
        : _random(random), _elapsed(elapsed) {}

    [[nodiscard]] bool isDue(const OutboundOperation& operation, const QDateTime& now) const;
    // What is left of a wait this policy set in this run on the operation's stored next attempt
    // (zero when it is over); none for any other operation.
    [[nodiscard]] std::optional<std::chrono::milliseconds> timedWaitLeft(const OutboundOperation& operation) const;
    // Forgets the timed waits of every operation not among `operations`.
    void keepWaitsOf(const std::vector<OutboundOperation>& operations);
    // The wait before attempt `attempt` (1 for the first retry): 5 s, 15 s, 45 s, then 60 s up to
    // the 20th, 300 s up to the 50th, 900 s beyond, each ±20 %, at least 1 s and never past the
    // horizon. A positive server retry-after replaces the schedule, also capped at the horizon.
    [[nodiscard]] std::chrono::milliseconds delayFor(qint64 attempt,
                                                     std::optional<std::chrono::milliseconds> retryAfter = std::nullopt);

    [[nodiscard]] OutboundOperation applySuccess(const QDateTime& now, const OutboundOperation& operation);
    // A retryable failure of an operation whose earlier attempt may have landed is kept as an
    // unknown outcome: that attempt is still unsettled, and the next one must settle it first.
    [[nodiscard]] OutboundOperation applyFailure(const OutboundError& error, const QDateTime& now,
                                                 const OutboundOperation& operation);
    [[nodiscard]] OutboundOperation resetBackoff(const QDateTime& now, const OutboundOperation& operation,
                                                 bool clearError = false);

    // The failure came from the connection, not from the server's answer: what a returning
    // connection may cut short. Deliveries report such failures with these codes.
    static constexpr const char* transportCode = "transport";
    static constexpr const char* networkCode = "network";
    static constexpr const char* timeoutCode = "timeout";
    [[nodiscard]] static bool isConnectivityFailure(const OutboundOperation& operation);

private:
    struct TimedWait {
        QDateTime nextAttemptAtUtc;           // the stored time it stands for
        std::chrono::milliseconds endsAt{0};  // on `_elapsed`
    };
    RandomSource& _random;
    const ElapsedClock* _elapsed;
    std::map<QString, TimedWait> _waits;  // by operation id
};

// The JSON text kept as lastErrorData: none for absent or empty data.
[[nodiscard]] std::optional<QString> encodeOutboundErrorData(const std::optional<JsonValue>& data);

}  // namespace marvo
