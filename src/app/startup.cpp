/*
 * Runs the program's start-up as a chain of coroutines and ends it early when the program closes.
 * startUp records the run in `running` and awaits startUpSequence, which prepares files, logging
 * and the updater, takes the database's lock and hands guardedBody to runGuarded. guardedBody
 * builds the root scope, resumes a session where it can and puts the root view into the window.
 * Failures in either part lead to showStartupError, while a cancellation ends the run without an
 * error view. stop cancels the run's token and turns a local event loop until the run has ended or
 * its time is up.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QMainWindow>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>

#include "app/debug_menu.h"
#include "core/di/database_open_exception.h"
#include "app/di/app_modules.h"
#include "composition/root_composition.h"
#include "core/presentation/app_router.h"
#include "app/environment_file.h"
#include "app/marvo_app.h"
#include "app/startup_error_app.h"
#include "app/window_lifecycle_guard.h"
#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/database_file_lock.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/drift_hydrated_storage.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/network_log_service.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/app_paths.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/file_permissions.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/services/session/session_engine.h"
#include "core/services/session/session_resume.h"
#include "core/services/session/session_scope_controller.h"
#include "core/services/workers/compute_worker.h"
#include "database/app_db/app_db.h"
#include "features/app_update/public/app_update_bloc.h"
#include "features/desktop_update/di/desktop_update_startup.h"
#include "features/desktop_update/public/desktop_update_controller.h"
#include "features/desktop_update/public/desktop_update_cubit.h"
#include "features/desktop_update/public/presentation/desktop_update_screens.h"

namespace marvo::startup {
namespace {

void debugConsole(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

// The stack of a C++ exception is not kept; the texts keep their place for it.
const QString noStackTrace;

// The start-up under way, which the program's end stops and waits for before the scopes go: its
// steps use the root scope's services (the migration's rungs resume into the settings).
struct StartupRun {
    // Its token goes to Steps and on to the migration, so one cancel reaches both.
    CancellationSource stop;
    // Completed by startUp after success and failure alike; stop() waits on it.
    Completer<> ended;
};
// Set by startUp and cleared when that same run ends; null means that no start-up is under way.
std::shared_ptr<StartupRun> running;

// Begins each step: a start-up the program's end has stopped goes no further (CancelledException).
class Steps {
public:
    Steps(std::function<void(const QString&)> recorder, CancellationToken stop)
        : _recorder(std::move(recorder)), _stop(std::move(stop)) {}
    // The token is checked before the name is recorded, so a stopped run records no further step.
    // A step already at work is not cut short by this; the stop shows when the next one begins.
    void operator()(const char* name) const {
        _stop.throwIfCancelled();
        if (_recorder) _recorder(QString::fromLatin1(name));
    }
    [[nodiscard]] const CancellationToken& stop() const { return _stop; }

private:
    std::function<void(const QString&)> _recorder;
    CancellationToken _stop;
};

// An exception_ptr shows its type only when rethrown, so it is thrown and caught here at once.
// `failure` must not be null, which the callers check first.
bool stoppedByTheEnd(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The legacy object store's migration. A failure is printed and reported; it ends start-up
// except in the legacy distribution. The program's end stops it between two rungs, which is no
// failure.
QCoro::Task<> appMigration(ServiceLocator& locator, CancellationToken stop) {
    // A scope without an AppDB has nothing to migrate, and start-up goes on.
    if (!locator.isRegistered<AppDB>()) co_return;
    std::exception_ptr failure;
    try {
        auto migration = locator.get<AppDB>()->performMigrationDB(stop);
        co_await std::move(migration);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Tested before the reporting below, so that closing the program during the migration is not
    // reported as a crash. The cancellation travels on to runGuarded, which ends quietly.
    if (stoppedByTheEnd(failure)) std::rethrow_exception(failure);
    debugConsole(QStringLiteral("Migration error: ") + NetworkLogSanitizer::safeError(failure) + QStringLiteral("\nStacktrace: ") +
                 noStackTrace);
    CrashReporter::captureException(failure, QStringLiteral("performMigrationDB"));
    if (DesktopDistributionInfo::current != DesktopDistribution::legacy) std::rethrow_exception(failure);
}

// The guarded body, strictly in this order.
QCoro::Task<> guardedBody(HostChannels* channels, QPointer<QMainWindow> window, PackageInfo package,
                          QPointer<WindowLifecycleGuard> lifecycle, ServiceLocator* locator,
                          std::shared_ptr<SecureStore> secureStore, Steps step,
                          std::shared_ptr<VelopackDesktopUpdateRepository> updates) {
    // No work belongs to this name here; the call still records it and looks for a stop.
    step("analytics and remote configuration");
    step("desktop update controller");
    // showStartupError offers its update panel only when desktopUpdateController() has something
    // to give, so this stands ahead of the environment file and the root composition, whose
    // failures can then be answered with an update.
    auto building = buildDesktopUpdateController(std::move(updates), channels, environmentFilePath());
    co_await building;
    step("compute worker");
    if (!ComputeWorker::instance()) ComputeWorker::initialize();
    step("preference store");  // the settings live in the database: nothing to repair here
    step("environment file");
    // Throws when the file cannot be used; startupErrorMessage then names its path to the user.
    EnvConfig env = loadEnvironment();
    step("window manager");
    preventWindowClose(lifecycle);
    step("root composition");
    // `env` and `secureStore` are moved away here, so no later step may read them.
    QCoro::Task<> composition = configureRootScope(*locator, std::move(env), package, std::move(secureStore), channels);
    co_await composition;
    step("session start log");
    // The shared pointer returned by tryGet lives to the end of this statement, which keeps the
    // bare pointer valid during the call.
    logSessionStart(package, locator->tryGet<DeviceInfoService>().get());
    // The window can go during any of the waits above. Without it the remaining steps, the
    // migration and the session among them, are skipped and the run counts as ended, not failed.
    if (!window) co_return;
    step("window title");
    setWindowTitle(*window, package);
    step("localisation");
    initLocalization();
    step("saved screen state");
    co_await installSavedScreenState(*locator);
    step("debug proxy");
    co_await initializeDebugProxy(*locator);
    step("connectivity");
    locator->get<ConnectivityService>()->start();
    step("legacy migration");
    // The token goes in as well, because this one step can be long and has its own points at which
    // to stop.
    co_await appMigration(*locator, step.stop());
    step("analytics client");
    AnalyticsService::bind(locator->get<LocalStorage>(), locator->tryGet<DeviceInfoService>());
    AnalyticsService::setEnabled(true);
    step("crash report user");
    const std::shared_ptr<LocalStorage> settings = locator->get<LocalStorage>();
    CrashReporter::setUser(settings->userId());
    step("session resume");
    // Awaited before the root view is built, so that a session that can be resumed has begun by
    // the time MarvoApp receives the controller.
    if (session_resume::canResume(*settings, *locator->get<KeyValueStore>())) {
        co_await locator->get<SessionScopeController>()->begin();
    }
    step("application settings");
    const QString locale = co_await startLocale(*locator);
    // Looked at again because the steps since the last check have waited too, and the window is
    // dereferenced below.
    if (!window) co_return;
    step("root view");
    showRootView(*window, withDesktopUpdater(desktopUpdateController(), buildRootView(locale, *locator)));
}

}  // namespace

// Tightens what earlier runs left behind; files created from now on are covered by
// restrictNewFiles in runApp. It runs before initLogger, so Log::logFolder() is asked for before
// the log has been started.
void protectDataFiles() {
    const QString documents = AppPaths::documentsDir();
    // The documents folder is the user's own; only what the program keeps in it is tightened.
    const QDir folder(documents);
    // Takes a file named marvo.db or .marvo.db but not a folder named marvo_logs, since folders
    // are not asked for. Hidden is needed for the names that begin with a dot, which Qt otherwise
    // leaves out on Unix.
    for (const QString& name : folder.entryList({QStringLiteral("marvo*"), QStringLiteral(".marvo*")},
                                                QDir::Files | QDir::Hidden | QDir::System)) {
        file_permissions::makePrivateFile(folder.filePath(name));
    }
    file_permissions::makePrivateTree(Log::logFolder());
    file_permissions::makePrivateTree(folder.filePath(QStringLiteral("network_logs")));
    file_permissions::makePrivateTree(AppPaths::appDataDir());
}

void initLogger() { Log::init(); }

QCoro::Task<> initializeNetworkCapture() {
    NetworkDebugger::installInLog();
    co_await Log::initializeNetwork();
}

WindowLifecycleGuard* createWindowLifecycle(QMainWindow& window) {
    return new WindowLifecycleGuard(window, NetworkDebugger::processFiles());
}

// startupErrorMessage asks environmentFilePath() again instead of being given the path, so both
// must keep using that function for the message to name the file that was tried.
EnvConfig loadEnvironment() { return loadEnvironmentFile(environmentFilePath()); }

// Null is a normal case: the guard is made only when the window is still there, and the QPointer
// that holds it empties when the guard is destroyed.
void preventWindowClose(WindowLifecycleGuard* lifecycle) {
    if (lifecycle) lifecycle->preventClose();
}

QCoro::Task<> configureRootScope(ServiceLocator& locator, EnvConfig env, PackageInfo package,
                                 std::shared_ptr<SecureStore> secureStore, HostChannels* channels) {
    RootCompositionOptions options;
    options.env = std::move(env);
    options.appVersion = package.version;
    options.buildNumber = package.buildNumber;
    options.secureStore = std::move(secureStore);
    options.channels = channels;
    QCoro::Task<> composition = configureDependencies(std::move(options), locator, appModules());
    co_await composition;
}

PackageInfo readPackageInfo() {
    // The build must define both macros as string literals, as QStringLiteral accepts nothing
    // else. Nothing is read at run time, so this can be called before any other step.
    return PackageInfo{QStringLiteral(MARVO_VERSION), QStringLiteral(MARVO_BUILD_NUMBER)};
}

// `device` may be null; the system's name and the host's name then come from Qt.
void logSessionStart(const PackageInfo& package, const DeviceInfoService* device) {
    Log::logSessionStart(package.version, package.buildNumber, device ? device->osVersion() : QSysInfo::prettyProductName(),
                         device ? device->computerName() : QSysInfo::machineHostName());
}

// Version 2.1.0 with build 15 gives "MARVO 2.0 Desktop (2.1.0+15)"; the 2.0 is fixed text and does
// not follow the version.
QString windowTitle(const PackageInfo& package) {
    return QStringLiteral("MARVO 2.0 Desktop (") + package.version + QLatin1Char('+') + package.buildNumber +
           QLatin1Char(')');
}

void setWindowTitle(QMainWindow& window, const PackageInfo& package) { window.setWindowTitle(windowTitle(package)); }

void initLocalization() { Localization::initialize(); }

// Needs the root scope, which provides the DAO, and has to run before anything that reads
// HydratedStorage::instance().
QCoro::Task<> installSavedScreenState(ServiceLocator& locator) {
    const std::shared_ptr<HydratedStateDao> dao = locator.get<HydratedStateDao>();
    std::unique_ptr<DriftHydratedStorage> built = co_await DriftHydratedStorage::build(*dao);
    std::shared_ptr<HydratedStorage> storage = std::move(built);
    // The global instance is a bare pointer and owns nothing; the scope's registration below keeps
    // the storage alive.
    HydratedStorage::setInstance(storage.get());
    locator.registerSingleton<HydratedStorage>(storage, {}, [](HydratedStorage& gone) {
        // Clears the global pointer only while it still points to the storage that is going, so
        // one set in the meantime stays in place.
        if (HydratedStorage::instance() == &gone) HydratedStorage::setInstance(nullptr);
    });
}

QCoro::Task<> initializeDebugProxy(ServiceLocator& locator) {
    // The accessor resolves at each use, so the proxy setting follows the root scope's database.
    DebugProxyService::Resolver resolver = [&locator] { return locator.tryGet<DebugProxySettingsSource>().get(); };
    // The resolver holds the locator by reference, so the locator must outlive every use the proxy
    // service makes of it.
    co_await DebugProxyService::initialize(std::move(resolver));
}

QCoro::Task<QString> startLocale(ServiceLocator& locator) {
    // This copy of the shared pointer keeps the DAO alive across the wait below.
    const std::shared_ptr<AppSettingsDao> settings = locator.get<AppSettingsDao>();
    QString code = co_await settings->readLocaleCode();
    // With nothing stored the program starts in "ru", so the returned code is not empty.
    if (code.isEmpty()) code = QStringLiteral("ru");
    co_return code;
}

// Returns a view without a parent; it belongs to the caller until showRootView hands it to the
// window. The routes keep references to `locator`, so the view has to go before the locator does.
QWidget* buildRootView(const QString& locale, ServiceLocator& locator) {
    // Set before the view exists, because MarvoApp's constructor already navigates to its first
    // page.
    Localization::setLocale(locale);
    auto* app = new MarvoApp(locator.get<SessionScopeController>(),
                             [&locator](AppRouter& router) { installRoutes(router, locator, appModules()); });
    // The legacy distribution asks its version file once per run.
    if (DesktopDistributionInfo::current == DesktopDistribution::legacy) {
        // A check that cannot be built is logged and nothing more, as the root view works without
        // it.
        try {
            if (auto updates = locator.tryGet<app_update::AppUpdateBloc>()) updates->add(app_update::CheckNewVersion{});
        } catch (...) {
            Log::e(QStringLiteral("The version check could not be built"), std::current_exception());
        }
    }
    // The menu opens only for a user with its permission, so the track switch under its title is
    // offered to exactly those users.
    installDebugMenu(*app, locator, [](QWidget* parent) -> QWidget* {
        const std::shared_ptr<DesktopUpdateCubit>& updater = desktopUpdateController();
        // Without an updater there is nothing to switch, and the menu gets no widget.
        if (!updater) return nullptr;
        return new DesktopUpdateTrackSwitch(updater.get(), true, parent);
    });
    return app;
}

// QMainWindow takes ownership of the view and deletes the central widget it replaces.
void showRootView(QMainWindow& window, QWidget* view) { window.setCentralWidget(view); }

// Picks the text first by the exception's type, then by whether the database calls its file
// unusable, and falls back to a general text. The specific texts name a file or folder, so the
// user knows where to look.
QString startupErrorMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EnvironmentFileException&) {
        return Localization::text(QStringLiteral("STARTUP_ERROR_ENVIRONMENT_FILE"),
                                  {{QStringLiteral("path"), environmentFilePath()}});
    } catch (const DatabaseOpenException& e) {
        return Localization::text(QStringLiteral("STARTUP_ERROR_DATABASE_FILE"), {{QStringLiteral("path"), e.path()}});
    } catch (const FolderNotWritableException& e) {
        const FolderWriteProblem& problem = e.problem();
        switch (problem.kind) {
            case FolderWriteProblem::Kind::noSpace:
                return Localization::text(QStringLiteral("STARTUP_ERROR_FOLDER_NO_SPACE"), {{QStringLiteral("path"), problem.folder}});
            case FolderWriteProblem::Kind::noAccess:
                return Localization::text(QStringLiteral("STARTUP_ERROR_FOLDER_NO_ACCESS"), {{QStringLiteral("path"), problem.folder}});
            // Leaves the switch for the text below, the only folder text that also carries the
            // system's reason.
            case FolderWriteProblem::Kind::other: break;
        }
        return Localization::text(QStringLiteral("STARTUP_ERROR_FOLDER_OTHER"),
                                  {{QStringLiteral("path"), problem.folder}, {QStringLiteral("reason"), problem.reason}});
    } catch (...) {
    }
    // Exceptions of the types not named above arrive here. A damaged or foreign file can surface
    // as another database error, so the database itself is asked to judge it.
    if (MarvoSqliteDatabase::describesUnusableDatabaseFile(error)) {
        return Localization::text(QStringLiteral("STARTUP_ERROR_DATABASE_FILE"),
                                  {{QStringLiteral("path"), MarvoSqliteDatabase::defaultDatabaseFile()}});
    }
    // When no log file is known the text shows the bare name marvo_logs instead of a path.
    const std::optional<QString> log = Log::logFilePath();
    return Localization::text(QStringLiteral("STARTUP_ERROR_GENERAL"),
                              {{QStringLiteral("path"), log.value_or(QStringLiteral("marvo_logs"))}});
}

void showStartupError(const QPointer<QMainWindow>& window, const std::exception_ptr& error, const QString& where) {
    // Logged before the window is checked, so that the failure is kept even when there is nowhere
    // left to show it.
    Log::e(where, error, noStackTrace);
    if (!window) return;
    const QLocale system = QLocale::system();
    // Start-up may have failed before its own localisation step or before the saved language was
    // read, so the texts are set up here from the system's language.
    Localization::initialize(StartupErrorApp::localeFor(system));
    auto* view = new StartupErrorApp(startupErrorMessage(error), system);
    // A broken release can still be updated from here.
    const std::shared_ptr<DesktopUpdateCubit>& updater = desktopUpdateController();
    if (updater) view->addBelowMessage(new DesktopUpdateRecoveryPanel(*updater));
    window->setCentralWidget(withDesktopUpdater(updater, view));
}

// Awaits `body` and turns what it throws into a report and an error view, so the failure itself
// goes no further. `body` is taken by value: the coroutine's frame keeps the closure alive through
// the wait.
QCoro::Task<> runGuarded(QPointer<QMainWindow> window, std::function<QCoro::Task<>()> body) {
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Comes first, since a close during start-up should leave neither a crash report nor an error
    // view.
    if (stoppedByTheEnd(failure)) {
        Log::i(QStringLiteral("App: start-up stopped; the program is closing"));
        co_return;
    }
    debugConsole(QStringLiteral("Error: ") + NetworkLogSanitizer::safeError(failure) + QStringLiteral("\nStackTrace: ") +
                 noStackTrace);
    CrashReporter::captureException(failure, QStringLiteral("start-up"));
    showStartupError(window, failure, QStringLiteral("Start-up failed"));
}

namespace {

QCoro::Task<> startUpSequence(HostChannels* channels, QPointer<QMainWindow> window, StartupOptions options,
                              CancellationToken stopped) {
    // Declared outside the try block because the guarded body captures them after it.
    PackageInfo package;
    QPointer<WindowLifecycleGuard> lifecycle;
    std::shared_ptr<VelopackDesktopUpdateRepository> updates;
    std::exception_ptr failure;
    const Steps step(options.recorder, stopped);
    try {
        step("http overrides");  // every HTTP client passes through the debug proxy's configurer
        step("view binding");
        step("data files");
        protectDataFiles();
        step("logger");
        initLogger();
        step("network capture");
        co_await initializeNetworkCapture();
        step("window lifecycle");
        if (window) lifecycle = createWindowLifecycle(*window);
        step("screen controller observer");
        step("self-update framework");
        // Calls readPackageInfo() directly, as `package` is filled only in the next step.
        auto opening = openDesktopUpdater(readPackageInfo().version, environmentFilePath());
        updates = co_await opening;
        step("package information");
        package = readPackageInfo();
        step("crash reporter");
        CrashReporter::init({QStringLiteral("marvo_desktop@") + package.version + QLatin1Char('+') + package.buildNumber,
                             QStringLiteral("production")});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && stoppedByTheEnd(failure)) {
        Log::i(QStringLiteral("App: start-up stopped; the program is closing"));
        co_return;
    }
    if (failure) {
        // Unlike runGuarded, this sends nothing to CrashReporter: its init is the last step of the
        // block that failed and may not have run.
        debugConsole(QStringLiteral("Fatal Pre-Initialization Error: ") + NetworkLogSanitizer::safeError(failure) +
                     QLatin1Char('\n') + noStackTrace);
        showStartupError(window, failure, QStringLiteral("Fatal Pre-Initialization Error"));
        co_return;
    }
    // One program per documents folder: a second start leaves the running one's database alone.
    // A lock that cannot be written is no sign of another program: a full or read-only folder is
    // named as such.
    const QString databaseFile = MarvoSqliteDatabase::defaultDatabaseFile();
    // Taken before the root composition, so that a second program leaves before it reaches the
    // database.
    if (!DatabaseFileLock::holdForProcess(databaseFile)) {
        if (std::optional<FolderWriteProblem> problem = DatabaseFileLock::writeProblem(databaseFile)) {
            const FolderNotWritableException cannotWrite(std::move(*problem));
            debugConsole(QString::fromUtf8(cannotWrite.what()));
            // Wrapped as an exception so that startupErrorMessage finds the folder's text by its
            // type.
            showStartupError(window, std::make_exception_ptr(cannotWrite), QStringLiteral("Start-up failed"));
            co_return;
        }
        debugConsole(QStringLiteral("MARVO is already running"));
        Log::i(QStringLiteral("MARVO is already running; this start ends"));
        // Queued because this can run before the main loop has started, and exit() has no effect
        // on a loop that is not running yet.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        co_return;
    }
    // Options may bring a locator of their own; endApp resets only the shared instance.
    ServiceLocator* locator = options.locator ? options.locator : &ServiceLocator::instance();
    // A named body: GCC 12 destroys a class temporary built inside a co_await expression twice.
    std::function<QCoro::Task<>()> body = [channels, window, package, lifecycle, locator,
                                           secure = std::move(options.secureStore), step, updates] {
        return guardedBody(channels, window, package, lifecycle, locator, secure, step, updates);
    };
    co_await runGuarded(window, std::move(body));
}

}  // namespace

QCoro::Task<> startUp(HostChannels* channels, QPointer<QMainWindow> window, StartupOptions options) {
    // Shared with stop(), which may still hold the run after this coroutine has finished.
    const auto run = std::make_shared<StartupRun>();
    running = run;
    std::exception_ptr failure;
    try {
        auto sequence = startUpSequence(channels, std::move(window), std::move(options), run->stop.token());
        co_await std::move(sequence);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must happen before the rethrow: without it stop() would wait out its whole bound after a
    // failed run.
    run->ended.complete();
    // Clears only its own entry, so that a later run recorded in the meantime is not lost.
    if (running == run) running.reset();
    if (failure) std::rethrow_exception(failure);
}

// Returns true when no start-up is under way or it ended within `bound`, false when time ran out.
// Blocks the caller but keeps events moving, which the waiting steps need in order to finish.
bool stop(std::chrono::milliseconds bound) {
    const std::shared_ptr<StartupRun> run = running;
    if (!run || run->ended.isCompleted()) return true;
    // Only a request: the step at work goes on to its own end or its next look at the token.
    run->stop.cancel();
    Log::i(QStringLiteral("App: the program is closing during start-up; waiting for its step to end"));
    QEventLoop loop;
    // Outlives the wait when start-up does not end in time: it must not reach the loop then.
    auto wait = [](Completer<> ended, QPointer<QEventLoop> loop) -> QCoro::Task<> {
        co_await ended.future();
        if (loop) loop->quit();
    };
    // The loop is the timer's context object, so a timer still pending goes with the loop when
    // start-up ends first.
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    // The loop is passed as a parameter, not captured, because a coroutine keeps its parameters
    // while the closure's captures go with the closure.
    auto waiting = wait(run->ended, QPointer<QEventLoop>(&loop));
    // The run may have ended already, and a quit() sent before exec() is lost: the loop would then
    // turn until the timer fires.
    if (!run->ended.isCompleted()) loop.exec();
    // The timer and the finished run both quit the loop, so the run itself is asked which it was.
    // With endApp's 10 s the warning below speaks of 10000 ms.
    if (run->ended.isCompleted()) return true;
    Log::w(QStringLiteral("App: start-up did not end within %1 ms of the program's end").arg(bound.count()));
    return false;
}

}  // namespace marvo::startup
