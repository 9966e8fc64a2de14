/*
 * Covers the remote configuration from the HTTP client up to the values that the program reads.
 * The first tests feed the error reporter and the commission parser directly. The later ones run
 * the service against a fake back office, with a virtual clock for the five-minute fetches and a
 * cache file that outlives the client. Between them they fix what holds when a fetch fails:
 * earlier or default values stay in force and a repeated failure is logged once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <stdexcept>

#include "core/services/remote_config/http_remote_config_client.h"
#include "core/services/remote_config/remote_config_service.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"
#include "update/update_test_support.h"

namespace marvo {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;
using test::waitUntil;

std::exception_ptr clientError(const QString& message, const QString& code = QStringLiteral("fetch-failed")) {
    // The reporter takes an exception_ptr, and make_exception_ptr builds one without a throw. The
    // module and code given here appear in the log as "[remote_config/fetch-failed]" before the
    // message.
    return std::make_exception_ptr(RemoteConfigClientException(QStringLiteral("remote_config"), code, message));
}

TEST(RemoteConfigErrorReporter, logsEachFailureOnceAndCountsTheRepeats) {
    RemoteConfigErrorReporter reporter;
    LogCapture log;
    // Of these three reports one is logged and two are counted. The pair of "Bad handle" reports
    // below adds one more, which makes the suppressed count 3.
    for (int i = 0; i < 3; ++i) reporter.report(QStringLiteral("fetchAndActivate"), clientError("Host unreachable"));
    // Only a hexadecimal address differs: the same failure.
    reporter.report(QStringLiteral("fetchAndActivate"), clientError("Bad handle 0x7ffe12"));
    reporter.report(QStringLiteral("fetchAndActivate"), clientError("Bad handle 0xdead"));
    EXPECT_EQ(log.count(QStringLiteral("RemoteConfig: fetchAndActivate failed — [remote_config/fetch-failed] Host unreachable")), 1);
    EXPECT_EQ(log.count(QStringLiteral("RemoteConfig: fetchAndActivate failed — [remote_config/fetch-failed] Bad handle")), 1);
    EXPECT_EQ(reporter.suppressedCount(), 3);
    // The summary also sets the count back to zero, and with a count of zero it logs nothing, so
    // the second call below adds no entry.
    reporter.reportSuppressedSummary();
    EXPECT_EQ(log.count(QStringLiteral("RemoteConfig: suppressed 3 repeated failures")), 1);
    EXPECT_EQ(reporter.suppressedCount(), 0);
    reporter.reportSuppressedSummary();
    EXPECT_EQ(log.count(QStringLiteral("RemoteConfig: suppressed")), 1);
}

TEST(RemoteConfigErrorReporter, forgetsTheOldestOf65AndCutsLongMessages) {
    RemoteConfigErrorReporter reporter;
    LogCapture log;
    // These are 65 different failures, more than the reporter remembers. By the end "failure 0" is
    // forgotten, so its repeat is logged as new: two entries and nothing suppressed.
    for (int i = 0; i < 65; ++i) reporter.report(QStringLiteral("fetchAndActivate"), clientError(QStringLiteral("failure %1").arg(i)));
    reporter.report(QStringLiteral("fetchAndActivate"), clientError(QStringLiteral("failure 0")));
    EXPECT_EQ(log.count(QStringLiteral("RemoteConfig: fetchAndActivate failed — [remote_config/fetch-failed] failure 0")), 2);
    EXPECT_EQ(reporter.suppressedCount(), 0);

    reporter.report(QStringLiteral("realtimeConfigUpdate"), clientError(QString(300, QLatin1Char('x'))));
    // The limit of 240 characters includes the bracketed code. That prefix takes 29 characters, so
    // 211 of the 300 x remain before the ellipsis.
    const QString expected = QStringLiteral("RemoteConfig: realtimeConfigUpdate failed — ") +
                             (QStringLiteral("[remote_config/fetch-failed] ") + QString(300, QLatin1Char('x'))).left(240) +
                             QStringLiteral("…");
    EXPECT_EQ(log.entries().back().message, expected);

    // Any other error is an error entry with the error itself.
    reporter.report(QStringLiteral("setConfigSettings"), std::make_exception_ptr(std::logic_error("bad settings")));
    EXPECT_EQ(log.entries().back().level, LogLevel::error);
    EXPECT_EQ(log.entries().back().message, QStringLiteral("RemoteConfig: setConfigSettings failed"));
}

TEST(ConfigValuesService, commissionsLayOverTheDefaults) {
    struct Case {
        const char* text;
        std::map<QString, QString> expected;
        int warnings;
    };
    // Entries of the text replace defaults one by one: payme is not mentioned and keeps 1%, and
    // uzum keeps 1.2% because 5 is a number and not a string. Valid JSON of another shape gives
    // the defaults silently, while text that does not parse, the empty text included, gives them
    // with one warning.
    const Case cases[] = {
        {R"({"click": "2%", "other": "3%", "uzum": 5})",
         {{"payme", "1%"}, {"click", "2%"}, {"uzum", "1.2%"}, {"other", "3%"}}, 0},
        {"[1, 2]", ConfigValuesService::defaultCommissions(), 0},
        {"{", ConfigValuesService::defaultCommissions(), 1},
        {"", ConfigValuesService::defaultCommissions(), 1},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the warnings of one case out of the count of the next.
        LogCapture log;
        EXPECT_EQ(ConfigValuesService::parseCommissions(QString::fromUtf8(c.text)), c.expected) << c.text;
        EXPECT_EQ(log.count(QStringLiteral("ConfigValuesService: malformed marvo_pay_commissions")), c.warnings) << c.text;
    }
}

// The remote configuration served by the fake back office.
struct ConfigSite {
    ConfigSite() {
        server.publicPrefixes = {QStringLiteral("/remote-config")};
        // The reply is built from values at the time of each request, so a test can change the
        // configuration between two fetches. The handler holds this pointer, so a ConfigSite must
        // stay where it was built.
        server.route("GET", QStringLiteral("/remote-config.json"), [this](const test::SeenRequest&) {
            return test::FakeReply::json(values);
        });
    }
    // Each call makes a new client on the same cache file. A second client therefore begins with
    // what the first one stored, as after a restart of the program.
    std::shared_ptr<HttpRemoteConfigClient> client() {
        return std::make_shared<HttpRemoteConfigClient>(server.fileUrl(QStringLiteral("/remote-config.json")),
                                                        QDir(cache.path()).filePath(QStringLiteral("remote_config.json")));
    }
    test::FakeBackOffice server;
    QTemporaryDir cache;
    nlohmann::ordered_json values = {{"desktop_update_policy", "[]"}, {"support_phone_number", "+998 90 000 00 00"}};
};

TEST(RemoteConfigService, fetchesAtStartAndEveryFiveMinutes) {
    ConfigSite site;
    test::VirtualTime time;
    auto service = std::make_shared<RemoteConfigServiceImpl>(site.client(), &time);
    int notices = 0;
    auto counting = service->watchConfigUpdates().listen([&notices](const bool&) { ++notices; });
    test::runSync(service->initialize());
    // A repeated initialize must change nothing: one timer runs, and the hit count of 2 further
    // down leaves no room for an extra fetch at the start.
    test::runSync(service->initialize());
    EXPECT_EQ(time.activeTimers(), 1u);
    EXPECT_TRUE(test::runSync(service->initialFetch()));
    EXPECT_TRUE(service->hasFetched());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(service->getStringConfigParameter(QString::fromLatin1(desktopUpdatePolicyKey)), QStringLiteral("[]"));

    site.values["desktop_update_policy"] = "[{}]";
    time.advance(300s);
    // Advancing the virtual clock fires the timer at once, but the request still travels over a
    // real socket, so the test has to wait for the second notice.
    ASSERT_TRUE(waitUntil([&] { return notices == 2; }));
    EXPECT_EQ(service->getStringConfigParameter(QString::fromLatin1(desktopUpdatePolicyKey)), QStringLiteral("[{}]"));
    EXPECT_EQ(site.server.hits(QStringLiteral("/remote-config.json")), 2);

    service->dispose();
    time.advance(300s);
    // Real time for a stray request to arrive; without it the unchanged hit count would prove
    // little.
    QTest::qWait(50);
    EXPECT_EQ(site.server.hits(QStringLiteral("/remote-config.json")), 2);
    EXPECT_EQ(notices, 2);
}

TEST(RemoteConfigService, offlineAtStartGivesTheDefaultsAndOneWarning) {
    ConfigSite site;
    site.server.stopped = true;
    test::VirtualTime time;
    LogCapture log;
    auto service = std::make_shared<RemoteConfigServiceImpl>(site.client(), &time);
    // Created before the service is initialized, so it has to give usable values without any
    // fetch.
    auto values = ConfigValuesService::create(service);
    test::runSync(service->initialize());
    EXPECT_FALSE(test::runSync(service->initialFetch()));
    EXPECT_FALSE(service->hasFetched());
    // The policy stays an empty text, whereas the support number has a default to fall back on.
    EXPECT_EQ(service->getStringConfigParameter(QString::fromLatin1(desktopUpdatePolicyKey)), QString());
    EXPECT_EQ(values->getConfigValues().supportPhoneNumber, QString::fromLatin1(ConfigValuesService::defaultSupportPhoneNumber));
    EXPECT_EQ(log.count(QStringLiteral("RemoteConfig: fetchAndActivate failed — [remote_config/")), 1);
    time.advance(300s);
    // The suppressed count is the sign that the second fetch has been tried and has failed for the
    // same reason; only then does the unchanged log count mean anything.
    ASSERT_TRUE(waitUntil([&] { return service->reporter().suppressedCount() == 1; }));
    EXPECT_EQ(log.count(QStringLiteral("RemoteConfig: fetchAndActivate failed")), 1);
}

// The configuration steers the self-update (a downgrade, a forced version): only https carries
// it, or plain http to this machine for the demo back office.
TEST(RemoteConfigClient, onlyHttpsOrThisMachineServesTheConfiguration) {
    struct Case {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"https://config.example.com/remote-config.json", true},
        {"HTTPS://Config.Example.com/remote-config.json", true},
        {"http://config.example.com/remote-config.json", false},
        {"http://10.0.0.5/remote-config.json", false},
        {"http://127.0.0.1.example.com/remote-config.json", false},
        {"http://localhost.example.com/remote-config.json", false},
        {"ftp://config.example.com/remote-config.json", false},
        {"ws://127.0.0.1/remote-config.json", false},
        {"http://127.0.0.1:8080/remote-config.json", true},
        {"http://127.8.9.10/remote-config.json", true},
        {"http://[::1]:8080/remote-config.json", true},
        {"http://LocalHost:8080/remote-config.json", true},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpRemoteConfigClient::isAcceptedAddress(QUrl(QString::fromLatin1(c.address))), c.accepted) << c.address;

    // A refused address fails the fetch with its own code; the values in force stay.
    for (const char* address : {"http://config.invalid/remote-config.json", "ftp://config.invalid/remote-config.json"}) {
        HttpRemoteConfigClient client(QString::fromLatin1(address), QString());
        client.setDefaults({{QString::fromLatin1(desktopUpdatePolicyKey), QStringLiteral("[]")}});
        try {
            test::runSync(client.fetchAndActivate());
            ADD_FAILURE() << address << " was fetched";
        } catch (const RemoteConfigClientException& e) {
            // Hosts under .invalid never resolve, so the fetch would fail in any case. The code
            // tells a refused address from a failed connection.
            EXPECT_EQ(e.code(), QStringLiteral("insecure-address")) << address << ": " << e.what();
        }
        EXPECT_EQ(client.getString(QString::fromLatin1(desktopUpdatePolicyKey)), QStringLiteral("[]"));
    }
}

TEST(RemoteConfigService, theLastActivatedValuesAreInForceAtTheNextStart) {
    // The site outlives both services, and its cache file is the only thing that carries values
    // from the first to the second.
    ConfigSite site;
    site.values["desktop_update_policy"] = "[{\"kept\": true}]";
    {
        test::VirtualTime time;
        auto service = std::make_shared<RemoteConfigServiceImpl>(site.client(), &time);
        test::runSync(service->initialize());
        ASSERT_TRUE(test::runSync(service->initialFetch()));
    }
    // With the server stopped, the value found below can come only from the cache file.
    site.server.stopped = true;
    test::VirtualTime time;
    auto service = std::make_shared<RemoteConfigServiceImpl>(site.client(), &time);
    test::runSync(service->initialize());
    EXPECT_FALSE(test::runSync(service->initialFetch()));
    EXPECT_EQ(service->getStringConfigParameter(QString::fromLatin1(desktopUpdatePolicyKey)),
              QStringLiteral("[{\"kept\": true}]"));
}

}  // namespace
}  // namespace marvo
