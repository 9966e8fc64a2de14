/*
 * Runs the diagnostic export over temporary folders and reads the resulting zip back through
 * libzip. The fixture seeds a small database, one application log file and a started network
 * capture, then builds a DiagnosticExportService whose dependencies point at them. Some tests ask
 * the service for the zip path, others go through the cubit, which adds the save step. Both routes
 * are also checked for files left in the temp folder. The remaining tests cover entry names,
 * cleaning at start and closing the diagnostic window.
 */
#include <QDir>
#include <QFile>
#include <QUrl>


#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "capture_fixtures.h"
#include "core/config/env_config.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/debugging/database_snapshot_exporter.h"
#include "core/debugging/diagnostic_export_cubit.h"
#include "core/debugging/diagnostic_export_service.h"
#include "core/debugging/diagnostic_window_lifecycle.h"
#include "core/debugging/file_log_worker.h"
#include "core/debugging/network_log_service.h"
#include "core/services/app_paths.h"
#include "core/services/logging/log.h"
#include "support/run_sync.h"
#include "support/sqlite_file.h"
#include "support/temp_folders.h"

using namespace marvo;
using test::Json;

namespace {

using Source = DiagnosticExportSource;

struct Archive {
    // Tells a file that could not be opened as a zip apart from one that opened but whose entries
    // could not be read.
    bool opened = false;
    std::map<std::string, QByteArray> entries;  // only filled when every entry decrypted
    // Starts true and is narrowed entry by entry, so an archive without entries also reports true;
    // check the entries as well.
    bool allAes256 = true;
    int readError = 0;
};

// Reads an archive back through libzip with the given password (none: no password set).
Archive readArchive(const QString& path, const char* password) {
    Archive out;
    int error = 0;
    zip_t* zip = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!zip) return out;
    out.opened = true;
    // A zip's directory is readable without the password, so opening and counting work either way.
    // A missing or wrong password shows up when an entry is opened.
    if (password) zip_set_default_password(zip, password);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        // Taken from the directory before the entry is opened, so it is recorded even for an entry
        // whose content cannot be read.
        out.allAes256 = out.allAes256 && stat.encryption_method == ZIP_EM_AES_256;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file) {
            out.readError = zip_error_code_zip(zip_get_error(zip));
            // Entries read so far are dropped, which keeps the result all or nothing.
            out.entries.clear();
            break;
        }
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        out.entries[stat.name] = bytes;
    }
    zip_close(zip);
    return out;
}

std::vector<std::string> names(const Archive& a) {
    std::vector<std::string> out;
    // The map iterates in key order, so the names come out sorted and comparisons do not depend on
    // the order inside the zip.
    for (const auto& [name, bytes] : a.entries) out.push_back(name);
    return out;
}

// The database part of an export over a plain file (the program's exporter needs the open
// database): "VACUUM INTO" on a read-only connection of its own, secrets blanked in the copy.
class FileSnapshotExporter final : public DatabaseSnapshotExporter {
public:
    explicit FileSnapshotExporter(QString databasePath) : _databasePath(std::move(databasePath)) {}
    QCoro::Task<> exportSnapshot(QString path) override {
        {
            // The inner block closes this connection before the copy is opened for blanking.
            // VACUUM INTO needs a target that does not exist yet or is empty.
            test::SqliteFile source(_databasePath, test::SqliteFile::Mode::readOnly);
            source.sql().exec(QStringLiteral("VACUUM INTO ?"), {path});
        }
        // Works on the copy, so the source database keeps its secrets.
        MarvoSqliteDatabase::blankSecretsInCopy(path);
        co_return;
    }

private:
    QString _databasePath;
};

// Member order matters: databasePath and worker are built from folders, and capture refers to
// worker. Destruction runs the other way round, so the temporary folders go last.
struct ExportFixture : ::testing::Test {
    test::TempFolders folders;
    QString databasePath = folders.documents() + "/marvo.sqlite";
    FileLogWorker worker{folders.documents() + "/network_logs"};
    NetworkDebugger capture{worker};
    FileSnapshotExporter database{databasePath};
    EnvConfig env{{{QStringLiteral("LOG_ZIP_PASSWORD"), QStringLiteral("s3cret-zip")}}};
    // What the save dialog answers; without a value the user has cancelled.
    std::optional<QString> saveTo;
    int legacyCopies = 0;

    void SetUp() override {
        test::SqliteFile db(databasePath);
        db.exec("CREATE TABLE orders(id TEXT PRIMARY KEY, total REAL)");
        db.exec("INSERT INTO orders VALUES('o-1', 12.5)");
        test::writeFile(folders.documents() + "/marvo_logs/marvo_log_2024-03-05.txt", "[2024-03-05] [INFO] hello\n");
        test::runSync(capture.start());
        // A fatal failure in SetUp keeps the test body from running, so no test exports with a
        // worker that is not ready.
        ASSERT_EQ(worker.status(), "ready");
    }

