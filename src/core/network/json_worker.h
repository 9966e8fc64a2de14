#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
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
        using R = std::invoke_result_t<F>;
        static_assert(!std::is_void_v<R>, "conversions return a value");
        // QtConcurrent would turn any non-Qt exception into QUnhandledException; the original
        // error (a JsonDecodeError naming its key, say) travels back as it was thrown.
        return awaitFuture<R>(QtConcurrent::run(&pool(), [fn = std::move(fn)]() -> Outcome<R> {
            Outcome<R> out;
            try {
                out.value.emplace(fn());
            } catch (...) {
                out.error = std::current_exception();
            }
            return out;
        }));
    }

private:
    template <typename R>
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    template <typename R>
    static QCoro::Task<R> awaitFuture(QFuture<Outcome<R>> future) {
        // Waited as a QFuture<void>: QCoro's wait on the typed future hands back a copy of the
        // result, and a decoded page of thousands of rows would be copied and freed on the loop.
        co_await qCoro(QFuture<void>(future)).waitForFinished();
        // Taken, not copied: a decoded document can be megabytes, and a copy would run on the loop.
        Outcome<R> out = future.takeResult();
        if (out.error) std::rethrow_exception(out.error);
        co_return std::move(*out.value);
    }
};

}  // namespace marvo
