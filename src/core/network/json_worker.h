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

    template <typename F>
    static auto execute(F fn) -> QCoro::Task<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        auto future = QtConcurrent::run(&pool(), std::move(fn));
        if constexpr (std::is_void_v<R>) {
            co_await future;
            future.waitForFinished();  // rethrows an exception of the function
        } else {
            R result = co_await future;
            co_return result;
        }
    }
};

}  // namespace marvo
