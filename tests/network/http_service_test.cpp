/*
 * Exercises the downloads and the logo cleanup of HttpService. JSON chunks and images come from a
 * fake back office through the program's own client factory, and faults are queued on the fake
 * just before the request that should meet them. JSON downloads report trouble by exception type,
 * while image downloads answer with an empty optional. The logo tests share the directory that
 * AppPaths gives, so each one removes the files it made.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http_service.h"
#include "core/services/app_paths.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Leaves a file whose modification time lies ageMinutes in the past. ASSERT_TRUE returns from this
// helper alone, so the calling test carries on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes, int ageMinutes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush();  // a later flush on close would stamp the time again
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60LL * ageMinutes), QFileDevice::FileModificationTime);
}

// The program's client factory over a fake back office.
struct Transports {
    FakeBackOffice server;
    FakeServerConfig config;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("p")};
};

}  // namespace

TEST(HttpService, chunkDownloadsReportEachKindOfFailure) {
    Transports t;
    FakeBackOffice& server = t.server;
    server.requireAuth = false;
    server.json("GET", QStringLiteral("/chunks/1.json"), Json::array({{{"id", "o-1"}}}));
    // The short limit keeps the hung request below from holding up the test.
    HttpService http(t.factory, 300);
    const QString url = server.apiBase() + QStringLiteral("/chunks/1.json");
    EXPECT_EQ(runSync(http.downloadJson(url))[0]["id"], "o-1");

    server.failNext(QStringLiteral("/chunks/1.json"), 404);
    try {
        runSync(http.downloadJson(url));
        FAIL();
    } catch (const HttpJsonDownloadException& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral(" answered 404")));
    }
    server.badJsonNext(QStringLiteral("/chunks/1.json"));
    EXPECT_THROW(runSync(http.downloadJson(url)), FormatException);
    server.hangNext(QStringLiteral("/chunks/1.json"));
    EXPECT_THROW(runSync(http.downloadJson(url)), HttpJsonConnectionException) << "a stalled chunk times out";
    EXPECT_THROW(runSync(http.downloadJson(QStringLiteral("http://127.0.0.1:1/none.json"))), HttpJsonConnectionException);
}

TEST(HttpService, logoDownloadKeepsAnExistingFileAndLeavesNothingOnFailure) {
    Transports t;
    FakeBackOffice& server = t.server;
    server.requireAuth = false;
    server.route("GET", QStringLiteral("/logo.png"), [](const SeenRequest&) { return FakeReply{200, "PNG", "image/png"}; });
    HttpService http(t.factory);
    const QString url = server.apiBase() + QStringLiteral("/logo.png");
    // The name depends on the size alone: "PNG" gives cheque_logo_t1_3, and so does a later
    // download of the same bytes.
    auto name = [](const QByteArray& bytes) { return QStringLiteral("cheque_logo_t1_") + QString::number(bytes.size()); };
    const auto path = runSync(http.downloadImage(url, name));
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo::exists(*path));
    // The replacement has other bytes than the server sends, so finding OLD afterwards proves that
    // the second download left the file alone.
    writeFile(*path, "OLD", 0);
    EXPECT_EQ(runSync(http.downloadImage(url, name)), path);
    QFile kept(*path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "OLD");
    // Without this removal the check for leftovers at the end would find the file of the
    // successful download.
    QFile::remove(*path);

    server.failNext(QStringLiteral("/logo.png"), 500);
    EXPECT_FALSE(runSync(http.downloadImage(url, name)));
    // A name that climbs out of the directory is refused like a failed download.
    auto evil = [](const QByteArray&) { return QStringLiteral("../escape"); };
    EXPECT_FALSE(runSync(http.downloadImage(url, evil)));
    EXPECT_TRUE(QDir(AppPaths::documentsDir()).entryList({QStringLiteral("cheque_logo_*")}, QDir::Files).isEmpty());
}

TEST(HttpService, pruningDeletesOnlyOldUnusedLogos) {
    const QString dir = AppPaths::documentsDir();
    QDir().mkpath(dir);
    writeFile(dir + QStringLiteral("/cheque_logo_old"), "x", 61);
    writeFile(dir + QStringLiteral("/cheque_logo_young"), "x", 59);
    writeFile(dir + QStringLiteral("/cheque_logo_used"), "x", 120);
    writeFile(dir + QStringLiteral("/cheque_logo_stage.part"), "x", 120);
    writeFile(dir + QStringLiteral("/other.png"), "x", 120);
    // A logo in use is recognised by its file name; the directory in the list differs from the
    // real one. The ages of 61 and 59 minutes sit on both sides of the hour, and the staged .part
    // file and the unrelated name stay although both are 120 minutes old.
    HttpService::pruneImages({QStringLiteral("/some/dir/cheque_logo_used"), QString()});
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/cheque_logo_old")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/cheque_logo_young")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/cheque_logo_stage.part")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/other.png")));
    // Being in use renews the file: its time moves from two hours ago to now, so the hour starts
    // again when it falls out of use.
    EXPECT_LT(QFileInfo(dir + QStringLiteral("/cheque_logo_used")).lastModified().secsTo(QDateTime::currentDateTime()), 60);
    for (const char* f : {"cheque_logo_young", "cheque_logo_used", "cheque_logo_stage.part", "other.png"})
        QFile::remove(dir + QLatin1Char('/') + QString::fromLatin1(f));
}

// Ages are measured on the program's clock, not the machine's: in virtual time a logo's hour
// runs out when the clock says so.
TEST(HttpService, pruningAgesLogosOnTheProgramClock) {
    VirtualTime time;
    const QString dir = AppPaths::documentsDir();
    QDir().mkpath(dir);
    const QString unused = dir + QStringLiteral("/cheque_logo_unused");
    const QString used = dir + QStringLiteral("/cheque_logo_in_use");
    const auto stamp = [](const QString& path, const QDateTime& at) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
    };
    const QDateTime start = time.clock().nowUtc();
    // With the limit at an hour this is 3600 - 60 = 3540 seconds old; two minutes later it is
    // 3660, past the limit.
    stamp(unused, start.addSecs(-(HttpService::pruneAfterSecs - 60)));
    stamp(used, start.addSecs(-10 * HttpService::pruneAfterSecs));

    HttpService::pruneImages({used});
    EXPECT_TRUE(QFileInfo::exists(unused)) << "a minute short of its hour on the program clock";
    EXPECT_EQ(QFileInfo(used).lastModified().toUTC().toSecsSinceEpoch(), start.toSecsSinceEpoch())
        << "a logo in use is stamped with the program's now";

    time.advance(std::chrono::minutes(2));
    HttpService::pruneImages({used});
    EXPECT_FALSE(QFileInfo::exists(unused));
    EXPECT_TRUE(QFileInfo::exists(used));
    QFile::remove(used);
}
