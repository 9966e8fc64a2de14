#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace marvo::test {

// Runs a task to completion on a nested event loop and returns its result (or rethrows).
template <typename T>
T runSync(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
inline void runSync(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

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
