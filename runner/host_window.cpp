#include "host_window.h"

#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace marvo {

void placeOnScreen(QWidget& window, const QScreen* screen) {
    if (!screen) return;
    window.setGeometry(screen->geometry());
}

namespace {

// Start-up has shown its first view (the root view or the error view) in the window.
bool startUpFinished(QWidget* window) {
    auto* main = qobject_cast<QMainWindow*>(window);
    return !main || main->centralWidget() != nullptr;
}

void closeWhenStarted(QPointer<QWidget> target, int waitedMs) {
    if (!target) return;
    // Start-up under a loaded machine may take a while; the wait is bounded so the hook always ends the program.
    constexpr int pollMs = 50;
    constexpr int maxWaitMs = 60000;
    if (!startUpFinished(target) && waitedMs < maxWaitMs) {
        QTimer::singleShot(pollMs, target, [target, waitedMs] { closeWhenStarted(target, waitedMs + pollMs); });
        return;
    }
    std::printf("MARVO_AUTOCLOSE title=%s\n", target->windowTitle().toUtf8().constData());
    std::fflush(stdout);
    target->close();
}

}  // namespace

void installAutoClose(QWidget& window) {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("MARVO_AUTOCLOSE_MS", &ok);
    if (!ok || ms < 0) return;
    QTimer::singleShot(ms, &window, [target = QPointer<QWidget>(&window)] { closeWhenStarted(target, 0); });
}

}  // namespace marvo
