#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "host_environment.h"

#include "core/database_sqlite/database_file_lock.h"
#include "support/source_tree.h"

// A second program started on a documents folder whose database another program uses says so and
// ends with 0, without creating or opening the database.
TEST(HostProcess, aSecondStartOnTheSameDocumentsFolderEndsWithoutTouchingTheDatabase) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString database = home.filePath("Documents/marvo.sqlite");
    marvo::DatabaseFileLock running(database);
    ASSERT_TRUE(running.tryLock());

    QProcessEnvironment env = privateHostEnvironment(home);
    env.insert("MARVO_AUTOCLOSE_MS", "30000");  // only a program that failed to stop gets this far

    QProcess host;
    host.setProcessEnvironment(env);
    host.start(marvo::test::hostExecutable(), {});
    ASSERT_TRUE(host.waitForStarted(10000)) << host.errorString().toStdString();
    ASSERT_TRUE(host.waitForFinished(90000));
    const QString errors = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("MARVO is already running")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(database)) << QDir(home.filePath("Documents")).entryList().join(", ").toStdString();
}
