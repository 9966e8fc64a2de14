#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>

#include "core/database_sqlite/unsynced_write.h"
#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

qint64 synchronousLevel(Sql& sql) { return std::get<qint64>(*sql.scalar(QStringLiteral("PRAGMA synchronous"))); }

// An unsynced write commits at synchronous NORMAL; the write posted right after it, and every
// write later, commit at FULL again, whether the unsynced body succeeded or failed.
TEST(UnsyncedWrite, commitsWithoutSyncAndLeavesTheNextWriteSynced) {
    struct Case {
        const char* name;
        bool fails;
    };
    const Case cases[] = {{"the body succeeds", false}, {"the body fails", true}};
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE cart (n INTEGER)"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        qint64 levelInside = -1;
        qint64 levelOfTheNext = -1;
        auto unsynced = writeUnsynced(*t.db, TableNames{"cart"}, [&, n, fails = c.fails](Sql& sql) {
            levelInside = synchronousLevel(sql);
            sql.exec(QStringLiteral("INSERT INTO cart VALUES (?)"), {qint64{n}});
            if (fails) throw std::runtime_error("body failed");
        });
        // Posted before the unsynced write has run.
        auto next = t.db->write({}, [&](Sql& sql) { levelOfTheNext = synchronousLevel(sql); });
        if (c.fails) {
            EXPECT_THROW(runSync(std::move(unsynced)), std::runtime_error);
        } else {
            runSync(std::move(unsynced));
        }
        runSync(std::move(next));
        EXPECT_EQ(levelInside, 1);     // NORMAL
        EXPECT_EQ(levelOfTheNext, 2);  // FULL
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

}  // namespace
