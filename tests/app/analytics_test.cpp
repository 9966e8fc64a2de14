// Product analytics in its local form: each event one JSON line in the application log, with the
// properties read from the settings and the device facts at the time of the event.

#include <gtest/gtest.h>

#include <cstring>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/record/json_codec.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

using namespace marvo;

namespace {

// The analytics lines logged since `from` (an index into the history), without their prefix.
std::vector<QString> analyticsLines(std::size_t from) {
    // An index at or past the end of the history gives an empty list, which is how the tests see
    // that nothing was recorded.
    std::vector<QString> out;
    const auto& history = Log::viewer().history();
    // Starting at the caller's index leaves out what was logged earlier, and lines without the
    // prefix are skipped, so other logging during a test does not change the counts.
    for (std::size_t i = from; i < history.size(); ++i)
        if (history[i].message.startsWith(QLatin1String("Analytics: ")))
            out.push_back(history[i].message.mid(int(std::strlen("Analytics: "))));
    return out;
}

// Binds the static AnalyticsService to real settings over a temporary database, with fixed device
// facts and a fixed clock. Members are destroyed in reverse order, so the settings go before the
// store and the secure store they were created with, and the database goes last.
struct Workstation {
    test::TempDatabase t;
    std::unique_ptr<KeyValueStore> store;
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> settings;
    std::shared_ptr<DeviceInfoService> device;
    // The milliseconds are set on purpose: 14:05:09.123 must come out as 14:05:09.123000, padded
    // to six digits.
    test::FakeClock clock{QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9, 123))};
    std::size_t from = 0;

    Workstation() {
        Log::shutdown();  // a history of this test's own lines (it keeps only the latest ones)
        Log::init();
        // The global clock now points at a member of this object, so the destructor has to take it
        // back before the member dies.
        Clock::setInstance(&clock);
        LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
        test::runSync(dao.initialize());
        store = std::make_unique<KeyValueStore>(dao);
        settings = test::runSync(LocalStorage::create(*store, secure));
        device = test::runSync(DeviceInfoService::create(settings, QStringLiteral("2.4.1"), QStringLiteral("57"), [] {
            return DeviceFacts{QStringLiteral("till-3"), QString(), QStringLiteral("Debian GNU/Linux 12")};
        }));
        AnalyticsService::bind(settings, device);
        AnalyticsService::setEnabled(true);
        // Taken last, so whatever the set-up itself logged lies before the index.
        from = Log::viewer().history().size();
    }
    ~Workstation() {
        // The destructor body runs before the members are destroyed, so the service lets go while
        // the settings, the device and the clock still exist.
        AnalyticsService::reset();
        Clock::setInstance(nullptr);
    }
};

}  // namespace

// The first case has quotes in the company name, so the line parses back only if they were
// escaped. The last one joins event and sub-event: auth_login and logout give auth_login_logout.
TEST(Analytics, anEventIsOneJsonLineWithItsPropertiesInOrder) {
    struct Case {
        const char* name;
        QString companyName, userId, sub;
        const char* event;
    };
    const Case cases[] = {
        {"signed in", QStringLiteral("Lavka \"Best\""), QStringLiteral("u-7"), QString(), "auth_login"},
        {"nothing stored yet", QString(), QString(), QString(), "auth_login"},
        {"with a sub-event", QStringLiteral("Lavka"), QStringLiteral("u-7"), QStringLiteral("logout"), "auth_login_logout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new workstation for each case starts with empty settings and a new log history, so one
        // case's company cannot show up in the next.
        Workstation w;
        test::runSync(w.settings->setCompanyName(c.companyName));
        test::runSync(w.settings->setUserId(c.userId));
        AnalyticsService::sendEvent(QString(), QStringLiteral("auth_login"), c.sub);
        const auto lines = analyticsLines(w.from);
        ASSERT_EQ(lines.size(), 1u);
        const Json line = Json::parse(lines[0].toStdString());
        EXPECT_EQ(line.at("event"), c.event);
        const Json expected = Json::parse(R"({"time":"2026-01-31 14:05:09.123000","company":"","os":"linux",
            "computer_name":"till-3","app_version":"2.4.1+57","user_id":""})");
        Json want = expected;
        // A null QString becomes an empty string here, so the case with nothing stored expects
        // empty values and not missing keys.
        want["company"] = c.companyName.toStdString();
        want["user_id"] = c.userId.toStdString();
        // The objects are compared as text, so the order of the keys counts as well as their
        // values.
        EXPECT_EQ(line.at("properties").dump(), want.dump()) << "the properties, in this order";
    }
}

TEST(Analytics, onlyTheProductionEnvironmentRecordsEventsAndTheProfile) {
    struct Case {
        const char* serverType;
        bool recorded;
    };
    // An empty server type counts as production, as it does in the test above.
    const Case cases[] = {{"PROD", true}, {"", true}, {"STAGING", false}, {"DEV", false}, {"QA", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverType);
        Workstation w;
        const QString type = QString::fromLatin1(c.serverType);
        AnalyticsService::sendEvent(type, QStringLiteral("new_sale_page_enter"));
        AnalyticsService::setProfile(type, QStringLiteral("u-7"), QStringLiteral("Lavka"));
        // Each round makes two calls, an event and a profile, so a recorded round has two lines
        // and a refused one has none.
        EXPECT_EQ(analyticsLines(w.from).size(), c.recorded ? 2u : 0u);
    }
    // Before start-up enables analytics nothing is recorded either.
    Workstation w;
    // The server type below is empty, which is recorded while analytics is on, so only this switch
    // can keep the log empty.
    AnalyticsService::setEnabled(false);
    AnalyticsService::sendEvent(QString(), QStringLiteral("new_sale_page_enter"));
    EXPECT_TRUE(analyticsLines(w.from).empty());
}
