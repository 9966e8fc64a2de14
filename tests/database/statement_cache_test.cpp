/*
 * Repeats SQL texts through one Sql object on a private in-memory SQLite connection and checks
 * that a kept statement acts like a new one. The cases leave a query half read, nest a text inside
 * itself, make an insert fail and change the table between two runs. A Query has to go out of
 * scope before its text is reused or its table altered, so several tests wrap it in a block of its
 * own. The last case counts the statements kept.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <vector>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"

using namespace marvo;

namespace {

// An in-memory connection of its own, so the test sees exactly the statements it runs.
class StatementCacheTest : public ::testing::Test {
protected:
    sqlite3* handle = nullptr;
    std::unique_ptr<Sql> sql;

    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
        sql = std::make_unique<Sql>(handle);
        sql->execScript(QStringLiteral("create table t (id integer primary key, name text not null unique)"));
    }
    // sqlite3_close returns SQLITE_BUSY while a prepared statement is still open, so the Sql
    // object has to go before the connection. The Query objects of a test are locals of its body
    // and are already gone here.
    void TearDown() override {
        sql.reset();
        // Every statement has been finalised when the connection closes cleanly.
        EXPECT_EQ(sqlite3_close(handle), SQLITE_OK);
    }
    qint64 count() { return std::get<qint64>(*sql->scalar(QStringLiteral("select count(*) from t"))); }
};

TEST_F(StatementCacheTest, aReusedStatementStartsFromItsFirstRowWithFreshValues) {
    const QString insert = QStringLiteral("insert into t (id, name) values (?, ?)");
    for (qint64 i = 1; i <= 3; ++i) sql->exec(insert, {i, QStringLiteral("n%1").arg(i)});
    EXPECT_EQ(count(), 3);

    const QString byId = QStringLiteral("select name from t where id >= ? order by id");
    {
        Query q = sql->query(byId, {qint64{1}});
        ASSERT_TRUE(q.next());  // left after one row of three
    }
    // With 2 bound, the first row is "n2"; a value left over from the first run would start again
    // at "n1".
    Query again = sql->query(byId, {qint64{2}});
    ASSERT_TRUE(again.next());
    EXPECT_EQ(std::get<QString>(again.value(0)), QStringLiteral("n2"));
}

TEST_F(StatementCacheTest, theSameTextNestedInsideItselfGetsItsOwnStatement) {
    sql->exec(QStringLiteral("insert into t (id, name) values (1, 'a'), (2, 'b')"));
    const QString all = QStringLiteral("select id from t order by id");
    Query outer = sql->query(all);
    int pairs = 0;
    // Two outer rows times two inner rows make 4 pairs. If both queries shared one statement, the
    // inner loop would move the outer one's position and the count would differ.
    while (outer.next()) {
        Query inner = sql->query(all);
        while (inner.next()) ++pairs;
    }
    EXPECT_EQ(pairs, 4);
}

TEST_F(StatementCacheTest, aStatementThatFailedCanRunAgain) {
    const QString insert = QStringLiteral("insert into t (id, name) values (?, ?)");
    sql->exec(insert, {qint64{1}, QStringLiteral("same")});
    // The name breaks the unique constraint, so no row 2 is stored. The same text then has to take
    // new values and run, which leaves ids 1 and 3.
    EXPECT_THROW(sql->exec(insert, {qint64{2}, QStringLiteral("same")}), DbException);
    sql->exec(insert, {qint64{3}, QStringLiteral("other")});
    EXPECT_EQ(count(), 2);
}

TEST_F(StatementCacheTest, keptStatementsHoldNoLockAndFollowSchemaChanges) {
    sql->exec(QStringLiteral("insert into t (id, name) values (1, 'a')"));
    const QString all = QStringLiteral("select * from t");
    { Query q = sql->query(all); ASSERT_TRUE(q.next()); }
    // The query above ended after one row without being read to its end. The same "select *" must
    // now show the added column, and the row stored earlier reads its default, "x".
    sql->execScript(QStringLiteral("alter table t add column extra text default 'x'"));
    Query q = sql->query(all);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(std::get<QString>(q.value(QStringLiteral("extra"))), QStringLiteral("x"));
}

// Column names and the positions a reader found are kept with the statement: a table made anew
// with its columns in another order must not leave them pointing at the old places.
TEST_F(StatementCacheTest, columnsFoundByNameFollowTheStatementWhenItsTableIsMadeAnew) {
    sql->exec(QStringLiteral("insert into t (id, name) values (1, 'a')"));
    const QString all = QStringLiteral("select * from t");
    // Only the address of this variable is used, as the key under which the positions are kept.
    static const char reader = 0;
    int resolved = 0;
    const auto positionsOf = [&](const Query& q) {
        // The inner lambda counts its own runs, so resolved tells a lookup by name from positions
        // that were kept.
        return q.columnPositions(&reader, QString(), [&] {
            ++resolved;
            return std::vector<int>{q.columnIndex(QStringLiteral("id")), q.columnIndex(QStringLiteral("name"))};
        });
    };
    for (int run = 0; run < 2; ++run) {
        Query q = sql->query(all);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(std::get<QString>(q.value(QStringLiteral("name"))), QStringLiteral("a"));
        EXPECT_EQ(positionsOf(q), (std::vector<int>{0, 1}));
    }
    EXPECT_EQ(resolved, 1) << "the second run found the positions kept with the statement";

    // SQLite refuses to drop a table while a select on it is still in progress; the loop's Query
    // has ended by now. The new table has name at 0 and id at 1, so the positions of id and name
    // turn from {0, 1} into {1, 0} and resolved rises to 2.
    sql->execScript(QStringLiteral("drop table t; create table t (name text not null, id integer primary key);"
                                   "insert into t (name, id) values ('b', 2);"));
    Query q = sql->query(all);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(std::get<QString>(q.value(QStringLiteral("name"))), QStringLiteral("b"));
    EXPECT_EQ(std::get<qint64>(q.value(QStringLiteral("id"))), 2);
    EXPECT_EQ(positionsOf(q), (std::vector<int>{1, 0}));
    EXPECT_EQ(resolved, 2);
}

TEST_F(StatementCacheTest, theCacheStaysBounded) {
    // Each number gives a different text, so 40 more statements are run than the cache may hold.
    for (int i = 0; i < Sql::statementCacheSize + 40; ++i) (void)sql->scalar(QStringLiteral("select %1").arg(i));
    EXPECT_EQ(sql->cachedStatementCount(), Sql::statementCacheSize);
    sql->clearStatementCache();
    EXPECT_EQ(sql->cachedStatementCount(), 0);
}

}  // namespace
