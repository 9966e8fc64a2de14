#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>

#include "core/async/random_source.h"
#include "core/async/timer_source.h"

namespace marvo {

// How every server request of the inbound side is repeated: at most 8 attempts; after failed
// attempt k (0 for the first) a wait of 200 ms x 2^k, varied by up to +-25 % and capped at 30 s;
// only socket and time-out failures are repeated, anything else ends the request at once.
class InboundRequestRetry {
public:
    static constexpr int maxAttempts = 8;

    [[nodiscard]] static std::chrono::milliseconds delayAfter(int failedAttempt, RandomSource& random);
    // A connection failure or a time-out of the HTTP client.
    [[nodiscard]] static bool isRetryable(const std::exception_ptr& error);

    template <typename T>
    static QCoro::Task<T> run(std::function<QCoro::Task<T>()> request) {
        for (int attempt = 0;; ++attempt) {
            std::exception_ptr failure;
            try {
                auto task = request();
                co_return co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            if (attempt + 1 >= maxAttempts || !isRetryable(failure)) std::rethrow_exception(failure);
            auto wait = TimerSource::instance().sleepFor(delayAfter(attempt, RandomSource::instance()));
            co_await std::move(wait);
        }
    }
};

}  // namespace marvo
