/*
 * Starts the program inside a test process and checks what the cashier sees, what the log keeps
 * and which session state results. The fixture resets the service registry and the log and
 * supplies an environment file, because these are shared by the whole process. Its tests drive the
 * start through runApp(), which returns before the window is filled, or through
 * startup::startUp(), which they run to its end and can watch through a step recorder and a
 * replaceable secret store. Later tests play a logout, a restart and the program's end, and use
 * weak pointers to see whether the session's objects are gone.
 */
#include "core/network/clients/users/users_api_client.h"
#include "features/till/data/sale_account_calls.h"
#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "features/main_window/data/main_repository.h"
#include <QFile>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include "core/database_sqlite/database_file_lock.h"

#include "app/environment_file.h"
#include "app/marvo_app.h"
#include "app/run_app.h"
#include "app/startup.h"
#include "app/startup_error_app.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/websocket_service.h"
#include "core/presentation/app_router.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/session/session_resume.h"
#include "core/services/session/session_scope_controller.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "features/sync_engine/public/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;

namespace {
// The registry and the log are reset both before and after a test, so that one which stopped at a
// failed ASSERT does not leak its state into the next. The folders are declared first and are
// therefore destroyed last, after the window.
struct StartupFixture : ::testing::Test {
    test::TempFolders folders;
    HostChannels channels;
    QMainWindow window;
    void SetUp() override {
        Log::shutdown();
        ServiceLocator::instance().reset();
        // The program's own environment file sits beside the host executable; the tests bring theirs.
        const QString env = folders.root() + "/.env";
        QFile file(env);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MARVO_PLATFORM_ID=7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7\n");
        // Closing writes the buffered bytes out before the path is handed over, so the start reads
        // a complete file.
        file.close();
        qputenv("MARVO_ENV_FILE", env.toUtf8());
    }
    void TearDown() override {
        ServiceLocator::instance().reset();
        qunsetenv("MARVO_ENV_FILE");
        Log::shutdown();
    }
};

// A keychain whose removals can be made to fail.
class FlakySecureStore final : public InMemorySecureStore {
public:
    void failRemovals(bool fail) { _fail = fail; }
    QCoro::Task<> remove(QString key) override {
        // Thrown before the base class is reached, so the key stays stored. As this is a
        // coroutine, the caller meets the exception when it awaits the task, not at the call
        // itself.
        if (_fail) throw std::runtime_error("the keychain is locked");
        co_await InMemorySecureStore::remove(std::move(key));
    }

private:
    bool _fail = false;
};

// A file that cannot be opened reads as empty text, so a missing log shows up as a failed
// contains() check.
QString readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
}  // namespace

TEST_F(StartupFixture, runAppTitlesTheWindowInstallsTheRootViewAndStartsTheLog) {
    // Set to English first, so that the Russian expected below can only come from the start
    // itself.
    Localization::initialize("en");
    runApp(channels, window);
    // runApp() hands back control while the start is still under way, so the event loop is turned
    // until a central widget appears. It is an ASSERT because the next lines use that widget.
    ASSERT_TRUE(test::waitUntil([&] { return window.centralWidget() != nullptr; }));

    // The version macros must be string literals, since the compiler joins them with their
    // neighbours: "2.4.0" and "17" would give "MARVO 2.0 Desktop (2.4.0+17)".
    EXPECT_EQ(window.windowTitle(), QStringLiteral("MARVO 2.0 Desktop (" MARVO_VERSION "+" MARVO_BUILD_NUMBER ")"));
    EXPECT_EQ(window.centralWidget()->objectName(), "MarvoApp");
    EXPECT_EQ(Localization::locale(), "ru");
    const auto log = Log::logFilePath();
    ASSERT_TRUE(log);
    // The match stops at "os=" because what follows depends on the machine.
    EXPECT_TRUE(readAll(*log).contains(QStringLiteral("[INFO] version=" MARVO_VERSION " build=" MARVO_BUILD_NUMBER " os=")))
        << readAll(*log).toStdString();
}

