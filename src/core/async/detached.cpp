#include "core/async/detached.h"

#include <exception>

#include "core/presentation/cubit.h"
#include "core/services/logging/log.h"

namespace marvo {
namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (const HandlerEnded&) {
        // A controller's coroutine that stopped because its controller closed: no failure.
    } catch (const std::exception& e) {
        Log::e(what + ": failed", e);
    } catch (...) {
        Log::e(what + ": failed with an unknown error");
    }
}
}  // namespace

void startDetached(QCoro::Task<> task, QString what) {
    // The returned task is already running; dropping its handle detaches it.
    auto running = guarded(std::move(task), std::move(what));
    Q_UNUSED(running);
}

}  // namespace marvo
