#include "core/async/detached.h"

#include <QEventLoop>
#include <QTimer>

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

// Disposals still running, all on the main thread.
int pendingDisposals = 0;
// The loop of finishDisposals while it waits.
QEventLoop* waitingForDisposals = nullptr;

QCoro::Task<> counted(QCoro::Task<> task, QString what) {
    ++pendingDisposals;
    co_await guarded(std::move(task), std::move(what));
    if (--pendingDisposals == 0 && waitingForDisposals) waitingForDisposals->quit();
}
}  // namespace

void startDetached(QCoro::Task<> task, QString what) {
    // The returned task is already running; dropping its handle detaches it.
    auto running = guarded(std::move(task), std::move(what));
    Q_UNUSED(running);
}

void startDisposal(QCoro::Task<> task, QString what) {
    auto running = counted(std::move(task), std::move(what));
    Q_UNUSED(running);
}

bool finishDisposals(int timeoutMs) {
    if (pendingDisposals > 0 && !waitingForDisposals) {
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        waitingForDisposals = &loop;
        loop.exec();
        waitingForDisposals = nullptr;
    }
    if (pendingDisposals > 0) Log::w(QStringLiteral("Exit: %1 disposal(s) still running").arg(pendingDisposals));
    return pendingDisposals == 0;
}

}  // namespace marvo
