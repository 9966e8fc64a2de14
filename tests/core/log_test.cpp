/*
 * Runs the process-wide Log with a fake clock and temporary folders, then compares the bytes of
 * its file with the expected text, and checks how NetworkLogSanitizer shortens and words errors.
 * Log::init takes a pointer to the fixture's clock, which sets both the file's name and the
 * entries' stamps. The fixture shuts the log down around each test, so none inherits another's
 * instance.
 */
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "support/fake_clock.h"
#include "support/temp_folders.h"

using namespace marvo;

namespace {
QString readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

struct LogFixture : ::testing::Test {
    test::TempFolders folders;
    test::FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 412))};
    void SetUp() override { Log::shutdown(); }
    // Runs before the fixture's members are destroyed, so the log is stopped while its clock and
    // folders still exist.
    void TearDown() override { Log::shutdown(); }
};
}  // namespace

TEST_F(LogFixture, entryFormatWithAndWithoutErrorAndTrace) {
    Log::init(&clock);
    Log::i("Plain entry");
    Log::e("Failed thing", std::runtime_error("boom"), "#0 frame\n#1 frame");
    // Absent from the expected text below: debug entries do not reach the file.
    Log::d("debug only");
    const auto path = Log::logFilePath();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->endsWith("/marvo_logs/marvo_log_2024-03-05.txt")) << path->toStdString();
    EXPECT_EQ(readAll(*path),
              "[2024-03-05 14:07:09.412] [INFO] Plain entry\n\n"
              "[2024-03-05 14:07:09.412] [ERROR] Failed thing\nError: boom\nStackTrace: #0 frame\n#1 frame\n\n");
}

TEST_F(LogFixture, keepsWritingToTheStartDayFileAfterMidnight) {
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    Log::init(&clock);
    // 23:59:59 plus 2,000 ms is 00:00:01 the next day. The stamp follows the clock, but the file
    // name keeps the date of init.
    clock.advanceMs(2000);
    Log::w("after midnight");
    EXPECT_TRUE(Log::logFilePath()->endsWith("marvo_log_2024-03-05.txt"));
    EXPECT_TRUE(readAll(*Log::logFilePath()).contains("[2024-03-06 00:00:01.000] [WARNING] after midnight"));
}

TEST_F(LogFixture, startCleaningDeletesFilesOlderThanFiveWholeDays) {
    const QString folder = Log::logFolder();
    QDir().mkpath(folder);
    struct Case { const char* name; qint64 ageSeconds; bool kept; };
    // Age is cut to whole days: 5 days 23 hours counts as 5 and stays, exactly 6 goes. The rule
    // ignores names, so other_file.bin is deleted too.
    const Case cases[] = {
        {"marvo_log_recent.txt", 3600, true},
        {"marvo_log_5d23h.txt", 5 * 86400 + 23 * 3600, true},
        {"marvo_log_6d.txt", 6 * 86400, false},
        {"other_file.bin", 30 * 86400, false},
    };
    for (const auto& c : cases) {
        QFile f(folder + "/" + c.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Written out before the time is set, or the later write on close would renew the
        // modification time.
        f.flush();
        f.setFileTime(clock.nowUtc().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime);
    }
    Log::init(&clock);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + "/" + c.name), c.kept) << c.name;
}

TEST_F(LogFixture, sessionStartHeader) {
    Log::init(&clock);
    Log::logSessionStart("2.0.0", "17", "Debian 12", "till-3");
    // Starts with an empty line and has no gap between its two lines, unlike ordinary entries.
    EXPECT_EQ(readAll(*Log::logFilePath()),
              "\n[2024-03-05 14:07:09.412] [INFO] ========== SESSION START ==========\n"
              "[2024-03-05 14:07:09.412] [INFO] version=2.0.0 build=17 os=Debian 12 device=till-3\n\n");
}

TEST_F(LogFixture, writingWithoutInstanceDoesNothing) {
    // Relies on SetUp having shut down any log left by an earlier test.
    Log::i("nobody listens");
    EXPECT_FALSE(Log::logFilePath());
}

TEST(NetworkLogSanitizer, safeErrorRules) {
    const QString long3000(3000, 'a');
    const QString exact(2048, 'b');
    // The limit is 2,048 characters before the marker is added; a text of exactly that length
    // passes unchanged.
    EXPECT_EQ(NetworkLogSanitizer::safeError(long3000), QString(2048, 'a') + QString::fromUtf8("… [truncated]"));
    EXPECT_EQ(NetworkLogSanitizer::safeError(exact), exact);
    EXPECT_EQ(NetworkLogSanitizer::safeError(FormatException("bad number", QString("12x"))),
              "FormatException: bad number: 12x");
    EXPECT_EQ(NetworkLogSanitizer::safeError(FormatException("bad bytes")), "FormatException: bad bytes");
    EXPECT_EQ(NetworkLogSanitizer::safeError(HttpClientError("connectionTimeout", std::nullopt)),
              "HTTP connectionTimeout (status none)");
    EXPECT_EQ(NetworkLogSanitizer::safeError(HttpClientError("badResponse", 502)), "HTTP badResponse (status 502)");
    // 13 is the marker's length: the ellipsis, a space and the 11 characters of "[truncated]".
    EXPECT_EQ(NetworkLogSanitizer::safeError(std::runtime_error(std::string(3000, 'c'))).size(), 2048 + 13);
}
