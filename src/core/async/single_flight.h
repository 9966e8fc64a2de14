#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/async/completer.h"
#include "core/async/detached.h"

namespace marvo {

// One run of an operation shared by everybody who asks while it is in flight (a token refresh,
// a reconnect, a cache load). The first run() starts `work`; callers arriving before it ends get
// the same value or the same exception; once it has ended, the next run() starts afresh.
// The work runs to its end even when every caller has gone away. The value is copied to each
// caller.
template <typename T = void>
class SingleFlight {
public:
    SingleFlight() = default;
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;
    // A flight still running finishes for its callers; it just no longer reports back here.
    ~SingleFlight() { *_owner = nullptr; }

    // `work` is a callable returning QCoro::Task<T>, passed as a named variable (see
    // SerialQueue::run for why); it is copied and kept alive until it ends, so a coroutine
    // lambda's captures stay valid. Callers that join a running flight do not run theirs.
    template <typename F>
    [[nodiscard]] QCoro::Task<T> run(F&& work) {
        static_assert(std::is_lvalue_reference_v<F>,
                      "pass the work as a named variable: "
                      "auto work = [..]() -> QCoro::Task<..> {..}; flight.run(work)");
        if (_current) return _current->future();
        Completer<T> flight;
        _current = flight;
        // The work may finish synchronously, in which case _current is already cleared again.
        startDetached(drive(std::function<QCoro::Task<T>()>(work), flight, _owner), QStringLiteral("SingleFlight"));
        return flight.future();
    }

    [[nodiscard]] bool isRunning() const { return _current.has_value(); }

private:
    static QCoro::Task<> drive(std::function<QCoro::Task<T>()> work, Completer<T> flight,
                               std::shared_ptr<SingleFlight*> owner) {
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, int, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await work();
                value.emplace(0);
            } else {
                T result = co_await work();
                value.emplace(std::move(result));
            }
        } catch (...) {
            error = std::current_exception();
        }
        // Cleared before the callers resume: one that calls run() again must start a new flight.
        if (*owner) (*owner)->_current.reset();
        if (error) {
            flight.completeError(error);
        } else if constexpr (std::is_void_v<T>) {
            flight.complete();
        } else {
            flight.complete(std::move(*value));
        }
    }

    std::optional<Completer<T>> _current;
    std::shared_ptr<SingleFlight*> _owner = std::make_shared<SingleFlight*>(this);
};

}  // namespace marvo
