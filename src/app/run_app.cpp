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

void runApp(HostChannels& channels, QMainWindow& window) { runApp(channels, window, StartupOptions{}); }

void runApp(HostChannels& channels, QMainWindow& window, StartupOptions options) {
    // Everything the program writes from here on (database, logs, captures, secrets, exports in
    // the temporary folder) is readable by this user only.
    file_permissions::restrictNewFiles();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &window, [&window] {
        // The pages hold the session's services (the sale page hands its empty order back as it
        // goes): they go first, while those still stand, as they do at a sign-out. The host
        // destroys the window itself only after the loop, when the scopes are gone.
        delete window.takeCentralWidget();
        endApp();
    });
    // The one application stylesheet (fonts, text styles, tones, surfaces) before any page is built.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) AppStyle::install(*app);
    handleTerminationSignals(window);
    startDetached(startup::startUp(&channels, QPointer<QMainWindow>(&window), std::move(options)), QStringLiteral("App: start-up"));
}

void endApp() {
    // A start-up still under way uses the root scope's services after its every wait.
    startup::stop(std::chrono::seconds(10));
    ServiceLocator::instance().reset();
    finishDisposals(5000);
    ComputeWorker::shutdown();
}

}  // namespace marvo
