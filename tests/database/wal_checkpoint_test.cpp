#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

#include <sqlite3.h>

#include "core/async/detached.h"
#include "database_test_support.h"
#include "support/held_syncs.h"
#include "support/sqlite_file.h"

using namespace marvo;
using namespace marvo::test;

// The writing connection's log is copied back into the database file by a checkpoint of its own,
// not inside the commit that takes it past a thousand pages.

namespace marvo::test::wal_checkpoint_test {
namespace {

qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

// A write of `rows` rows of 4,000 random bytes: a page of the file each.
void writeBlobs(TempDatabase& t, int rows) {
    t.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO blobs (b) SELECT randomblob(4000) FROM n;")
               .arg(rows));
}

}  // namespace
}  // namespace marvo::test::wal_checkpoint_test

using namespace marvo::test::wal_checkpoint_test;

// Three writes of 1,200 pages, each past the line where a checkpoint is due but together far
// below the point where the writer copies the log itself: the pages reach the database file all
// the same, and closing the database leaves no log behind (the checkpoint's own connection is
// closed before the writer's, whose close, as the last one, copies the rest and removes the log).
TEST(WalCheckpoint, theLogIsCopiedIntoTheFileAsWritesGoOnAndRemovedAtTheClose) {
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE blobs (b BLOB);"));
    const qint64 before = sizeOf(t.path);
    for (int i = 0; i < 3; ++i) writeBlobs(t, 1200);
    const qint64 written = 3 * 1200 * 4000;
    EXPECT_TRUE(waitUntil([&] { return sizeOf(t.path) >= before + written; }, 20000))
        << "the database file holds " << sizeOf(t.path) << " bytes, the log " << sizeOf(t.path + "-wal");
    EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM blobs"))), 3600);

    // A small write after the copy: nothing to wake, and nothing lost.
    t.exec(QStringLiteral("INSERT INTO blobs (b) VALUES (x'01');"));
    t.db.reset();
    EXPECT_FALSE(QFileInfo::exists(t.path + "-wal"));
    t.reopen();
    EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM blobs"))), 3601);
}

// A file attached to the writing connection (the catalogue's kept sums beside the store) has its
// log copied back by the same checkpoint, not left to grow until the writer copies it inside a
// commit.
TEST(WalCheckpoint, anAttachedFilesLogIsCopiedIntoItAsWritesGoOn) {
    TempDatabase t;
    const QString side = t.path + QStringLiteral("-side");
    runSync(t.db->read([side](Sql& sql) {
        sql.exec(QStringLiteral("ATTACH DATABASE ? AS side"), {side});
        sql.execScript(QStringLiteral("PRAGMA side.journal_mode = WAL; CREATE TABLE side.blobs (b BLOB);"));
    }));
    const qint64 before = sizeOf(side);
    for (int i = 0; i < 3; ++i)
        runSync(t.db->write({}, [](Sql& sql) {
            sql.execScript(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                                          "INSERT INTO side.blobs (b) SELECT randomblob(4000) FROM n;"));
        }));
    const qint64 written = 3 * 1200 * 4000;
    EXPECT_TRUE(waitUntil([&] { return sizeOf(side) >= before + written; }, 20000))
        << "the attached file holds " << sizeOf(side) << " bytes, its log " << sizeOf(side + "-wal");
    t.db.reset();
    t.reopen();
    EXPECT_EQ(runSync(t.db->read([side](Sql& sql) {
                  sql.exec(QStringLiteral("ATTACH DATABASE ? AS side"), {side});
                  return std::get<qint64>(*sql.scalar(QStringLiteral("SELECT count(*) FROM side.blobs")));
              })),
              3600);
}

// A read that holds the log for long (the sale index's full read holds it for seconds) lets it grow
// far past the line while writes go on; once the read ends, the log is the checkpoint's to copy, as
// any other: a small write then commits without copying the tens of megabytes itself (its commit
// waited for them to reach the disk). The file's syncs are held from the read's end: the write is
// done all the same.
TEST(WalCheckpoint, aLogHeldFarPastTheLineByALongReadIsCopiedByTheCheckpointNotByTheNextWrite) {
    HeldSyncs syncs("/marvo.sqlite");
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE blobs (b BLOB);"));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(t.path).constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM blobs;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 4; ++i) writeBlobs(t, 4200);  // the log past 16,000 pages
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    syncs.hold();
    auto written = std::make_shared<bool>(false);
    const auto write = [](MarvoSqliteDatabase& db, std::shared_ptr<bool> done) -> QCoro::Task<> {
        auto writing = db.writeUnsynced({}, [](Sql& sql) { sql.execScript(QStringLiteral("INSERT INTO blobs (b) VALUES (x'01');")); });
        co_await std::move(writing);
        *done = true;
    };
    startDetached(write(*t.db, written), QStringLiteral("test: a small write after the read"));
    EXPECT_TRUE(waitUntil([&] { return *written; }, 20000)) << "the write copied the log itself and waited for its sync";
    syncs.release();
    ASSERT_TRUE(waitUntil([&] { return *written; }, 60000));
    EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM blobs"))), 4 * 4200 + 1);
}

// The log such a read let grow past its limit (64 MB) is cut back by the checkpoint's thread once
// a commit has started it over, not by that commit (a cart line waited there for the file system to
// free the megabytes). Two small writes: the first lets the log be copied whole, the second starts
// it over; the log then shrinks with no other write. The rows are all there, also in the state a
// power cut would leave (the files copied as they are, opened with no shared memory: SQLite reads
// the log back), and after a reopening.
TEST(WalCheckpoint, aLogGrownPastItsLimitIsCutBackByTheCheckpointOnceStartedOver) {
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE blobs (b BLOB);"));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(t.path).constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM blobs;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 5; ++i) writeBlobs(t, 4200);
    const qint64 limit = 64 * 1024 * 1024;
    ASSERT_GT(sizeOf(t.path + "-wal"), limit + 16 * 1024 * 1024);
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    t.exec(QStringLiteral("INSERT INTO blobs (b) VALUES (x'01');"));
    // (Whoever copies it: the log is started over by the next commit once it is copied whole.)
    {
        SqliteFile copier(t.path);
        copier.exec(QStringLiteral("SELECT count(*) FROM sqlite_master;"));  // (its log opened)
        EXPECT_TRUE(waitUntil([&] {
            int logged = -1;
            int copied = -1;
            return sqlite3_wal_checkpoint_v2(copier.sql().handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) == SQLITE_OK &&
                   logged > 0 && copied == logged;
        }, 20000));
    }
    t.exec(QStringLiteral("INSERT INTO blobs (b) VALUES (x'02');"));
    EXPECT_TRUE(waitUntil([&] { return sizeOf(t.path + "-wal") <= limit; }, 20000))
        << "the log still holds " << sizeOf(t.path + "-wal") << " bytes";
    const qint64 rows = 5 * 4200 + 2;
    EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM blobs"))), rows);

    const QString image = t.path + QStringLiteral("-image");
    ASSERT_TRUE(QFile::copy(t.path, image));
    ASSERT_TRUE(QFile::copy(t.path + "-wal", image + "-wal"));
    {
        SqliteFile copy(image);
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM blobs")), SqlValue(rows));
        EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")), SqlValue(QStringLiteral("ok")));
    }

    t.exec(QStringLiteral("INSERT INTO blobs (b) VALUES (x'03');"));
    t.db.reset();
    t.reopen();
    EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM blobs"))), rows + 1);
}