TEST_F(StartupFixture, aFailingGuardedBodyEndsInTheErrorViewWithAShortMessageAndTheCauseInTheLog) {
    Log::init();
    std::function<QCoro::Task<>()> failing = []() -> QCoro::Task<> {
        throw std::runtime_error("socket: the proxy refused the tunnel (code 7)");
        // Not reached, but it makes this lambda a coroutine: the exception then travels inside the
        // returned task instead of leaving the call directly.
        co_return;
    };
    test::runSync(startup::runGuarded(QPointer<QMainWindow>(&window), std::move(failing)));
    auto* error = qobject_cast<StartupErrorApp*>(window.centralWidget());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->findChild<QLabel*>("startupErrorMessage")->text(), error->message());
    // "code 7" marks the raw text of the exception. It has to be missing from the view and present
    // in the log, and the message gives the log's path so that the cause can be found there.
    EXPECT_FALSE(error->message().contains("code 7")) << "the raw error reached the cashier";
    EXPECT_TRUE(error->message().contains(*Log::logFilePath())) << error->message().toStdString();
    EXPECT_TRUE(readAll(*Log::logFilePath()).contains("[ERROR] Start-up failed")) << readAll(*Log::logFilePath()).toStdString();
    EXPECT_TRUE(readAll(*Log::logFilePath()).contains("the proxy refused the tunnel (code 7)"));

    // The counterpart: a body that ends normally leaves the window without a central widget, so
    // the guard itself puts nothing there.
    QMainWindow untouched;
    std::function<QCoro::Task<>()> fine = []() -> QCoro::Task<> { co_return; };
    test::runSync(startup::runGuarded(QPointer<QMainWindow>(&untouched), std::move(fine)));
    EXPECT_EQ(untouched.centralWidget(), nullptr);
}

TEST_F(StartupFixture, theErrorMessageNamesTheFileAtFaultAndWhatToDo) {
    Localization::initialize("en");
    const auto message = [](std::exception_ptr error) { return startup::startupErrorMessage(error); };
    // Code 26 here and code 11 in the wrapped case below must lead to the same text: the database
    // file's path, the word that it was left unchanged and whom to call, but not the SQL statement
    // that failed.
    const QString damaged = message(std::make_exception_ptr(
        DbException("PRAGMA user_version", "file is not a database", 26)));
    EXPECT_TRUE(damaged.contains(MarvoSqliteDatabase::defaultDatabaseFile())) << damaged.toStdString();
    EXPECT_TRUE(damaged.contains("left unchanged"));
    EXPECT_TRUE(damaged.contains("call MARVO support"));
    EXPECT_FALSE(damaged.contains("PRAGMA"));
    // Wrapped by the worker boundary it is still recognised.
    const QString wrapped = message(std::make_exception_ptr(DbException(
        "open", "failed", std::nullopt, std::make_exception_ptr(DbException("PRAGMA user_version", "corrupt", 11)))));
    // The outer exception has no code of its own and says just "failed", so the two texts can be
    // equal only if the message is chosen from the exception nested inside it.
    EXPECT_EQ(wrapped, damaged);

    const QString env = message(std::make_exception_ptr(EnvironmentFileException(".env is missing")));
    EXPECT_TRUE(env.contains(environmentFilePath())) << env.toStdString();
    EXPECT_TRUE(env.contains("Reinstall"));

    // A folder that cannot be written: where, and what the user can do about it.
    const struct {
        FolderWriteProblem::Kind kind;
        // The phrase the message must contain. The three cases carry the same system text,
        // "Input/output error"; the first two kinds are told in plain words, and the third falls
        // back on that text.
        const char* says;
    } folderCases[] = {{FolderWriteProblem::Kind::noSpace, "the disk is full"},
                       {FolderWriteProblem::Kind::noAccess, "read-only or belongs to another user"},
                       {FolderWriteProblem::Kind::other, "Input/output error"}};
    for (const auto& c : folderCases) {
        const QString folder = message(std::make_exception_ptr(
            FolderNotWritableException({c.kind, QStringLiteral("/home/till/Documents"), QStringLiteral("Input/output error")})));
        EXPECT_TRUE(folder.contains("/home/till/Documents")) << folder.toStdString();
        EXPECT_TRUE(folder.contains(QString::fromUtf8(c.says))) << folder.toStdString();
        // Trouble with writing to the folder must not be told as a second copy of the program
        // running, which would send the user after the wrong cause.
        EXPECT_FALSE(folder.contains("already running"));
    }

    // The same code 26 in Russian shows that the language is looked up when the message is made,
    // so it follows a change of locale.
    Localization::initialize("ru");
    EXPECT_TRUE(message(std::make_exception_ptr(DbException("x", "y", 26))).contains("оставлен без изменений"));
}

