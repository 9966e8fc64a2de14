#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

#include "app/run_app.h"
#include "app/startup.h"
#include "core/di/service_locator.h"
#include "database/app_db/app_db.h"
#include "core/services/method_channel/host_channels.h"
#include "host_window.h"
#include "support/source_tree.h"

namespace startup_signal_test {

constexpr const char* stepVariable = "MARVO_TEST_SIGTERM_AT_STEP";

// The child: the program as its host runs it (the library's entry in a main window, the event
// loop), in the fresh home of a first start, sending itself SIGTERM as the named start-up step
// begins. It ends the way the program ends: the loop returns and the test with it.
TEST(StartupSignalChild, RunsTheProgramAndSignalsItself) {
    const QString step = qEnvironmentVariable(stepVariable);
    if (step.isEmpty()) GTEST_SKIP() << "runs only as the child of the start-up signal test";
    QApplication::setQuitOnLastWindowClosed(true);
    QMainWindow window;
    marvo::HostChannels channels;
    marvo::StartupOptions options;
    bool sent = false;
    // "legacy migration/rung 2 done": that point inside the start-up migration.
    const QString inMigration = step.section(u'/', 1);
    const auto signal = [&sent](const QString& where) {
        if (sent) return;
        sent = true;
        std::fprintf(stderr, "SIGTERM at \"%s\"\n", where.toUtf8().constData());
        ::raise(SIGTERM);
    };
    options.recorder = [step, inMigration, signal](const QString& name) {
        if (inMigration.isEmpty()) {
            if (name == step) signal(name);
            return;
        }
        if (name != QStringLiteral("legacy migration")) return;
        marvo::ServiceLocator::instance().get<marvo::AppDB>()->checkpoint = [step, inMigration, signal](const QString& point) {
            if (point == inMigration) signal(step);
        };
    };
    marvo::runApp(channels, window, std::move(options));
    window.show();
    QApplication::exec();
    EXPECT_TRUE(sent) << "the step " << step.toStdString() << " never began";
}

// SIGTERM at moments through a first start (an empty home): before the window's guard and the
// database exist, while the root scope is composed, as the migration begins (the signal arrives
// during its first rung) and between its rungs, and once the first view is up. Every time the
// program ends as a close of its window does: status 0, the signal logged, no start-up failure
// reported for what is only the end, nothing touched after it was freed (the sanitizers watch).
TEST(StartupSignal, aSigtermAtAnyMomentOfAFirstStartEndsTheProgramCleanly) {
    const char* steps[] = {"logger", "root composition", "session start log", "connectivity", "legacy migration",
                           "legacy migration/rung 3 done", "root view"};
    const QString env = QFileInfo(marvo::test::hostExecutable()).dir().filePath(QStringLiteral(".env"));
    ASSERT_TRUE(QFileInfo::exists(env)) << env.toStdString();
    for (const char* step : steps) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(stepVariable), QString::fromLatin1(step));
        environment.insert(QStringLiteral("MARVO_ENV_FILE"), env);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StartupSignalChild.RunsTheProgramAndSignalsItself")});
        ASSERT_TRUE(child.waitForStarted(10000)) << step;
        const bool ended = child.waitForFinished(60000);
        if (!ended) child.kill();
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        ASSERT_TRUE(ended) << step << ": the program did not end\n" << errors.right(3000).toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << step << "\n" << errors.right(6000).toStdString();
        EXPECT_EQ(child.exitCode(), 0) << step << "\n" << errors.right(6000).toStdString() << output.right(2000).toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("SIGTERM at \"%1\"").arg(QLatin1String(step)))) << step;
        EXPECT_TRUE(errors.contains(QStringLiteral("App: signal 15 received; closing"))) << step << "\n" << errors.right(3000).toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("AddressSanitizer"))) << step;
        EXPECT_FALSE(errors.contains(QStringLiteral("Start-up failed"))) << step << "\n" << errors.right(3000).toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("Migration error"))) << step << "\n" << errors.right(3000).toStdString();
    }
}

}  // namespace startup_signal_test
