#include "app/window_lifecycle_guard.h"

#include <QCloseEvent>
#include <QMainWindow>

#include "core/async/detached.h"
#include "core/debugging/diagnostic_window_lifecycle.h"

namespace marvo {
namespace {

QCoro::Task<> closeAfterFlush(std::shared_ptr<DiagnosticWindowLifecycle> lifecycle) {
    co_await lifecycle->onWindowClose();
}

}  // namespace

WindowLifecycleGuard::WindowLifecycleGuard(QMainWindow& window, FileLogWorker* networkFiles)
    : QObject(&window),
      _window(&window),
      _lifecycle(std::make_shared<DiagnosticWindowLifecycle>(networkFiles, [guard = QPointer(this)] {
          if (guard) guard->releaseWindow();
      })) {}

WindowLifecycleGuard::~WindowLifecycleGuard() = default;

void WindowLifecycleGuard::preventClose() {
    if (_preventing || !_window) return;
    _preventing = true;
    _window->installEventFilter(this);
}

bool WindowLifecycleGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _window || event->type() != QEvent::Close || _released) return QObject::eventFilter(watched, event);
    event->ignore();
    // The observer flushes once; a second close request while it does so is simply held back.
    startDetached(closeAfterFlush(_lifecycle), QStringLiteral("App: flushing the network log before closing"));
    return true;
}

void WindowLifecycleGuard::releaseWindow() {
    _released = true;
    // On a later turn of the loop: when the flush had nothing to write, this runs inside the very
    // close request being held back, and the window would ignore a nested close.
    QMetaObject::invokeMethod(
        this, [window = _window] { if (window) window->close(); }, Qt::QueuedConnection);
}

}  // namespace marvo
