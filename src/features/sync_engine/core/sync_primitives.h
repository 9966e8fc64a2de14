#pragma once

// Building blocks the inbound and the outbound engine share. All of them live on the event loop:
// no thread, no operating-system lock.

#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "core/async/stream.h"

namespace marvo {

// A counting semaphore that hands permits out strictly first come, first served: a released
// permit passes straight to the oldest waiter, so a caller arriving later never overtakes one
// that waits, even in the same turn. Not re-entrant.
class SyncSemaphore {
public:
    explicit SyncSemaphore(int permits) : _permits(permits) {}
    SyncSemaphore(const SyncSemaphore&) = delete;
    SyncSemaphore& operator=(const SyncSemaphore&) = delete;

    // Waits for a permit, runs `body`, gives the permit back when the body ends, normally or with
    // an error (which then reaches the caller).
    template <class F>
    auto withPermit(F body) -> std::invoke_result_t<F> {
        using Task = std::invoke_result_t<F>;
        return run<Task>(std::move(body));
    }

    [[nodiscard]] int freePermits() const { return _permits; }
    [[nodiscard]] std::size_t waiting() const { return _waiters.size(); }

private:
    class Acquire {
    public:
        explicit Acquire(SyncSemaphore& s) : _s(&s) {}
        Acquire(Acquire&& other) noexcept : _s(other._s) {}
        Acquire& operator=(Acquire&&) = delete;
        ~Acquire() {
            if (_parked) std::erase(_s->_waiters, this);
        }
        bool await_ready() {
            if (_s->_permits > 0 && _s->_waiters.empty()) {
                --_s->_permits;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> handle) {
            _handle = handle;
            _parked = true;
            _s->_waiters.push_back(this);
        }
        void await_resume() const noexcept {}

    private:
        friend class SyncSemaphore;
        SyncSemaphore* _s;
        std::coroutine_handle<> _handle;
        bool _parked = false;
    };

    Acquire acquire() { return Acquire(*this); }
    void release() {
        if (_waiters.empty()) {
            ++_permits;
            return;
        }
        Acquire* next = _waiters.front();
        _waiters.pop_front();
        next->_parked = false;
        next->_handle.resume();  // the permit passes to it; the count stays
    }

    template <class Task, class F>
    Task run(F body) {
        co_await acquire();
        std::exception_ptr failure;
        if constexpr (std::is_void_v<typename Task::value_type>) {
            try {
                auto work = body();
                co_await work;
            } catch (...) {
                failure = std::current_exception();
            }
            release();
            if (failure) std::rethrow_exception(failure);
        } else {
            using T = typename Task::value_type;
            std::optional<T> result;
            try {
                auto work = body();
                result.emplace(co_await work);
            } catch (...) {
                failure = std::current_exception();
            }
            release();
            if (failure) std::rethrow_exception(failure);
            co_return std::move(*result);
        }
    }

    int _permits;
    std::deque<Acquire*> _waiters;
};

// Thrown where a cancelled pass stops.
class SyncCancelledException : public std::runtime_error {
public:
    SyncCancelledException() : std::runtime_error("SyncCancelledException: the pass was cancelled") {}
};

// A cooperative cancellation flag: set once, it stays set; the work tests it at its own step
// boundaries.
class SyncCancellationToken {
public:
    void cancel() { _cancelled = true; }
    [[nodiscard]] bool isCancelled() const { return _cancelled; }
    void throwIfCancelled() const {
        if (_cancelled) throw SyncCancelledException();
    }

private:
    bool _cancelled = false;
};

// The engines' view of connectivity: the state now and one event per change (nothing replayed).
class SyncConnectivity {
public:
    virtual ~SyncConnectivity() = default;
    [[nodiscard]] virtual bool isOnline() const = 0;
    [[nodiscard]] virtual Stream<bool> changes() const = 0;
};

}  // namespace marvo
