/*
 * Exercises NetworkLogStore directly on a temporary folder: append places a record in a numbered
 * file of its day's folder, and maintain cleans up the whole root. Append returns false when it
 * refuses a record and throws when the disk fails, and the tests keep these two apart. Budgets are
 * made small through NetworkLogLimits, so a few records of known line length are enough to force a
 * rollover or a deletion. Because the current time is passed in, the results do not depend on the
 * day the tests run.
 */
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

#include "capture_fixtures.h"
#include "core/debugging/network_log_store.h"
#include "support/temp_folders.h"

using namespace marvo;
using test::recordOfLine;

namespace {

const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
const QString today = "2024-03-10";

QString daysBack(int n) { return now.date().addDays(-n).toString("yyyy-MM-dd"); }

struct StoreFixture : ::testing::Test {
    test::TempFolders folders;
    QString root = folders.root() + "/network_logs";

    QString path(const QString& relative) const { return root + "/" + relative; }
    // QFileInfo gives 0 for a file that does not exist, so a wrong name shows up as a wrong size.
    qint64 size(const QString& relative) const { return QFileInfo(path(relative)).size(); }
};

}  // namespace

TEST_F(StoreFixture, lineLengthLimit) {
    NetworkLogStore store(root);
    EXPECT_TRUE(store.append(recordOfLine(today, false, 24576), now));
    EXPECT_FALSE(store.append(recordOfLine(today, false, 24577), now));
    // The refused line has added nothing to the file.
    EXPECT_EQ(size(today + "/success-000001.jsonl"), 24576);
}

TEST_F(StoreFixture, dayWindowIsTodayAndTheSixDaysBefore) {
    NetworkLogStore store(root);
    struct Case {
        QString day;
        bool stored;
    };
    // The window runs from 2024-03-04 to 2024-03-10. The day becomes a folder name, so a future
    // date, an unpadded month or a relative path is refused as well.
    for (const Case& c : {Case{daysBack(6), true}, Case{daysBack(7), false}, Case{now.date().addDays(1).toString("yyyy-MM-dd"), false},
                          Case{"2024-3-10", false}, Case{"../etc", false}}) {
        EXPECT_EQ(store.append(recordOfLine(c.day, false, 100), now), c.stored) << c.day.toStdString();
    }
    EXPECT_TRUE(QFile::exists(path(daysBack(6) + "/success-000001.jsonl")));
    // A refused record must not leave an empty folder behind.
    EXPECT_FALSE(QDir(path(daysBack(7))).exists());
}

TEST_F(StoreFixture, oneNumberSequencePerDayForBothKinds) {
    NetworkLogStore store(root);
    ASSERT_TRUE(store.append(recordOfLine(today, false, 100), now));
    ASSERT_TRUE(store.append(recordOfLine(today, true, 100), now));
    // Goes into the success file already in use, so the sequence stays at 2.
    ASSERT_TRUE(store.append(recordOfLine(today, false, 100), now));
    EXPECT_EQ(test::filesUnder(path(today)), (QStringList{".sequence", "errors-000002.jsonl", "success-000001.jsonl"}));
    EXPECT_EQ(test::readFile(path(today + "/.sequence")), "2");
}

TEST_F(StoreFixture, aNewWorkerContinuesAfterTheHighestNumberFound) {
    test::writeFile(path(today + "/.sequence"), "5");
    // The files outrank the stored number: 9 beats 5, so the next file is 10, and file 9 is not
    // continued.
    test::writeFile(path(today + "/success-000009.jsonl"), "{}\n");
    NetworkLogStore store(root);
    ASSERT_TRUE(store.append(recordOfLine(today, false, 100), now));
    EXPECT_TRUE(QFile::exists(path(today + "/success-000010.jsonl")));
    EXPECT_EQ(test::readFile(path(today + "/.sequence")), "10");
}

TEST_F(StoreFixture, aFullFileRollsOverToTheNextNumber) {
    NetworkLogLimits limits;
    limits.maxFileBytes = 1000;
    NetworkLogStore store(root, limits);
    // Two lines make 800 bytes; a third would make 1200, over the limit of 1000, and opens file 2.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.append(recordOfLine(today, false, 400), now));
    EXPECT_EQ(size(today + "/success-000001.jsonl"), 800);
    EXPECT_EQ(size(today + "/success-000002.jsonl"), 400);
}