    // Pass null to act out a missing configuration. The returned service holds pointers to fixture
    // members and lambdas that capture the fixture, so it must not outlive it.
    DiagnosticExportService service(const EnvConfig* withEnv) {
        DiagnosticExportService::Dependencies deps;
        deps.fileWorker = &worker;
        deps.flushApplicationLogs = [] {};
        deps.copyLegacyStore = [this](QString path) -> QCoro::Task<> {
            ++legacyCopies;
            test::writeFile(path, "legacy-store");
            co_return;
        };
        deps.database = &database;
        deps.captureDroppedCount = [this] { return capture.droppedCount(); };
        deps.env = withEnv;
        deps.chooseSaveLocation = [this](const QString&) { return saveTo; };
        return DiagnosticExportService(std::move(deps));
    }

    // Covers both kinds of temporary item: the working folders marvo_export_* and the finished
    // archives marvo_logs_*.
    QStringList tempLeftovers() const {
        return QDir(AppPaths::tempDir()).entryList({"marvo_export_*", "marvo_logs_*"}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    }
};

}  // namespace

TEST_F(ExportFixture, theArchiveOpensOnlyWithItsPasswordAndHoldsEveryChosenPart) {
    // Records one finished call with status 200, so the capture has a success record that must
    // reach the archive.
    capture.finish(capture.begin("GET", QUrl("https://api.example/v1/shop"), {}, Json(), std::nullopt, 1), 200,
                   std::nullopt, Json(), std::nullopt);
    auto svc = service(&env);
    const QString path =
        test::runSync(svc.getLogsZipPath({Source::marvoLogs, Source::networkLogs, Source::isar, Source::sqlite}));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("marvo_logs_"));

    const Archive archive = readArchive(path, "s3cret-zip");
    ASSERT_TRUE(archive.opened);
    EXPECT_TRUE(archive.allAes256);
    const auto entries = names(archive);
    // Five is the least the four sources can give: the manifest, one success file, the application
    // log, the legacy store and the database. Network logs may add more files, hence no exact
    // count.
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(archive.entries.count("network_logs/manifest.json"), 1u);
    EXPECT_EQ(archive.entries.count("marvo_logs/marvo_log_2024-03-05.txt"), 1u);
    EXPECT_EQ(archive.entries.at("isar/marvo_db.isar"), "legacy-store");
    bool hasNetworkLines = false;
    // rfind with position 0 is a starts-with test. The success file may sit at any depth below
    // network_logs/, as the search includes the slash before its name.
    for (const auto& name : entries) hasNetworkLines = hasNetworkLines || (name.rfind("network_logs/", 0) == 0 && name.find("/success-") != std::string::npos);
    EXPECT_TRUE(hasNetworkLines);

    const Json manifest = Json::parse(archive.entries.at("network_logs/manifest.json").toStdString());
    std::vector<std::string> keys;
    // Keys are collected in the order the parser yields them, and the expected list is not
    // alphabetical, so this also fixes the order in which the manifest is written.
    for (const auto& [k, v] : manifest.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "legacyUnversionedRecordsSupported", "exportedAt",
                                              "droppedEvents", "workerDroppedEvents", "captureDroppedEvents"}));

    // The database entry is the VACUUM INTO copy: a database of its own with the same rows.
    const QString copy = folders.root() + "/copy.sqlite";
    // SQLite opens a file, not a byte array, so the entry is written out first.
    test::writeFile(copy, archive.entries.at("sqlite/marvo.sqlite"));
    test::SqliteFile restored(copy, test::SqliteFile::Mode::readOnly);
    EXPECT_EQ(restored.scalar("SELECT total FROM orders WHERE id = 'o-1'"), SqlValue(12.5));
    EXPECT_EQ(restored.scalar("PRAGMA integrity_check"), SqlValue(QStringLiteral("ok")));

    EXPECT_TRUE(readArchive(path, nullptr).entries.empty()) << "no password, no content";
    EXPECT_EQ(readArchive(path, nullptr).readError, ZIP_ER_NOPASSWD);
    EXPECT_EQ(readArchive(path, "wrong").readError, ZIP_ER_WRONGPASSWD);
    // The seeded row id is stored as plain text in a database file, so it must not turn up in the
    // raw bytes of the zip.
    EXPECT_FALSE(test::readFile(path).contains("o-1")) << "the database is not readable in the archive";
}

TEST_F(ExportFixture, onlyTheDatabaseGivesOneEntry) {
    auto svc = service(&env);
    const QString path = test::runSync(svc.getLogsZipPath({Source::sqlite}));
    // The exact list also shows that no manifest is added when network logs are not chosen.
    EXPECT_EQ(names(readArchive(path, "s3cret-zip")), (std::vector<std::string>{"sqlite/marvo.sqlite"}));
    // The caller owns the returned archive. Its name matches marvo_logs_*, so it has to go before
    // the check, which then covers what the export itself left.
    QFile::remove(path);
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(",").toStdString();
}

