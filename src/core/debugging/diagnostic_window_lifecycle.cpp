/*
 * Flushes queued network log records at two exit points that share _closing: a window close sets
 * it, so a second close does nothing and an exit request then skips its own flush.
 */
#include "core/debugging/diagnostic_window_lifecycle.h"

#include "core/debugging/file_log_worker.h"

namespace marvo {

QCoro::Task<> DiagnosticWindowLifecycle::onWindowClose() {
    if (_closing) co_return;
    _closing = true;
    std::exception_ptr failure;
    try {
        if (_fileWorker) co_await _fileWorker->flush();
    } catch (...) {
        failure = std::current_exception();
    }
    if (_destroyWindow) _destroyWindow();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> DiagnosticWindowLifecycle::didRequestAppExit() {
    if (!_closing && _fileWorker) {
        try {
            co_await _fileWorker->flush();
        } catch (...) {
        }
    }
    co_return true;
}

}  // namespace marvo
