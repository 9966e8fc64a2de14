#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

namespace marvo {

// The shared compute worker for JSON conversions of large answers: one background thread, so the
// user-interface thread never parses a catalogue page. Functions run here must use only their
// argument (plain data in, plain data out); an exception they throw reaches the awaiting caller.
class JsonWorker {
public:
    static QThreadPool& pool();

    // Not a coroutine itself: the function is handed to the pool before anything suspends, so no
    // coroutine frame ever owns (and destroys) a copy of what the worker uses.
    template <typename F>
    static auto execute(F fn) -> QCoro::Task<std::invoke_result_t<F>> {
        return awaitFuture(QtConcurrent::run(&pool(), std::move(fn)));
    }

private:
    template <typename R>
    static QCoro::Task<R> awaitFuture(QFuture<R> future) {
        co_await qCoro(future).waitForFinished();
        if constexpr (std::is_void_v<R>) {
            future.waitForFinished();  // rethrows an exception of the function
        } else {
            R result = future.result();  // rethrows an exception of the function
            co_return result;
        }
    }
};

}  // namespace marvo
