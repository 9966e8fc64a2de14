/*
 * Runs the application's real startup in a temporary home and checks what it leaves behind: the
 * window's central widget, the registered services, the database file and the log. Startup ends
 * either in the root view or in a StartupErrorApp, and errorView() tells which. The logger, the
 * service locator and the debug proxy are process-wide, so the fixture resets them around each
 * test. Whatever startup should find, such as the environment file or stored settings, has to be
 * in place before start().
 */
#include "core/services/device_identity/device_info_service.h"
#include <QSysInfo>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include "app/di/app_modules.h"
#include "composition/core_registrations.h"
#include "composition/root_composition.h"
#include "app/startup.h"
#include "app/startup_error_app.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/diagnostic_export_service.h"
#include "core/debugging/network_log_service.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_transport_factory.h"
#include "core/network/http/http_client.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/utils/printer/print_job_guard.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"
#include "support/sqlite_file.h"
#include "support/temp_folders.h"

using namespace marvo;

namespace {

// SetUp writes this for each test, so a test that needs another environment has to replace or
// remove the file before start().
const char* const placeholderEnv =
    "MARVO_PLATFORM_ID=7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7\n"
    "MARVO_API_DOMAIN_PRODUCTION=api.example.com\n"
    "MARVO_API_URL_STAGING=https://staging.example.com/api\n";

// A fresh home for each test: its own folders, its own root scope, the environment file chosen
// through MARVO_ENV_FILE and secrets in memory.
struct ComposedStartup : ::testing::Test {
    test::TempFolders folders;
    HostChannels channels;
    QMainWindow window;
    // Shared with startup through the options, so a test can look at what was stored in it.
    std::shared_ptr<InMemorySecureStore> secrets = std::make_shared<InMemorySecureStore>();
    QString envFile;

    // Clears what an earlier test in the same process may have left, then points startup at this
    // test's own environment file.
    void SetUp() override {
        Log::shutdown();
        ServiceLocator::instance().reset();
        DebugProxyService::reset();
        envFile = folders.root() + "/.env";
        writeEnv(placeholderEnv);
        qputenv("MARVO_ENV_FILE", envFile.toUtf8());
    }
    // The services are released before the logger shuts down, so anything they write while going
    // away still has a log to go to.
    void TearDown() override {
        ServiceLocator::instance().reset();
        DebugProxyService::reset();
        qunsetenv("MARVO_ENV_FILE");
        Log::shutdown();
    }
    // A failed ASSERT leaves only this helper; the calling test records the failure and runs on.
    void writeEnv(const QByteArray& content) const {
        QFile file(envFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // A failed startup is reported through the window, not through a return value, which is why
    // the tests look at errorView() right after this call.
    void start() {
        StartupOptions options;
        options.secureStore = secrets;
        test::runSync(startup::startUp(&channels, QPointer<QMainWindow>(&window), options));
    }
    [[nodiscard]] QString databaseFile() const { return folders.documents() + "/marvo.sqlite"; }
    // Null means either another central widget or none at all, so null alone does not prove that
    // the root view is showing.
    StartupErrorApp* errorView() { return qobject_cast<StartupErrorApp*>(window.centralWidget()); }
};

// An unreadable file gives an empty digest. A caller comparing two digests must first check that
// one is not empty, or two failed reads would count as equal.
QByteArray digestOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

TEST_F(ComposedStartup, opensTheDatabaseInTheDocumentsFolderAtTheCurrentSchemaInWalModeAndShowsTheRootView) {
    start();
    // The streamed message is evaluated only when the assertion fails, which is just when
    // errorView() is not null.
    ASSERT_EQ(errorView(), nullptr) << errorView()->message().toStdString();
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), "MarvoApp");
    EXPECT_EQ(Localization::locale(), "ru");

    auto& locator = ServiceLocator::instance();
    EXPECT_EQ(locator.get<MarvoSqliteDatabase>()->path(), databaseFile());
    // A second, read-only connection looks at the file while the application has it open. WAL mode
    // is recorded in the file itself, so this connection sees it too.
    test::SqliteFile check(databaseFile(), test::SqliteFile::Mode::readOnly);
    EXPECT_EQ(check.scalar("PRAGMA user_version"), SqlValue(qint64{MarvoSqliteDatabase::schemaVersion}));
    EXPECT_EQ(check.scalar("PRAGMA journal_mode"), SqlValue(QStringLiteral("wal")));

