#include "app/startup.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMainWindow>
#include <QSysInfo>
#include <QWidget>

#include <cstdio>
#include <exception>

#include "app/di/root_composition.h"
#include "app/environment_file.h"
#include "app/startup_error_app.h"
#include "app/window_lifecycle_guard.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/database_file_lock.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/drift_hydrated_storage.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/di/service_locator.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo::startup {
namespace {

void debugConsole(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

// What the user is shown of an error: its own text.
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void showStartupError(const QPointer<QMainWindow>& window, const QString& message) {
    if (!window) return;
    window->setCentralWidget(new StartupErrorApp(message, QLocale::system()));
}

// The stack of a C++ exception is not kept; the texts keep their place for it.
const QString noStackTrace;

// The guarded body in the order the steps depend on each other.
QCoro::Task<> guardedBody(HostChannels* channels, QPointer<QMainWindow> window, PackageInfo package,
                          QPointer<WindowLifecycleGuard> lifecycle, ServiceLocator* locator,
                          std::shared_ptr<SecureStore> secureStore) {
    Q_UNUSED(channels);  // the update framework adapter will reach the host through them
    EnvConfig env = loadEnvironment();
    preventWindowClose(lifecycle);
    QCoro::Task<> composition = configureRootScope(*locator, std::move(env), package, std::move(secureStore));
    co_await composition;
    logSessionStart(package);
    if (!window) co_return;
    setWindowTitle(*window, package);
    initLocalization();
    co_await installSavedScreenState(*locator);
    co_await initializeDebugProxy(*locator);
    const QString locale = co_await startLocale(*locator);
    if (!window) co_return;
    showRootView(*window, buildRootView(locale));
}

}  // namespace

void initLogger() { Log::init(); }

QCoro::Task<> initializeNetworkCapture() { co_await Log::initializeNetwork(); }

WindowLifecycleGuard* createWindowLifecycle(QMainWindow& window) {
    return new WindowLifecycleGuard(window, Log::networkFiles());
}

EnvConfig loadEnvironment() { return loadEnvironmentFile(environmentFilePath()); }

void preventWindowClose(WindowLifecycleGuard* lifecycle) {
    if (lifecycle) lifecycle->preventClose();
}

QCoro::Task<> configureRootScope(ServiceLocator& locator, EnvConfig env, PackageInfo package,
                                 std::shared_ptr<SecureStore> secureStore) {
    RootCompositionOptions options;
    options.env = std::move(env);
    options.appVersion = package.version;
    options.secureStore = std::move(secureStore);
    QCoro::Task<> composition = configureDependencies(std::move(options), locator);
    co_await composition;
}

PackageInfo readPackageInfo() {
    return PackageInfo{QStringLiteral(MARVO_VERSION), QStringLiteral(MARVO_BUILD_NUMBER)};
}

void logSessionStart(const PackageInfo& package) {
    Log::logSessionStart(package.version, package.buildNumber, QSysInfo::prettyProductName(),
                         QSysInfo::machineHostName());
}

QString windowTitle(const PackageInfo& package) {
    return QStringLiteral("MARVO 2.0 Desktop (") + package.version + QLatin1Char('+') + package.buildNumber +
           QLatin1Char(')');
}

void setWindowTitle(QMainWindow& window, const PackageInfo& package) { window.setWindowTitle(windowTitle(package)); }

void initLocalization() { Localization::initialize(); }

QCoro::Task<> installSavedScreenState(ServiceLocator& locator) {
    const std::shared_ptr<HydratedStateDao> dao = locator.get<HydratedStateDao>();
    std::unique_ptr<DriftHydratedStorage> built = co_await DriftHydratedStorage::build(*dao);
    std::shared_ptr<HydratedStorage> storage = std::move(built);
    HydratedStorage::setInstance(storage.get());
    locator.registerSingleton<HydratedStorage>(storage, {}, [](HydratedStorage& gone) {
        if (HydratedStorage::instance() == &gone) HydratedStorage::setInstance(nullptr);
    });
}

QCoro::Task<> initializeDebugProxy(ServiceLocator& locator) {
    // The accessor resolves at each use, so the proxy setting follows the root scope's database.
    DebugProxyService::Resolver resolver = [&locator] { return locator.tryGet<DebugProxySettingsSource>().get(); };
    co_await DebugProxyService::initialize(std::move(resolver));
}

QCoro::Task<QString> startLocale(ServiceLocator& locator) {
    const std::shared_ptr<AppSettingsDao> settings = locator.get<AppSettingsDao>();
    QString code = co_await settings->readLocaleCode();
    if (code.isEmpty()) code = QStringLiteral("ru");
    co_return code;
}

QWidget* buildRootView(const QString& locale) {
    Localization::setLocale(locale);
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("MarvoApp"));
    return view;
}

void showRootView(QMainWindow& window, QWidget* view) { window.setCentralWidget(view); }

QCoro::Task<> runGuarded(QPointer<QMainWindow> window, std::function<QCoro::Task<>()> body) {
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    debugConsole(QStringLiteral("Error: ") + NetworkLogSanitizer::safeError(failure) + QStringLiteral("\nStackTrace: ") +
                 noStackTrace);
    showStartupError(window, QStringLiteral("error: ") + errorText(failure) + QStringLiteral("\n stacktrace: ") +
                                 noStackTrace);
}

QCoro::Task<> startUp(HostChannels* channels, QPointer<QMainWindow> window, StartupOptions options) {
    PackageInfo package;
    QPointer<WindowLifecycleGuard> lifecycle;
    std::exception_ptr failure;
    try {
        initLogger();
        co_await initializeNetworkCapture();
        if (window) lifecycle = createWindowLifecycle(*window);
        package = readPackageInfo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugConsole(QStringLiteral("Fatal Pre-Initialization Error: ") + NetworkLogSanitizer::safeError(failure) +
                     QLatin1Char('\n') + noStackTrace);
        Log::e(QStringLiteral("Fatal Pre-Initialization Error"), failure, noStackTrace);
        showStartupError(window, QStringLiteral("Fatal initialization error: ") + errorText(failure));
        co_return;
    }
    // One program per documents folder: a second start leaves the running one's database alone.
    if (!DatabaseFileLock::holdForProcess(MarvoSqliteDatabase::defaultDatabaseFile())) {
        debugConsole(QStringLiteral("MARVO is already running"));
        Log::i(QStringLiteral("MARVO is already running; this start ends"));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        co_return;
    }
    ServiceLocator* locator = options.locator ? options.locator : &ServiceLocator::instance();
    // A named body: GCC 12 destroys a class temporary built inside a co_await expression twice.
    std::function<QCoro::Task<>()> body = [channels, window, package, lifecycle, locator,
                                           secure = std::move(options.secureStore)] {
        return guardedBody(channels, window, package, lifecycle, locator, secure);
    };
    co_await runGuarded(window, std::move(body));
}

}  // namespace marvo::startup
