#include "app/startup.h"

#include <QLocale>
#include <QMainWindow>
#include <QSysInfo>
#include <QWidget>

#include <cstdio>
#include <exception>

#include "app/startup_error_app.h"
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
QCoro::Task<> guardedBody(HostChannels* channels, QPointer<QMainWindow> window, PackageInfo package) {
    Q_UNUSED(channels);  // the update framework adapter will reach the host through them
    logSessionStart(package);
    if (!window) co_return;
    setWindowTitle(*window, package);
    initLocalization();
    const QString locale = startLocale();
    showRootView(*window, buildRootView(locale));
}

}  // namespace

void initLogger() { Log::init(); }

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

// The stored application settings decide the start locale once they exist; until then, Russian.
QString startLocale() { return QStringLiteral("ru"); }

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

QCoro::Task<> startUp(HostChannels* channels, QPointer<QMainWindow> window) {
    PackageInfo package;
    try {
        initLogger();
        package = readPackageInfo();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        debugConsole(QStringLiteral("Fatal Pre-Initialization Error: ") + NetworkLogSanitizer::safeError(failure) +
                     QLatin1Char('\n') + noStackTrace);
        Log::e(QStringLiteral("Fatal Pre-Initialization Error"), failure, noStackTrace);
        showStartupError(window, QStringLiteral("Fatal initialization error: ") + errorText(failure));
        co_return;
    }
    // A named body: GCC 12 destroys a class temporary built inside a co_await expression twice.
    std::function<QCoro::Task<>()> body = [channels, window, package] {
        return guardedBody(channels, window, package);
    };
    co_await runGuarded(window, std::move(body));
}

}  // namespace marvo::startup
