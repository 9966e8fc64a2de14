#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest gap between two turns of the event loop while it runs: a 0 ms timer fires at every
// turn and notes the time since the one before. With `everyMs` above 0 the timer fires that often
// instead (to the millisecond), and the loop waits in between as it does in the program: a timer
// at every turn keeps the thread busy, and on a loaded machine takes a core from the work it waits
// for.
class LongestLoopGap {
public:
    explicit LongestLoopGap(int everyMs = 0) {
        _tick.setInterval(everyMs);
        _tick.setTimerType(Qt::PreciseTimer);
        _clock.start();
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }
    // Starts noting, counting from now.
    void start() {
        mark();
        _tick.start();
    }
    void stop() { _tick.stop(); }
    // Counts the next gap from now (after work the loop did not wait for).
    void mark() { _last = _clock.nsecsElapsed(); }
    void reset() { _longest = 0; }
    [[nodiscard]] qint64 longestNs() const { return _longest; }
    [[nodiscard]] double longestMs() const { return double(_longest) / 1e6; }

private:
    QTimer _tick;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};
