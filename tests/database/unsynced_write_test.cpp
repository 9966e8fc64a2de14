#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

#include "database_test_support.h"
#include "support/page_cache.h"

using namespace marvo;
using marvo::test::cachedKb;
using marvo::test::givenBack;
using marvo::test::wellOverWhatIsGivenBack;
using marvo::test::runSync;
using marvo::test::spilledPages;
using marvo::test::TempDatabase;
using marvo::test::writersCacheGivenBack;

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

// A table of 6,000 pages (about 24 MB, more than the cache keeps of what it reads), read whole so
// that the cache is full.
void fillTheCache(TempDatabase& t) {
    t.exec(QStringLiteral("CREATE TABLE page (n INTEGER PRIMARY KEY, filler BLOB)"));
    t.exec(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 6000) "
                          "INSERT INTO page SELECT n, randomblob(4000) FROM k"));
    ASSERT_TRUE(runSync(t.db->read([](Sql& sql) {
        (void)sql.scalar(QStringLiteral("SELECT sum(length(filler)) FROM page"));
        return wellOverWhatIsGivenBack(cachedKb(sql));
    })));
}

// A write of 1,000 pages: large, but far below a quarter of the write's room.
void rewriteAThousandPages(Sql& sql) {
    sql.exec(QStringLiteral("UPDATE page SET filler = randomblob(4000) WHERE n <= 1000"));
}

// The writing connection keeps no more of what it reads than its cache's size (a day of lookups and
// syncs would otherwise leave the whole write's room resident beside the sale index), yet a write
// of more pages than that holds every page it changes until its commit, none written out ahead of
// it; the commit lets go of those past the cache's size.
TEST(WritersPageCache, readsKeepTheCachesSizeAndAWriteHoldsEveryPageItChangesUntilItsCommit) {
    const int slackKb = 1024;
    TempDatabase t;
    fillTheCache(t);
    EXPECT_LE(runSync(t.db->read([](Sql& sql) { return cachedKb(sql); })), MarvoSqliteDatabase::cacheSizeKb + slackKb);

    int spilled = -1;
    int heldKb = 0;
    auto writing = t.db->write(TableNames{"page"}, [&](Sql& sql) {
        const int before = spilledPages(sql);
        sql.exec(QStringLiteral("UPDATE page SET filler = randomblob(4000)"));
        spilled = spilledPages(sql) - before;
        heldKb = cachedKb(sql);
    });
    // Queued before the write ends: it meets the cache as the commit left it.
    auto reading = t.db->read([](Sql& sql) { return cachedKb(sql); });
    runSync(std::move(writing));
    EXPECT_EQ(spilled, 0);
    EXPECT_GT(heldKb, 6000 * 4);
    EXPECT_LT(heldKb, MarvoSqliteDatabase::writeRoomKb);
    EXPECT_LE(runSync(std::move(reading)), MarvoSqliteDatabase::cacheSizeKb + slackKb);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM page WHERE length(filler) = 4000")), SqlValue(qint64{6000}));
}

// The database's own unsynced job is a write to the rest of the program: the tables it declares are
// announced after its commit. A large write's page cache (synced or not) is met by the jobs that
// follow it one after the other (the reads after a sync's page find the pages it wrote) and given
// back once the worker has nothing to do (a cache left full stays resident beside the sale index).
TEST(UnsyncedWrite, aLargeWritesCacheServesTheJobsBehindItAndIsThenGivenBack) {
    for (const bool unsynced : {true, false}) {
        SCOPED_TRACE(unsynced ? "unsynced" : "synced");
        TempDatabase t;
        fillTheCache(t);
        QSet<QString> announced;
        auto listening = t.db->tableChanges().listen([&](const QSet<QString>& tables) { announced.unite(tables); });
        // The read is queued before the write ends.
        auto writing = unsynced ? t.db->writeUnsynced(TableNames{"page"}, rewriteAThousandPages)
                                : t.db->write(TableNames{"page"}, rewriteAThousandPages);
        auto reading = t.db->read([](Sql& sql) { return cachedKb(sql); });
        runSync(std::move(writing));
        EXPECT_TRUE(wellOverWhatIsGivenBack(runSync(std::move(reading)))) << "the job behind the write met its cache";
        EXPECT_TRUE(writersCacheGivenBack(*t.db));
        EXPECT_TRUE(announced.contains(QStringLiteral("page")));
        listening.cancel();
    }
}

// A large write right after another one (a run of writes, not a write and its readers) gives the
// cache back at once, as does one of a quarter of the cache or more; a small write (a cart line)
// never does.
TEST(UnsyncedWrite, aRunOfLargeWritesOrAVeryLargeOneGivesTheCacheBackAtOnceASmallOneNever) {
    struct Case {
        const char* name;
        std::function<void(TempDatabase&)> writes;
        bool givenBack;
    };
    const auto twice = [](TempDatabase& t) {
        runSync(t.db->write(TableNames{"page"}, rewriteAThousandPages));
        runSync(t.db->write(TableNames{"page"}, rewriteAThousandPages));
    };
    const auto aQuarter = [](TempDatabase& t) {
        runSync(t.db->write(TableNames{"page"}, [](Sql& sql) {
            sql.exec(QStringLiteral("UPDATE page SET filler = randomblob(4000) WHERE n <= 5000"));
        }));
    };
    const auto aCartLine = [](TempDatabase& t) {
        runSync(t.db->write(TableNames{"page"}, [](Sql& sql) { sql.exec(QStringLiteral("UPDATE page SET filler = x'01' WHERE n = 1")); }));
    };
    for (const Case& c : {Case{"two large writes in a row", twice, true}, Case{"a write of 5,000 pages", aQuarter, true},
                          Case{"a cart line", aCartLine, false}}) {
        SCOPED_TRACE(c.name);
        TempDatabase t;
        fillTheCache(t);
        c.writes(t);
        const int kb = runSync(t.db->read([](Sql& sql) { return cachedKb(sql); }));
        if (c.givenBack) EXPECT_TRUE(givenBack(kb)) << kb;
        else EXPECT_TRUE(wellOverWhatIsGivenBack(kb)) << kb;
    }
}

// A write too large to keep its cache for the jobs behind it still serves one already queued, and
// gives the cache back once that job is done rather than never (a catalogue read queued behind an
// import's thousands of products would otherwise leave it resident for the rest of the day).
TEST(UnsyncedWrite, aVeryLargeWriteWithAJobQueuedBehindItGivesTheCacheBackOnceThatJobIsDone) {
    TempDatabase t;
    fillTheCache(t);
    auto writing = t.db->write(TableNames{"page"}, [](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE page SET filler = randomblob(4000) WHERE n <= 5000"));
    });
    auto reading = t.db->read([](Sql& sql) { return cachedKb(sql); });
    runSync(std::move(writing));
    EXPECT_TRUE(wellOverWhatIsGivenBack(runSync(std::move(reading)))) << "the job behind the write met its cache";
    EXPECT_TRUE(writersCacheGivenBack(*t.db));
}

}  // namespace
