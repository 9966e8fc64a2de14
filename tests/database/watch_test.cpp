#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

QCoro::Task<> burstOfWrites(MarvoSqliteDatabase& db, int n) {
    for (int i = 0; i < n; ++i) {
        auto write = db.write(TableNames("local_storage"), [i](Sql& s) {
            s.exec("INSERT OR REPLACE INTO local_storage (key, value) VALUES ('k', ?)", {QString::number(i)});
        });
        co_await write;
    }
}

}  // namespace

TEST(WatchReads, firstValueWithoutChangesThenOneReadPerBurstAndNoOverlap) {
    // Before the database: a read still running as the test ends counts into them until the
    // database's close has waited for it.
    std::atomic<int> reads = 0;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<bool> hold = true;
    TempDatabase t;
    auto stream = t.db->watchReads<qint64>({"local_storage"}, [&](Sql& s) {
        if (running.fetch_add(1) > 0) overlapped = true;
        ++reads;
        // The first read waits until the burst has been queued, so every change lands while it runs.
        while (hold) std::this_thread::yield();
        const auto n = std::get<qint64>(*s.scalar("SELECT count(*) FROM local_storage"));
        --running;
        return n;
    });
    std::vector<qint64> values;
    auto sub = stream.listen([&](const qint64& v) { values.push_back(v); });

    // Five commits are queued behind the first read; each announces once the worker reaches it.
    for (int i = 0; i < 5; ++i) {
        t.db->write({"local_storage"}, [i](Sql& s) {
            s.exec("INSERT INTO local_storage (key, value) VALUES (?, 'v')", {QString::number(i)});
        });
    }
    hold = false;
    ASSERT_TRUE(waitUntil([&] { return !values.empty() && values.back() == 5; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(values.front(), 0);
    // One initial read, then the burst coalesces into very few reads (never one per commit).
    EXPECT_LE(reads.load(), 3);
    EXPECT_GE(reads.load(), 2);
}

TEST(WatchReads, watchSuppressesEqualValuesAndIgnoresOtherTables) {
    int reads = 0;
    TempDatabase t;
    auto stream = t.db->watch<std::optional<QString>>({"local_storage"}, [&reads](Sql& s) -> std::optional<QString> {
        ++reads;
        const auto v = s.scalar("SELECT value FROM local_storage WHERE key = 'k'");
        if (!v) return std::nullopt;
        return sqlValueText(*v);
    });
    std::vector<std::optional<QString>> values;
    auto sub = stream.listen([&](const std::optional<QString>& v) { values.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    EXPECT_EQ(values[0], std::nullopt);

    runSync(burstOfWrites(*t.db, 1));  // value "0"
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));
    const int readsBefore = reads;
    runSync(t.db->write({"local_storage"}, [](Sql& s) { s.exec("INSERT INTO local_storage VALUES ('other', 'x')"); }));
    ASSERT_TRUE(waitUntil([&] { return reads == readsBefore + 1; }));
    runSync(t.db->write({"hydrated_state"}, [](Sql& s) { s.exec("INSERT INTO hydrated_state VALUES ('h', '{}')"); }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, readsBefore + 1);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], QString("0"));
}

TEST(WatchReads, cancellingStopsFurtherReads) {
    TempDatabase t;
    int reads = 0;
    auto stream = t.db->watchReads<int>({"local_storage"}, [&reads](Sql&) { return ++reads; });
    std::vector<int> values;
    {
        auto sub = stream.listen([&](const int& v) { values.push_back(v); });
        ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    }
    runSync(burstOfWrites(*t.db, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(values.size(), 1u);
}

// A read that waits its turn behind other work when its last listener goes is not run: its query
// may refer to what the listener let go with it.
TEST(WatchReads, aReadStillQueuedWhenTheWatchEndsDoesNotRun) {
    std::atomic<int> reads = 0;
    std::atomic<bool> busy = false;
    std::atomic<bool> hold = true;
    TempDatabase t;
    auto blocking = t.db->write({"local_storage"}, [&](Sql&) {
        busy = true;
        while (hold) std::this_thread::yield();
    });
    ASSERT_TRUE(waitUntil([&] { return busy.load(); }));
    auto stream = t.db->watchReads<int>({"local_storage"}, [&reads](Sql&) { return ++reads; });
    std::vector<int> values;
    {
        auto sub = stream.listen([&](const int& v) { values.push_back(v); });  // its read queues
    }
    hold = false;
    runSync(std::move(blocking));
    runSync(t.db->read([](Sql&) { return 0; }));  // the queued read's turn has passed
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.load(), 0);
    EXPECT_TRUE(values.empty());
}

// A failed re-read reaches the listener as an error, through the derived streams, and the watch
// goes on: the next change delivers a value again.
TEST(WatchReads, failedReadIsDeliveredAsAnErrorAndWatchingGoesOn) {
    TempDatabase t;
    std::atomic<bool> failing = false;
    auto stream = t.db->watch<qint64>({"local_storage"}, [&](Sql& s) {
                          if (failing) throw std::runtime_error("read failed");
                          return std::get<qint64>(*s.scalar("SELECT count(*) FROM local_storage"));
                      })
                      .map([](const qint64& n) { return n * 10; });
    std::vector<qint64> values;
    std::vector<std::string> errors;
    auto sub = stream.listen([&](const qint64& v) { values.push_back(v); },
                             [&](std::exception_ptr e) {
                                 try {
                                     std::rethrow_exception(e);
                                 } catch (const std::exception& x) {
                                     errors.emplace_back(x.what());
                                 }
                             });
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    failing = true;
    runSync(t.db->write({"local_storage"}, [](Sql& s) { s.exec("INSERT INTO local_storage (key, value) VALUES ('a', 'v')"); }));
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    EXPECT_NE(errors[0].find("read failed"), std::string::npos);
    failing = false;
    runSync(t.db->write({"local_storage"}, [](Sql& s) { s.exec("INSERT INTO local_storage (key, value) VALUES ('b', 'v')"); }));
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));
    EXPECT_EQ(values, (std::vector<qint64>{0, 20}));
    EXPECT_EQ(errors.size(), 1u);
}
