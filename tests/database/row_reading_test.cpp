/*
 * Checks how SQLite result rows become C++ structs: columns are matched by name or prefix, absent
 * optional ones read as empty, and a direct read agrees with one through a stored value. The
 * sample struct is described by Fields for its members and by TableOf for its SQL table, and the
 * templated helpers for creating, inserting and reading take it as their type. Each test opens its
 * own Memory connection, so the tests share nothing but the constant sample row. The final test
 * applies the same rule to the real orders table.
 */
#include <QDateTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"

using namespace marvo;

namespace marvo {
// The numbers differ from the positions 0 and 1, so a read that confused position with value would
// not return the right enumerator.
enum class Grade { low = 1, high = 7 };
template <>
struct EnumStoredAsInt<Grade> : std::true_type {};

// A table of every member kind that reading treats on its own, kept to this test.
struct ReadSampleTableData {
    QString id;
    qint64 count = 0;
    std::optional<double> price;
    bool flag = false;
    std::optional<QDateTime> at;
    std::optional<QString> note;
    Grade grade = Grade::low;
};
template <>
struct Fields<ReadSampleTableData> {
    using T = ReadSampleTableData;
    static constexpr auto name = "ReadSampleTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("count", &T::count),
        field("price", &T::price),
        field("flag", &T::flag),
        field("at", &T::at),
        field("note", &T::note),
        field("grade", &T::grade)
    );
};
template <>
struct TableOf<ReadSampleTableData> {
    static constexpr const char* name = "read_samples";
    // The column order here matters only for SELECT *; the tests that list columns pick other
    // orders on purpose.
    static constexpr auto columns = entries(
        col("id", &ReadSampleTableData::id, PrimaryKey),
        col("count", &ReadSampleTableData::count).defaultsTo("0"),
        col("price", &ReadSampleTableData::price),
        col("flag", &ReadSampleTableData::flag),
        col("at", &ReadSampleTableData::at),
        col("note", &ReadSampleTableData::note),
        col("grade", &ReadSampleTableData::grade)
    );
};
}  // namespace marvo

namespace {

// A private in-memory connection: reading needs no worker.
struct Memory {
    sqlite3* handle = nullptr;
    std::unique_ptr<Sql> sql;
    Memory() {
        sqlite3_open(":memory:", &handle);
        sql = std::make_unique<Sql>(handle);
    }
    // sqlite3_close refuses with SQLITE_BUSY while prepared statements are open, so the Sql
    // working on the handle goes first. A Query declared after the Memory in a test is destroyed
    // even earlier.
    ~Memory() {
        sql.reset();
        sqlite3_close(handle);
    }
};

// Every optional is filled, so a value lost in reading shows up as a difference. The time has
// milliseconds and the note is not ASCII, which catches rounding to seconds and a wrong text
// encoding.
const ReadSampleTableData sample{"a", 3, 2.25, true, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC),
                                 QStringLiteral("первый"), Grade::high};

// The base constructor has already opened the connection when this body runs. The table must exist
// before the insert.
struct WithSample : Memory {
    WithSample() {
        sql->execScript(createTableSql<ReadSampleTableData>());
        insert(*sql, sample);
    }
};

}  // namespace

TEST(RowReading, columnsAreFoundByNameInAnyOrderAndAMissingOneReadsAsNull) {
    WithSample m;
    // grade is now column 0 and id column 6, so reading by declared position would mix up the
    // members.
    Query reversed = m.sql->query("SELECT grade, note, at, flag, price, count, id FROM read_samples");
    EXPECT_EQ(readRows<ReadSampleTableData>(reversed), std::vector{sample});

    // price, at and note are left out; all three are optional, so the expected row is the sample
    // with them reset.
    Query some = m.sql->query("SELECT flag, id, grade, count FROM read_samples");
    ReadSampleTableData partial = sample;
    partial.price.reset();
    partial.at.reset();
    partial.note.reset();
    EXPECT_EQ(readRows<ReadSampleTableData>(some), std::vector{partial});

    // A NOT NULL column that the result lacks fails the read.
    Query withoutCount = m.sql->query("SELECT id, flag, grade FROM read_samples");
    // Neither the member initializer 0 nor the column default "0" is used for the absent count.
    EXPECT_THROW((void)readRows<ReadSampleTableData>(withoutCount), DbException);
}