// The secret store is empty here, so there is no session to resume and the start has to end at the
// login with the controller inactive.
TEST_F(StartupFixture, theStepsRunInTheirOrderAndTheRouterStartsAtTheLogin) {
    QStringList steps;
    StartupOptions options;
    options.secureStore = std::make_shared<InMemorySecureStore>();
    options.recorder = [&](const QString& step) { steps << step; };
    test::runSync(startup::startUp(&channels, QPointer<QMainWindow>(&window), options));
    // Compared as a whole list, so adding, removing, renaming or moving a step has to be repeated
    // here. The order carries meaning: "session resume" comes before "root view", for example, so
    // that the first view already knows whether someone is signed in.
    const QStringList expected{
        // before the crash reporter runs the rest under its guard
        "http overrides", "view binding", "data files", "logger", "network capture", "window lifecycle",
        "screen controller observer", "self-update framework", "package information", "crash reporter",
        // the guarded body
        "analytics and remote configuration", "desktop update controller", "compute worker", "preference store",
        "environment file", "window manager", "root composition", "session start log", "window title",
        "localisation", "saved screen state", "debug proxy", "connectivity", "legacy migration", "analytics client",
        "crash report user", "session resume", "application settings", "root view"};
    EXPECT_EQ(steps, expected);
    auto* app = qobject_cast<MarvoApp*>(window.centralWidget());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->router().currentRoute(), "/authDomain");
    EXPECT_EQ(ServiceLocator::instance().get<SessionScopeController>()->state(), SessionState::inactive);
}

TEST_F(StartupFixture, aStepThatThrowsShowsTheErrorViewLogsTheCauseAndStopsTheSequence) {
    // "crash reporter" is the last step before the guarded body and the other three lie inside it,
    // so failures on both sides of that border are covered.
    for (const char* failing : {"environment file", "root composition", "session resume", "crash reporter"}) {
        SCOPED_TRACE(failing);
        // SetUp() runs once for the test, not for each turn of this loop, so the registry and the
        // log are cleaned here. The new window makes sure that the error view found belongs to
        // this turn.
        ServiceLocator::instance().reset();
        Log::shutdown();
        QMainWindow target;
        QStringList steps;
        StartupOptions options;
        options.secureStore = std::make_shared<InMemorySecureStore>();
        options.recorder = [&](const QString& step) {
            steps << step;
            // The failure is raised from the recorder as the step is announced. With "session
            // resume" failing, the list must end at that name, without "application settings" and
            // "root view".
            if (step == failing) throw std::runtime_error(std::string("broken step: ") + failing);
        };
        test::runSync(startup::startUp(&channels, QPointer<QMainWindow>(&target), options));
        EXPECT_EQ(steps.last(), failing) << "steps ran after the failing one";
        ASSERT_NE(qobject_cast<StartupErrorApp*>(target.centralWidget()), nullptr);
        ASSERT_TRUE(Log::logFilePath());
        // The step's name inside the text ties the log line to this turn, even if the file also
        // holds lines of earlier turns.
        EXPECT_TRUE(readAll(*Log::logFilePath()).contains(QString("broken step: ") + failing))
            << readAll(*Log::logFilePath()).toStdString();
    }
}

