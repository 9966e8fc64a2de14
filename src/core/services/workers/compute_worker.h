#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "core/async/completer.h"

namespace marvo {

// The worker was stopped before the job ran.
class WorkerTerminatedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shared compute worker: one background thread named "shared" that runs jobs one at a time in
// their order of arrival (decoding large answers, encoding request bodies, decoding logos). A job
// is a plain function with one argument; its result, or its error, comes back to the caller on the
// event loop. The job must not touch the caller's objects: it gets its argument by value.
class ComputeWorker : public QObject {
    Q_OBJECT
public:
    explicit ComputeWorker(QObject* parent = nullptr);
    ~ComputeWorker() override;

    // The process's worker, made by initialize(); a second initialize() fails.
    static void initialize();
    [[nodiscard]] static ComputeWorker* instance();
    // Stops the process's worker (process end, tests).
    static void shutdown();

    template <typename F, typename A>
    [[nodiscard]] QCoro::Task<std::invoke_result_t<F, A>> execute(F function, A argument) {
        using R = std::invoke_result_t<F, A>;
        Completer<R> result;
        if (_terminated) {
            result.completeError(WorkerTerminatedException("the compute worker was terminated"));
            return result.future();
        }
        QPointer<ComputeWorker> self(this);
        auto job = [self, result, function = std::move(function), argument = std::move(argument)]() mutable {
            std::function<void()> deliver;
            if (!self || self->_terminated) {
                deliver = [result] { result.completeError(WorkerTerminatedException("the compute worker was terminated")); };
            } else {
                try {
                    if constexpr (std::is_void_v<R>) {
                        function(std::move(argument));
                        deliver = [result] { result.complete(); };
                    } else {
                        auto value = std::make_shared<R>(function(std::move(argument)));
                        deliver = [result, value] { result.complete(std::move(*value)); };
                    }
                } catch (...) {
                    deliver = [result, error = std::current_exception()] { result.completeError(error); };
                }
            }
            deliverOnLoop(self, std::move(deliver));
        };
        _pool.start(std::move(job));
        return result.future();
    }

    // Lets the running job finish, fails every queued one, and refuses new ones.
    void terminate();
    [[nodiscard]] bool isTerminated() const { return _terminated; }

private:
    static void deliverOnLoop(const QPointer<ComputeWorker>& self, std::function<void()> deliver);
    QThreadPool _pool;
    std::atomic<bool> _terminated{false};
};

}  // namespace marvo
