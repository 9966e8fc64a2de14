/*
 * Drives the update check of a legacy desktop build end to end: a fake back office serves a
 * version file, and the real HTTP client, data source, repository and controller turn it into a
 * state that the tests read. Each test fills the file through VersionSite and calls checkAs(),
 * which builds a controller for a chosen installed version, sends it one check event and returns
 * the resulting state. CountingRepository sits between controller and repository, so checkAs() can
 * tell when the answer is in and not just when the request went out.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/network/http/http_client.h"
#include "features/app_update/data/app_update_remote_data_source.h"
#include "features/app_update/public/app_update_bloc.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"
#include "update/update_test_support.h"

namespace marvo::app_update {
namespace {

using Json = nlohmann::ordered_json;
using test::LogCapture;
using test::waitUntil;

const QString filePath = QStringLiteral("/files/desktop_semantics.json");

// Counts the checks that have ended, so that a test reads the controller's state only once its
// check is over (a fixed pause is too short on a loaded machine).
struct CountingRepository final : AppUpdateRepository {
    explicit CountingRepository(AppUpdateRepository& inner) : inner(inner) {}
    QCoro::Task<std::optional<NewVersion>> checkNewVersion(QString installedVersion) override {
        // A coroutine's locals are destroyed before its final suspend, on co_return and on an
        // exception alike. The count therefore goes up just before the awaiting controller takes
        // the result or the error.
        struct Count {
            int& ended;
            ~Count() { ++ended; }
        };
        // Counted as this call ends, failed or not; the controller's step that awaits it goes on at
        // once, before the event loop runs again.
        auto checking = inner.checkNewVersion(std::move(installedVersion));
        Count count{ended};
        co_return co_await std::move(checking);
    }
    AppUpdateRepository& inner;
    int ended = 0;
};

// The version file on the fake back office and a legacy build's check over it.
struct VersionSite {
    VersionSite() {
        // The route's handler reads `body` when a request comes in, so a test may fill it at any
        // time before the check. It also captures `this`, so a site has to stay where it was
        // built.
        server.publicPrefixes = {QStringLiteral("/files")};
        server.route("GET", filePath, [this](const test::SeenRequest&) { return test::FakeReply{200, body}; });
    }
    void offer(const char* version, bool force, Json extra = Json::object()) {
        Json file = {{"latest", {{"mac_new_version", version}, {"force_macos", force}, {"url_macos", "https://example.com/marvo.dmg"}}}};
        // Extra keys land at the top level beside "latest": an extra of {"1.4.0": true} gives
        // {"latest": {...}, "1.4.0": true}. An extra named "latest" would replace the offer.
        for (auto& [k, v] : extra.items()) file[k] = v;
        body = QByteArray::fromStdString(file.dump());
    }
    // The state after one check by a build of `installed`.
    AppUpdateState checkAs(const char* installed, DesktopDistribution distribution = DesktopDistribution::legacy) {
        AppUpdateBloc bloc(counting, [installed] { return QString::fromLatin1(installed); }, distribution);
        // Both counts are taken before the event is added and compared as differences, so one site
        // can serve several checks in a row.
        const int before = server.hits(filePath);
        const int ended = counting.ended;
        bloc.add(CheckNewVersion{});
        // Tells which builds are expected to send a request. For "0.0.7" or a pilot build the
        // waits below would only run out and fail.
        const bool asks = distribution == DesktopDistribution::legacy && !QByteArray(installed).startsWith("0.0.");
        if (asks) {
            EXPECT_TRUE(waitUntil([&] { return server.hits(filePath) > before; }));
            EXPECT_TRUE(waitUntil([&] { return counting.ended > ended; }));
        }
        // Runs the event loop a little longer: the controller finishes its step, and a build that
        // should stay silent gets time to show a stray request.
        QTest::qWait(50);
        return bloc.state();
    }
    // The server comes first because the client and the source below take their addresses from it,
    // and each later member refers to the one before it.
    test::FakeBackOffice server;
    QByteArray body;
    HttpClient http{HttpClientOptions{server.fileUrl(QString())}};
    AppUpdateRemoteDataSource source{http, server.fileUrl(filePath)};
    AppUpdateRepositoryImpl repository{source};
    CountingRepository counting{repository};
};

TEST(LegacyVersionCheck, offersOnlyAStrictlyNewerVersion) {
    struct Case {
        const char* installed;
        const char* offered;
        bool forceFile;
        Json extra;
        std::optional<bool> offerForced;  // none: no offer
    };
    // The first two rows differ only in the extra key: the installed version's own key forces the
    // update, another version's key does not. The fifth row shows that the force flag cannot push
    // an older version, the last that a beta ranks below its release.
    const Case cases[] = {
        {"1.4.0", "1.5.0", false, {{"1.4.0", true}}, true},
        {"1.4.0", "1.5.0", false, {{"1.3.0", true}}, false},
        {"1.4.0", "1.5.0", true, Json::object(), true},
        {"1.5.0", "1.5.0", false, Json::object(), std::nullopt},
        {"1.6.0", "1.5.0", true, Json::object(), std::nullopt},
        {"1.5.0-beta", "1.5.0", false, Json::object(), false},
    };
    for (const auto& c : cases) {
        VersionSite site;
        site.offer(c.offered, c.forceFile, c.extra);
        const AppUpdateState state = site.checkAs(c.installed);
        ASSERT_EQ(state.newVersion.has_value(), c.offerForced.has_value()) << c.installed << " vs " << c.offered;
        if (!c.offerForced) continue;
        EXPECT_EQ(state.newVersion->newVersion, QString::fromLatin1(c.offered));
        EXPECT_EQ(state.newVersion->force, *c.offerForced) << c.installed;
        EXPECT_EQ(state.newVersion->url, QStringLiteral("https://example.com/marvo.dmg"));
    }
}

TEST(LegacyVersionCheck, failuresAndMissingOffersChangeNothing) {
    struct Case {
        const char* name;
        QByteArray body;
        int errors;
    };
    // A file without "latest" is a valid answer with nothing to offer, so it logs no error. The
    // other rows can't be read as an offer, and each logs one failure.
    const Case cases[] = {
        {"no latest", R"({"1.4.0": true})", 0},
        {"not an object", "[1]", 1},
        {"not JSON", "{", 1},
        {"wrong type", R"({"latest": {"mac_new_version": 15}})", 1},
        {"no version", R"({"latest": {"force_macos": true}})", 1},
        {"not a version", R"({"latest": {"mac_new_version": "soon"}})", 1},
    };
    for (const auto& c : cases) {
        VersionSite site;
        site.body = c.body;
        LogCapture log;
        EXPECT_FALSE(site.checkAs("1.4.0").newVersion) << c.name;
        EXPECT_EQ(log.count(QStringLiteral("AppUpdateBloc: the version check failed")), c.errors) << c.name;
    }
    // A server error must end like an unreadable file, with no offer in the state.
    VersionSite down;
    down.server.failNext(filePath, 500);
    EXPECT_FALSE(down.checkAs("1.4.0").newVersion);
}

TEST(LegacyVersionCheck, developmentAndPilotBuildsSendNoRequest) {
    VersionSite site;
    // The offer is far newer and forced, so a check that ran by mistake would show up in the state
    // as well as in the hit count.
    site.offer("9.0.0", true);
    EXPECT_FALSE(site.checkAs("0.0.7").newVersion);
    EXPECT_FALSE(site.checkAs("1.0.0", DesktopDistribution::pilot).newVersion);
    EXPECT_EQ(site.server.hits(filePath), 0);
}

}  // namespace
}  // namespace marvo::app_update
