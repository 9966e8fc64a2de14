#pragma once

#include <QString>

#include <exception>

namespace marvo {

// Crash reports and product analytics. This build has the local form only: events go to the
// application log. Nothing personal is written (no user name, company or computer name), and
// there are no screenshots or session replays.
class CrashReporter {
public:
    struct Settings {
        QString release;      // "marvo_desktop@" + version + "+" + build number
        QString environment;  // "production"
    };
    static void init(Settings settings);
    [[nodiscard]] static bool isInitialized();
    // An error the program could not handle; `where` says what was running.
    static void captureException(const std::exception_ptr& error, const QString& where);
    // The signed-in user, by id only.
    static void setUser(const QString& userId);
    // Tests.
    static void reset();
};

// Product-analytics events, sent only against the production server environment.
class AnalyticsService {
public:
    static void setEnabled(bool enabled);
    // Drops the event unless `serverType` is "PROD" (or empty, which counts as production).
    static void sendEvent(const QString& serverType, const QString& name, const QString& subEventName = {});
};

}  // namespace marvo
