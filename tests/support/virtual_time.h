#pragma once

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/async/elapsed_clock.h"
#include "core/async/timer_source.h"
#include "support/fake_clock.h"

namespace marvo::test {

// Timers in virtual time: nothing fires until the test advances the clock. advance() moves the
// FakeClock to each due time in turn and fires what is due there, in due-time order (ties in
// creation order), including timers created by the callbacks it runs. Coroutines sleeping on
// this source resume inline, inside advance().
//
// While alive it is the process-wide TimerSource and ElapsedClock, and its clock the process-wide
// Clock (unless constructed with install = false).
class VirtualTime final : public TimerSource, public ElapsedClock {
public:
    explicit VirtualTime(bool install = true);
    // Drives an existing clock instead of its own.
    explicit VirtualTime(FakeClock& clock, bool install = true);
    ~VirtualTime() override;
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    [[nodiscard]] std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay,
                                                    std::function<void()> onTimeout) override;
    [[nodiscard]] std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval,
                                                  std::function<void()> onTick) override;

    // Virtual time since construction, as the timers count it: every move of the clock, except
    // the wall-clock changes of setWallClock.
    [[nodiscard]] std::chrono::milliseconds elapsed() const override;

    [[nodiscard]] FakeClock& clock() { return *_clock; }
    // Milliseconds of virtual time since construction.
    [[nodiscard]] qint64 elapsedMs() const;
    // The till's wall clock is set to `time` (back or forward) while no time passes: the timers
    // still fall due after the time they were set for, as real timers do.
    void setWallClock(const QDateTime& time);

    // Moves time forward by `by`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Fires only what is due now (zero-delay timers).
    void flush() { advance(std::chrono::milliseconds(0)); }
    // Jumps to the next due timer and fires it (and whatever else is due then); false if none.
    bool advanceToNext();
    [[nodiscard]] std::size_t activeTimers() const;
    // Time until the next timer falls due.
    [[nodiscard]] std::optional<std::chrono::milliseconds> nextDueIn() const;

    struct Core;

private:
    std::unique_ptr<FakeClock> _ownClock;
    FakeClock* _clock;
    std::shared_ptr<Core> _core;
    qint64 _startMs;
    qint64 _wallShiftMs = 0;  // how far setWallClock moved the clock in all
    bool _installed;
};

}  // namespace marvo::test
