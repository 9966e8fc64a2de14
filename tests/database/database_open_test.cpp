#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/open_app_database.h"
#include "core/services/logging/log.h"
#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// Replaces whatever the file held, as WriteOnly truncates. The QFile closes at the end of the
// function, so the bytes are written out before a database opens the path. The ASSERT returns from
// this function, which is why it must be void.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file reads as an empty array, because readAll() on a device that did not open returns
// nothing. The snapshot test relies on this for companions that may not exist.
QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A real database whose pages after the header are overwritten with garbage.
void writeDamagedDatabase(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // The page size has to be set before the first table creates the file. The 200 rows of 200 hex
    // characters make about 40,000 bytes, far more than the part damaged below.
    sqlite3_exec(db,
                 "PRAGMA page_size=1024; CREATE TABLE t(a TEXT); "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
                 "INSERT INTO t SELECT hex(randomblob(100)) FROM n; PRAGMA user_version=20;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Keep the 100-byte file header; damage the schema page after it and the pages that follow.
    QFile f(path);
    // ReadWrite keeps the existing content; WriteOnly would truncate the file and lose the header.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Overwrites bytes 100 to 4195: the rest of page 1, pages 2 to 4 and the first 100 bytes of
    // page 5. The header with its format mark and user_version stays intact, so the damage shows
    // only when the schema is read.
    f.seek(100);
    f.write(QByteArray(4 * 1024, '\xA5'));
}

std::exception_ptr dbError(int extendedCode) {
    return std::make_exception_ptr(DbException("op", "failed", extendedCode));
}

// Each turn makes the previous exception the cause of a new one that has no code itself. The
// SQLite code can therefore be found only by following the causes: with times = 2 it sits two
// levels down, with 0 the exception comes back as it was.
std::exception_ptr wrapped(std::exception_ptr inner, int times) {
    for (int i = 0; i < times; ++i) inner = std::make_exception_ptr(DbException("worker", "wrapped", std::nullopt, inner));
    return inner;
}

// Looks for an error entry with exactly this text in the log's history. The messages asked for end
// with the file's path, which ties an entry to the folder of the test that looks for it.
bool logged(const QString& message) {
    Log::init();
    for (const auto& e : Log::viewer().history())
        if (e.level == LogLevel::error && e.message == message) return true;
    return false;
}

// The order by name puts the main file last: "marvo.sqlite-wal.corrupt." sorts before
// "marvo.sqlite.corrupt." because '-' comes before '.'. The test of moved files depends on this
// when it takes the last entry.
QStringList corruptFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.corrupt.*")}, QDir::Files, QDir::Name);
}

}  // namespace