    // The settings store and the saved screen state are in place; the process-wide storage is the
    // root scope's and goes with it.
    EXPECT_TRUE(locator.get<LocalStorage>()->marvoAccessToken().isEmpty());
    ASSERT_NE(HydratedStorage::instance(), nullptr);
    EXPECT_EQ(HydratedStorage::instance(), locator.get<HydratedStorage>().get());
    EXPECT_NE(locator.get<DiagnosticExportService>(), nullptr);
    EXPECT_NE(locator.get<PrintJobGuard>(), nullptr);
    // The device facts are stored by the composition, before the session-start log line reads them.
    EXPECT_EQ(locator.get<DeviceInfoService>()->computerName(), QSysInfo::machineHostName());
    EXPECT_EQ(locator.get<LocalStorage>()->osVersion(), QSysInfo::prettyProductName());
    EXPECT_EQ(test::runSync(locator.get<PrinterSettingsRepository>()->getPreferences()).paperSizeMm, 80);
    // 36 characters is the length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(secrets->entries().value("device_guid").size(), 36);
    locator.reset();
    EXPECT_EQ(HydratedStorage::instance(), nullptr);
}

TEST_F(ComposedStartup, startsInTheStoredLocale) {
    {
        // Prepares the database before startup and closes it at the end of the block, so that
        // start() opens the file afresh and has to read the locale from it.
        auto opened = test::runSync(MarvoSqliteDatabase::open(true));
        test::runSync(opened->dao<AppSettingsDao>().writeLocaleCode("uz"));
        test::runSync(opened->close());
    }
    start();
    ASSERT_EQ(errorView(), nullptr) << errorView()->message().toStdString();
    EXPECT_EQ(Localization::locale(), "uz");
}

TEST_F(ComposedStartup, aMissingOrEmptyEnvironmentFileEndsInTheErrorViewBeforeTheDatabaseIsTouched) {
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // none: no file
        const char* message;
    };
    // The blank case holds nothing but whitespace and must give the same message as a file of zero
    // bytes.
    const Case cases[] = {
        {"missing", std::nullopt, "Environment file .env not found: "},
        {"empty", QByteArray(), "Environment file .env is empty: "},
        {"blank", QByteArray("\n  \n"), "Environment file .env is empty: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole loop, so each round drops the previous root scope and
        // removes the file, and writes a new one only if the case has content.
        ServiceLocator::instance().reset();
        QFile::remove(envFile);
        if (c.content) writeEnv(*c.content);
        start();
        StartupErrorApp* error = errorView();
        ASSERT_NE(error, nullptr);
        // The view names the file; the log keeps the cause.
        EXPECT_TRUE(error->message().contains(envFile)) << error->message().toStdString();
        // Pending entries must be on disk before the file is read. If there is no log path, the
        // empty name fails to open and the assertion below reports it.
        Log::flushApplicationLogs();
        QFile log(Log::logFilePath().value_or(QString()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QString::fromLatin1(c.message)));
        EXPECT_FALSE(QFile::exists(databaseFile()));
    }
}

// Sends one request through a client of the composed factory to a local fake server, then looks
// for it among the records of the process-wide network debugger.
TEST_F(ComposedStartup, clientsOfTheComposedFactoryAreCapturedAndRouteThroughTheDebugProxySetting) {
    test::FakeBackOffice server;
    server.requireAuth = false;
    server.json("GET", "/v1/ping", test::Json{{"ok", true}});
    start();
    ASSERT_EQ(errorView(), nullptr) << errorView()->message().toStdString();

    auto factory = ServiceLocator::instance().get<ApiTransportFactory>();
    std::unique_ptr<HttpClient> client = factory->createVersion();
    HttpRequest request;
    request.baseUrl = server.apiBase();
    request.path = "/v1/ping";
    const HttpResponse response = test::runSync(client->send(request));
    EXPECT_EQ(response.status, 200);

    const QString url = server.apiBase() + "/v1/ping";
    ASSERT_NE(NetworkDebugger::process(), nullptr);
    bool captured = false;
    // A record without a url falls back to an empty string, which never matches, so records of
    // another shape are passed over.
    for (const auto& record : NetworkDebugger::process()->requests())
        if (record.value("url", std::string()) == url.toStdString()) captured = true;
    EXPECT_TRUE(captured) << "no capture record for " << url.toStdString();
}

TEST_F(ComposedStartup, theStoredDebugProxyIsLoadedIntoTheProxyService) {
    {
        auto opened = test::runSync(MarvoSqliteDatabase::open(true));
        // Stored before startup, since DebugProxyService was reset in SetUp and can only get these
        // values from the database.
        test::runSync(opened->dao<DebugProxySettingsDao>().write(true, "127.0.0.1", "8888"));
        test::runSync(opened->close());
    }
    start();
    ASSERT_EQ(errorView(), nullptr) << errorView()->message().toStdString();
    EXPECT_EQ(DebugProxyService::current(), (DebugProxyConfig{true, "127.0.0.1", "8888"}));
}

TEST_F(ComposedStartup, aDatabaseFromANewerBuildEndsInTheErrorViewAndIsLeftByteIdentical) {
    {
        // The block closes this connection before the digest is taken, so the bytes compared later
        // are those of a file at rest.
        test::SqliteFile newer(databaseFile());
        newer.exec("CREATE TABLE future_things (id TEXT PRIMARY KEY)");
        newer.exec("INSERT INTO future_things VALUES ('a')");
        newer.exec(QStringLiteral("PRAGMA user_version = %1").arg(MarvoSqliteDatabase::schemaVersion + 1));
    }
    const QByteArray before = digestOf(databaseFile());
    ASSERT_FALSE(before.isEmpty());

    start();
    ASSERT_NE(errorView(), nullptr);
    EXPECT_TRUE(errorView()->message().contains(databaseFile())) << errorView()->message().toStdString();
    // Equal digests rule out more than a migration: even a switch to WAL mode would alter bytes in
    // the file's header.
    EXPECT_EQ(digestOf(databaseFile()), before);
    Log::flushApplicationLogs();
    QFile log(Log::logFilePath().value_or(QString()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("newer than the"));
}

// Closing takes two steps: the first request is refused while the network log is written, and the
// window then closes without a second request from the test.
TEST_F(ComposedStartup, aCloseRequestWritesTheNetworkLogFirstAndThenClosesTheWindow) {
    start();
    ASSERT_EQ(errorView(), nullptr) << errorView()->message().toStdString();
    // The test's own loop must survive the last window closing.
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    window.show();
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(window.close());  // held back for the flush
    EXPECT_TRUE(window.isVisible());
    // Waits for the delayed close, which happens after close() has already returned false.
    EXPECT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
    // The setting belongs to the whole process, so it is put back for the tests that follow.
    QGuiApplication::setQuitOnLastWindowClosed(quits);
}
