#include "app/run_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/startup.h"
#include "app/termination_signals.h"
#include "core/async/detached.h"
#include "core/database_sqlite/database_file_lock.h"
#include "core/di/service_locator.h"
#include "core/services/file_permissions.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/services/workers/compute_worker.h"

namespace marvo {
namespace {

// The program's end takes at most this long, whatever is left on its threads: its own steps are
// bounded each (a start-up stopped within 10 s, the session's services gone within 5 s) but wait
// for threads that may not come back (the database's last job, the compute worker's).
constexpr std::chrono::seconds endBound{20};
// After those steps only Qt's own end is left, which waits for every task of the shared pool.
constexpr std::chrono::seconds poolBound{5};

// Ends the process here and now as a close does (status 0), without the work still left on its
// threads: what was stored is whole in the database's file (a transaction left unfinished there is
// rolled back at its next opening), the log's file holds every line written, and the database's
// lock goes, so that the next start takes it.
[[noreturn]] void endNow(const char* why) {
    std::fprintf(stderr, "App: the program ends without the work still left on its threads (%s)\n", why);
    DatabaseFileLock::releaseHeldForProcess();
    std::fflush(nullptr);
    std::_Exit(0);
}

// Ends the process with endNow at `endBound` from the end's start unless the end has come through
// its steps by then. Its thread only waits, so it does not hold the process at its own end.
class EndDeadline {
public:
    static void start() {
        EndDeadline& d = instance();
        const std::lock_guard lock(d._mutex);
        d._armed = true;
        d._by = std::chrono::steady_clock::now() + endBound;
        if (!d._watching) {
            d._watching = true;
            std::thread([&d] { d.watch(); }).detach();
        }
        d._changed.notify_all();
    }
    static void callOff() {
        EndDeadline& d = instance();
        const std::lock_guard lock(d._mutex);
        d._armed = false;
        d._changed.notify_all();
    }

private:
    // Never destroyed: its thread may still be waiting while the process's statics go.
    static EndDeadline& instance() {
        static auto* deadline = new EndDeadline;
        return *deadline;
    }
    void watch() {
        std::unique_lock lock(_mutex);
        for (;;) {
            if (!_armed) {
                _changed.wait(lock);
            } else if (_changed.wait_until(lock, _by) == std::cv_status::timeout && _armed &&
                       std::chrono::steady_clock::now() >= _by) {
                lock.unlock();
                endNow("the end's steps still wait for them");
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    bool _armed = false;
    bool _watching = false;
    std::chrono::steady_clock::time_point _by;
};

}  // namespace

void runApp(HostChannels& channels, QMainWindow& window) { runApp(channels, window, StartupOptions{}); }

void runApp(HostChannels& channels, QMainWindow& window, StartupOptions options) {
    // Everything the program writes from here on (database, logs, captures, secrets, exports in
    // the temporary folder) is readable by this user only.
    file_permissions::restrictNewFiles();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &window, [&window] {
        EndDeadline::start();
        // The pages hold the session's services (the sale page hands its empty order back as it
        // goes): they go first, while those still stand, as they do at a sign-out. The host
        // destroys the window itself only after the loop, when the scopes are gone.
        delete window.takeCentralWidget();
        endApp();
        // A task of the shared pool that never returns (a file or a printer that never answers)
        // would keep the process, and the database's lock with it, for good.
        QThreadPool* pool = QThreadPool::globalInstance();
        if (!pool->waitForDone(int(std::chrono::milliseconds(poolBound).count()))) {
            Log::w(QStringLiteral("App: %1 task(s) of the shared pool still running %2 s after the end's steps")
                       .arg(pool->activeThreadCount())
                       .arg(poolBound.count()));
            endNow("a task of the shared pool");
        }
        EndDeadline::callOff();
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