TEST_F(StartupFixture, aStoredTokenResumesTheSessionBeforeTheFirstViewUnlessALogoutLeftItBehind) {
    // One store serves both starts in this test, so what the logout leaves behind is what the
    // second start finds, as with a real keychain.
    auto secure = std::make_shared<FlakySecureStore>();
    test::runSync(secure->write(LocalStorage::accessTokenKey, "stored-token"));
    StartupOptions options;
    options.secureStore = secure;
    test::runSync(startup::startUp(&channels, QPointer<QMainWindow>(&window), options));
    auto* app = qobject_cast<MarvoApp*>(window.centralWidget());
    ASSERT_NE(app, nullptr);
    auto controller = ServiceLocator::instance().get<SessionScopeController>();
    EXPECT_EQ(controller->state(), SessionState::active);
    EXPECT_EQ(app->router().currentRoute(), "/dashboardPage");
    // The begin built the session's client and socket; the root's login-free clients wait for use.
    EXPECT_TRUE(ServiceLocator::instance().isCreated<WebSocketService>());
    // isCreated() is asked instead of get(), because get() has to deliver an object and would
    // itself build one that was still waiting for its first use.
    EXPECT_TRUE(ServiceLocator::instance().isCreated<HttpClient>("sessionDio"));
    EXPECT_FALSE(ServiceLocator::instance().isCreated<HttpClient>("publicDio"));
    // The session's outbound gateway started the outbound side; the shop list is a new object per lookup.
    EXPECT_TRUE(ServiceLocator::instance().isCreated<OutboundSyncGateway>());
    EXPECT_NE(ServiceLocator::instance().get<ShopRepository>(), ServiceLocator::instance().get<ShopRepository>());
    // The main API's clients are the session's, addressed at the company's host (the sale's account
    // calls are built over two of them).
    test::runSync(ServiceLocator::instance().get<LocalStorage>()->setSubDomain(QStringLiteral("shop1")));
    {
        // The block limits the life of this handle: it must be gone before the logout below, where
        // the registry is asked which session objects are still held.
        auto users = ServiceLocator::instance().get<UsersApiClient>();
        EXPECT_TRUE(users->baseUrl().contains(QStringLiteral("shop1"))) << users->baseUrl().toStdString();
        EXPECT_EQ(users, ServiceLocator::instance().get<UsersApiClient>());
        EXPECT_NE(ServiceLocator::instance().get<SaleAccountCalls>(), nullptr);
    }

    // A logout whose token removal fails: the token stays in the secret store.
    secure->failRemovals(true);
    // The end reports success and the router moves to the login although the token could not be
    // removed: a locked keychain must not keep the cashier signed in.
    EXPECT_EQ(test::runSync(controller->end(controller->generation(), false)), SessionEndResult::ended);
    EXPECT_EQ(app->router().currentRoute(), "/authDomain");
    EXPECT_FALSE(ServiceLocator::instance().hasScope("session"));
#ifndef NDEBUG
    EXPECT_TRUE(ServiceLocator::instance().stillHeldAfterLastPop().isEmpty())
        << "kept past logout: " << ServiceLocator::instance().stillHeldAfterLastPop().join(", ").toStdString();
#endif
    // Checked because the second start proves something only if the token is really still there.
    EXPECT_EQ(test::runSync(secure->read(LocalStorage::accessTokenKey)), std::optional<QString>("stored-token"));

    // The next start does not resume the session the cashier ended.
    window.setCentralWidget(nullptr);
    // Stands in for leaving the program: the registry and the log are reset, while the environment
    // file and the secret store stay for the next start.
    ServiceLocator::instance().reset();
    Log::shutdown();
    QMainWindow next;
    test::runSync(startup::startUp(&channels, QPointer<QMainWindow>(&next), options));
    auto* restarted = qobject_cast<MarvoApp*>(next.centralWidget());
    ASSERT_NE(restarted, nullptr);
    // The stored token led to an active session in the first start. That it does not do so now
    // means the logout was remembered by something other than the token's absence.
    EXPECT_EQ(ServiceLocator::instance().get<SessionScopeController>()->state(), SessionState::inactive);
    EXPECT_EQ(restarted->router().currentRoute(), "/authDomain");

    // Signing in again makes the session resumable.
    ServiceLocator& root = ServiceLocator::instance();
    // The session is begun directly, without the login pages, and this alone has to lift what
    // barred the resume.
    test::runSync(root.get<SessionScopeController>()->begin());
    EXPECT_EQ(restarted->router().currentRoute(), "/dashboardPage");
    EXPECT_TRUE(session_resume::canResume(*root.get<LocalStorage>(), *root.get<KeyValueStore>()));
    // This session's engines run (its company address is usable now): ending it stops them on the
    // event loop before the test's scope goes.
    bool gate = false;
    // dynamic_cast finds the view by its C++ type, so the search works whether or not
    // FirstLoadGate has Qt's own type information.
    for (QWidget* w : next.findChildren<QWidget*>()) gate = gate || dynamic_cast<FirstLoadGate*>(w) != nullptr;
    ASSERT_TRUE(gate) << "the dashboard's first-load view, which holds the inbound engine, is not shown";
    // The shared pointers returned by get() die with this statement, so the table watches the
    // objects without keeping them alive.
    const std::pair<const char*, std::weak_ptr<void>> session[] = {
        {"inbound engine", root.get<InboundSyncEngine>()},
        {"outbound engine", root.get<OutboundSyncEngine>()},
        {"websocket", root.get<WebSocketService>()},
        {"session client", root.get<HttpClient>(QStringLiteral("sessionDio"))},
    };
    auto again = root.get<SessionScopeController>();
    EXPECT_EQ(test::runSync(again->end(again->generation(), true)), SessionEndResult::ended);
    // Nothing of the session lives on after the end: a next login would otherwise meet this
    // session's engines, socket and client still about. (Callers still awaiting the engines' last
    // runs may hold them for a moment after the scope is dropped, which the scope's own check
    // reports; they let go as those calls return.)
    for (const auto& [what, object] : session)
        EXPECT_TRUE(test::waitUntil([&object = object] { return object.expired(); }, 5000)) << what << " outlived the logout";
}