TEST(RowReading, joinedRowsAreReadByTheirPrefix) {
    WithSample m;
    // Differs from sample in every member, so a value taken from the wrong side of the join cannot
    // go unnoticed.
    ReadSampleTableData other{"b", 9, std::nullopt, false, std::nullopt, std::nullopt, Grade::low};
    insert(*m.sql, other);
    // Both sides have the same column names, and only the prefixes left and right tell them apart.
    // The conditions leave exactly one row: x is 'a' and y is 'b'.
    Query q = m.sql->query("SELECT " + selectColumns<ReadSampleTableData>("x", "left") + ", " +
                           selectColumns<ReadSampleTableData>("y", "right") +
                           " FROM read_samples x JOIN read_samples y ON y.id = 'b' WHERE x.id = 'a'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(readRow<ReadSampleTableData>(q, "left"), sample);
    EXPECT_EQ(readRow<ReadSampleTableData>(q, "right"), other);
}

// Reading a value at its position must give what reading it through its stored value gives: the
// same value, or a failure in both.
TEST(RowReading, everyStoredClassReadsAsThroughTheStoredValue) {
    Memory m;
    // Covers NULL, integer, real, text and blob, with texts that look like numbers or a date, and
    // an empty text beside NULL.
    const QStringList literals{"NULL", "42", "-7", "4.5", "'42'", "'2.5'", "'abc'", "''", "'пять'",
                               "'2024-03-05T14:07:09.120Z'", "x'00ff'"};
    // The pointer argument only lets the compiler deduce M; it is null and never dereferenced.
    const auto sameBothWays = [&]<typename M>(M*, const char* type) {
        for (const QString& literal : literals) {
            Query q = m.sql->query("SELECT " + literal + " AS v");
            ASSERT_TRUE(q.next());
            // The outer optional stays empty when a read throws. For an optional M this keeps a
            // failure apart from a successful read of NULL, which holds an empty inner optional.
            std::optional<M> direct, stored;
            bool directFailed = false, storedFailed = false;
            try {
                direct = readColumn<M>(q, 0, "v");
            } catch (const DbException&) {
                directFailed = true;
            }
            try {
                stored = readMember<M>(q.value(0), "v");
            } catch (const DbException&) {
                storedFailed = true;
            }
            EXPECT_EQ(directFailed, storedFailed) << type << " from " << literal.toStdString();
            EXPECT_EQ(direct, stored) << type << " from " << literal.toStdString();
        }
    };
    sameBothWays(static_cast<QString*>(nullptr), "text");
    sameBothWays(static_cast<std::optional<QString>*>(nullptr), "optional text");
    sameBothWays(static_cast<qint64*>(nullptr), "integer");
    sameBothWays(static_cast<std::optional<int>*>(nullptr), "optional int");
    sameBothWays(static_cast<double*>(nullptr), "real");
    sameBothWays(static_cast<std::optional<double>*>(nullptr), "optional real");
    sameBothWays(static_cast<bool*>(nullptr), "bool");
    sameBothWays(static_cast<std::optional<bool>*>(nullptr), "optional bool");
    sameBothWays(static_cast<Grade*>(nullptr), "int enum");
    sameBothWays(static_cast<std::optional<QDateTime>*>(nullptr), "optional date-time");
}

TEST(RowReading, repeatedTextsOfAColumnComeBackAsStored) {
    Memory m;
    // Neighbours are chosen to be easily confused: equal texts, the same length with another last
    // letter (abc, abd), a prefix of the text before (приве), empty against NULL, and abc again
    // after a NULL.
    const std::vector<std::optional<QString>> stored{
        "abc", "abc", "abd", "", "", "привет", "привет", "приве", "ab", "abc", std::nullopt, "abc", "naïve", "naive"};
    QString values;
    for (const auto& s : stored) {
        if (!values.isEmpty()) values += ", ";
        // The texts are quoted without escaping, so none of them may contain a single quote.
        values += s ? "('" + *s + "')" : QStringLiteral("(NULL)");
    }
    Query q = m.sql->query("SELECT column1 AS v FROM (VALUES " + values + ")");
    std::vector<std::optional<QString>> read;
    while (q.next()) read.push_back(readColumn<std::optional<QString>>(q, 0, "v"));
    EXPECT_EQ(read, stored);
}

TEST(RowReading, aStatementRunAgainExpectsTheRowsOfItsLastRun) {
    WithSample m;
    insert(*m.sql, ReadSampleTableData{"b"});
    const QString text = "SELECT * FROM read_samples";
    {
        // The inner scope ends this Query before the same text is queried again. It expects 0 rows
        // because no earlier run has been counted; reading then finds 2.
        Query first = m.sql->query(text);
        EXPECT_EQ(first.expectedRows(), 0);
        EXPECT_EQ(readRows<ReadSampleTableData>(first).size(), 2u);
    }
    Query again = m.sql->query(text);
    // Checked before any row is read, so the 2 can only be remembered from the first run.
    EXPECT_EQ(again.expectedRows(), 2);
}

// A file whose orders table got a column later has it last: rows are still read by name.
TEST(RowReading, orderRowsOfATableWithColumnsInAnotherOrderReadTheSame) {
    Memory m;
    m.sql->execScript(createTableSql<OrderTableData>());
    OrderTableData row;
    row.id = "o1";
    row.localRevision = 4;
    row.companyId = "C1";
    row.orderNumber = "A-1";
    row.totalPrice = 12.5;
    row.isPaid = true;
    row.chequeId = "ch";
    insert(*m.sql, row);
    // The same columns with order_number moved to the end, as an added column would be.
    m.sql->execScript(
        "CREATE TABLE moved AS SELECT * FROM orders; ALTER TABLE moved DROP COLUMN order_number; "
        "ALTER TABLE moved ADD COLUMN order_number TEXT NULL; UPDATE moved SET order_number = 'A-1'; "
        "DROP TABLE orders; ALTER TABLE moved RENAME TO orders;");
    // The UPDATE restored 'A-1' in the moved column, so the content equals row again. Only the
    // position changed, and a read by position would shift the columns that used to follow
    // order_number.
    EXPECT_EQ(OrderDao::byIds(*m.sql, {"o1"}), std::vector{row});
}
