/*
 * Starts the real host executable as a child process in a temporary home and judges it from
 * outside: exit status, output, log files and database file. One test lets the program close
 * itself after a normal start; the other gives it an unusable database, waits for the failure on
 * standard error and then ends it with a signal. Files are read only after the child has ended, so
 * nothing is still being written to them.
 */
#include <QDate>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "host_environment.h"
#include "support/source_tree.h"

// Starts the real host program headless in a private home folder, lets it close its own window
// through its diagnostic hook, and reads what it left behind.
TEST(HostProcess, startsLogsToTheDailyFileOpensItsDatabaseShowsItsTitleAndExitsCleanlyWhenTheWindowCloses) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = privateHostEnvironment(home);
    // Has to come after privateHostEnvironment, which removes this variable; without it the window
    // would stay open and the wait for the end would run out.
    env.insert("MARVO_AUTOCLOSE_MS", "100");

    QProcess host;
    host.setProcessEnvironment(env);
    const QDate dayBefore = QDate::currentDate();
    host.start(marvo::test::hostExecutable(), {});
    ASSERT_TRUE(host.waitForStarted(10000)) << host.errorString().toStdString();
    ASSERT_TRUE(host.waitForFinished(90000)) << "the program did not end after its window closed";
    const QDate dayAfter = QDate::currentDate();
    // QProcess buffers both channels while it waits, so the whole output can still be read after
    // the end.
    const QString output = QString::fromUtf8(host.readAllStandardOutput());
    const QString errors = QString::fromUtf8(host.readAllStandardError());

    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("MARVO_AUTOCLOSE title=MARVO 2.0 Desktop (" MARVO_VERSION
                                               "+" MARVO_BUILD_NUMBER ")\n")))
        << output.toStdString();

    const QString logs = home.filePath("Documents/marvo_logs/");
    QFile log(logs + "marvo_log_" + dayBefore.toString("yyyy-MM-dd") + ".txt");
    // The file is named after a day, and a run across midnight may have logged under either one,
    // so the day of the end is tried when there is no file for the day of the start.
    if (!log.exists()) log.setFileName(logs + "marvo_log_" + dayAfter.toString("yyyy-MM-dd") + ".txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << QDir(logs).entryList().join(", ").toStdString();
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // Only the start of the line is anchored: timestamp with milliseconds, level and a space must
    // fit, and the message after them is free.
    const QRegularExpression entry(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[(INFO|WARNING|ERROR)\] )");
    EXPECT_TRUE(entry.match(lines.first()).hasMatch()) << lines.first().toStdString();

    // The environment file the build put beside the program let start-up compose the root scope.
    EXPECT_TRUE(QFile::exists(home.filePath("Documents/marvo.sqlite")))
        << QDir(home.filePath("Documents")).entryList().join(", ").toStdString() << "\n"
        << errors.toStdString();
}

// MARVO_AUTOCLOSE_MS is left unset, so the program has to stay up with its error until the signal
// arrives. A failed start still counts as an orderly end: status 0, not a crash.
TEST(HostProcess, aDamagedDatabaseShowsTheShortErrorViewLeavesTheFileAndSigtermEndsWithStatusZero) {
    QTemporaryDir home;
    QProcessEnvironment env = privateHostEnvironment(home);
    env.insert("LANG", "en_US.UTF-8");
    QDir().mkpath(home.filePath("Documents"));
    QFile damaged(home.filePath("Documents/marvo.sqlite"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 38 bytes repeated 200 times make 7600, well beyond SQLite's 100-byte file header, so the
    // file is refused for its content and not for being empty or too short.
    const QByteArray garbage = QByteArray("this is a spreadsheet, not a database\n").repeated(200);
    damaged.write(garbage);
    damaged.close();

    QProcess host;
    host.setProcessEnvironment(env);
    host.start(marvo::test::hostExecutable(), {});
    ASSERT_TRUE(host.waitForStarted(10000)) << host.errorString().toStdString();
    QString errors;
    QElapsedTimer clock;
    clock.start();
    // Other errors may be logged first (an updater that finds no installed release): wait for the
    // start-up's own failure before the signal.
    while (!errors.contains("Start-up failed") && clock.elapsed() < 60000 && host.state() == QProcess::Running) {
        host.waitForReadyRead(200);
        // The text is accumulated because the awaited message may arrive split over several reads.
        // The loop also ends when the child dies or after 60 seconds, and the assertion below then
        // reports what was collected.
        errors += QString::fromUtf8(host.readAllStandardError());
    }
    ASSERT_TRUE(errors.contains("Start-up failed")) << "start-up did not fail: " << errors.toStdString();
    host.terminate();  // SIGTERM
    ASSERT_TRUE(host.waitForFinished(30000));
    errors += QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << errors.toStdString();

    // Compared byte for byte after the child has ended, so a repair, a truncation or a replacement
    // by a fresh database would show.
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), garbage) << "the damaged database was changed";

    QDir logs(home.filePath("Documents/marvo_logs"));
    const QStringList files = logs.entryList({"marvo_log_*.txt"});
    ASSERT_FALSE(files.isEmpty());
    // entryList sorts by name and the names carry the date with the year first, so the last one is
    // the newest day.
    QFile log(logs.filePath(files.last()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("[ERROR] Start-up failed")) << text.toStdString();
    EXPECT_TRUE(text.contains("file is not a database")) << text.toStdString();
    // 15 is the number of the SIGTERM sent above; the line shows that the program handled the
    // signal itself.
    EXPECT_TRUE(text.contains("App: signal 15 received; closing")) << text.toStdString();
}
