/*
 * Checks the layer that derives SQL, JSON, text and hashes from a row type's declared fields and
 * columns, and also the date text and query helpers beside it. Sample rows are described by Fields
 * and TableOf specializations; SampleDb opens a file with a registry holding the sample table,
 * while tests of the application's own tables use a plain TempDatabase. Rows go in through insert
 * or upsert and are read back as typed rows or raw scalars, so both the stored form and the
 * converted one are seen. Agreement between fields and columns is checked with static_assert, so a
 * break there stops the build.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/date_time_text.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/app_settings_table.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/record/json_codec.h"
#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace marvo {
enum class Fruit { apple, pear, unknown };
// The values are not consecutive, so a stored 7 shows that the enum's value is written and not its
// position.
enum class Level { low = 1, high = 7 };
template <>
struct EnumDescription<Fruit> {
    static constexpr const char* name = "Fruit";
    static constexpr std::array values{std::pair{Fruit::apple, "apple"}, std::pair{Fruit::pear, "pear"},
                                       std::pair{Fruit::unknown, "unknown"}};
    // The fallback for stored text that matches none of the names above.
    static constexpr Fruit unknown = Fruit::unknown;
};
// Opts Level into being stored as a number; Fruit, without this, is stored by name.
template <>
struct EnumStoredAsInt<Level> : std::true_type {};

// A table with every kind of column, kept to this test.
struct SampleTableData {
    // Member order counts: the tests fill this row by position, and the field and column lists
    // below must follow the same order.
    QString id;
    qint64 count = 0;
    std::optional<double> price;
    bool flag = false;
    std::optional<QDateTime> at;
    Fruit fruit = Fruit::apple;
    std::optional<Fruit> otherFruit;
    Level level = Level::low;
};
template <>
struct Fields<SampleTableData> {
    using T = SampleTableData;
    static constexpr auto name = "SampleTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("count", &T::count),
        field("price", &T::price),
        field("flag", &T::flag),
        field("at", &T::at),
        field("fruit", &T::fruit),
        field("otherFruit", &T::otherFruit),
        field("level", &T::level)
    );
};
template <>
struct TableOf<SampleTableData> {
    // The raw SQL in the tests uses this name, so the two must change together.
    static constexpr const char* name = "samples";
    static constexpr auto columns = entries(
        col("id", &SampleTableData::id, PrimaryKey),
        col("count", &SampleTableData::count).defaultsTo("0"),
        col("price", &SampleTableData::price).defaultsTo("1.5"),
        col("flag", &SampleTableData::flag),
        col("at", &SampleTableData::at),
        col("fruit", &SampleTableData::fruit),
        col("other_fruit", &SampleTableData::otherFruit),
        col("level", &SampleTableData::level)
    );
};

// Rows whose field list and columns disagree; only the checks below look at them (reading or
// writing one does not compile).
struct SwappedRow {
    QString a;
    QString b;
};
template <>
struct Fields<SwappedRow> {
    static constexpr auto name = "SwappedRow";
    static constexpr auto fields = entries(field("a", &SwappedRow::a), field("b", &SwappedRow::b));
};
template <>
struct TableOf<SwappedRow> {
    static constexpr const char* name = "swapped";
    // Same members as in the field list, but with b before a.
    static constexpr auto columns = entries(col("b", &SwappedRow::b, PrimaryKey), col("a", &SwappedRow::a));
};
struct ShortRow {
    QString a;
    qint64 n = 0;
};
template <>
struct Fields<ShortRow> {
    static constexpr auto name = "ShortRow";
    static constexpr auto fields = entries(field("a", &ShortRow::a), field("n", &ShortRow::n));
};
template <>
struct TableOf<ShortRow> {
    static constexpr const char* name = "short";
    // n is listed as a field but has no column.
    static constexpr auto columns = entries(col("a", &ShortRow::a, PrimaryKey));
};
struct UnlistedRow {
    QString a;
    qint64 n = 0;
};
template <>
struct Fields<UnlistedRow> {
    static constexpr auto name = "UnlistedRow";
    // n is missing here and from the columns too, so the two lists agree with each other;
    // comparing them cannot reveal the gap, and the member check has to.
    static constexpr auto fields = entries(field("a", &UnlistedRow::a));
};
template <>
struct TableOf<UnlistedRow> {
    static constexpr const char* name = "unlisted";
    static constexpr auto columns = entries(col("a", &UnlistedRow::a, PrimaryKey));
};
}  // namespace marvo

namespace {

SchemaRegistry sampleRegistry() {
    SchemaRegistry r;
    r.addTable<SampleTableData>(1);
    return r;
}

struct SampleDb : TempDatabase {
    SchemaRegistry registry = sampleRegistry();
    // The base must not open the file itself: registry is a member of this class and does not
    // exist until the base has been built. The body then opens the database with a pointer to the
    // finished registry.
    SampleDb() : TempDatabase(false) {
        DatabaseOpenOptions o;
        o.registry = &registry;
        reopen(o);
    }
};

}  // namespace

TEST(RowFramework, createStatementFollowsTheDeclaration) {
    // The declaration decides the details: a bool gets a CHECK for 0 and 1, an optional becomes
    // NULL instead of NOT NULL, text defaults are quoted, and the primary key comes last.
    EXPECT_EQ(createTableSql<AppSettingsTableData>(),
              "CREATE TABLE IF NOT EXISTS \"app_settings\" (\"id\" TEXT NOT NULL, \"read_scale_weight\" INTEGER NOT "
              "NULL DEFAULT 0 CHECK (\"read_scale_weight\" IN (0, 1)), \"locale_code\" TEXT NOT NULL DEFAULT 'ru', "
              "\"printer_type\" TEXT NOT NULL DEFAULT 'pdf', \"price_tag_id\" TEXT NULL, \"price_tag_quantity_mode\" "
              "TEXT NOT NULL DEFAULT 'leftover', PRIMARY KEY (\"id\"));");
    EXPECT_EQ(addColumnSql<AppSettingsTableData>("price_tag_id"),
              "ALTER TABLE \"app_settings\" ADD COLUMN \"price_tag_id\" TEXT NULL;");
}

TEST(RowFramework, textFormsOfRowAndPartialRow) {
    AppSettingsTableData row{"default"};
    // A whole row prints its unset optional as null.
    EXPECT_EQ(toText(row), "AppSettingsTableData(id: default, readScaleWeight: false, localeCode: ru, printerType: pdf, "
                           "priceTagId: null, priceTagQuantityMode: leftover)");
    AppSettingsTableCompanion c;
    c.set(&AppSettingsTableData::id, QString("default"));
    // A partial row must tell "not set" from "set to null", hence Value(...) and Value.absent().
    // It also ends with a rowid entry that the row type does not have.
    EXPECT_EQ(toText(c), "AppSettingsTableCompanion(id: Value(default), readScaleWeight: Value.absent(), localeCode: "
                         "Value.absent(), printerType: Value.absent(), priceTagId: Value.absent(), "
                         "priceTagQuantityMode: Value.absent(), rowid: Value.absent())");
}

TEST(RowFramework, everyKindRoundTripsAndJsonFollowsColumnOrder) {
    SampleDb t;
    const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC);
    // Values differ from the members' defaults wherever possible, so a column lost on the way
    // would show; otherFruit is left null to cover that case.
    const SampleTableData row{"a", 3, 2.25, true, utc, Fruit::pear, std::nullopt, Level::high};
    runSync(t.db->write({"samples"}, [row](Sql& s) { insert(s, row); }));
    const auto back = runSync(t.db->read([](Sql& s) { return selectRows<SampleTableData>(s); }));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], row);
    // The stored forms, read without the row layer: UTC text with milliseconds, the enum's name,
    // the number 7 for Level::high and 1 for true.
    EXPECT_EQ(t.scalar("SELECT at || '|' || fruit || '|' || level || '|' || flag FROM samples"),
              SqlValue(QString("2024-03-05T14:07:09.120Z|pear|7|1")));
    // JSON differs from the table in places: the time is a number of milliseconds since 1970, and
    // the keys are member names such as otherFruit, not other_fruit.
    EXPECT_EQ(toJson(row).dump(),
              R"({"id":"a","count":3,"price":2.25,"flag":true,"at":1709647629120,"fruit":"pear","otherFruit":null,"level":7})");
}

TEST(RowFramework, savedJsonHashAndTextOfARowComeFromItsFieldList) {
    const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC);
    const SampleTableData row{"a", 3, 2.25, true, utc, Fruit::pear, std::nullopt, Level::high};
    const auto back = recordFromJson<SampleTableData>(recordToJson(row));
    EXPECT_EQ(back, row);
    EXPECT_EQ(hashOf(back), hashOf(row));
    SampleTableData other = row;
    // Changes the last field alone, so a comparison that stopped early would miss it.
    other.level = Level::low;
    EXPECT_NE(other, row);
    // Fruit has a description and prints as Fruit.pear; Level has none and prints as its number.
    EXPECT_EQ(toText(row), "SampleTableData(id: a, count: 3, price: 2.25, flag: true, at: 2024-03-05T14:07:09.120Z, "
                           "fruit: Fruit.pear, otherFruit: null, level: 7)");
}

// The checks every use of a table makes at compile time, on rows whose two lists disagree.
TEST(RowFramework, fieldListAndColumnsMustNameTheSameMembersInOrder) {
    static_assert(table_detail::columnsFollowFields<SampleTableData>() && declaresEveryMember<SampleTableData>());
    static_assert(!table_detail::columnsFollowFields<SwappedRow>(), "columns out of the fields' order");
    static_assert(!table_detail::columnsFollowFields<ShortRow>(), "a field without a column");
    // The first check passes here and the second fails, which is why both are needed.
    static_assert(table_detail::columnsFollowFields<UnlistedRow>() && !declaresEveryMember<UnlistedRow>(),
                  "a member in neither list");
    // A row that renames another lists the original's members.
    static_assert(declaresEveryMember<ProductImportOutboundOperationTableData>());
    static_assert(table_detail::columnsFollowFields<ProductImportOutboundOperationTableData>());
}

TEST(RowFramework, nullNullableColumnOfAWholeRowTakesTheDefault) {
    SampleDb t;
    // Price is left empty in a full row, and the column's default 1.5 is stored in place of NULL.
    // A caller therefore cannot store a null price by inserting a whole row like this.
    runSync(t.db->write({"samples"}, [](Sql& s) { insert(s, SampleTableData{"a"}); }));
    EXPECT_EQ(t.scalar("SELECT price FROM samples"), SqlValue(1.5));
}

TEST(RowFramework, booleanCheckRejectsOtherNumbers) {
    SampleDb t;
    // The other required columns have valid values, so the 2 in flag is what gets the row
    // rejected.
    EXPECT_THROW(t.exec("INSERT INTO samples (id, flag, fruit, level) VALUES ('x', 2, 'apple', 1)"), DbException);
}

TEST(RowFramework, unknownEnumNamesAreReadAsUnknownOrNull) {
    SampleDb t;
    // Plain SQL is used because the typed row could not hold names outside the enum.
    t.exec("INSERT INTO samples (id, flag, fruit, other_fruit, level) VALUES ('x', 0, 'banana', 'kiwi', 1)");
    const auto rows = runSync(t.db->read([](Sql& s) { return selectRows<SampleTableData>(s); }));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fruit, Fruit::unknown);
    // The nullable column gives Fruit::unknown as well, not null: text was present, and Fruit
    // declares a fallback for it.
    EXPECT_EQ(rows[0].otherFruit, Fruit::unknown);
}

TEST(RowFramework, insertingAPartialRowWithoutARequiredColumnFailsAndWritesNothing) {
    TempDatabase t;
    // Sets the two ids alone; columnsJson and updatedAt are required and stay absent.
    CatalogTableSettingsTableCompanion c;
    c.set(&CatalogTableSettingsTableData::companyId, QString("c1"));
    c.set(&CatalogTableSettingsTableData::shopId, QString("s1"));
    try {
        runSync(t.db->write({"catalog_table_settings"}, [c](Sql& s) { insert(s, c); }));
        // Reached if the insert did not throw; without it the test would pass with no exception at
        // all.
        FAIL() << "expected the integrity check to fail";
    } catch (const DbException& e) {
        EXPECT_TRUE(e.message().startsWith("Sorry, CatalogTableSettingsTableCompanion(companyId: Value(c1), "));
        EXPECT_TRUE(e.message().contains("• columnsJson: This value was required, but isn't present\n"));
        EXPECT_TRUE(e.message().contains("• updatedAt: This value was required, but isn't present\n"));
        // showByShops was left out as well, but is not reported as missing.
        EXPECT_FALSE(e.message().contains("• showByShops"));
    }
    EXPECT_EQ(t.scalar("SELECT count(*) FROM catalog_table_settings"), SqlValue(qint64{0}));
}

TEST(RowFramework, upsertOfAPartialRowChangesOnlyItsColumns) {
    TempDatabase t;
    runSync(t.db->write({"app_settings"}, [](Sql& s) {
        upsert(s, AppSettingsTableCompanion().set(&AppSettingsTableData::id, QString("default"))
                      .set(&AppSettingsTableData::localeCode, QString("uz")));
        // The second upsert meets the row made by the first and carries no locale, so 'uz' must
        // survive it.
        upsert(s, AppSettingsTableCompanion().set(&AppSettingsTableData::id, QString("default"))
                      .set(&AppSettingsTableData::readScaleWeight, true));
    }));
    // "uz11" is the locale 'uz', the flag 1 and a row count of 1 joined together.
    EXPECT_EQ(t.scalar("SELECT locale_code || read_scale_weight || count(*) FROM app_settings"), SqlValue(QString("uz11")));
}

TEST(DateTimeText, utcAndLocalFormsRoundTripAsTheSameInstants) {
    const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::UTC);
    EXPECT_EQ(dateTimeToSql(utc), "2024-03-05T14:07:09.120Z");
    // The same instant as utc: 19:07:09 at five hours ahead is 14:07:09 UTC.
    const QDateTime offset(QDate(2024, 3, 5), QTime(19, 7, 9, 120), Qt::OffsetFromUTC, 5 * 3600);
    // A time that is not UTC keeps its own clock reading, with the offset after a space.
    EXPECT_EQ(dateTimeToSql(offset), "2024-03-05T19:07:09.120 +05:00");
    const auto back = dateTimeFromSql(dateTimeToSql(offset));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    // The offset fixes the instant but is not kept: the value comes back in the machine's local
    // time, so compare instants and not clock readings.
    EXPECT_EQ(back->timeSpec(), Qt::LocalTime);
    // Text with neither Z nor an offset is read as UTC.
    EXPECT_EQ(dateTimeFromSql("2024-03-05T14:07:09.120")->timeSpec(), Qt::UTC);
    // QDateTime holds milliseconds, so .120456 becomes .120.
    EXPECT_EQ(dateTimeFromSql("2024-03-05T14:07:09.120456Z")->toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    EXPECT_FALSE(dateTimeFromSql("not a date"));
    // An offset of 5 hours and 30 seconds does not fit the hours-and-minutes form, so it is
    // refused rather than written as a different instant.
    EXPECT_THROW((void)dateTimeToSql(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 5 * 3600 + 30)),
                 DbException);
}

TEST(QueryHelpers, chunksOfAtMost500) {
    // Each entry gives the list length, the number of chunks and the size of the last one: 1001 is
    // cut into 500, 500 and 1. An empty list gives no chunks.
    for (const auto& [n, pieces, last] : {std::tuple{0, 0, 0}, {500, 1, 500}, {501, 2, 1}, {1001, 3, 1}}) {
        const auto chunks = splitIntoSqlChunks(std::vector<int>(static_cast<std::size_t>(n), 7));
        ASSERT_EQ(chunks.size(), static_cast<std::size_t>(pieces)) << n;
        // back() must not be called on an empty vector.
        if (pieces) {
            EXPECT_EQ(chunks.back().size(), static_cast<std::size_t>(last)) << n;
        }
    }
}

TEST(QueryHelpers, keepFirstPerKeyAndOrMissing) {
    using Item = std::pair<char, std::optional<int>>;
    // "c" repeats the key of "a"; "d" and "e" have no key.
    const std::vector<Item> items{{'a', 1}, {'b', 2}, {'c', 1}, {'d', std::nullopt}, {'e', std::nullopt}};
    const auto key = [](const Item& i) { return i.second; };
    const auto names = [](const std::vector<Item>& v) {
        std::string s;
        for (const auto& i : v) s += i.first;
        return s;
    };
    // "c" is dropped as a repeat, while both items without a key are kept.
    EXPECT_EQ(names(keepFirstPerKey(items, key)), "abde");
    // Here a missing key counts as a key of its own, so "e" is a repeat of "d" and goes too.
    EXPECT_EQ(names(keepFirstPerKeyOrMissing(items, key)), "abd");
}

TEST(QueryHelpers, likeEscapingKeepsUserTextLiteral) {
    TempDatabase t;
    // The second key is a decoy: unescaped, the pattern for "0%_" would match '500 off' as well.
    // In C++ 'a\\b' stands for a single backslash.
    t.exec("INSERT INTO local_storage (key, value) VALUES ('50%_off', 'a'), ('500 off', 'b'), ('a\\b', 'c')");
    const auto match = [&](const QString& text) {
        return runSync(t.db->read([text](Sql& s) {
            // The outer percent signs added here remain wildcards, since escapeLike is applied to
            // the user's text alone; the escape clause has to follow the LIKE pattern.
            return sqlValueText(*s.scalar(QStringLiteral("SELECT group_concat(value) FROM local_storage WHERE key LIKE ?") +
                                              likeEscapeClause,
                                          {u'%' + escapeLike(text) + u'%'}));
        }));
    };
    EXPECT_EQ(match("0%_"), "a");
    EXPECT_EQ(match("a\\b"), "c");
}