TEST(MarvoSqliteDatabase, freshFileIsCreatedAtTheCurrentVersionWithWalForeignKeysBusyTimeoutAndFullSync) {
    TempDatabase t;
    EXPECT_TRUE(t.db->createdByThisOpen());
    EXPECT_EQ(t.scalar("PRAGMA user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    EXPECT_EQ(t.scalar("PRAGMA journal_mode"), SqlValue(QString("wal")));
    // Foreign keys, busy timeout and synchronous belong to a connection and are not stored in the
    // file, so they are read through the database's own connection; a raw connection would show
    // SQLite's defaults.
    EXPECT_EQ(t.scalar("PRAGMA foreign_keys"), SqlValue(qint64{1}));
    EXPECT_EQ(t.scalar("PRAGMA busy_timeout"), SqlValue(qint64{5000}));
    EXPECT_EQ(t.scalar("PRAGMA synchronous"), SqlValue(qint64{2}));  // FULL
    EXPECT_EQ(t.scalar("PRAGMA journal_size_limit"), SqlValue(qint64{-1}));  // cut back by the checkpoints' thread
    EXPECT_EQ(t.scalar("SELECT legacy_row_adoption_pending FROM sync_global_state WHERE id = 'default'"),
              SqlValue(qint64{1}));

    // The flag describes this open, not the file: the second open finds the file already there.
    t.reopen();
    EXPECT_FALSE(t.db->createdByThisOpen());
}

// SQLite's count of every connection's allocations is off (set before its first use): it is kept
// under one lock of the process, which a connection's scan would wait on beside another's long read.
TEST(MarvoSqliteDatabase, sqliteKeepsNoCountOfTheProcesssAllocations) {
    TempDatabase t;
    // The 100,000-byte blob makes SQLite allocate, so a count that was being kept could not still
    // be zero.
    runSync(t.db->write(TableNames("counted"), [](Sql& sql) {
        sql.execScript(QStringLiteral("CREATE TABLE counted (x TEXT); INSERT INTO counted VALUES (randomblob(100000));"));
    }));
    // The argument 0 reads the highest count without resetting it.
    EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

TEST(MarvoSqliteDatabase, appDatabaseOpensMarvoSqliteInTheDocumentsFolderCreatingIt) {
    marvo::test::TempFolders folders;
    // Removes the folder itself, so the open has to create it as well as the file.
    QDir(folders.documents()).removeRecursively();
    auto db = runSync(openAppDatabase());
    EXPECT_EQ(db->path(), QDir(folders.documents()).filePath("marvo.sqlite"));
    EXPECT_TRUE(QFileInfo::exists(db->path()));
    const auto mode = runSync(db->read([](Sql& s) { return *s.scalar("PRAGMA journal_mode"); }));
    EXPECT_EQ(mode, SqlValue(QString("wal")));
}

// The first two kinds are damaged or foreign to SQLite itself. The other two are sound databases
// with a version this program knows but another program's tables, so the version number alone
// cannot tell them from our own file.
enum class Unusable { notADatabase, damagedPages, anotherProgramsAtOurVersion, anotherProgramsAtAnOlderVersion };

struct UnusableFileCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    Unusable kind;
};

// Another program's SQLite file that carries a schema version this program knows.
void writeForeignDatabase(const QString& path, int version) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QByteArray script = QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); "
                                             "INSERT INTO notes (text) VALUES ('theirs'); PRAGMA user_version = %1;")
                                  .arg(version)
                                  .toUtf8();
    sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class UnusableFile : public ::testing::TestWithParam<UnusableFileCase> {
protected:
    // Turns the case's kind into a file at the path. The folder must exist already, since neither
    // QFile nor SQLite creates it.
    void writeUnusable(const QString& path) {
        switch (GetParam().kind) {
            case Unusable::damagedPages: writeDamagedDatabase(path); break;
            case Unusable::notADatabase:
                // Makes 7,000 bytes (35 characters 200 times), well beyond the 100-byte header, so
                // SQLite has a full header to read and finds no format mark in it.
                writeFile(path, QByteArray("this is a text file, not a database").repeated(200));
                break;
            case Unusable::anotherProgramsAtOurVersion: writeForeignDatabase(path, MarvoSqliteDatabase::schemaVersion); break;
            case Unusable::anotherProgramsAtAnOlderVersion: writeForeignDatabase(path, 5); break;
        }
    }
};

TEST_P(UnusableFile, isLeftUntouchedAndRaisedWhenTheFileIsKept) {
    marvo::test::TempFolders folders;
    Log::init();
    const QString path = folders.documents() + "/marvo.sqlite";
    QDir().mkpath(folders.documents());
    writeUnusable(path);
    const QByteArray before = readFile(path);
    int reports = 0;
    DatabaseOpenOptions options;
    options.path = path;
    // Counts the calls for a file that is being replaced: none are expected when the file is kept,
    // one when it is moved aside.
    options.reportUnusableFile = [&](std::exception_ptr) { ++reports; };

    // The exception is kept instead of using EXPECT_THROW, because describesUnusableDatabaseFile()
    // has to judge the very error that open() raised.
    std::exception_ptr error;
    try {
        runSync(MarvoSqliteDatabase::open(true, options));
    } catch (...) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(MarvoSqliteDatabase::describesUnusableDatabaseFile(error));
    // Byte equality also covers the header, where a changed journal mode or user_version would
    // show.
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    EXPECT_TRUE(corruptFiles(folders.documents()).isEmpty());
    EXPECT_EQ(reports, 0);
    // Refused again on the next start, still untouched: nothing was stamped.
    EXPECT_THROW(runSync(MarvoSqliteDatabase::open(true, options)), std::exception);
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(logged("MarvoSqliteDatabase.open failed, database file left untouched: " + path));
}

