#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace marvo::sale_dialogs {

// What an awaited step ended with: its value, or the failure it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Awaits `task` and answers its outcome instead of throwing, so that a dialog can guard the whole
// (`co_await _tasks.guard(outcomeOf(step))`) and still tell a failed step from its own end.
template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task) {
    Outcome<T> out;
    try {
        T value = co_await std::move(task);
        out.value.emplace(std::move(value));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

}  // namespace marvo::sale_dialogs
