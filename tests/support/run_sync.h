#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace marvo::test {

// Runs a task to completion on a nested event loop and returns its result (or rethrows).
// QCoro::waitFor never leaves its loop when the task throws, so the error is caught inside and
// rethrown here.
template <typename T>
T runSync(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<T> result;
    auto guarded = [](QCoro::Task<T> t, std::exception_ptr* e, std::optional<T>* r) -> QCoro::Task<> {
        try {
            r->emplace(co_await std::move(t));
        } catch (...) {
            *e = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &error, &result));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void runSync(QCoro::Task<> task) {
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<> t, std::exception_ptr* e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            *e = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

// Spins the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace marvo::test
