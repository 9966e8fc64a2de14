#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/async/cancellation.h"
#include "core/async/detached.h"
#include "core/presentation/cubit.h"

namespace marvo {

// The work a page (or any other owner) starts and that must not outlive it. The owner keeps a
// scope as a member and awaits through it:
//     _tasks.start(printPreview(), QStringLiteral("ReceiptPage: preview"));
//     ...
//     auto image = co_await _tasks.guard(renderPreview(order));  // ends here if the page went
//     _preview->setPixmap(image);                                // safe: the page is alive
// Destroying the scope (with its owner) cancels its token and makes every guarded await end its
// coroutine (HandlerEnded, which start() and startDetached swallow), so no code after a guarded
// await runs against an owner that is gone. It replaces hand-kept "alive" flags.
class TaskScope {
public:
    TaskScope() = default;
    ~TaskScope() { end(); }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Ends the scope early (the owner closing before it is destroyed). Idempotent.
    void end() { _ended.cancel(); }
    [[nodiscard]] bool ended() const { return _ended.isCancelled(); }
    // Cancelled when the scope ends: for withCancellation and cancellable sleeps.
    [[nodiscard]] CancellationToken token() const { return _ended.token(); }

    // Awaits `task`; ends the awaiting coroutine if the scope ended meanwhile (a failure of the
    // task is dropped then too: nobody is left to show it to).
    template <typename T>
    [[nodiscard]] QCoro::Task<T> guard(QCoro::Task<T> task) const {
        const CancellationSource ended = _ended;  // the scope may be gone when the task is over
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(task);
            } catch (...) {
                if (!ended.isCancelled()) throw;
            }
            if (ended.isCancelled()) throw HandlerEnded();
        } else {
            std::optional<T> value;
            try {
                T result = co_await std::move(task);
                value.emplace(std::move(result));
            } catch (...) {
                if (!ended.isCancelled()) throw;
            }
            if (ended.isCancelled()) throw HandlerEnded();
            co_return std::move(*value);
        }
    }

    // Lets `task` run on without awaiting it; a failure is logged under `what`, its ending at a
    // guarded await after the scope ended is not.
    void start(QCoro::Task<> task, QString what) const { startDetached(std::move(task), std::move(what)); }

private:
    CancellationSource _ended;
};

}  // namespace marvo
