/*
 * Runs LocalStorageDao and KeyValueStore on a temporary SQLite database and compares what the
 * store returns with what the table holds. Writes give tasks that runSync waits for, while reads
 * answer at once from finished writes. The dao must be initialized before reads and ordinary
 * writes, which the fixture does in SetUp; the test of the uninitialized state therefore builds
 * its own database. A trigger that refuses one key supplies the failing write.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "../database/database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::waitUntil;

namespace {

// Member order matters: dao comes out of t, and store is built on dao. The store is constructed
// before SetUp initializes the dao, so it must not be read or written until then.
struct KeyValueFixture : ::testing::Test {
    test::TempDatabase t;
    LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
    KeyValueStore store{dao};

    void SetUp() override {
        Log::init();
        // Any write of the key "bad" fails inside SQLite, like a full disk would.
        t.exec("CREATE TRIGGER fail_bad BEFORE INSERT ON local_storage WHEN NEW.key = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
        runSync(dao.initialize());
    }
    // Reads the table directly, past the store, so a test can see the stored text itself. A
    // missing row gives the text "none". The key is pasted into the SQL, so it must not contain a
    // quote.
    QString stored(const QString& key) {
        return sqlValueText(t.scalar("SELECT ifnull((SELECT value FROM local_storage WHERE key = '" + key + "'), 'none')"));
    }
};

}  // namespace

TEST(LocalStorageDao, useBeforeInitializeIsAStateError) {
    test::TempDatabase t;
    LocalStorageDao& dao = t.db->dao<LocalStorageDao>();
    // The database hands out one dao instance, so initializing it through one reference counts for
    // every other holder.
    EXPECT_EQ(&dao, &t.db->dao<LocalStorageDao>());
    try {
        (void)dao.read("k");
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "LocalStorageDao must be initialized before use");
    }
    EXPECT_THROW(runSync(dao.write("k", "v")), std::logic_error);
    // replaceAll is the one write allowed before initialize.
    runSync(t.db->write({"local_storage"}, [&dao](Sql& s) { dao.replaceAll(s, {{"a", "1"}, {"b", "2"}}); }));
    // initialize picks up the rows replaceAll wrote. From then on replaceAll throws, even for an
    // empty map.
    runSync(dao.initialize());
    EXPECT_EQ(dao.read("a"), QString("1"));
    EXPECT_THROW(runSync(t.db->write({"local_storage"}, [&dao](Sql& s) { dao.replaceAll(s, {}); })), std::logic_error);
}

TEST_F(KeyValueFixture, writesRunInCallOrderAndTheLastWins) {
    auto a = store.put("k", "1");
    auto b = store.put("k", "2");
    auto c = store.put("k", "3");
    EXPECT_EQ(store.get("k"), std::nullopt);  // nothing completed yet: reads see only finished writes
    runSync(std::move(a));
    runSync(std::move(b));
    runSync(std::move(c));
    EXPECT_EQ(store.get("k"), QString("3"));
    EXPECT_EQ(stored("k"), "3");
    // Three puts of one key leave one row: a later put replaces the value and adds nothing.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM local_storage"), SqlValue(qint64{1}));
}

TEST_F(KeyValueFixture, failedWriteKeepsThePreviousValueAndTheQueueGoesOn) {
    runSync(store.put("k", "before"));
    auto failing = store.put("bad", "x");
    // Issued before the failing put is awaited, so it shows that a failure does not stop the write
    // behind it.
    auto next = store.put("k", "after");
    EXPECT_THROW(runSync(std::move(failing)), DbException);
    runSync(std::move(next));
    EXPECT_EQ(store.get("bad"), std::nullopt);
    EXPECT_EQ(store.get("k"), QString("after"));
    bool loggedPutError = false;
    for (const auto& e : Log::viewer().history()) loggedPutError |= e.message == "KeyValueStore put error";
    EXPECT_TRUE(loggedPutError);
}

TEST_F(KeyValueFixture, valueEncodingsReadBackByKind) {
    runSync(store.setBool("flag", false));
    // getBool does not accept the capitalised "True"; it gives nullopt, not false. In the same way
    // "12a" is no integer, and its leading 12 is not used.
    runSync(store.put("caps", "True"));
    runSync(store.setInt("neg", -42));
    runSync(store.put("junk", "12a"));
    runSync(store.setStringList("empty", {}));
    runSync(store.setStringList("ids", {"u1", "u2:3", ""}));
    EXPECT_EQ(store.getBool("flag"), false);
    EXPECT_EQ(store.getBool("caps"), std::nullopt);
    EXPECT_EQ(store.getInt("neg"), -42);
    EXPECT_EQ(store.getInt("junk"), std::nullopt);
    // An empty list does not survive the round trip: it comes back as a list of one item.
    EXPECT_EQ(store.getStringList("empty"), QStringList{""});
    // Items are joined with "|||". The separator at the end is what lets the third item come back,
    // so it must not be trimmed.
    EXPECT_EQ(stored("ids"), "u1|||u2:3|||");
    EXPECT_EQ(store.getStringList("ids"), (QStringList{"u1", "u2:3", ""}));
    EXPECT_EQ(store.getStringList("missing"), std::nullopt);
}

TEST_F(KeyValueFixture, keysAreASnapshotAndRemovingThemAllEmptiesTheTable) {
    runSync(store.put("a", "1"));
    runSync(store.put("b", "2"));
    const auto keys = store.getKeys();
    runSync(store.remove("missing"));  // no row: completes normally
    for (const auto& key : keys) runSync(store.remove(key));
    // Still 2 after both removals: the returned keys do not follow the table, which makes it
    // possible to remove while looping over them.
    EXPECT_EQ(keys.size(), 2);
    EXPECT_TRUE(store.getKeys().isEmpty());
    EXPECT_EQ(t.scalar("SELECT count(*) FROM local_storage"), SqlValue(qint64{0}));
}

TEST_F(KeyValueFixture, watchEmitsOnlyWhenTheKeysValueChanges) {
    std::vector<std::optional<QString>> values;
    auto stream = store.watch("k");  // a Subscription does not keep its stream alive
    auto sub = stream.listen([&](const std::optional<QString>& v) { values.push_back(v); });
    // Listening delivers the current value first, nullopt for a key without a row, before any
    // write.
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    EXPECT_EQ(values[0], std::nullopt);
    runSync(store.put("k", "v"));
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));
    runSync(store.put("k", "v"));      // same value again
    runSync(store.put("other", "x"));  // another key
    runSync(store.put("k", "w"));
    // At least 3, not exactly 3: a wrong extra event, as in v, v, w, should fail the exact
    // comparison below and not run this wait into its timeout. processEvents then lets a late
    // event arrive.
    ASSERT_TRUE(waitUntil([&] { return values.size() >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(values, (std::vector<std::optional<QString>>{std::nullopt, QString("v"), QString("w")}));
}
