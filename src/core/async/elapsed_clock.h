#pragma once

#include <chrono>

namespace marvo {

// Time that passes, as timers count it: from a fixed start of the source's own, only ever forward,
// and left alone when the wall clock is changed (the user setting the till's time). Waits that
// must last their length whatever is done to the clock are timed on it, so tests can run them in
// virtual time.
class ElapsedClock {
public:
    virtual ~ElapsedClock() = default;
    [[nodiscard]] virtual std::chrono::milliseconds elapsed() const = 0;

    // The process-wide source; the steady clock unless a test replaced it.
    static ElapsedClock& instance();
    static void setInstance(ElapsedClock* clock);  // nullptr restores the steady clock
};

class SteadyElapsedClock final : public ElapsedClock {
public:
    [[nodiscard]] std::chrono::milliseconds elapsed() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace marvo
