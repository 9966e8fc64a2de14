#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/random_source.h"
#include "core/async/timer_source.h"
#include "features/sync_engine/core/sync_primitives.h"

namespace marvo {

// How every server request of the inbound side is repeated: at most 8 attempts; after failed
// attempt k (0 for the first) a wait of 200 ms x 2^k, varied by up to +-25 % and capped at 30 s;
// only socket and time-out failures are repeated, and answers 429 and 503 that say when to ask
// again ("Retry-After"), after that wait (at most the longest hold-off any server gets);
// anything else ends the request at once.
class InboundRequestRetry {
public:
    static constexpr int maxAttempts = 8;
    // A long wait is slept in steps of this, so a cancelled pass does not sit it out.
    static constexpr std::chrono::milliseconds waitStep{1000};

    [[nodiscard]] static std::chrono::milliseconds delayAfter(int failedAttempt, RandomSource& random);
    // A connection failure or a time-out of the HTTP client.
    [[nodiscard]] static bool isRetryable(const std::exception_ptr& error);
    // The wait before the attempt after failed attempt `failedAttempt`; none when `error` ends the request.
    [[nodiscard]] static std::optional<std::chrono::milliseconds> waitAfter(int failedAttempt, const std::exception_ptr& error,
                                                                            RandomSource& random);

    // `token`, when given, cuts a wait short: the last failure is then raised at once.
    template <typename T>
    static QCoro::Task<T> run(std::function<QCoro::Task<T>()> request,
                              std::shared_ptr<SyncCancellationToken> token = nullptr) {
        for (int attempt = 0;; ++attempt) {
            std::exception_ptr failure;
            try {
                auto task = request();
                co_return co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            const auto wait = attempt + 1 < maxAttempts ? waitAfter(attempt, failure, RandomSource::instance()) : std::nullopt;
            if (!wait) std::rethrow_exception(failure);
            auto pause = _pause(*wait, token);
            const bool cancelled = co_await std::move(pause);
            if (cancelled) std::rethrow_exception(failure);
        }
    }

private:
    // true when the token was cancelled before the wait ended.
    static QCoro::Task<bool> _pause(std::chrono::milliseconds wait, std::shared_ptr<SyncCancellationToken> token);
};

}  // namespace marvo
