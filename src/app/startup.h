#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QMainWindow;
class QWidget;

namespace marvo {

class HostChannels;

// The application's version text and build number.
struct PackageInfo {
    QString version;
    QString buildNumber;
};

// The start-up sequence, one function per step, so that later steps slot in where they belong.
namespace startup {

// Pre-initialisation.
void initLogger();
PackageInfo readPackageInfo();

// Guarded body.
void logSessionStart(const PackageInfo& package);
void setWindowTitle(QMainWindow& window, const PackageInfo& package);
void initLocalization();
QString startLocale();
QWidget* buildRootView(const QString& locale);
void showRootView(QMainWindow& window, QWidget* view);

QString windowTitle(const PackageInfo& package);

// Runs the guarded body; whatever it throws ends in the start-up error view inside `window`.
QCoro::Task<> runGuarded(QPointer<QMainWindow> window, std::function<QCoro::Task<>()> body);

// The whole sequence: pre-initialisation, then the guarded body.
QCoro::Task<> startUp(HostChannels* channels, QPointer<QMainWindow> window);

}  // namespace startup
}  // namespace marvo
