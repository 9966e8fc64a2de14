/*
 * Composes the real root twice over the same temporary folders while the session bus address
 * points at a socket nobody listens on, so the secret store has to fall back to a file. The first
 * pass stores a profile and remembers the device guid; the second reads them back through new
 * service objects, so a match proves they came from disk. File modes, raw bytes and logged
 * warnings are then checked from outside the services. A separate test drives the file store
 * directly, without the composition, for removal and for a damaged file.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

#include "app/di/app_modules.h"
#include "composition/core_registrations.h"
#include "composition/root_composition.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/device_identity/secure_storage_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/file_secure_store.h"
#include "core/services/secure_store/keychain_secure_store.h"
#include "core/services/session/session_resume.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Keeps just the permission bits: a regular file's mode 0100600 masked with 0777 gives 0600. A
// failed stat gives -1, which equals no permission value, so a missing file fails the comparison.
int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

// A file that cannot be opened reads the same as an empty one. Check for content before asserting
// that something is absent, or the absence proves nothing.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int warningsContaining(const QString& needle) {
    const auto& history = Log::viewer().history();
    return int(std::count_if(history.begin(), history.end(),
                             [&](const LogEntry& e) { return e.level == LogLevel::warning && e.message.contains(needle); }));
}

// A session bus that does not exist: no secret service answers, as on a kiosk or a minimal desktop.
struct NoSecretService : ::testing::Test {
    TempFolders folders;
    // Read when the fixture is constructed, before SetUp overwrites the variable. Null means it
    // was not set at all, which TearDown restores by unsetting it instead of leaving an empty
    // value.
    QByteArray busBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");

    void SetUp() override {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + folders.root() + "/no-session-bus"));
        Log::shutdown();
        Log::init();
    }
    void TearDown() override {
        Log::shutdown();
        if (busBefore.isNull()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else qputenv("DBUS_SESSION_BUS_ADDRESS", busBefore);
    }
    QString secretsFile() const {
        return folders.appData() + QLatin1Char('/') + QLatin1String(KeychainSecureStore::fallbackFileName);
    }
};

// Two starts of the program's root composition with its own secret store: what the first stored
// is there for the second, and nowhere but in the user's own file.
TEST_F(NoSecretService, theDeviceGuidAndTheSessionOutliveARestartInAFileOnlyTheUserReads) {
    QString guid;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Declared inside the loop so that each pass builds its own services; with one locator for
        // both, the second pass could be answered from memory.
        ServiceLocator locator;
        RootCompositionOptions options;
        options.env = envFor(QStringLiteral("http://127.0.0.1:9/api"), QStringLiteral("ws://127.0.0.1:9/ws"));
        options.appVersion = QStringLiteral("2.0.0");
        options.buildNumber = QStringLiteral("1");
        // No secureStore is set in the options, so the composition chooses its own store, which is
        // the choice under test.
        runSync(configureDependencies(std::move(options), locator, appModules()));
        auto settings = locator.get<LocalStorage>();
        const QString current = locator.get<SecureStorageService>()->deviceGuid();
        if (run == 0) {
            guid = current;
            runSync(settings->setProfile(QStringLiteral("access-secret"), QStringLiteral("company-1"), QStringLiteral("Company"),
                                         QStringLiteral("refresh-secret"), QStringLiteral("shop"), QStringLiteral("user-1")));
            // The first pass stores and stops here; comparing makes sense only once a second
            // composition has read the values.
            continue;
        }
        EXPECT_EQ(current, guid) << "a new device at every start";
        EXPECT_EQ(settings->marvoAccessToken(), QStringLiteral("access-secret"));
        EXPECT_EQ(settings->marvoRefreshToken(), QStringLiteral("refresh-secret"));
        EXPECT_TRUE(session_resume::canResume(*settings, *locator.get<KeyValueStore>())) << "the restart logged out";
        locator.reset();
    }
    // 32 hex digits and 4 hyphens make 36. Without this, two empty guids would also have passed
    // the equality check in the loop.
    ASSERT_EQ(guid.size(), 36);

    EXPECT_EQ(modeOf(secretsFile()), 0600);
    EXPECT_EQ(modeOf(folders.appData()), 0700);
    const QJsonObject stored = QJsonDocument::fromJson(bytesOf(secretsFile())).object();
    EXPECT_EQ(stored.value(QStringLiteral("device_guid")).toString(), guid);
    // SQLite in write-ahead mode can hold recent pages in the -wal file, so both are searched. A
    // missing -wal adds nothing.
    const QByteArray database = bytesOf(folders.documents() + QStringLiteral("/marvo.sqlite")) +
                                bytesOf(folders.documents() + QStringLiteral("/marvo.sqlite-wal"));
    ASSERT_FALSE(database.isEmpty());
    for (const QString& secret : {guid, QStringLiteral("access-secret"), QStringLiteral("refresh-secret")})
        EXPECT_FALSE(database.contains(secret.toUtf8())) << secret.toStdString() << " is in the database";
    // One warning per start says where the secrets are.
    EXPECT_EQ(warningsContaining(QStringLiteral("secrets are kept in ") + secretsFile()), 2);
}

// A removed secret leaves the file; a file that cannot be read is reported, never replaced by an
// empty one (that would throw away the device's identity).
TEST(FileSecureStore, aRemovedSecretLeavesTheFileAndADamagedFileIsRefusedUntouched) {
    TempFolders folders;
    const QString path = folders.appData() + QStringLiteral("/secrets.json");
    {
        FileSecureStore store(path);
        runSync(store.write(QStringLiteral("token"), QStringLiteral("t-1")));
        runSync(store.write(QStringLiteral("device_guid"), QStringLiteral("g-1")));
        runSync(store.remove(QStringLiteral("token")));
    }
    FileSecureStore reopened(path);
    EXPECT_EQ(runSync(reopened.read(QStringLiteral("token"))), std::nullopt);
    EXPECT_EQ(runSync(reopened.read(QStringLiteral("device_guid"))), QStringLiteral("g-1"));
    // Searches the raw bytes too, since a store could hide a removed key from read() and still
    // leave its value on disk.
    EXPECT_FALSE(bytesOf(path).contains("t-1"));

    QFile damaged(path);
    // WriteOnly truncates, so the good content is replaced by JSON cut off in the middle of a
    // string.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"device_guid\": \"g-");
    damaged.close();
    FileSecureStore overDamage(path);
    EXPECT_THROW(runSync(overDamage.write(QStringLiteral("token"), QStringLiteral("t-2"))), SecureStoreFileError);
    EXPECT_EQ(bytesOf(path), QByteArray("{\"device_guid\": \"g-"));
}

}  // namespace
