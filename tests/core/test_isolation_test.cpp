// A test process runs many tests, and each must start as it would in a process of its own: what one
// test leaves behind (an environment variable, a file in its home, a replaced clock, a pressed
// mouse button) is gone when the next one begins. The two halves below run, in this order, in a
// child process of their own; the first notes its home where the second can find it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/services/app_paths.h"
#include "support/fake_clock.h"

using namespace marvo;

namespace {

QString notesFile() { return qEnvironmentVariable("MARVO_ISOLATION_NOTES"); }
QWidget* leftOpen = nullptr;

}  // namespace

TEST(TestIsolation, DISABLED_firstLeavesThingsBehind) {
    ASSERT_FALSE(notesFile().isEmpty());
    QFile notes(notesFile());
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QDir::homePath().toUtf8());
    notes.close();
    QFile mine(AppPaths::documentsDir() + QStringLiteral("/left-behind"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    qputenv("MARVO_LEFT_BEHIND", "yes");
    qputenv("HOME", "/nowhere");
    static test::FakeClock stopped(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    Clock::setInstance(&stopped);
    leftOpen = new QWidget;  // never closed
    leftOpen->resize(100, 100);
    leftOpen->show();
    QTest::mousePress(leftOpen, Qt::LeftButton);  // never released
}

TEST(TestIsolation, DISABLED_secondStartsClean) {
    QFile notes(notesFile());
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    const QString firstHome = QString::fromUtf8(notes.readAll());
    ASSERT_FALSE(firstHome.isEmpty());
    EXPECT_NE(QDir::homePath(), firstHome);
    EXPECT_FALSE(QDir(firstHome).exists()) << "the first test's home is removed";
    EXPECT_TRUE(QDir(QDir::homePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_TRUE(AppPaths::documentsDir().startsWith(QDir::homePath()));
    EXPECT_FALSE(qEnvironmentVariableIsSet("MARVO_LEFT_BEHIND"));
    EXPECT_GT(Clock::instance().nowUtc().date().year(), 2001) << "the real clock is back";
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    ASSERT_NE(leftOpen, nullptr);
    EXPECT_FALSE(leftOpen->isVisible()) << "the first test's window is hidden";
    delete leftOpen;
}

TEST(TestIsolation, eachTestOfAProcessStartsAsInAProcessOfItsOwn) {
    QTemporaryDir scratch;
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MARVO_ISOLATION_NOTES"), scratch.path() + QStringLiteral("/first-home"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=TestIsolation.DISABLED_*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests.")) << output.toStdString();
}
