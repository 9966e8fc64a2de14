#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/services/logging/log.h"

namespace marvo {

// A step's value, or the failure it ended with.
template <typename T>
struct Attempt {
    std::optional<T> value;
    std::exception_ptr failure;
};
template <>
struct Attempt<void> {
    std::exception_ptr failure;
};

// Runs `step` and answers its value or its failure instead of throwing. A handler that decides on
// a failure itself awaits it through its guard,
//     auto saving = emit.guard(attempt(_repo.save(item)));
//     const Attempt<void> saved = co_await std::move(saving);
//     if (saved.failure) ...
// so the step's failure comes back as a value while the handler's own ending (the guard throwing
// HandlerEnded) still ends it: no handler catches everything and has to let its ending through.
template <typename T>
[[nodiscard]] QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> step) {
    Attempt<T> out;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
        } else {
            T value = co_await std::move(step);
            out.value.emplace(std::move(value));
        }
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

// Runs `step`; a failure is logged under `what` and answered as nothing. For a read whose failure
// the screen shows as a missing value.
template <typename T>
[[nodiscard]] QCoro::Task<std::optional<T>> valueOrNothing(QCoro::Task<T> step, QString what) {
    auto trying = attempt(std::move(step));
    Attempt<T> tried = co_await std::move(trying);
    if (tried.failure) Log::e(what, tried.failure);
    co_return std::move(tried.value);
}

}  // namespace marvo
