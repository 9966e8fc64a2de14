/*
 * Keeps timers as entries in a list and fires them by moving a fake clock. The timer handles and
 * the list share each entry, so stopping one only clears its active flag, and the next search for
 * the earliest entry drops it. Due times are absolute readings of that clock, which is why
 * setWallClock has to move them along with it.
 */
#include "support/virtual_time.h"

#include <algorithm>
#include <vector>

namespace marvo::test {

struct VirtualTime::Core {
    struct Entry {
        qint64 dueMs = 0;
        std::uint64_t sequence = 0;
        qint64 intervalMs = 0;  // 0: single shot
        std::function<void()> callback;
        bool active = true;
    };
    FakeClock* clock = nullptr;
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextSequence = 0;

    std::shared_ptr<Entry> add(qint64 delayMs, qint64 intervalMs, std::function<void()> callback) {
        auto entry = std::make_shared<Entry>();
        // A negative delay counts as zero: due now, but fired only by the next advance.
        entry->dueMs = clock->nowMs() + std::max<qint64>(delayMs, 0);
        entry->sequence = nextSequence++;
        entry->intervalMs = intervalMs;
        entry->callback = std::move(callback);
        entries.push_back(entry);
        return entry;
    }
    void compact() {
        std::erase_if(entries, [](const auto& e) { return !e->active; });
    }
    [[nodiscard]] std::shared_ptr<Entry> earliest() {
        compact();
        auto it = std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a->dueMs != b->dueMs ? a->dueMs < b->dueMs : a->sequence < b->sequence;
        });
        return it == entries.end() ? nullptr : *it;
    }
    void fire(const std::shared_ptr<Entry>& entry) {
        // An entry already overdue fires at the present time; the clock is not turned back.
        if (entry->dueMs > clock->nowMs()) clock->advanceMs(entry->dueMs - clock->nowMs());
        if (entry->intervalMs > 0) {
            // Rearmed before the callback runs, so that a stop() from inside it holds. The next
            // due time counts from the last one: a 100 ms timer advanced by 250 fires at 100 and
            // 200, then waits for 300.
            entry->dueMs += entry->intervalMs;
            entry->sequence = nextSequence++;
        } else {
            entry->active = false;
        }
        // A copy: the callback may destroy its own timer handle, and with it the entry's function.
        auto callback = entry->callback;
        callback();
    }
};

namespace {

class VirtualTimer final : public Timer {
public:
    explicit VirtualTimer(std::shared_ptr<VirtualTime::Core::Entry> entry) : _entry(std::move(entry)) {}
    ~VirtualTimer() override { stop(); }
    void stop() override { _entry->active = false; }
    [[nodiscard]] bool isActive() const override { return _entry->active; }

private:
    std::shared_ptr<VirtualTime::Core::Entry> _entry;
};

}  // namespace

// The other constructor takes a reference, so the new clock is handed to _ownClock only after it
// returns.
VirtualTime::VirtualTime(bool install) : VirtualTime(*new FakeClock(), install) {
    _ownClock.reset(_clock);
}

VirtualTime::VirtualTime(FakeClock& clock, bool install)
    : _clock(&clock), _core(std::make_shared<Core>()), _startMs(clock.nowMs()), _installed(install) {
    _core->clock = _clock;
    if (_installed) {
        TimerSource::setInstance(this);
        ElapsedClock::setInstance(this);
        Clock::setInstance(_clock);
    }
}

VirtualTime::~VirtualTime() {
    if (_installed) {
        TimerSource::setInstance(nullptr);
        ElapsedClock::setInstance(nullptr);
        Clock::setInstance(nullptr);
    }
    // Handles can outlive this object; their entries then report inactive.
    for (auto& entry : _core->entries) entry->active = false;
}

std::unique_ptr<Timer> VirtualTime::singleShot(std::chrono::milliseconds delay, std::function<void()> onTimeout) {
    return std::make_unique<VirtualTimer>(_core->add(delay.count(), 0, std::move(onTimeout)));
}

std::unique_ptr<Timer> VirtualTime::periodic(std::chrono::milliseconds interval, std::function<void()> onTick) {
    // At least 1 ms, because an interval of 0 marks a single shot in Core.
    const qint64 ms = std::max<qint64>(interval.count(), 1);
    return std::make_unique<VirtualTimer>(_core->add(ms, ms, std::move(onTick)));
}

// Includes the jumps made by setWallClock, which elapsed() subtracts.
qint64 VirtualTime::elapsedMs() const { return _clock->nowMs() - _startMs; }

std::chrono::milliseconds VirtualTime::elapsed() const {
    return std::chrono::milliseconds(_clock->nowMs() - _startMs - _wallShiftMs);
}

void VirtualTime::setWallClock(const QDateTime& time) {
    // Taken before the clock changes. With the clock at 400 and a timer due at 1000, setting it to
    // 10000 gives a shift of 9600: the timer moves to 10600, still 600 ms away.
    const qint64 shift = time.toMSecsSinceEpoch() - _clock->nowMs();
    _clock->set(time);
    _wallShiftMs += shift;
    for (auto& entry : _core->entries) entry->dueMs += shift;
}

void VirtualTime::advance(std::chrono::milliseconds by) {
    const qint64 target = _clock->nowMs() + std::max<qint64>(by.count(), 0);
    auto core = _core;
    // Searched again after each callback, since it may have added or stopped timers. A callback
    // that keeps adding zero-delay timers keeps this loop going.
    while (auto next = core->earliest()) {
        if (next->dueMs > target) break;
        core->fire(next);
    }
    if (_clock->nowMs() < target) _clock->advanceMs(target - _clock->nowMs());
}

bool VirtualTime::advanceToNext() {
    auto next = _core->earliest();
    if (!next) return false;
    // An overdue timer gives a step of 0, which still fires it.
    advance(std::chrono::milliseconds(std::max<qint64>(next->dueMs - _clock->nowMs(), 0)));
    return true;
}

std::size_t VirtualTime::activeTimers() const {
    // Stopped entries may still be in the list, so its size would count too many.
    return static_cast<std::size_t>(
        std::count_if(_core->entries.begin(), _core->entries.end(), [](const auto& e) { return e->active; }));
}

std::optional<std::chrono::milliseconds> VirtualTime::nextDueIn() const {
    auto next = _core->earliest();
    if (!next) return std::nullopt;
    return std::chrono::milliseconds(next->dueMs - _clock->nowMs());
}

}  // namespace marvo::test
