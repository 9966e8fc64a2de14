#pragma once

#include <QString>

#include <exception>
#include <memory>

namespace marvo {

class DeviceInfoService;
class LocalStorage;

// Crash reports and product analytics. This build has the local form only: reports and events go
// to the application log. No name of a person is written (users appear by id only), and there
// are no screenshots or session replays.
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

// Product-analytics events and the analytics profile, only against the production server
// environment. This build has no analytics network service: each event is one JSON line in the
// application log, "Analytics: " followed by {"event": name, "properties": {"time", "company",
// "os", "computer_name", "app_version", "user_id"}}; the profile one line "Analytics: profile "
// followed by {"user_id", "company"}.
class AnalyticsService {
public:
    static void setEnabled(bool enabled);
    // Where the properties come from (the stored company name and user id, the computer's name
    // and the program's version); without them each is the empty text.
    static void bind(std::shared_ptr<LocalStorage> settings, std::shared_ptr<DeviceInfoService> device);
    // Drops the event unless `serverType` is "PROD" (or empty, which counts as production). The
    // name is `name`, then "_" and the sub-event's name when one is given.
    static void sendEvent(const QString& serverType, const QString& name, const QString& subEventName = {});
    // After a login: the signed-in user (by id) and the company the later events belong to; the
    // same environment rule as for events.
    static void setProfile(const QString& serverType, const QString& userId, const QString& companyName);
    // Tests.
    static void reset();
};

}  // namespace marvo
