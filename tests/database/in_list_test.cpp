/*
 * Checks how InList turns values into the placeholders and bound values of an SQL IN clause. Short
 * lists are padded to a few fixed sizes and long ones can be cut into chunks of at most 500, which
 * keeps the number of distinct statements small. The first tests look at sizes and values alone;
 * the last one compares real query answers and counts cached statements.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/sql.h"
#include "database/database_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

std::vector<QString> idsUpTo(int n) {
    std::vector<QString> ids;
    for (int i = 0; i < n; ++i) ids.push_back(QStringLiteral("id%1").arg(i));
    return ids;
}

std::vector<std::size_t> sizesOf(const std::vector<InList>& chunks) {
    std::vector<std::size_t> out;
    for (const auto& c : chunks) {
        // Placeholders and values must match in number, or the statement could not be bound
        // correctly.
        EXPECT_EQ(c.sql().count(u'?'), static_cast<qsizetype>(c.size())) << c.sql().toStdString();
        out.push_back(c.size());
    }
    return out;
}

TEST(InList, padsToAFewSizesAndCutsLongListsIntoChunks) {
    struct Case {
        int values;
        std::vector<std::size_t> chunks;  // padded size of each chunk
        std::size_t whole;                // padded size of the list in one
    };
    // Sizes go up through 1, 4, 16, 64, 256 and 500. Past 500 a whole list is rounded up to a
    // multiple of 500, so 501 values give chunks of 500 and 1 but a single list of 1000.
    const std::vector<Case> cases{
        {0, {}, 0},
        {1, {1}, 1},
        {2, {4}, 4},
        {4, {4}, 4},
        {5, {16}, 16},
        {17, {64}, 64},
        {65, {256}, 256},
        {257, {500}, 500},
        {500, {500}, 500},
        {501, {500, 1}, 1000},
        {1000, {500, 500}, 1000},
        {1001, {500, 500, 1}, 1500},
    };
    for (const auto& c : cases) {
        const auto ids = idsUpTo(c.values);
        EXPECT_EQ(sizesOf(InList::chunks(ids)), c.chunks) << c.values << " values";
        EXPECT_EQ(InList::of(ids).size(), c.whole) << c.values << " values";
    }
    EXPECT_EQ(InList::of(std::vector<QString>{}).sql(), QStringLiteral("()"));
}

TEST(InList, padsWithTheLastValueAndKeepsTheOrder) {
    const InList in = InList::of(QStringList{"a", "b"});
    EXPECT_EQ(in.sql(), QStringLiteral("(?, ?, ?, ?)"));
    EXPECT_EQ(in.values(), (SqlValues{QString("a"), QString("b"), QString("b"), QString("b")}));
    // Values for placeholders before and after the list go around it, in statement order, and are
    // not padded.
    EXPECT_EQ(in.bound({qint64{7}}, {QString("z")}),
              (SqlValues{qint64{7}, QString("a"), QString("b"), QString("b"), QString("b"), QString("z")}));
    const auto chunks = InList::chunks(idsUpTo(501));
    EXPECT_EQ(chunks[0].values().front(), SqlValue(QString("id0")));
    EXPECT_EQ(chunks[1].values(), (SqlValues{QString("id500")}));
}

// Against a real file: padding changes no answer of IN or NOT IN, and lists of any length share
// a handful of statement texts.
TEST(InList, answersAsTheUnpaddedListWouldWithFewStatementTexts) {
    TempDatabase t;
    t.exec(QStringLiteral("create table probe (id text primary key)"));
    runSync(t.db->write({}, [](Sql& sql) {
        for (const auto& id : idsUpTo(1000)) sql.exec(QStringLiteral("insert into probe (id) values (?)"), {id});
    }));

    struct Counts {
        qint64 in = 0;
        qint64 notIn = 0;
    };
    for (const int n : {0, 1, 5, 300, 1000}) {
        const auto counts = runSync(t.db->read([n](Sql& sql) {
            Counts c;
            // An id twice and one that is not stored must not change the answers either.
            auto ids = idsUpTo(n);
            // The copy goes next to the original, so both fall into the first chunk. Spread over
            // two chunks, the id would be counted twice in the sum below. The guard is needed
            // because an empty list has no front().
            if (n > 0) ids.insert(ids.begin() + 1, ids.front());
            ids.push_back(QStringLiteral("absent"));
            for (const InList& in : InList::chunks(ids))
                c.in += std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) from probe where id in ") + in.sql(),
                                                     in.values()));
            // NOT IN needs the whole list in one statement: with chunks, an id from the first
            // would pass the test of the second. For n = 1000 the 1002 ids are padded to 1500.
            const InList all = InList::of(ids);
            c.notIn = std::get<qint64>(
                *sql.scalar(QStringLiteral("select count(*) from probe where id not in ") + all.sql(), all.values()));
            return c;
        }));
        EXPECT_EQ(counts.in, n) << n << " ids";
        EXPECT_EQ(counts.notIn, 1000 - n) << n << " ids";
    }

    const int texts = runSync(t.db->read([](Sql& sql) {
        // Emptied first, so that the count covers just the statements of this loop.
        sql.clearStatementCache();
        const auto ids = idsUpTo(1000);
        for (std::size_t n = 1; n <= ids.size(); ++n) {
            const std::vector<QString> some(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
            for (const InList& in : InList::chunks(some))
                (void)sql.scalar(QStringLiteral("select count(*) from probe where id in ") + in.sql(), in.values());
        }
        return sql.cachedStatementCount();
    }));
    EXPECT_EQ(texts, 6) << "one statement per padded size (1, 4, 16, 64, 256, 500), not one per length";
}

}  // namespace
