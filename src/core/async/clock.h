#pragma once

#include <QDateTime>

namespace marvo {

// The one source of "now". Code that schedules or stamps takes a Clock so tests can run in
// virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime nowUtc() const = 0;
    [[nodiscard]] QDateTime nowLocal() const { return nowUtc().toLocalTime(); }
    [[nodiscard]] qint64 nowMs() const { return nowUtc().toMSecsSinceEpoch(); }

    // The process-wide clock; the system clock unless a test replaced it.
    static Clock& instance();
    static void setInstance(Clock* clock);  // nullptr restores the system clock
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace marvo
