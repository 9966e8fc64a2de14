/*
 * Drives a SessionScopeControllerImpl through begins and ends against a fixture whose hooks write
 * one line each into a shared journal. A test first sets the fixture's knobs, then calls build(),
 * which wires the hooks, a wiper with four journaling steps and the controller together. It then
 * runs begin() and end() through runSync and compares the journal, the controller's state and
 * generation, the locator's scope and the log file. Order is the main subject: hook entries,
 * disposals, wipe steps and state changes land in the same journal, so their sequence can be
 * checked directly.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/di/service_locator.h"
#include "core/services/logging/log.h"
#include "core/services/session/local_data_wiper.h"
#include "core/services/session/session_scope_controller.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;

namespace {

using Journal = std::vector<std::string>;

// The timer lives in the coroutine's frame, so it survives the suspension. It is started before
// the await, because awaiting a timer that is not running does not wait. The event loop has to run
// for the coroutine to resume.
QCoro::Task<> sleepMs(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// A session service that notes its disposal.
struct Service {
    Service(std::string name, Journal* journal) : name(std::move(name)), journal(journal) {}
    std::string name;
    Journal* journal;
};
// The three services differ only in type, which gives the locator a separate registration and
// lookup for each.
struct Socket : Service {
    using Service::Service;
};
struct Inbound : Service {
    using Service::Service;
};
struct Outbound : Service {
    using Service::Service;
};

// Flushes before reading, so that a check made right after an end sees the lines that end has just
// logged.
QString readLog() {
    Log::flushApplicationLogs();
    QFile file(Log::logFilePath().value_or(QString()));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Most knobs are read through this when a hook runs, so changing them after build() still takes
// effect. The exception is stops, which build() copies into the hooks and which must therefore be
// filled beforehand.
struct SessionFixture : ::testing::Test {
    test::TempFolders folders;
    Journal journal;
    ServiceLocator locator;
    // Zero lets a logout pass, a positive number is a backlog, and nullopt means the backlog is
    // unknown, which the controller must treat like unsent work.
    std::optional<int> unsent = 0;
    bool surveyFails = false;
    bool openFails = false;
    int startDelayMs = 0;
    // Matched against the whole journal line, policy included: "wipe settings keep" does not fail
    // the step when it runs as "wipe settings discard".
    std::vector<std::string> failingSteps;
    std::vector<SessionHooks::Start> stops;
    Completer<> hung;
    std::shared_ptr<SessionScopeControllerImpl> controller;

    void SetUp() override {
        Log::shutdown();
        Log::init();
    }
    // The controller was handed the locator, so it goes first. Both go while the journal still
    // exists, because their callbacks write to it through this.
    void TearDown() override {
        controller.reset();
        locator.reset();
        Log::shutdown();
    }

    // The entry is written before the throw, so a failing step still shows in the journal that it
    // was reached.
    void note(const std::string& step) {
        journal.push_back(step);
        if (std::find(failingSteps.begin(), failingSteps.end(), step) != failingSteps.end()) {
            throw std::runtime_error(step + " broke");
        }
    }

    // The generic parameter lets one callback fit Socket, Inbound and Outbound. The pointer is
    // kept as it is, so callers pass string literals.
    auto disposeInto(const char* what) {
        return [this, what](auto&) { journal.push_back(std::string("dispose ") + what); };
    }

    // Call it after setting stops and before touching the controller. A test that needs several
    // sessions from scratch may call it again once the controller and locator are reset.
    void build() {
        SessionHooks hooks;
        // Journals the name of the current scope, so the entry "push scope session" proves that
        // the registrations below go into the session's scope and not into the root.
        hooks.initScope = [this](ServiceLocator& l) {
            journal.push_back("push scope " + l.currentScope().toStdString());
            l.registerLazySingleton<Socket>([this] { return std::make_shared<Socket>("socket", &journal); }, {},
                                            disposeInto("socket"));
            l.registerLazySingleton<Inbound>([this] { return std::make_shared<Inbound>("inbound", &journal); }, {},
                                             disposeInto("inbound"));
            l.registerLazySingleton<Outbound>([this] { return std::make_shared<Outbound>("outbound", &journal); }, {},
                                              disposeInto("outbound"));
        };
        // Creates the services in the order socket, inbound, outbound, the reverse of the disposal
        // order the teardown tests expect.
        hooks.open = [this](ServiceLocator& l) -> QCoro::Task<> {
            (void)l.get<Socket>();
            (void)l.get<Inbound>();
            (void)l.get<Outbound>();
            // Suspends the begin on purpose: a second begin or an end can then arrive while this
            // one is in flight. The failure after it strikes when the scope and its services
            // already exist, so the controller has something to undo.
            co_await sleepMs(1);
            if (openFails) throw std::runtime_error("the websocket could not be built");
            journal.push_back("connect");
        };
        // The engines' starts write to the stores after a while, like a first download does.
        hooks.starts = {
            {"starting the inbound sync",
             [this](ServiceLocator& l) -> QCoro::Task<> {
                 // Fetched before the delay. When a start outlives its session, the code after the
                 // sleep touches just the fixture's journal and no longer asks the locator for
                 // anything.
                 auto engine = l.get<Inbound>();
                 if (startDelayMs > 0) co_await sleepMs(startDelayMs);
                 journal.push_back("inbound wrote");
             }},
            {"starting the outbound sync",
             [this](ServiceLocator&) -> QCoro::Task<> {
                 // The co_return below makes this lambda a coroutine, so a throw from note() is
                 // delivered through the task when it is awaited, not at the call.
                 note("outbound start");
                 co_return;
             }},
        };
        hooks.started = [this](ServiceLocator&) { journal.push_back("flags start"); };
        hooks.waitForNextFrames = [this]() -> QCoro::Task<> {
            note("frames");
            co_await sleepMs(1);  // a frame of the screens: the end is in flight meanwhile
        };
        // This hook and the next two are plain functions: a failing one throws straight into the
        // teardown instead of through a task.
        hooks.resetDiagnosticsSession = [this] { note("diagnostics"); };
        hooks.abandonPendingAnswers = [this](ServiceLocator&) { note("websocket answers"); };
        hooks.closeSessionRequests = [this](ServiceLocator&) { note("close requests"); };
        // Answers in three ways: a count, nullopt, or an exception. The short sleep makes the
        // answer arrive asynchronously, so the end has to wait for it before deciding.
        hooks.unsentWork = [this](ServiceLocator&) -> QCoro::Task<std::optional<int>> {
            co_await sleepMs(1);
            if (surveyFails) throw std::runtime_error("the queue cannot be read");
            co_return unsent;
        };
        // Chosen between the tests' delays: a start of 150 ms finishes inside it, one of 3500 ms
        // does not. The hang test looks for this number in the log.
        hooks.startsBound = std::chrono::milliseconds(2000);
        hooks.stops = stops;
        // Builds a wipe step that journals its name and the policy it was given. With
        // keepUnresolved true the settings step writes "wipe settings keep", with false "wipe
        // settings discard".
        auto step = [this](const char* name) {
            return [this, name](OutboundRetentionPolicy policy) -> QCoro::Task<> {
                note(std::string("wipe ") + name +
                     (policy == OutboundRetentionPolicy::keepUnresolved ? " keep" : " discard"));
                co_return;
            };
        };
        // The order of these arguments is the order the journal is expected to show. The log uses
        // other names for them: a failing "settings" step is reported as the key-value storage,
        // "screens" as the hydrated storage.
        auto wiper = std::make_shared<LocalDataWiper>(
            LocalDataWiper::makeSteps(step("settings"), step("database"), step("screens"), step("cursors")));
        controller = std::make_shared<SessionScopeControllerImpl>(locator, wiper, std::move(hooks));
        QObject::connect(controller.get(), &SessionScopeController::stateChanged, [this](SessionState state) {
            // Indexed by the enum's value, so the names must follow the order of SessionState, and
            // a new state needs an entry here.
            const char* names[] = {"inactive", "active", "ending"};
            journal.push_back(std::string("state ") + names[int(state)]);
        });
    }
};

TEST_F(SessionFixture, twoBeginsAtOnceGiveOneSessionAndABeginWhileActiveChangesNothing) {
    build();
    // A QCoro task runs at once up to its first suspension, so the first begin is already under
    // way, waiting in the open hook, when the second is asked for.
    QCoro::Task<> first = controller->begin();
    QCoro::Task<> second = controller->begin();
    test::runSync(std::move(first));
    test::runSync(std::move(second));
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(controller->state(), SessionState::active);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "push scope session"), 1);
    // A begin does not promise that the background starts are done, hence the wait before the next
    // step.
    ASSERT_TRUE(test::waitUntil([&] { return std::count(journal.begin(), journal.end(), "inbound wrote") == 1; }));

    test::runSync(controller->begin());
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "push scope session"), 1);
}

TEST_F(SessionFixture, endRunsTheTeardownInOrderDisposesNewestFirstAndWipesLast) {
    build();
    test::runSync(controller->begin());
    ASSERT_TRUE(test::waitUntil([&] { return std::count(journal.begin(), journal.end(), "inbound wrote") == 1; }));
    // Drops the entries of the begin so the whole journal can be compared. The wait above matters
    // here: a late "inbound wrote" would otherwise land among the teardown's entries.
    journal.clear();
    // The first argument is the generation to end, the second says whether unresolved outbound
    // work is kept, which is why the wipe lines below end in "keep".
    EXPECT_EQ(test::runSync(controller->end(1, true)), SessionEndResult::ended);
    EXPECT_EQ(journal, (Journal{"state ending", "frames", "diagnostics", "websocket answers", "close requests",
                                "dispose outbound", "dispose inbound", "dispose socket", "wipe settings keep",
                                "wipe database keep", "wipe screens keep", "wipe cursors keep", "state inactive"}));
    EXPECT_FALSE(locator.hasScope("session"));
}

TEST_F(SessionFixture, aLateEngineWriteLandsBeforeTheScopeGoesAndBeforeTheWipe) {
    startDelayMs = 150;
    build();
    test::runSync(controller->begin());
    // Logout right away, while the inbound start is still on its way to the database.
    EXPECT_EQ(test::runSync(controller->end(1, false)), SessionEndResult::ended);
    // A missing entry gives the journal's size, an index past the last real one. So the presence
    // of "inbound wrote" is checked before its position is compared.
    const auto at = [&](const std::string& what) { return std::find(journal.begin(), journal.end(), what) - journal.begin(); };
    ASSERT_LT(at("inbound wrote"), static_cast<long>(journal.size()));
    EXPECT_LT(at("inbound wrote"), at("dispose inbound"));
    EXPECT_LT(at("inbound wrote"), at("wipe settings discard"));
    // Longer than the start's 150 ms delay, so a write that had escaped the wait would show up
    // behind "state inactive".
    test::runSync(sleepMs(200));
    EXPECT_EQ(journal.back(), "state inactive") << "something ran after the session ended";
    EXPECT_TRUE(readLog().contains("SessionScopeController: the session's starts have finished"));
}

TEST_F(SessionFixture, aStartThatHangsIsWaitedForOnlyUpToTheBound) {
    startDelayMs = 3500;
    build();
    test::runSync(controller->begin());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(test::runSync(controller->end(1, true)), SessionEndResult::ended);
    EXPECT_LT(clock.elapsed(), 10000);
    // Shows that the end really waited for the bound, with 100 ms of slack for timers. The log
    // line below shows that it gave up, and not that the start had finished.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_TRUE(readLog().contains("did not finish within 2000 ms; tearing down anyway")) << readLog().toStdString();
    // The hung start finishes on its own later; nothing waits for it any more.
    ASSERT_TRUE(test::waitUntil([&] { return std::count(journal.begin(), journal.end(), "inbound wrote") == 1; }));
    EXPECT_EQ(controller->state(), SessionState::inactive);
}

// Each case runs a fresh session. With two unsent operations, a plain logout is refused, a
// confirmed one ends and wipes, and one that keeps unresolved work ends without confirmation
// because nothing unsent is discarded.
TEST_F(SessionFixture, logoutNeverDiscardsUnsentSalesWithoutTheUsersConfirmation) {
    struct Case {
        const char* name;
        std::optional<int> unsent;
        bool surveyFails;
        bool keepUnresolved;
        UnsentWorkConsent consent;
        SessionEndResult result;
        bool wiped;
    };
    const Case cases[] = {
        {"nothing unsent", 0, false, false, UnsentWorkConsent::notGiven, SessionEndResult::ended, true},
        {"unsent sale, no confirmation", 2, false, false, UnsentWorkConsent::notGiven,
         SessionEndResult::refusedUnsentWork, false},
        {"unsent sale, confirmed", 2, false, false, UnsentWorkConsent::discardConfirmed, SessionEndResult::ended, true},
        {"backlog unknown", std::nullopt, false, false, UnsentWorkConsent::notGiven, SessionEndResult::refusedUnsentWork,
         false},
        {"backlog unreadable", 0, true, false, UnsentWorkConsent::notGiven, SessionEndResult::refusedUnsentWork, false},
        {"expired token keeps the unsent sale", 2, false, true, UnsentWorkConsent::notGiven, SessionEndResult::ended,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused case leaves its session active, so both objects are dropped before the next
        // case. The controller goes first, and the journal is cleared last to remove what the
        // resets wrote.
        controller.reset();
        locator.reset();
        journal.clear();
        unsent = c.unsent;
        surveyFails = c.surveyFails;
        build();
        test::runSync(controller->begin());
        // The generation is read from the controller, so the case tests the consent rule and
        // cannot fail on a mismatched number.
        EXPECT_EQ(test::runSync(controller->end(controller->generation(), c.keepUnresolved, c.consent)), c.result);
        const bool wiped = std::count(journal.begin(), journal.end(), "wipe settings discard") +
                               std::count(journal.begin(), journal.end(), "wipe settings keep") >
                           0;
        EXPECT_EQ(wiped, c.wiped);
        if (c.result == SessionEndResult::refusedUnsentWork) {
            EXPECT_EQ(controller->state(), SessionState::active);
            EXPECT_TRUE(locator.hasScope("session")) << "a refused logout tore the session down";
            // The backlog must be surveyed before the state changes: a refused logout may not even
            // announce an ending to its listeners.
            EXPECT_EQ(std::count(journal.begin(), journal.end(), "state ending"), 0);
        } else {
            EXPECT_EQ(controller->state(), SessionState::inactive);
        }
    }
}

TEST_F(SessionFixture, endsOfAnotherGenerationOrWithoutASessionDoNothingAndTwoEndsShareOneTeardown) {
    build();
    EXPECT_EQ(test::runSync(controller->end(0, true)), SessionEndResult::nothingToEnd);
    test::runSync(controller->begin());
    // Generation 1 is running, so an end meant for 7 must leave it alone. This keeps a stale
    // request from closing a newer session.
    EXPECT_EQ(test::runSync(controller->end(7, true)), SessionEndResult::nothingToEnd);
    EXPECT_EQ(controller->state(), SessionState::active);

    QCoro::Task<SessionEndResult> first = controller->end(1, true);
    // Asked for while the first end is still in flight. It joins that teardown and gets the same
    // result, and the single "wipe cursors keep" proves that the wipe ran once.
    QCoro::Task<SessionEndResult> second = controller->end(1, true);
    EXPECT_EQ(test::runSync(std::move(first)), SessionEndResult::ended);
    EXPECT_EQ(test::runSync(std::move(second)), SessionEndResult::ended);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "wipe cursors keep"), 1);
    EXPECT_EQ(test::runSync(controller->end(1, true)), SessionEndResult::nothingToEnd);
}

TEST_F(SessionFixture, aBeginDuringAnEndWaitsForTheWipeThenStartsTheNextGeneration) {
    build();
    test::runSync(controller->begin());
    QCoro::Task<SessionEndResult> ending = controller->end(1, true);
    QCoro::Task<> beginning = controller->begin();
    // Only the begin is driven here, yet it cannot finish before the end it waits for. The result
    // of that end is collected at the bottom of the test.
    test::runSync(std::move(beginning));
    EXPECT_EQ(controller->generation(), 2);
    EXPECT_EQ(controller->state(), SessionState::active);
    const auto at = [&](const std::string& what) { return std::find(journal.begin(), journal.end(), what) - journal.begin(); };
    EXPECT_LT(at("wipe cursors keep"), static_cast<long>(journal.size()));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "push scope session"), 2);
    // base() of a reverse iterator points one past the element found, so the right side is the
    // index of the last push plus one. The two entries are distinct, so being less than it still
    // means the wipe came first. If no push were found, the right side would be 0 and the check
    // would fail.
    EXPECT_LT(at("wipe cursors keep"), static_cast<long>(std::find(journal.rbegin(), journal.rend(), "push scope session").base() - journal.begin()));
    EXPECT_EQ(test::runSync(std::move(ending)), SessionEndResult::ended);
}

TEST_F(SessionFixture, aFailedBeginDropsItsScopeRethrowsAndAnEndAfterItWipesNothing) {
    openFails = true;
    build();
    EXPECT_THROW(test::runSync(controller->begin()), std::runtime_error);
    EXPECT_EQ(controller->state(), SessionState::inactive);
    // A failed begin still uses up its generation, so the next attempt below is number 2.
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_FALSE(locator.hasScope("session"));
    EXPECT_TRUE(readLog().contains("SessionScopeController: the session could not begin"));

    // An end that was asked for while that begin ran: no teardown, no wipe.
    openFails = true;
    journal.clear();
    QCoro::Task<> begin = controller->begin();
    // Generation 2 must already be taken when begin() first suspends, or this end would not match.
    // It waits for the begin, which fails, and reports ended because no session is left.
    QCoro::Task<SessionEndResult> end = controller->end(2, false);
    EXPECT_THROW(test::runSync(std::move(begin)), std::runtime_error);
    EXPECT_EQ(test::runSync(std::move(end)), SessionEndResult::ended);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "state ending"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "wipe settings discard"), 0);
    EXPECT_EQ(controller->state(), SessionState::inactive);
}

TEST_F(SessionFixture, everyFailingStepIsLoggedByNameAndTheNextStepsStillRun) {
    // The first entry fails during the begin, the other four during the end. The wipe names carry
    // "keep" because the end below passes true.
    failingSteps = {"outbound start", "frames", "close requests", "wipe settings keep", "wipe screens keep"};
    build();
    test::runSync(controller->begin());
    EXPECT_EQ(controller->state(), SessionState::active) << "a failing background start failed the begin";
    EXPECT_EQ(test::runSync(controller->end(1, true)), SessionEndResult::ended);
    EXPECT_EQ(controller->state(), SessionState::inactive);
    EXPECT_EQ(journal.back(), "state inactive");
    // The cursors step comes right after the failing screens step, so its entry shows that the
    // wiper goes on after a failure.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "wipe cursors keep"), 1);
    const QString log = readLog();
    for (const char* line : {"SessionScopeController: starting the outbound sync failed",
                             "SessionScopeController: waiting for the screens to go failed",
                             "SessionScopeController: closing the session's requests failed",
                             "LocalDataWiper: clearing the key-value storage failed",
                             "LocalDataWiper: clearing the hydrated storage failed"}) {
        // Exactly one line for each failure: neither swallowed nor reported twice.
        EXPECT_EQ(log.count(QString::fromLatin1(line)), 1) << line << "\n" << log.toStdString();
    }
}

}  // namespace

TEST_F(SessionFixture, anEngineStopIsAwaitedBeforeTheScopeGoesAndBeforeTheWipe) {
    // A disposal that waits for runs in flight: their late writes must land before the wipe.
    stops = {{"disposing the inbound sync", [this](ServiceLocator&) -> QCoro::Task<> {
                  note("inbound cancelled");
                  co_await sleepMs(100);
                  journal.push_back("inbound runs ended");
              }},
             {"a stop that fails", [](ServiceLocator&) -> QCoro::Task<> {
                  co_await sleepMs(1);
                  throw std::runtime_error("broke");
              }},
             // An engine whose disposal hangs must not keep the session: its bound lets the end go on.
             {"a stop that hangs",
              [hung = hung](ServiceLocator&) -> QCoro::Task<> { co_await hung.future(); },
              std::chrono::milliseconds(50)}};
    // Has to come after the assignment to stops, which build() copies.
    build();
    test::runSync(controller->begin());
    ASSERT_TRUE(test::waitUntil([&] { return std::count(journal.begin(), journal.end(), "inbound wrote") == 1; }));
    journal.clear();
    EXPECT_EQ(test::runSync(controller->end(1, true)), SessionEndResult::ended);
    // The stops belong between closing the requests and the first disposal. The failing and the
    // hanging one leave no entry, and the teardown goes on past both.
    EXPECT_EQ(journal, (Journal{"state ending", "frames", "diagnostics", "websocket answers", "close requests",
                                "inbound cancelled", "inbound runs ended", "dispose outbound", "dispose inbound",
                                "dispose socket", "wipe settings keep", "wipe database keep", "wipe screens keep",
                                "wipe cursors keep", "state inactive"}));
    // The stop's own 50 ms bound applies here, not the 2000 ms one of the starts.
    EXPECT_EQ(readLog().count(QStringLiteral("a stop that hangs did not finish within 50 ms")), 1) << readLog().toStdString();
    // Lets the suspended stop run to its end. The sleep after it turns the event loop so that this
    // happens while the fixture still exists.
    hung.complete();
    test::runSync(sleepMs(1));
}
