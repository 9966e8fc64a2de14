#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>

#include "app/run_app.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/app_paths.h"
#include "core/services/method_channel/host_channels.h"
#include "core/services/workers/compute_worker.h"
#include "host_environment.h"
#include "shared/presentation/dialogs/sheet_export.h"
#include "support/run_sync.h"
#include "support/source_tree.h"
#include "support/sqlite_file.h"

namespace program_end_test {

constexpr const char* howVariable = "MARVO_TEST_END_WITH_STUCK_WORK";
constexpr const char* homeVariable = "MARVO_TEST_END_HOME";

// Work that never ends: what it waits for is never given.
std::shared_future<void> never() {
    static auto* promise = new std::promise<void>;
    static const std::shared_future<void> given = promise->get_future().share();
    return given;
}

// The child: the program as its host runs it (the library's entry in a main window, the event
// loop) in the home its parent names. Once its first view is up it stores a setting, leaves work
// on one of its threads that never ends (an export whose page is never built, or a job of the
// compute worker), and is told to end: SIGTERM, or its window closed.
TEST(ProgramEndChild, leavesWorkThatNeverEndsAndIsToldToEnd) {
    const QString how = qEnvironmentVariable(howVariable);
    if (how.isEmpty()) GTEST_SKIP() << "runs only as the child of the program's end test";
    const QByteArray home = qgetenv(homeVariable);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    marvo::AppPaths::overrideRoot(QString());
    QApplication::setQuitOnLastWindowClosed(true);
    QMainWindow window;
    marvo::HostChannels channels;
    marvo::runApp(channels, window);
    window.show();
    ASSERT_TRUE(marvo::test::waitUntil([&] { return window.centralWidget() != nullptr; }, 90000)) << "no first view";
    auto storage = marvo::ServiceLocator::instance().get<marvo::LocalStorage>();
    marvo::test::runSync(storage->setShowRequests(true));

    auto started = std::make_shared<std::atomic<bool>>(false);
    std::optional<QCoro::Task<marvo::SheetExportEnd>> exporting;
    if (how == QStringLiteral("compute")) {
        (void)marvo::ComputeWorker::instance()->execute(
            [started](int) {
                *started = true;
                never().wait();
                return 0;
            },
            0);
    } else {
        auto asked = std::make_shared<int>(0);
        marvo::SheetPages pages = [asked, started]() -> QCoro::Task<std::optional<marvo::SheetPage>> {
            if (++*asked > 1) co_return std::nullopt;
            marvo::SheetPage page;
            page.rows = [started] {
                *started = true;
                never().wait();
                return marvo::SheetRows{};
            };
            co_return page;
        };
        marvo::SheetStream job{QString::fromUtf8(home) + QStringLiteral("/Documents/sales.xlsx"), QStringLiteral("Sales"),
                               {marvo::XlsxCell::headerText(QStringLiteral("Name"))}, std::move(pages)};
        exporting.emplace(marvo::exportSheetStreamed(std::move(job), [](double) {}, [] { return true; }));
    }
    ASSERT_TRUE(marvo::test::waitUntil([&] { return started->load(); }, 30000)) << "the work never began";
    std::fprintf(stderr, "ENDING (%s) with work that never ends\n", how.toUtf8().constData());
    std::fflush(stderr);
    if (how == QStringLiteral("close"))
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    else
        ::raise(SIGTERM);
    QApplication::exec();
}

// The program ends within seconds of being told to (SIGTERM, its window closed) although work is
// left on its threads that never ends (a task of the shared pool, a job of the compute worker):
// Qt's own end waits for the pool's every task, and the process kept its database's lock for good.
// It ends as a close does, with status 0; what it stored is in its database, and the next start
// takes the lock and opens it.
TEST(ProgramEnd, endsWithinSecondsWhateverWorkIsLeftAndTheNextStartOpensItsDatabase) {
    const QString env = QFileInfo(marvo::test::hostExecutable()).dir().filePath(QStringLiteral(".env"));
    ASSERT_TRUE(QFileInfo::exists(env)) << env.toStdString();
    struct Case {
        const char* how;
        int withinMs;  // from the word to end to the process's end
    };
    // A stuck pool task is given a few seconds after the end's own steps; a stuck step of the end
    // itself (the compute worker's stop waits for its job) ends at the end's whole bound.
    for (const Case c : {Case{"sigterm", 20000}, Case{"close", 20000}, Case{"compute", 40000}}) {
        SCOPED_TRACE(c.how);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = privateHostEnvironment(home);
        environment.insert(QString::fromLatin1(howVariable), QString::fromLatin1(c.how));
        environment.insert(QString::fromLatin1(homeVariable), home.path());
        environment.insert(QStringLiteral("MARVO_ENV_FILE"), env);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProgramEndChild.*")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QString errors;
        QElapsedTimer clock;
        clock.start();
        while (!errors.contains(QStringLiteral("ENDING")) && clock.elapsed() < 120000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            errors += QString::fromUtf8(child.readAllStandardError());
        }
        ASSERT_TRUE(errors.contains(QStringLiteral("ENDING"))) << "the child never came to its end\n" << errors.right(3000).toStdString();
        clock.restart();
        const bool ended = child.waitForFinished(c.withinMs);
        const qint64 took = clock.elapsed();
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
        }
        errors += QString::fromUtf8(child.readAllStandardError());
        if (!ended) {
            ADD_FAILURE() << "the program did not end within " << c.withinMs << " ms\n" << errors.right(3000).toStdString();
            continue;
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.right(3000).toStdString();
        EXPECT_EQ(child.exitCode(), 0) << errors.right(3000).toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("the program ends without"))) << "took " << took << " ms\n"
                                                                               << errors.right(3000).toStdString();

        const QString database = home.filePath(QStringLiteral("Documents/marvo.sqlite"));
        EXPECT_FALSE(QFile::exists(database + QStringLiteral(".lock"))) << "the database's lock was left behind";
        {
            marvo::test::SqliteFile stored(database, marvo::test::SqliteFile::Mode::readOnly);
            EXPECT_EQ(stored.scalar(QStringLiteral("PRAGMA integrity_check")), marvo::SqlValue(QStringLiteral("ok")));
            EXPECT_EQ(stored.scalar(QStringLiteral("SELECT value FROM local_storage WHERE key = 'showRequests'")),
                      marvo::SqlValue(QStringLiteral("true")))
                << "the setting stored before the end is gone";
        }

        // The next start takes the lock and opens the database: no "already running".
        QProcessEnvironment again = privateHostEnvironment(home);
        again.insert(QStringLiteral("MARVO_AUTOCLOSE_MS"), QStringLiteral("100"));
        QProcess host;
        host.setProcessEnvironment(again);
        host.start(marvo::test::hostExecutable(), {});
        ASSERT_TRUE(host.waitForStarted(10000));
        ASSERT_TRUE(host.waitForFinished(90000)) << "the restarted program did not end";
        const QString restarted = QString::fromUtf8(host.readAllStandardError());
        EXPECT_EQ(host.exitCode(), 0) << restarted.right(3000).toStdString();
        EXPECT_FALSE(restarted.contains(QStringLiteral("already running"))) << restarted.right(3000).toStdString();
        EXPECT_TRUE(QString::fromUtf8(host.readAllStandardOutput()).contains(QStringLiteral("MARVO_AUTOCLOSE title=")))
            << restarted.right(3000).toStdString();
    }
}

}  // namespace program_end_test