TEST_F(ExportFixture, failuresLeaveNothingBehind) {
    struct Case {
        const char* name;
        const EnvConfig* env;
        DiagnosticExportSources sources;
        const char* message;
    };
    const EnvConfig empty{{{QStringLiteral("LOG_ZIP_PASSWORD"), QString()}}};
    // Has no such key at all, unlike the configuration above, where the key exists without a
    // usable value; both must give the same message.
    const EnvConfig missing;
    const std::vector<Case> cases = {
        {"nothing chosen", &env, {}, "Select at least one export source"},
        {"empty password", &empty, {Source::sqlite}, "LOG_ZIP_PASSWORD not set in .env file"},
        {"no password key", &missing, {Source::networkLogs}, "LOG_ZIP_PASSWORD not set in .env file"},
    };
    for (const Case& c : cases) {
        auto svc = service(c.env);
        try {
            test::runSync(svc.getLogsZipPath(c.sources));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::exception& e) {
            // The text is compared word for word, so rewording a message in the service means
            // changing it here too.
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_TRUE(tempLeftovers().isEmpty()) << c.name;
    }
}

TEST_F(ExportFixture, anUnsafeEntryNameFailsTheExportAndLeavesNoArchive) {
    const QString archive = folders.root() + "/out.zip";
    NetworkLogStore store(folders.root() + "/unused");
    // These cover a climb at the start, a climb hidden in the middle, an absolute path and a
    // backslash. "sqlite/../../x" enters one folder and leaves two, ending one level above the
    // root. The file behind each name exists, so the name alone is the reason to fail.
    for (const QString& name : {QString("../escape"), QString("sqlite/../../x"), QString("/abs"), QString("a\\b")}) {
        EXPECT_THROW(store.exportArchive(archive, "pw", std::nullopt, "marvo_logs", {{name, databasePath}},
                                         QDateTime::currentDateTimeUtc(), false),
                     std::runtime_error)
            << name.toStdString();
        EXPECT_FALSE(QFile::exists(archive)) << name.toStdString();
    }
}

TEST_F(ExportFixture, theControllerSavesOrCancelsAndReportsFailure) {
    auto svc = service(&env);
    DiagnosticExportCubit cubit(svc);
    // saveTo has no value yet, so this is the cancelled save; the temporary archive must be
    // removed all the same.
    test::runSync(cubit.shareLogs({Source::sqlite}));
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::success) << "a cancelled save still counts as done";
    EXPECT_TRUE(tempLeftovers().isEmpty());

    saveTo = folders.root() + "/chosen.zip";
    test::runSync(cubit.shareLogs({Source::marvoLogs}));
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::success);
    // Read from the chosen place, which shows that the saved file is complete and still opens with
    // the password.
    EXPECT_EQ(names(readArchive(*saveTo, "s3cret-zip")), (std::vector<std::string>{"marvo_logs/marvo_log_2024-03-05.txt"}));
    EXPECT_TRUE(tempLeftovers().isEmpty());

    auto noPassword = service(nullptr);
    DiagnosticExportCubit failing(noPassword);
    // The cubit turns the service's exception into a failure state; if it escaped, runSync would
    // throw and the test would fail here.
    test::runSync(failing.shareLogs({Source::sqlite}));
    EXPECT_EQ(failing.state().status, DiagnosticExportStatus::failure);
}

TEST_F(ExportFixture, leftoversOfAnInterruptedExportAreCleanedAtStart) {
    const QString temp = AppPaths::tempDir();
    // One leftover is a folder with content and the other a single file, so the cleaning has to
    // handle both. keep.zip matches neither pattern and must stay.
    test::writeFile(temp + "/marvo_export_abc/marvo.sqlite", "x");
    test::writeFile(temp + "/marvo_logs_2024-01-01_10-00-00_1.zip", "x");
    test::writeFile(temp + "/keep.zip", "x");
    Log::cleanExportLeftovers(temp);
    EXPECT_TRUE(tempLeftovers().isEmpty());
    EXPECT_TRUE(QFile::exists(temp + "/keep.zip"));
}

TEST_F(ExportFixture, closingTheWindowTwiceFlushesAndDestroysOnce) {
    int destroyed = 0;
    DiagnosticWindowLifecycle lifecycle(&worker, [&] { ++destroyed; });
    test::runSync(lifecycle.onWindowClose());
    // The second close has to finish normally without running the destroy callback again.
    test::runSync(lifecycle.onWindowClose());
    EXPECT_EQ(destroyed, 1);
    // An exit request that arrives after the window has closed must still be answered with true.
    EXPECT_TRUE(test::runSync(lifecycle.didRequestAppExit()));
}