// The program's end comes after the main loop has stopped, so nothing else turns the loop for the
// session's services as they go: the end itself lets them finish (the outbound engine hands its
// leases back in the store) before the database and the compute worker are closed.
TEST_F(StartupFixture, theProgramsEndLetsTheSessionsEnginesFinishGoingBeforeItReturns) {
    StartupOptions options;
    options.secureStore = std::make_shared<InMemorySecureStore>();
    test::runSync(startup::startUp(&channels, QPointer<QMainWindow>(&window), options));
    ServiceLocator& root = ServiceLocator::instance();
    // The company's address is stored before the begin, so that the engines start with one they
    // can use and the end has running work to finish.
    test::runSync(root.get<LocalStorage>()->setSubDomain(QStringLiteral("shop1")));
    test::runSync(root.get<SessionScopeController>()->begin());
    ASSERT_EQ(root.get<SessionScopeController>()->state(), SessionState::active);
    const std::pair<const char*, std::weak_ptr<void>> session[] = {
        {"inbound engine", root.get<InboundSyncEngine>()},
        {"outbound engine", root.get<OutboundSyncEngine>()},
        {"websocket", root.get<WebSocketService>()},
    };
    // QMainWindow removes a replaced central widget with deleteLater(), so the root view and the
    // handles it holds go only when deferred deletions are delivered. For the checks below that
    // has to happen inside endApp().
    window.setCentralWidget(nullptr);

    endApp();

    // No wait here: the end has returned, and the loop will not turn again.
    for (const auto& [what, object] : session) EXPECT_TRUE(object.expired()) << what << " had not finished going";
}

// The system locale is passed in, so the result does not depend on the machine. From the second to
// the fourth row the expected language differs from the row before, so a view that left the
// process-wide language alone would fail.
TEST(StartupErrorApp, speaksTheSystemLanguageWhenSupportedElseRussian) {
    const std::pair<QLocale, QString> cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "ru"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {QLocale(QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan), "uz"},
        {QLocale(QLocale::Russian, QLocale::Russia), "ru"},
        {QLocale::c(), "ru"},
    };
    for (const auto& [system, expected] : cases) {
        StartupErrorApp view("error", system);
        EXPECT_EQ(view.localeCode(), expected) << system.name().toStdString();
        EXPECT_EQ(Localization::locale(), expected) << system.name().toStdString();
    }
}