TEST_P(UnusableFile, isMovedAsideWithItsCompanionsAndReplacedWhenNotKept) {
    marvo::test::TempFolders folders;
    Log::init();
    const QString path = folders.documents() + "/marvo.sqlite";
    QDir().mkpath(folders.documents());
    writeUnusable(path);
    // A leftover companion of the old file: if it stayed under its name, it would lie beside the
    // new database as its -wal.
    writeFile(path + "-wal", "stale wal");
    int reports = 0;
    DatabaseOpenOptions options;
    options.path = path;
    options.reportUnusableFile = [&](std::exception_ptr) { ++reports; };

    auto db = runSync(MarvoSqliteDatabase::open(false, options));
    EXPECT_TRUE(db->createdByThisOpen());
    EXPECT_EQ(reports, 1);
    // SQLite may drop the stale -wal itself when the failed connection closes; whatever companion
    // was still there went aside with the main file under the same time stamp.
    const QStringList moved = corruptFiles(folders.documents());
    // Stops the test here on an empty list, as back() below needs at least one entry.
    ASSERT_FALSE(moved.isEmpty());
    // Takes what follows the separator: "marvo.sqlite.corrupt.X" gives "X". Comparing the other
    // names with it shows that one stamp was used for the whole group.
    const QString stamp = moved.back().section(".corrupt.", 1);
    EXPECT_EQ(moved.back(), "marvo.sqlite.corrupt." + stamp);
    for (const auto& name : moved) EXPECT_TRUE(name.endsWith(".corrupt." + stamp)) << name.toStdString();
    // The new database runs in WAL mode and may have its own -wal at this path, so the content is
    // compared, not whether the file exists.
    EXPECT_NE(readFile(path + "-wal"), QByteArray("stale wal"));
    EXPECT_TRUE(logged("MarvoSqliteDatabase.open found an unusable database file, moving it aside: " + path));
    const auto version = runSync(db->read([](Sql& s) { return *s.scalar("PRAGMA user_version"); }));
    EXPECT_EQ(version, SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
}

// Runs both tests above for each of the four kinds, eight runs in all, with the case's name at the
// end of the test's name.
INSTANTIATE_TEST_SUITE_P(Files, UnusableFile,
                         ::testing::Values(UnusableFileCase{"notADatabase", Unusable::notADatabase},
                                           UnusableFileCase{"damagedPages", Unusable::damagedPages},
                                           UnusableFileCase{"anotherProgramsAtOurVersion", Unusable::anotherProgramsAtOurVersion},
                                           UnusableFileCase{"anotherProgramsAtAnOlderVersion",
                                                            Unusable::anotherProgramsAtAnOlderVersion}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarvoSqliteDatabase, aFileFromANewerBuildIsRefusedAndLeftUnchanged) {
    marvo::test::TempFolders folders;
    const QString path = folders.documents() + "/marvo.sqlite";
    QDir().mkpath(folders.documents());
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // One above the current version, so the case stays valid when schemaVersion is raised. The
        // file's only table is not ours either, so the newer version has to be noticed before the
        // file is judged foreign; otherwise open(false) would move it aside.
        const std::string newer = "CREATE TABLE future_table(x); PRAGMA user_version = " +
                                  std::to_string(MarvoSqliteDatabase::schemaVersion + 1) + ";";
        sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QByteArray before = readFile(path);
    DatabaseOpenOptions options;
    options.path = path;
    // Even the distribution that moves unusable files aside must not touch a newer file.
    EXPECT_THROW(runSync(MarvoSqliteDatabase::open(false, options)), DbException);
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(corruptFiles(folders.documents()).isEmpty());
}

TEST(MarvoSqliteDatabase, recognisesUnusableFileErrors) {
    // The code decides, not the exception's type: 267 is 11 + 256, and its low byte 11 is
    // SQLITE_CORRUPT. Busy is a passing state, and moving the file aside for it would take away a
    // good database. The search through causes is bounded: a code under 8 wrappers is found, under
    // 9 it is not.
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool unusable;
    } cases[] = {
        {"corrupt", dbError(SQLITE_CORRUPT), true},
        {"not a database", dbError(SQLITE_NOTADB), true},
        {"extended corrupt (267)", dbError(267), true},
        {"busy", dbError(SQLITE_BUSY), false},
        {"no code", std::make_exception_ptr(DbException("op", "no code")), false},
        {"file-system error", std::make_exception_ptr(std::runtime_error("permission denied")), false},
        {"wrapped 8 times", wrapped(dbError(SQLITE_NOTADB), 8), true},
        {"wrapped 9 times", wrapped(dbError(SQLITE_NOTADB), 9), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarvoSqliteDatabase::describesUnusableDatabaseFile(c.error), c.unusable) << c.name;
}

TEST(MarvoSqliteDatabase, exportSnapshotWritesAConsistentCopyWhileOpen) {
    TempDatabase t;
    t.exec("INSERT INTO local_storage (key, value) VALUES ('a', '1'), ('b', '2')");
    const QString target = t.folders.root() + "/export/marvo.sqlite";
    // The test creates the target folder itself before asking for the copy.
    QDir().mkpath(t.folders.root() + "/export");
    runSync(t.db->exportSnapshot(target));

    sqlite3* copy = nullptr;
    // Read through raw SQLite, so the check does not depend on the class being tested. READONLY
    // does not create a missing file, so the open fails if no copy was written.
    ASSERT_EQ(sqlite3_open_v2(target.toUtf8().constData(), &copy, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(copy, "SELECT count(*) FROM local_storage", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    // The statement goes first: sqlite3_close() refuses to close a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(copy);

    // SQLite refuses to overwrite: the error reaches the caller.
    EXPECT_THROW(runSync(t.db->exportSnapshot(target)), DbException);
}

// A diagnostic copy carries no payment-type token, not even in free space; the live database
// keeps them.
TEST(MarvoSqliteDatabase, exportSnapshotBlanksThePaymentTypeTokens) {
    TempDatabase t;
    // Closes the database's own connection before a raw one writes to the same file.
    t.db.reset();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(t.path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // By default a raw connection does not enforce foreign keys, so rows naming cashbox B1 and
        // order O1 can go in without those parents.
        ASSERT_EQ(sqlite3_exec(raw,
                               "INSERT INTO company_payment_types (id, token, name) VALUES ('P1', 'SECRET-A-1234', 'Click');"
                               "INSERT INTO cashbox_payment_types (cashbox_id, id, company_payment_type_id, token, name) "
                               "VALUES ('B1', 'X1', 'P1', 'SECRET-B-1234', 'Click');"
                               "INSERT INTO order_payment_company_payment_types (order_id, payment_id, token, name) "
                               "VALUES ('O1', 'PAY1', 'SECRET-C-1234', 'Click');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    t.reopen();
    const QString target = t.folders.root() + "/export/marvo.sqlite";
    QDir().mkpath(t.folders.root() + "/export");
    runSync(t.db->exportSnapshot(target));

    // The raw bytes are searched because a query cannot see what remains in free pages. This must
    // come before the copy is opened below, as that open may itself change the file or its
    // companions.
    QByteArray bytes = readFile(target);
    for (const QString& companion : {target + "-wal", target + "-journal"}) bytes += readFile(companion);
    EXPECT_FALSE(bytes.contains("SECRET-")) << "a token is left in the copy's bytes";

    TempDatabase copy(false);
    // The path has to point to the copy before reopen(), which opens whatever path is set.
    copy.path = target;
    copy.reopen();
    for (const char* table : {"company_payment_types", "cashbox_payment_types", "order_payment_company_payment_types"}) {
        // Requires the row and its name to be there with the token NULL, so deleting the rows
        // would not pass.
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE name = 'Click' AND token IS NULL").arg(table)),
                  SqlValue(qint64{1}))
            << table;
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE token LIKE 'SECRET-%'").arg(table)),
                  SqlValue(qint64{1}))
            << table;
    }
}

TEST(MarvoSqliteDatabase, writeRollsBackOnExceptionAndAnnouncesOnlyCommittedTables) {
    TempDatabase t;
    QList<QSet<QString>> announced;
    auto sub = t.db->tableChanges().listen([&](const QSet<QString>& tables) { announced << tables; });
    // The body's own exception type reaches the caller, not a DbException around it.
    EXPECT_THROW(runSync(t.db->write({"local_storage"},
                                     [](Sql& s) {
                                         s.exec("INSERT INTO local_storage (key, value) VALUES ('k', 'v')");
                                         throw std::runtime_error("body failed");
                                     })),
                 std::runtime_error);
    EXPECT_EQ(t.scalar("SELECT count(*) FROM local_storage"), SqlValue(qint64{0}));
    EXPECT_TRUE(announced.isEmpty());

    // Both names are announced although only one table ends up with a row: the announcement
    // follows the tables declared for the write, not the rows changed.
    runSync(t.db->write({"local_storage", "hydrated_state"}, [](Sql& s) {
        s.exec("INSERT INTO local_storage (key, value) VALUES ('k', 'v')");
        // A nested unit that fails undoes only its own work when the outer body handles it.
        try {
            // The exception has to leave the inner transaction() for its insert to be undone, and
            // be caught inside the outer body for the outer insert to be committed.
            s.transaction([&] {
                s.exec("INSERT INTO hydrated_state (key, value) VALUES ('h', '{}')");
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
    }));
    EXPECT_EQ(t.scalar("SELECT count(*) FROM local_storage"), SqlValue(qint64{1}));
    EXPECT_EQ(t.scalar("SELECT count(*) FROM hydrated_state"), SqlValue(qint64{0}));
    // One committed write gives one announcement holding both tables. The test stops here on
    // another count, since the next line reads the first entry.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0], (QSet<QString>{"local_storage", "hydrated_state"}));
}

TEST(MarvoSqliteDatabase, sqlFailureCarriesTheStatementText) {
    TempDatabase t;
    // Caught by hand because the exception's fields are checked; FAIL() covers the case where
    // nothing is thrown.
    try {
        runSync(t.db->read([](Sql& s) { (void)s.scalar("SELECT nope FROM local_storage"); }));
        FAIL() << "expected a DbException";
    } catch (const DbException& e) {
        EXPECT_EQ(e.operation(), "SELECT nope FROM local_storage");
        // An unknown column gives only SQLite's general error code, so the statement text is what
        // shows which query failed.
        EXPECT_EQ(e.primaryCode(), SQLITE_ERROR);
    }
}
