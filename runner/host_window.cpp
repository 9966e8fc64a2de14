#include "host_window.h"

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

void installAutoClose(QWidget& window) {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("MARVO_AUTOCLOSE_MS", &ok);
    if (!ok || ms < 0) return;
    QTimer::singleShot(ms, &window, [target = QPointer<QWidget>(&window)] {
        if (!target) return;
        std::printf("MARVO_AUTOCLOSE title=%s\n", target->windowTitle().toUtf8().constData());
        std::fflush(stdout);
        target->close();
    });
}

}  // namespace marvo
