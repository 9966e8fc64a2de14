#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"

namespace marvo {

// What withTimeout throws when the time is up and no other error was asked for.
class TimedOut : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "no answer in time"; }
};

// Awaits `work` for at most `limit` on `timers`. When the time is up first, the error `onTimeout`
// makes is thrown (TimedOut by default). The work is abandoned, not stopped: it runs on,
// detached, and its late result or failure is dropped (a request may still reach its server).
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> work, std::chrono::milliseconds limit, TimerSource& timers,
                           std::function<std::exception_ptr()> onTimeout = {}) {
    Completer<T> result;
    startDetached(detail::forwardResult<T>(std::move(work), result), QStringLiteral("withTimeout"));
    auto timer = timers.singleShot(limit, [result, onTimeout = std::move(onTimeout)] {
        result.completeError(onTimeout ? onTimeout() : std::make_exception_ptr(TimedOut()));
    });
    if constexpr (std::is_void_v<T>) {
        co_await result.future();
    } else {
        T value = co_await result.future();
        co_return value;
    }
}

}  // namespace marvo
