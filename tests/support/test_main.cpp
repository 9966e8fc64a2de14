#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/async/random_source.h"
#include "core/async/timer_source.h"
#include "core/presentation/bloc.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/app_paths.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"

extern char** environ;

// Allocations that live as long as the process, made by libraries, not by us: Qt registers the
// scroller's gesture recognizers once and never frees them; glibc's resolver keeps a buffer of a
// thread that ended during a host lookup; libdbus keeps the session bus connection the X11 platform
// opens (a test run on an X display).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QScroller::grabGesture\n"
           "leak:res_context_send\n"
           "leak:libdbus-1.so\n";
}

namespace {

// The process environment as a map of name to value.
std::map<std::string, std::string> environmentNow() {
    std::map<std::string, std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) out.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return out;
}

// A test program runs many tests in one process. Each test starts as it would in a process of its
// own: a fresh, empty home (HOME, the XDG folders and the program's own folders below it), and it
// leaves nothing the next test could trip over: the process-wide clock, timers and sources are the
// real ones again, the environment it changed is put back (the program's home with it), its
// windows are hidden and its pending deletions run.
class FreshHomeEachTest : public ::testing::EmptyTestEventListener {
public:
    // ctest runs a shard of the program through GoogleTest's sharding variables; the tests' own
    // child processes (a test that runs the program again as a killed child) run what their
    // command line names and must not inherit them, or a child runs the shard of its filter that
    // has no test in it. GoogleTest has chosen this process's tests by now.
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
        qunsetenv("GTEST_OUTPUT");
        qunsetenv("GTEST_SHUFFLE");
        qunsetenv("GTEST_RANDOM_SEED");
    }

    void OnTestStart(const ::testing::TestInfo&) override {
        missingKeys().clear();
        _eventsWhileRendering = marvo::detail::eventsSentWhileRendering();
        _eventsWithoutHandler = marvo::detail::eventsWithoutHandler();
        _environment = environmentNow();
        _home = std::make_unique<QTemporaryDir>();
        const QByteArray home = _home->path().toUtf8();
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_DOCUMENTS_DIR", home + "/Documents");
        marvo::AppPaths::overrideRoot(_home->path());
        // Every test starts in the program's own first language, whatever the test before it chose.
        if (marvo::Localization::locale() != QLatin1String("ru")) marvo::Localization::setLocale(QStringLiteral("ru"));
    }

    void OnTestEnd(const ::testing::TestInfo& test) override {
        // A page draws its state and sends nothing: an event sent from a render fails the program.
        if (marvo::detail::eventsSentWhileRendering() != _eventsWhileRendering) {
            std::fprintf(stderr, "[  FAILED  ] %s.%s: a page sent an event while it rendered (see the log)\n",
                         test.test_suite_name(), test.name());
            brokeAControllerRule = true;
        }
        // Every event reaches a controller that handles it: one sent to another of a page's
        // controllers fails the program.
        if (marvo::detail::eventsWithoutHandler() != _eventsWithoutHandler) {
            std::fprintf(stderr, "[  FAILED  ] %s.%s: an event reached a controller without its handler (see the log)\n",
                         test.test_suite_name(), test.name());
            brokeAControllerRule = true;
        }
        // A test that stopped half-way (a failed assertion) may not have put back the clock, the
        // timers or the id and random sources it replaced with its own, now destroyed.
        marvo::Clock::setInstance(nullptr);
        marvo::TimerSource::setInstance(nullptr);
        marvo::RandomSource::setInstance(nullptr);
        marvo::IdGenerator::setInstance(nullptr);
        marvo::HydratedStorage::setInstance(nullptr);
        // The logger writes its file below the test's home and keeps a history that tests count
        // lines in: the next test starts without one, as a fresh process does.
        marvo::Log::shutdown();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) window->hide();
        releaseHeldMouseButtons();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto now = environmentNow();
        for (const auto& [name, value] : now)
            if (!_environment.count(name)) qunsetenv(name.c_str());
        for (const auto& [name, value] : _environment) {
            const auto it = now.find(name);
            if (it == now.end() || it->second != value) qputenv(name.c_str(), QByteArray::fromStdString(value));
        }
        // Between tests (a suite's own set-up included) the program's home is in force again.
        marvo::AppPaths::overrideRoot(qEnvironmentVariable("HOME"));
        _home.reset();
    }

private:
    // A button a test pressed and never released (the widget went away under the pointer) would
    // turn every later pointer move into a drag.
    static void releaseHeldMouseButtons() {
        const Qt::MouseButtons held = QTestPrivate::qtestMouseButtons | QGuiApplication::mouseButtons();
        if (held == Qt::NoButton) return;
        QWidget scratch;
        scratch.resize(10, 10);
        scratch.show();
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (held.testFlag(button)) QTest::mouseRelease(&scratch, button);
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
    }

    std::unique_ptr<QTemporaryDir> _home;
    std::map<std::string, std::string> _environment;
    int _eventsWhileRendering = 0;
    int _eventsWithoutHandler = 0;

public:
    static inline bool brokeAControllerRule = false;

    // The keys the running test asked a text for and no file holds (each fails the test once).
    static QSet<QString>& missingKeys() {
        static QSet<QString> keys;
        return keys;
    }
};

// A screen that would show a key instead of its text fails the test that drew it.
void failOnMissingKey(const QString& key, const QString& locale) {
    if (FreshHomeEachTest::missingKeys().contains(locale + u'/' + key)) return;
    FreshHomeEachTest::missingKeys().insert(locale + u'/' + key);
    ADD_FAILURE() << "no text for the message key " << key.toStdString() << " in " << locale.toStdString()
                  << " (resources/i18n/" << locale.toStdString() << ".json)";
}

}  // namespace

// One QApplication for the whole test program, headless, with every folder the program writes
// to moved below a temporary directory, so no test touches the user's files.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every temporary file and folder of the process, and of the children it starts (which inherit
    // TMPDIR), lies below one folder that goes when the process ends: a child that a test kills on
    // purpose cannot clean up after itself, its parent does.
    QTemporaryDir temporary;
    qputenv("TMPDIR", temporary.path().toUtf8());
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marvo-tests"));
    marvo::AppPaths::overrideRoot(home.path());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeEachTest);
    marvo::Localization::setMissingKeyHook(failOnMissingKey);
    const int result = RUN_ALL_TESTS();
    // The leak check at exit stops every thread to scan it; a pool thread still winding down then
    // (an encoding or rendering job a test left behind) can crash the checker itself.
    QThreadPool::globalInstance()->waitForDone();
    return result != 0 || FreshHomeEachTest::brokeAControllerRule ? 1 : 0;
}
