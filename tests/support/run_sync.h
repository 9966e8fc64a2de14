#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace marvo::test {

namespace detail {
// QCoro::waitFor never returns when the task throws (the exception is lost inside its helper
// coroutine and the nested loop is never told to quit), so the task runs inside one that catches.
template <typename T>
QCoro::Task<> catching(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& failure) {
    try {
        T value = co_await std::move(task);
        result.emplace(std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
}
inline QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}
}  // namespace detail

// Runs a task to completion on a nested event loop and returns its result (or rethrows).
template <typename T>
T runSync(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    QCoro::waitFor(detail::catching(std::move(task), result, failure));
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}
inline void runSync(QCoro::Task<> task) {
    std::exception_ptr failure;
    QCoro::waitFor(detail::catching(std::move(task), failure));
    if (failure) std::rethrow_exception(failure);
}

// Turns the event loop until `done` holds or `timeoutMs` passes; returns whether it held. Before
// each look at `done` it handles whatever is pending (for up to 10 ms), so that what a change
// posted (its page's render) has run; and when nothing is pending it sleeps until an event comes,
// or 5 ms at most (for a condition that another thread makes true without sending an event): a
// test that waits leaves the processor to the threads it waits for and to the other test
// processes, instead of polling the loop empty.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace marvo::test
