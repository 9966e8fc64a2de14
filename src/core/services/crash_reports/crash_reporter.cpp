/*
 * Turns crash reports and analytics calls into lines of the application log, with no network
 * traffic. Two process-wide records hold the state behind the static methods: one for crash
 * reports, filled by init, and one for analytics, filled by setEnabled and bind. Until init has
 * run, errors and user changes are dropped silently, and until setEnabled(true) so are events and
 * profiles. Analytics lines are put together as JSON text by two small helpers, so that the order
 * of the members stays fixed.
 */
#include "core/services/crash_reports/crash_reporter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "core/async/clock.h"
#include "core/local_source/local_storage.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/logging/log.h"

namespace marvo {
namespace {
struct State {
    bool initialized = false;
    CrashReporter::Settings settings;
};
struct Analytics {
    bool enabled = false;
    std::shared_ptr<LocalStorage> settings;
    std::shared_ptr<DeviceInfoService> device;
};
// Built on first use, so a call made during static initialisation still finds a complete record.
Analytics& analytics() {
    static Analytics a;
    return a;
}

// The match is exact: an empty text and "PROD" pass, "prod" does not.
bool production(const QString& serverType) { return serverType.isEmpty() || serverType == QLatin1String("PROD"); }

// One JSON text, escaped as JSON escapes it.
QString jsonText(const QString& text) {
    // QJsonDocument takes only an array or an object at the top, so the text travels in a
    // one-element array and the outer brackets are cut off: ["a\"b"] becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{QJsonValue(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A JSON object of texts with its members in the given order.
QString jsonObject(const std::vector<std::pair<const char*, QString>>& members) {
    // Joined by hand because QJsonObject sorts its keys and would lose the caller's order.
    QStringList parts;
    for (const auto& [key, value] : members) parts << jsonText(QLatin1String(key)) + QLatin1Char(':') + jsonText(value);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}
State& state() {
    static State s;
    return s;
}
}  // namespace

// A second call replaces the settings, and later reports carry the new release.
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

// The id is only logged, not kept; an empty one, as after a logout, is written as "(none)".
void CrashReporter::setUser(const QString& userId) {
    if (!state().initialized) return;
    Log::i(QStringLiteral("CrashReporter: user ") + (userId.isEmpty() ? QStringLiteral("(none)") : userId));
}

void CrashReporter::reset() { state() = State{}; }

void AnalyticsService::setEnabled(bool enabled) { analytics().enabled = enabled; }

// Shared ownership keeps both sources alive until the next bind or reset.
void AnalyticsService::bind(std::shared_ptr<LocalStorage> settings, std::shared_ptr<DeviceInfoService> device) {
    analytics().settings = std::move(settings);
    analytics().device = std::move(device);
}

void AnalyticsService::sendEvent(const QString& serverType, const QString& name, const QString& subEventName) {
    const Analytics& a = analytics();
    if (!a.enabled || !production(serverType)) return;
    const QString event = subEventName.isEmpty() ? name : name + QLatin1Char('_') + subEventName;
    const QDateTime now = Clock::instance().nowLocal();
    // The clock gives milliseconds; the added zeros make six decimals, so .123 becomes .123000.
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000");
    // Version "1.2.3" with build "45" gives "1.2.3+45"; without a device the text is empty, not a
    // lone "+".
    const QString version = a.device ? a.device->version() + QLatin1Char('+') + a.device->buildNumber() : QString();
    const QString properties = jsonObject({
        {"time", time},
        {"company", a.settings ? a.settings->companyName() : QString()},
        {"os", QStringLiteral("linux")},
        {"computer_name", a.device ? a.device->computerName() : QString()},
        {"app_version", version},
        {"user_id", a.settings ? a.settings->userId() : QString()},
    });
    // The properties are already JSON, so they go in as they are; jsonText would turn them into a
    // quoted string.
    Log::i(QStringLiteral("Analytics: {\"event\":") + jsonText(event) + QStringLiteral(",\"properties\":") + properties +
           QLatin1Char('}'));
}

// The values come from the arguments, so this works without bind.
void AnalyticsService::setProfile(const QString& serverType, const QString& userId, const QString& companyName) {
    if (!analytics().enabled || !production(serverType)) return;
    Log::i(QStringLiteral("Analytics: profile ") + jsonObject({{"user_id", userId}, {"company", companyName}}));
}

void AnalyticsService::reset() { analytics() = Analytics{}; }

}  // namespace marvo
