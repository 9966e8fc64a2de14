/*
 * Runs callbacks from QTimer and builds awaitable sleeps on top of them. A sleep suspends its
 * coroutine on a single-shot timer taken from the source it was called on, and whichever comes
 * first, the timeout or a cancelled token, resumes it. That resume can destroy the timer while its
 * callback is still on the stack, a case the timer's destructor handles separately. The source
 * handed out process-wide is a plain pointer that starts at the Qt one.
 */
#include "core/async/timer_source.h"

#include <QTimer>

#include <coroutine>

namespace marvo {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> callback, bool singleShot)
        : _timer(new QTimer), _firing(std::make_shared<int>(0)) {
        _timer->setSingleShot(singleShot);
        _timer->setInterval(std::max(delay, std::chrono::milliseconds(0)));
        QObject::connect(_timer, &QTimer::timeout, [callback = std::move(callback), firing = _firing] {
            ++*firing;
            callback();
            --*firing;
        });
        _timer->start();
    }
    ~QtTimer() override {
        _timer->stop();
        if (*_firing > 0) {
            // Deleting a QObject inside its own event handler is unsafe; Qt keeps the running
            // slot alive until it returns.
            QObject::disconnect(_timer, nullptr, nullptr, nullptr);
            _timer->deleteLater();
        } else {
            delete _timer;
        }
    }
    void stop() override { _timer->stop(); }
    [[nodiscard]] bool isActive() const override { return _timer->isActive(); }

private:
    QTimer* _timer;
    // Above zero while the callback runs. Shared with the timeout lambda, so the decrement after
    // the callback still has a valid counter when the callback destroyed this QtTimer.
    std::shared_ptr<int> _firing;
};

class SleepAwaiter {
public:
    SleepAwaiter(TimerSource& timers, std::chrono::milliseconds delay, CancellationToken token)
        : _timers(timers), _delay(delay), _token(std::move(token)) {}

    bool await_ready() {
        // A token cancelled beforehand skips suspension: no timer is made and await_resume throws
        // at once.
        _cancelled = _token.isCancelled();
        return _cancelled;
    }
    void await_suspend(std::coroutine_handle<> handle) {
        _timer = _timers.singleShot(_delay, [this, handle] {
            // Dropped before resuming, so that a later cancel of the token cannot resume the same
            // handle a second time.
            _onCancel.cancel();
            handle.resume();
        });
        // Registered only once _timer is set, because the handler dereferences it.
        _onCancel = _token.onCancel([this, handle] {
            _cancelled = true;
            _timer->stop();
            handle.resume();
        });
    }
    void await_resume() const {
        if (_cancelled) throw CancelledException();
    }

private:
    TimerSource& _timers;
    std::chrono::milliseconds _delay;
    CancellationToken _token;
    std::unique_ptr<Timer> _timer;
    Subscription _onCancel;
    bool _cancelled = false;
};

QtTimerSource realTimers;
TimerSource* current = &realTimers;

}  // namespace

QCoro::Task<> TimerSource::sleepFor(std::chrono::milliseconds delay) {
    co_await SleepAwaiter(*this, delay, CancellationToken());
}

QCoro::Task<> TimerSource::sleepFor(std::chrono::milliseconds delay, CancellationToken token) {
    co_await SleepAwaiter(*this, delay, std::move(token));
}

TimerSource& TimerSource::instance() { return *current; }
void TimerSource::setInstance(TimerSource* source) { current = source ? source : &realTimers; }

std::unique_ptr<Timer> QtTimerSource::singleShot(std::chrono::milliseconds delay, std::function<void()> onTimeout) {
    return std::make_unique<QtTimer>(delay, std::move(onTimeout), true);
}

std::unique_ptr<Timer> QtTimerSource::periodic(std::chrono::milliseconds interval, std::function<void()> onTick) {
    return std::make_unique<QtTimer>(interval, std::move(onTick), false);
}

}  // namespace marvo
