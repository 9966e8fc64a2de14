#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <time.h>

#include <algorithm>

namespace marvo::test {

// Watches the window's thread while it lives: a short timer ticks on it, and `longest()` is the
// widest gap between two ticks, that is how long the thread was held at once.
class LoopGaps {
public:
    LoopGaps() {
        _clock.start();
        _tick.setInterval(5);
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            _longest = std::max(_longest, _clock.elapsed() - _last);
            _last = _clock.elapsed();
        });
        _tick.start();
        _last = _clock.elapsed();
    }
    // Stops the watch, counting the gap since the last tick too, and gives the longest gap.
    qint64 stop() {
        _tick.stop();
        _longest = std::max(_longest, _clock.elapsed() - _last);
        return _longest;
    }

private:
    QElapsedTimer _clock;
    QTimer _tick;
    qint64 _last = 0;
    qint64 _longest = 0;
};

// The same watch in the thread's own processor time: the time the window's thread itself worked
// between two ticks, not the time another process of a shared machine held the core. The stretch
// since the last tick counts too: what was watched may be the last thing the wait ran.
class LoopCpuGaps {
public:
    LoopCpuGaps() {
        _last = threadCpuMs();
        _tick.setInterval(1);
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            const qint64 now = threadCpuMs();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
        _tick.start();
    }
    [[nodiscard]] qint64 longestMs() const { return std::max(_longest, threadCpuMs() - _last); }

private:
    static qint64 threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
    }
    QTimer _tick;
    qint64 _last = 0;
    qint64 _longest = 0;
};

}  // namespace marvo::test
