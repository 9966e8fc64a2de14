#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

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

}  // namespace marvo::test