TEST_F(StoreFixture, aFullDayGivesUpSuccessFilesBeforeErrorFiles) {
    NetworkLogLimits limits;
    limits.maxFileBytes = 1000;
    limits.maxDayBytes = 3000;
    NetworkLogStore store(root, limits);
    // errors-1, success-2, success-3: about 2.5 kB with the sequence file.
    ASSERT_TRUE(store.append(recordOfLine(today, true, 800), now));
    ASSERT_TRUE(store.append(recordOfLine(today, false, 800), now));
    ASSERT_TRUE(store.append(recordOfLine(today, false, 950), now));
    // The day holds 800 + 800 + 950 bytes, and another 950 would exceed 3000. Dropping success-2
    // brings it to 2700 plus the sequence file.
    ASSERT_TRUE(store.append(recordOfLine(today, false, 950), now));
    EXPECT_EQ(test::filesUnder(path(today)),
              (QStringList{".sequence", "errors-000001.jsonl", "success-000003.jsonl", "success-000004.jsonl"}))
        << "the oldest success file goes first";
    // errors-1 has no room for 950 more, so errors-5 is opened and success-3 makes way; the next
    // record opens errors-6 at the cost of success-4.
    ASSERT_TRUE(store.append(recordOfLine(today, true, 950), now));
    ASSERT_TRUE(store.append(recordOfLine(today, true, 950), now));
    EXPECT_EQ(test::filesUnder(path(today)),
              (QStringList{".sequence", "errors-000001.jsonl", "errors-000005.jsonl", "errors-000006.jsonl"}))
        << "errors files stay while a success file can go";
    // Only errors files are left now, so the oldest of them, errors-1, goes: three files of 950
    // make 2850.
    ASSERT_TRUE(store.append(recordOfLine(today, true, 950), now));
    const QStringList left = test::filesUnder(path(today));
    EXPECT_EQ(left, (QStringList{".sequence", "errors-000005.jsonl", "errors-000006.jsonl", "errors-000007.jsonl"}));
    // The sequence file counts towards the day's budget too.
    qint64 total = 0;
    for (const QString& f : left) total += size(today + "/" + f);
    EXPECT_LE(total, 3000);
}

TEST_F(StoreFixture, theTotalBudgetTakesTheOldestDaysFirst) {
    NetworkLogLimits limits;
    limits.maxTotalBytes = 2500;
    NetworkLogStore store(root, limits);
    ASSERT_TRUE(store.append(recordOfLine(daysBack(3), false, 1000), now));
    ASSERT_TRUE(store.append(recordOfLine(daysBack(1), false, 1000), now));
    // A third 1000 bytes would pass 2500, and removing the oldest day's file is enough to make
    // room.
    ASSERT_TRUE(store.append(recordOfLine(today, false, 1000), now));
    EXPECT_FALSE(QFile::exists(path(daysBack(3) + "/success-000001.jsonl")));
    EXPECT_TRUE(QFile::exists(path(daysBack(1) + "/success-000001.jsonl")));
    EXPECT_TRUE(QFile::exists(path(today + "/success-000001.jsonl")));
}

TEST_F(StoreFixture, aRecordThatCannotFitIsRefused) {
    NetworkLogLimits limits;
    limits.maxDayBytes = 500;
    NetworkLogStore store(root, limits);
    // The line alone exceeds the day's budget, so no deletion could make it fit, not even for a
    // failed record.
    EXPECT_FALSE(store.append(recordOfLine(today, true, 600), now));
}

TEST_F(StoreFixture, maintenanceDropsAgedAndForeignFoldersAndOversizedFiles) {
    // Seven days back is just outside the window and six days back just inside.
    test::writeFile(path(daysBack(7) + "/success-000001.jsonl"), "{}\n");
    test::writeFile(path(daysBack(6) + "/success-000001.jsonl"), "{}\n");
    // A day in the future is removed like an aged one, and so is a folder whose name is not a day.
    test::writeFile(path("2031-01-01/success-000001.jsonl"), "{}\n");
    test::writeFile(path("notes/readme.txt"), "x");
    // Twice the file limit set below, so it goes although its day is current.
    test::writeFile(path(today + "/success-000001.jsonl"), QByteArray(2000, 'x'));
    // The lock file in the root must survive the cleanup.
    test::writeFile(path(".writer.lock"), "");
    NetworkLogLimits limits;
    limits.maxFileBytes = 1000;
    NetworkLogStore store(root, limits);
    store.maintain(now);
    EXPECT_EQ(test::filesUnder(root), (QStringList{".writer.lock", daysBack(6) + "/success-000001.jsonl"}));
}

TEST_F(StoreFixture, aDiskFailureForgetsTheCurrentFileAndIsPassedOn) {
    NetworkLogStore store(root);
    ASSERT_TRUE(store.append(recordOfLine(today, false, 100), now));
    // Replaces the step that writes the line, to imitate a full disk.
    store.writeRecord = [](const NetworkLogStore::Path&, const std::string&) { throw std::runtime_error("disk full"); };
    EXPECT_THROW(store.append(recordOfLine(today, false, 100), now), std::runtime_error);
    store.writeRecord = [](const NetworkLogStore::Path& file, const std::string& line) {
        QFile f(QString::fromStdString(file.string()));
        f.open(QIODevice::Append);
        f.write(line.data(), static_cast<qint64>(line.size()));
    };
    // The store does not return to file 1, whose end is uncertain after a failed write, but opens
    // number 2.
    ASSERT_TRUE(store.append(recordOfLine(today, false, 100), now));
    EXPECT_TRUE(QFile::exists(path(today + "/success-000002.jsonl"))) << "a fresh file after the failure";
}
