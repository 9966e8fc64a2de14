#include "app/run_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>

#include "app/startup.h"
#include "app/termination_signals.h"
#include "core/async/detached.h"
#include "core/di/service_locator.h"
#include "core/services/file_permissions.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/services/workers/compute_worker.h"

namespace marvo {

void runApp(HostChannels& channels, QMainWindow& window) {
    // Everything the program writes from here on (database, logs, captures, secrets, exports in
    // the temporary folder) is readable by this user only.
    file_permissions::restrictNewFiles();
    // The root scope goes while the application object still exists: the database closes its
    // connection and the scope's Qt objects are freed before Qt is torn down.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &window, [] {
        ServiceLocator::instance().reset();
        ComputeWorker::shutdown();
    });
    // The one application stylesheet (fonts, text styles, tones, surfaces) before any page is built.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) AppStyle::install(*app);
    handleTerminationSignals(window);
    startDetached(startup::startUp(&channels, QPointer<QMainWindow>(&window)), QStringLiteral("App: start-up"));
}

}  // namespace marvo
