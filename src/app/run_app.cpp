#include "app/run_app.h"

#include <QLabel>
#include <QMainWindow>

#include "core/services/logging/log.h"

namespace marvo {

void runApp(HostChannels& /*channels*/, QMainWindow& window) {
    Log::init();
    Log::i(QStringLiteral("App: start-up"));
    window.setWindowTitle(QStringLiteral("MARVO 2.0 Desktop (%1+%2)")
                              .arg(QStringLiteral(MARVO_VERSION), QStringLiteral(MARVO_BUILD_NUMBER)));
    window.setCentralWidget(new QLabel(&window));
    window.showMaximized();
}

}  // namespace marvo
