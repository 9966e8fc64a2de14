#include "core/services/crash_reports/crash_reporter.h"

#include "core/services/logging/log.h"

namespace marvo {
namespace {
struct State {
    bool initialized = false;
    bool analytics = false;
    CrashReporter::Settings settings;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void CrashReporter::init(Settings settings) {
    state().settings = std::move(settings);
    state().initialized = true;
    Log::i(QStringLiteral("CrashReporter: local reports for ") + state().settings.release + QStringLiteral(" (") +
           state().settings.environment + QLatin1Char(')'));
}

bool CrashReporter::isInitialized() { return state().initialized; }

void CrashReporter::captureException(const std::exception_ptr& error, const QString& where) {
    if (!state().initialized) return;
    Log::e(QStringLiteral("CrashReporter: ") + where + QStringLiteral(" [release=") + state().settings.release +
               QLatin1Char(']'),
           error);
}

void CrashReporter::setUser(const QString& userId) {
    if (!state().initialized) return;
    Log::i(QStringLiteral("CrashReporter: user ") + (userId.isEmpty() ? QStringLiteral("(none)") : userId));
}

void CrashReporter::reset() { state() = State{}; }

void AnalyticsService::setEnabled(bool enabled) { state().analytics = enabled; }

void AnalyticsService::sendEvent(const QString& serverType, const QString& name, const QString& subEventName) {
    if (!state().analytics) return;
    if (!serverType.isEmpty() && serverType != QLatin1String("PROD")) return;
    const QString event = subEventName.isEmpty() ? name : name + QLatin1Char('_') + subEventName;
    Log::i(QStringLiteral("Analytics: ") + event);
}

}  // namespace marvo
