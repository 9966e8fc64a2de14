#include "app/run_app.h"

#include <QMainWindow>

#include "app/startup.h"
#include "core/async/detached.h"

namespace marvo {

void runApp(HostChannels& channels, QMainWindow& window) {
    startDetached(startup::startUp(&channels, QPointer<QMainWindow>(&window)), QStringLiteral("App: start-up"));
}

}  // namespace marvo
