#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/async/completer.h"

namespace marvo {

// Runs asynchronous operations one at a time, in the order run() was called (write chains,
// mirrors). Each caller awaits its own operation's result or exception; a failed operation
// does not affect the ones behind it. run() starts the operation at once when the queue is idle.
// The next operation starts as soon as the previous one ends, before that one's caller resumes.
// The queue may be destroyed with operations pending; they still run.
class SerialQueue {
    struct State {
        bool busy = false;
        std::size_t pending = 0;
        detail::WaiterList waiting;
    };

public:
    // `operation` is a callable returning QCoro::Task<R>, passed as a named variable (it is
    // copied and kept alive until its task ends, so a coroutine lambda's captures stay valid).
    // A lambda written inside a co_await expression is destroyed twice by GCC 12; requiring a
    // named callable rules that out at compile time.
    template <typename F>
    [[nodiscard]] auto run(F&& operation)
        -> QCoro::Task<typename std::invoke_result_t<std::decay_t<F>&>::value_type> {
        static_assert(std::is_lvalue_reference_v<F>,
                      "pass the operation as a named variable: "
                      "auto op = [..]() -> QCoro::Task<..> {..}; queue.run(op)");
        using Op = std::decay_t<F>;
        using R = typename std::invoke_result_t<Op&>::value_type;
        return runOn<R, Op>(_state, Op(operation));
    }

    // Operations queued or running.
    [[nodiscard]] std::size_t pending() const { return _state->pending; }
    [[nodiscard]] bool isIdle() const { return _state->pending == 0; }

private:
    template <typename R, typename F>
    static QCoro::Task<R> runOn(std::shared_ptr<State> state, F operation) {
        ++state->pending;
        if (state->busy) co_await state->waiting.wait();  // the finishing operation hands the turn over
        state->busy = true;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<R>, int, R>> value;
        try {
            if constexpr (std::is_void_v<R>) {
                co_await operation();
                value.emplace(0);
            } else {
                R result = co_await operation();
                value.emplace(std::move(result));
            }
        } catch (...) {
            error = std::current_exception();
        }
        --state->pending;
        if (!state->waiting.resumeOne()) state->busy = false;
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) co_return std::move(*value);
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace marvo
