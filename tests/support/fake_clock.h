#pragma once

#include "core/async/clock.h"

namespace marvo::test {

// A clock that only moves when told to.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime localStart = QDateTime(QDate(2024, 1, 1), QTime(12, 0)))
        : _now(localStart.toUTC()) {}
    [[nodiscard]] QDateTime nowUtc() const override { return _now; }
    void set(const QDateTime& time) { _now = time.toUTC(); }
    void advanceMs(qint64 ms) { _now = _now.addMSecs(ms); }

private:
    QDateTime _now;
};

}  // namespace marvo::test
