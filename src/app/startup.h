#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "core/config/env_config.h"

class QMainWindow;
class QWidget;

namespace marvo {

class DeviceInfoService;
class HostChannels;
class SecureStore;
class ServiceLocator;
class WindowLifecycleGuard;

// The application's version text and build number.
struct PackageInfo {
    QString version;
    QString buildNumber;
};

// What a start-up uses besides the window; the defaults are the running program's.
struct StartupOptions {
    // The root scope's locator; none means the process-wide one.
    ServiceLocator* locator = nullptr;
    // The secret store; none means the system keychain.
    std::shared_ptr<SecureStore> secureStore;
    // Told the name of each step as it begins (tests record the order; a throw fails that step).
    std::function<void(const QString& step)> recorder;
};

// The start-up sequence, one function per step, so that later steps slot in where they belong.
namespace startup {

// Pre-initialisation.
// What the program keeps (database, legacy store, logs, captures, secrets) becomes the user's
// alone, also what an earlier release left readable by others.
void protectDataFiles();
void initLogger();
QCoro::Task<> initializeNetworkCapture();
// The observer that writes the last network log records before the window closes.
WindowLifecycleGuard* createWindowLifecycle(QMainWindow& window);
PackageInfo readPackageInfo();

// Guarded body.
EnvConfig loadEnvironment();
void preventWindowClose(WindowLifecycleGuard* lifecycle);
QCoro::Task<> configureRootScope(ServiceLocator& locator, EnvConfig env, PackageInfo package,
                                 std::shared_ptr<SecureStore> secureStore, HostChannels* channels = nullptr);
void logSessionStart(const PackageInfo& package, const DeviceInfoService* device);
void setWindowTitle(QMainWindow& window, const PackageInfo& package);
void initLocalization();
QCoro::Task<> installSavedScreenState(ServiceLocator& locator);
QCoro::Task<> initializeDebugProxy(ServiceLocator& locator);
// The stored application setting's locale code ("ru" until one is stored).
QCoro::Task<QString> startLocale(ServiceLocator& locator);
// The root view over the router, which follows the session controller of `locator`.
QWidget* buildRootView(const QString& locale, ServiceLocator& locator);
void showRootView(QMainWindow& window, QWidget* view);

// What the start-up error view says about `error`, in the current language: a short text that
// names the file at fault and what the user can do. The whole error goes to the log.
QString startupErrorMessage(const std::exception_ptr& error);
// Shows the start-up error view for `error` inside `window` (the log gets the cause first).
void showStartupError(const QPointer<QMainWindow>& window, const std::exception_ptr& error, const QString& where);

QString windowTitle(const PackageInfo& package);

// Runs the guarded body; whatever it throws ends in the start-up error view inside `window`.
QCoro::Task<> runGuarded(QPointer<QMainWindow> window, std::function<QCoro::Task<>()> body);

// The whole sequence: pre-initialisation, then the guarded body.
QCoro::Task<> startUp(HostChannels* channels, QPointer<QMainWindow> window, StartupOptions options = {});

// The program's end while start-up still runs: start-up goes no further than the step under way
// (the start-up migration no further than its rung), and this turns the event loop until it has
// ended, at most `bound`, so that nothing of start-up resumes into the scopes that go next.
// Answers whether it ended in time.
bool stop(std::chrono::milliseconds bound);

}  // namespace startup
}  // namespace marvo
