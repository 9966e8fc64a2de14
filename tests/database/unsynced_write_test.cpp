#include <gtest/gtest.h>

#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

qint64 synchronousLevel(Sql& sql) { return std::get<qint64>(*sql.scalar(QStringLiteral("PRAGMA synchronous"))); }

// An unsynced write commits at synchronous NORMAL; the write posted right after it, and every
// write later, commit at FULL again, whether the body succeeded or failed. A check that says no
// (or fails) leaves the write synced.
TEST(UnsyncedWrite, commitsWithoutSyncAndLeavesTheNextWriteSynced) {
    enum class Check { none, yes, no, fails };
    struct Case {
        const char* name;
        bool fails;
        Check check;
        qint64 levelInside;
    };
    const Case cases[] = {{"the body succeeds", false, Check::none, 1},
                          {"the body fails", true, Check::none, 1},
                          {"the check says yes", false, Check::yes, 1},
                          {"the check says no", false, Check::no, 2},
                          {"the check fails", false, Check::fails, 2},
                          {"the check says yes, the body fails", true, Check::yes, 1}};
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE cart (n INTEGER)"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        qint64 levelInside = -1;
        qint64 levelOfTheNext = -1;
        auto body = [&, n, fails = c.fails](Sql& sql) {
            levelInside = synchronousLevel(sql);
            sql.exec(QStringLiteral("INSERT INTO cart VALUES (?)"), {qint64{n}});
            if (fails) throw std::runtime_error("body failed");
        };
        std::function<bool(Sql&)> check;
        if (c.check != Check::none)
            check = [verdict = c.check](Sql&) {
                if (verdict == Check::fails) throw std::runtime_error("check failed");
                return verdict == Check::yes;
            };
        auto unsynced = t.db->writeUnsynced(TableNames{"cart"}, body, check);
        // Posted before the unsynced write has run.
        auto next = t.db->write({}, [&](Sql& sql) { levelOfTheNext = synchronousLevel(sql); });
        if (c.fails) {
            EXPECT_THROW(runSync(std::move(unsynced)), std::runtime_error);
        } else {
            runSync(std::move(unsynced));
        }
        runSync(std::move(next));
        EXPECT_EQ(levelInside, c.levelInside);  // 1 NORMAL, 2 FULL
        EXPECT_EQ(levelOfTheNext, 2);
        EXPECT_EQ(t.scalar(QStringLiteral("PRAGMA synchronous")), SqlValue(qint64{2}));

        // What committed is in the file for another connection; a failed body left nothing.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(t.path.toUtf8().constData(), &other), SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM cart WHERE n = ?", -1, &count, nullptr), SQLITE_OK);
        sqlite3_bind_int(count, 1, n);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), c.fails ? 0 : 1);
        sqlite3_finalize(count);
        sqlite3_close(other);
    }
}

// The writing connection's page cache in KB (run on the database's thread).
int cachedKb(Sql& sql) {
    int used = 0;
    int highest = 0;
    sqlite3_db_status(sql.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used / 1024;
}

// Waits until a read finds the writing connection's cache given back (below 17 MB); false when
// it never is.
bool cacheGivenBack(TempDatabase& t) {
    return QTest::qWaitFor([&] { return runSync(t.db->read([](Sql& sql) { return cachedKb(sql); })) < 17 * 1024; }, 20000);
}

// The database's own unsynced job is a write to the rest of the program: the tables it declares are
// announced after its commit. A large write's page cache (synced or not) is met by the jobs queued
// right behind it (the reads that follow a sync's page find the pages it wrote) and given back once
// nothing is queued a moment later (a cache left full stays resident beside the sale index).
TEST(UnsyncedWrite, aLargeWritesCacheServesTheJobsBehindItAndIsThenGivenBack) {
    for (const bool unsynced : {true, false}) {
        SCOPED_TRACE(unsynced ? "unsynced" : "synced");
        TempDatabase t;
        t.exec(QStringLiteral("CREATE TABLE page (n INTEGER PRIMARY KEY, filler BLOB)"));
        QSet<QString> announced;
        auto listening = t.db->tableChanges().listen([&](const QSet<QString>& tables) { announced.unite(tables); });
        // About 24 MB of rows, in a cache of 64 MB; the read is queued before the write ends.
        const auto fill = [](Sql& sql) {
            sql.exec(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 6000) "
                                    "INSERT INTO page SELECT n, randomblob(4000) FROM k"));
        };
        auto writing = unsynced ? t.db->writeUnsynced(TableNames{"page"}, fill) : t.db->write(TableNames{"page"}, fill);
        auto reading = t.db->read([](Sql& sql) { return cachedKb(sql); });
        runSync(std::move(writing));
        EXPECT_GT(runSync(std::move(reading)), 20 * 1024) << "the job behind the write met its cache";
        EXPECT_TRUE(cacheGivenBack(t));
        EXPECT_TRUE(announced.contains(QStringLiteral("page")));
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM page")), SqlValue(qint64{6000}));
        listening.cancel();
    }
}

// A small write (a cart line) never gives the cache back, nor moves a give-back due: reads keep
// the pages they filled.
TEST(UnsyncedWrite, aSmallWriteKeepsTheCacheReadsFilled) {
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE page (n INTEGER PRIMARY KEY, filler BLOB)"));
    t.exec(QStringLiteral("CREATE TABLE cart (n INTEGER)"));
    runSync(t.db->write(TableNames{"page"}, [](Sql& sql) {
        sql.exec(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 6000) "
                                "INSERT INTO page SELECT n, randomblob(4000) FROM k"));
    }));
    ASSERT_TRUE(cacheGivenBack(t));
    // The reads fill the cache again; the cart lines written between them leave it.
    for (int i = 0; i < 3; ++i) {
        runSync(t.db->write(TableNames{"cart"}, [i](Sql& sql) { sql.exec(QStringLiteral("INSERT INTO cart VALUES (?)"), {i}); }));
        EXPECT_GT(runSync(t.db->read([](Sql& sql) {
                      (void)sql.scalar(QStringLiteral("SELECT sum(length(filler)) FROM page"));
                      return cachedKb(sql);
                  })),
                  20 * 1024);
    }
}

}  // namespace
