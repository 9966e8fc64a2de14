#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/async/cancellation.h"

namespace marvo {

// A running timer. Destroying the handle stops it, also from inside its own callback.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

// Where every timer and delay of the program comes from, so that schedules of seconds to hours
// run in virtual time under test. Callbacks run on the event-loop thread.
class TimerSource {
public:
    virtual ~TimerSource() = default;

    // Calls `onTimeout` once, `delay` from now (a negative delay counts as zero).
    [[nodiscard]] virtual std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay,
                                                            std::function<void()> onTimeout) = 0;
    // Calls `onTick` every `interval` until stopped; the first call is one interval from now.
    [[nodiscard]] virtual std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval,
                                                          std::function<void()> onTick) = 0;

    // Resumes the awaiting coroutine after `delay`. Even a zero delay goes through the timer,
    // so the caller always yields.
    [[nodiscard]] QCoro::Task<> sleepFor(std::chrono::milliseconds delay);
    // As above, but ends early with CancelledException when `token` is cancelled (at once when
    // it already is). The timer is released at once, so a cancelled long sleep leaves nothing behind.
    [[nodiscard]] QCoro::Task<> sleepFor(std::chrono::milliseconds delay, CancellationToken token);

    // The process-wide source: real Qt timers unless a test installed another.
    static TimerSource& instance();
    static void setInstance(TimerSource* source);  // nullptr restores the real one
};

// Real timers over QTimer.
class QtTimerSource final : public TimerSource {
public:
    [[nodiscard]] std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay,
                                                    std::function<void()> onTimeout) override;
    [[nodiscard]] std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval,
                                                  std::function<void()> onTick) override;
};

}  // namespace marvo
