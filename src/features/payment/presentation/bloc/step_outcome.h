#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace marvo {

// What a step of a handler came to: its value, or the error it failed with. A handler that goes
// on differently after a failure awaits `emit.guard(attempt(step))`: the step's own failure is
// caught here, while the guard around it still ends the handler when it no longer counts.
template <typename T>
struct StepOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    [[nodiscard]] bool failed() const { return static_cast<bool>(error); }
};

struct StepDone {};

template <typename T>
[[nodiscard]] QCoro::Task<StepOutcome<std::conditional_t<std::is_void_v<T>, StepDone, T>>> attempt(QCoro::Task<T> step) {
    StepOutcome<std::conditional_t<std::is_void_v<T>, StepDone, T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
            outcome.value.emplace();
        } else {
            T value = co_await std::move(step);
            outcome.value.emplace(std::move(value));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

}  // namespace marvo
