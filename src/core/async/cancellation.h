#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/async/stream.h"

namespace marvo {

class Timer;
class TimerSource;

// Thrown where an abandoned operation stops: by throwIfCancelled(), withCancellation() and
// the cancellable sleep.
class CancelledException : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "operation cancelled"; }
};

// The read side of a cancellation. Cancellation is cooperative: an operation checks the token
// after each co_await (isCancelled / throwIfCancelled) or races its awaits against it
// (withCancellation, TimerSource::sleepFor). A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;

    [[nodiscard]] bool isCancelled() const { return _state && _state->cancelled; }
    void throwIfCancelled() const {
        if (isCancelled()) throw CancelledException();
    }
    // Runs `onCancel` once, when cancellation comes; at once if it already came. The returned
    // subscription withdraws the callback.
    [[nodiscard]] Subscription onCancel(std::function<void()> onCancel) const;
    [[nodiscard]] bool canBeCancelled() const { return static_cast<bool>(_state); }

private:
    friend class CancellationSource;
    struct State {
        bool cancelled = false;
        Stream<bool> cancellation;
        Subscription parentLink;
        std::unique_ptr<Timer> deadline;
        ~State();
    };
    explicit CancellationToken(std::shared_ptr<State> state) : _state(std::move(state)) {}
    std::shared_ptr<State> _state;
};

// The write side. Copies share one cancellation.
class CancellationSource {
public:
    CancellationSource();
    // A source that is also cancelled when `parent` is (a per-attempt source under an engine's).
    explicit CancellationSource(const CancellationToken& parent);

    [[nodiscard]] CancellationToken token() const { return CancellationToken(_state); }
    [[nodiscard]] bool isCancelled() const { return _state->cancelled; }
    // Idempotent; callbacks run inline, in registration order.
    void cancel() const;
    // Cancels after `delay` on `timers` unless cancelled before; a later call replaces the deadline.
    void cancelAfter(std::chrono::milliseconds delay, TimerSource& timers) const;

private:
    static void cancelState(const std::shared_ptr<CancellationToken::State>& state);
    std::shared_ptr<CancellationToken::State> _state;
};

namespace detail {
template <typename T>
QCoro::Task<> forwardResult(QCoro::Task<T> work, Completer<T> result) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            result.complete();
        } else {
            T value = co_await std::move(work);
            result.complete(std::move(value));
        }
    } catch (...) {
        result.completeError(std::current_exception());
    }
}
}  // namespace detail

// Awaits whichever comes first: `work`'s result (or failure), or cancellation of `token`
// (CancelledException). Cancelled work is abandoned, not stopped: it runs on, detached, and
// its late result or failure is discarded. Pass the token into the work as well when it can
// stop early.
template <typename T>
QCoro::Task<T> withCancellation(QCoro::Task<T> work, CancellationToken token) {
    token.throwIfCancelled();
    Completer<T> result;
    startDetached(detail::forwardResult<T>(std::move(work), result), QStringLiteral("withCancellation"));
    auto onCancel = token.onCancel([result] { result.completeError(CancelledException()); });
    if constexpr (std::is_void_v<T>) {
        co_await result.future();
    } else {
        T value = co_await result.future();
        co_return value;
    }
}

}  // namespace marvo
