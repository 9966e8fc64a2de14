/*
 * Chains jobs through completers: each accepted call puts its own marker at the tail of the shared
 * state and waits for the marker it replaced.
 */
#include "core/utils/printer/print_job_guard.h"

#include <exception>
#include <utility>

namespace marvo {

QCoro::Task<std::optional<bool>> PrintJobGuard::run(QString key, Job job) {
    return runOn(_state, std::move(key), std::move(job));
}

QCoro::Task<std::optional<bool>> PrintJobGuard::runOn(std::shared_ptr<State> state, QString key, Job job) {
    if (state->keys.contains(key)) co_return std::nullopt;
    state->keys.insert(key);
    Completer<void> marker;
    const Completer<void> previous = std::exchange(state->tail, marker);

    // An error is held until the key is free and the marker complete; leaving earlier would keep
    // the jobs behind this one waiting.
    std::exception_ptr error;
    bool result = false;
    try {
        auto waitTurn = previous.future();
        co_await waitTurn;
        auto printing = job();
        result = co_await printing;
    } catch (...) {
        error = std::current_exception();
    }
    // Free the key before the next job starts (completing the marker resumes it inline).
    state->keys.remove(key);
    marker.complete();
    if (error) std::rethrow_exception(error);
    co_return result;
}

}  // namespace marvo
