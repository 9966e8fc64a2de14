/*
 * Checks how the choice between the pilot and the internal track is kept in a small JSON file. The
 * tests work in temporary folders and go either through loadDesktopUpdateTrackPreference, which
 * falls back to pilot and logs, or through the file store itself, which throws. Writes pass
 * through a ".tmp" file beside the target, so a failed write leaves the previous choice readable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "features/desktop_update/data/file_desktop_update_track_store.h"
#include "support/run_sync.h"
#include "update/update_test_support.h"

namespace marvo {
namespace {

using test::LogCapture;
using test::runSync;

// Logged once when a file exists but cannot be used, and not at all when there is no file.
const QString unavailable = QStringLiteral("Update track preference unavailable; using pilot policy");

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    // ASSERT_TRUE leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, which matches none of the contents the tests
    // expect.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DesktopUpdateTrackStore, noFileReadsPilotAndLogsNothing) {
    QTemporaryDir dir;
    LogCapture log;
    const DesktopUpdateTrackPreference preference = runSync(loadDesktopUpdateTrackPreference(dir.path()));
    EXPECT_FALSE(preference.internalUpdates);
    ASSERT_TRUE(preference.store);
    EXPECT_EQ(log.count(unavailable), 0);
}

TEST(DesktopUpdateTrackStore, aDamagedFileStartsOnPilotWithAWorkingStore) {
    // In order: an array instead of an object, text that is no JSON, an object without the key, a
    // value that is not a boolean, and an object cut off in the middle.
    const QByteArray damaged[] = {"[true]", "internalUpdates", "{}", R"({"internalUpdates":"yes"})", "{\"internal"};
    for (const QByteArray& text : damaged) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("desktop_update_track.json"));
        writeFile(path, text);
        LogCapture log;
        const DesktopUpdateTrackPreference preference = runSync(loadDesktopUpdateTrackPreference(dir.path()));
        EXPECT_FALSE(preference.internalUpdates) << text.constData();
        EXPECT_EQ(log.count(unavailable), 1) << text.constData();
        ASSERT_TRUE(preference.store);
        // The next switch overwrites the damaged file.
        runSync(preference.store->write(true));
        EXPECT_TRUE(runSync(preference.store->read()));
    }
}

// The store reports the damage to its caller; turning it into the pilot track is the work of
// loadDesktopUpdateTrackPreference.
TEST(DesktopUpdateTrackStore, readFailuresAreTrackStorageErrors) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("desktop_update_track.json"));
    writeFile(path, "[]");
    FileDesktopUpdateTrackStore store(path);
    try {
        runSync(store.read());
        FAIL() << "a JSON array must not read as a track";
    } catch (const DesktopUpdateError& error) {
        EXPECT_EQ(error.kind(), DesktopUpdateFailure::trackStorage);
    }
}

TEST(DesktopUpdateTrackStore, writesOneObjectWithTheSingleKeyIntoMissingFolders) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/desktop_update_track.json"));
    FileDesktopUpdateTrackStore store(path);
    runSync(store.write(true));
    EXPECT_EQ(readFile(path), QByteArray(R"({"internalUpdates":true})"));
    EXPECT_TRUE(runSync(store.read()));
    // The temporary file must be gone after a successful write, since it was renamed to the
    // target.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
}

TEST(DesktopUpdateTrackStore, aWriteThatCannotRenameLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("desktop_update_track.json"));
    FileDesktopUpdateTrackStore store(path);
    runSync(store.write(true));
    // A folder where the temporary file must go makes the write fail before the rename.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".tmp")));
    try {
        runSync(store.write(false));
        FAIL() << "the write should have failed";
    } catch (const DesktopUpdateError& error) {
        EXPECT_EQ(error.kind(), DesktopUpdateFailure::trackStorage);
    }
    // Neither the bytes nor the value read back may have changed, although false was requested.
    EXPECT_EQ(readFile(path), QByteArray(R"({"internalUpdates":true})"));
    EXPECT_TRUE(runSync(store.read()));
}

}  // namespace
}  // namespace marvo
