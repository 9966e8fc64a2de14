#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"
#include "database/database_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A second connection to the same file, as another process would hold it. It does not wait for
// a lock: a held lock shows at once as SQLITE_BUSY.
class OtherConnection {
public:
    explicit OtherConnection(const QString& path) {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(_db, 0);
    }
    ~OtherConnection() { sqlite3_close(_db); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    int exec(const char* statement) { return sqlite3_exec(_db, statement, nullptr, nullptr, nullptr); }

private:
    sqlite3* _db = nullptr;
};

qint64 countOf(Sql& sql) { return std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) from probe"))); }

struct TransactionCase {
    const char* name;
    std::function<void(Sql&, const std::function<void()>&)> around;
    bool otherWriterGetsThrough;
};

class TransactionLockTest : public ::testing::TestWithParam<TransactionCase> {};

// The body reads, then another connection tries to write while the transaction is still open.
TEST_P(TransactionLockTest, aReadTakesNoWriteLockAndKeepsItsSnapshot) {
    TempDatabase t;
    t.exec(QStringLiteral("create table probe (x integer)"));
    OtherConnection other(t.path);
    const auto& c = GetParam();

    struct Seen {
        qint64 before = -1;
        int otherWrite = -1;
        qint64 after = -1;
    };
    const Seen seen = runSync(t.db->read([&](Sql& sql) {
        Seen s;
        c.around(sql, [&] {
            s.before = countOf(sql);
            s.otherWrite = other.exec("insert into probe (x) values (1)");
            s.after = countOf(sql);
        });
        return s;
    }));

    EXPECT_EQ(seen.before, 0);
    EXPECT_EQ(seen.otherWrite == SQLITE_OK, c.otherWriterGetsThrough)
        << c.name << ": the other connection's write returned " << seen.otherWrite;
    // Inside the transaction the view stays the one it started with, whatever the other wrote.
    EXPECT_EQ(seen.after, 0) << c.name;
    EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("select count(*) from probe"))), c.otherWriterGetsThrough ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TransactionLockTest,
    ::testing::Values(
        TransactionCase{"read transaction",
                        [](Sql& sql, const std::function<void()>& body) { sql.readTransaction(body); }, true},
        TransactionCase{"write transaction",
                        [](Sql& sql, const std::function<void()>& body) { sql.transaction(body); }, false},
        TransactionCase{"read joined to a write",
                        [](Sql& sql, const std::function<void()>& body) {
                            sql.transaction([&] { sql.readTransaction(body); });
                        },
                        false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// A read that fails inside a write undoes only itself; the write's own work stays.
TEST(ReadTransactionTest, aFailingReadNestedInAWriteLeavesTheWriteIntact) {
    TempDatabase t;
    t.exec(QStringLiteral("create table probe (x integer)"));
    runSync(t.db->write({}, [](Sql& sql) {
        sql.exec(QStringLiteral("insert into probe (x) values (1)"));
        EXPECT_THROW(sql.readTransaction([&] { (void)sql.scalar(QStringLiteral("select nope from probe")); }), DbException);
        EXPECT_TRUE(sql.inTransaction());
        sql.exec(QStringLiteral("insert into probe (x) values (2)"));
    }));
    EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("select count(*) from probe"))), 2);
}

}  // namespace
