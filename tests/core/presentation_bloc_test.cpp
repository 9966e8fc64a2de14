/*
 * Checks when coroutine event handlers start under the concurrent, sequential, droppable,
 * restartable and debounced modes, and what they may still emit once superseded, closed or
 * destroyed. Most handlers emit a state, wait on a Completer and emit again, so a test decides
 * when each goes on by completing it, while virtual time drives debounces and sleeps. Stream
 * listeners collect the states for comparison. Later groups cover cubits, guard(), track() and
 * emitters onto another controller's state. The log is reached through static calls, so tests that
 * search its history restart it first.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "core/async/completer.h"
#include "core/presentation/bloc.h"
#include "core/services/logging/log.h"
#include "support/virtual_time.h"

using namespace std::chrono_literals;
using marvo::Bloc;
using marvo::Completer;
using marvo::Cubit;
using marvo::Emitter;
using marvo::EventMode;
using marvo::Log;

namespace {

// The whole state is the last text emitted, so the collected states read as a trace of the run.
struct ProbeState {
    QString last;
    bool operator==(const ProbeState&) const = default;
};
// The handler emits "startN", waits for gate N, then emits "endN" (or throws when failing).
struct Step {
    // Picks the gate to wait on and numbers the emitted texts.
    int id = 0;
    // The throw comes after the gate, so a failing step still shows its start.
    bool fail = false;
};
// Carries no data: the type alone selects the handler.
struct Other {};

// What the test controls and observes; it outlives the controller, so a handler may touch it
// after its controller is gone.
struct Probe {
    // operator[] creates a gate on first use from either side, so a test may open one before its
    // handler gets there; the handler then finds it already completed.
    std::map<int, Completer<>> gates;
    // An entry that is absent means the step never got past its gate, which is how a test proves
    // that an event did not run.
    std::map<int, bool> doneWhenWoken;  // per step: whether its emitter was done after its gate
};

class ProbeBloc : public Bloc<ProbeState> {
public:
    ProbeBloc(EventMode mode, Probe* probe) : Bloc(ProbeState{}), _probe(probe) {
        // The lambda is no coroutine itself. It reads `_probe` while the controller exists and
        // hands it on as a parameter, which the coroutine's frame then keeps.
        on<Step>([this](Step e, Emitter<ProbeState> emit) { return _onStep(e, std::move(emit), _probe); }, mode);
    }

private:
    // After its co_await the handler uses only its parameters, as a handler whose controller
    // may have gone must.
    static QCoro::Task<> _onStep(Step e, Emitter<ProbeState> emit, Probe* probe) {
        emit(ProbeState{QStringLiteral("start%1").arg(e.id)});
        co_await probe->gates[e.id].future();
        // Recorded before the throw and the last emit, so it is known even for a step that fails
        // or whose emit is dropped.
        probe->doneWhenWoken[e.id] = emit.isDone();
        if (e.fail) throw std::runtime_error("step failed");
        // Emitted without asking isDone() first: that a late emit is dropped by the emitter is
        // what the tests check.
        emit(ProbeState{QStringLiteral("end%1").arg(e.id)});
    }
    Probe* _probe;
};

class BlocModes : public ::testing::Test {
protected:
    void SetUp() override {
        // Restarts the log so that errors of an earlier test do not count in this one.
        Log::shutdown();
        Log::init();
    }
    void TearDown() override { Log::shutdown(); }

    // Listens before any event can be added, so `seen` misses nothing; the initial state is not
    // expected in it. The fixture holds one subscription, so a second call would replace the
    // first.
    std::unique_ptr<ProbeBloc> make(EventMode mode) {
        auto bloc = std::make_unique<ProbeBloc>(mode, &probe);
        subscription = bloc->stream().listen([this](const ProbeState& s) { seen.push_back(s.last); });
        return bloc;
    }
    // The waiting handler resumes inside this call, so checks can follow directly without an event
    // loop.
    void open(int id) { probe.gates[id].complete(); }
    [[nodiscard]] const std::map<int, bool>& doneWhenWoken() const { return probe.doneWhenWoken; }

    // Declared first and so destroyed last, after the gates and the subscription. Controllers are
    // locals of the test bodies and go earlier still.
    marvo::test::VirtualTime time;
    Probe probe;
    std::vector<QString> seen;
    marvo::Subscription subscription;
};

using Seen = std::vector<QString>;

TEST_F(BlocModes, concurrentHandlersOverlap) {
    auto bloc = make(EventMode::concurrent);
    bloc->add(Step{1});
    bloc->add(Step{2});
    EXPECT_EQ(seen, (Seen{"start1", "start2"})) << "the second handler must start while the first waits";
    // Opened in reverse order: the ends must follow the gates (end2, end1), not the arrival of the
    // events.
    open(2);
    open(1);
    EXPECT_EQ(seen, (Seen{"start1", "start2", "end2", "end1"}));
}

TEST_F(BlocModes, sequentialRunsOneHandlerAtATimeInArrivalOrder) {
    auto bloc = make(EventMode::sequential);
    bloc->add(Step{1});
    bloc->add(Step{2});
    bloc->add(Step{3});
    // Gates 3 and 2 open while their steps are still queued, so nothing may show yet. Opening gate
    // 1 then runs the whole chain in one call, as each next step finds its gate already completed.
    open(3);
    open(2);
    EXPECT_EQ(seen, (Seen{"start1"}));
    open(1);
    EXPECT_EQ(seen, (Seen{"start1", "end1", "start2", "end2", "start3", "end3"}));
}

TEST_F(BlocModes, droppableDropsEventsWhileBusyAndTakesThemAgainAfter) {
    auto bloc = make(EventMode::droppable);
    bloc->add(Step{1});
    bloc->add(Step{2});
    // Step 2 arrived while step 1 was waiting, so it is gone, not queued: neither its open gate
    // nor the end of step 1 brings it back. Step 3 arrives when nothing runs and is taken.
    open(2);
    open(1);
    bloc->add(Step{3});
    open(3);
    EXPECT_EQ(seen, (Seen{"start1", "end1", "start3", "end3"}));
}

TEST_F(BlocModes, restartableSilencesTheSupersededHandler) {
    auto bloc = make(EventMode::restartable);
    bloc->add(Step{1});
    bloc->add(Step{2});
    // The superseded handler still waits here, as its plain co_await is not cut short. It wakes
    // now, and its "end1" must be dropped.
    open(1);
    EXPECT_TRUE(doneWhenWoken().at(1)) << "a superseded handler must see that it is done";
    open(2);
    EXPECT_FALSE(doneWhenWoken().at(2));
    EXPECT_EQ(seen, (Seen{"start1", "start2", "end2"})) << "the superseded handler's late emit got through";
    EXPECT_EQ(bloc->state().last, "end2");
}

TEST_F(BlocModes, restartableAfterDebounceStartsOnlyTheLastEventOfABurst) {
    auto bloc = make(EventMode::restartableAfterDebounce(300ms));
    bloc->add(Step{1});
    // Step 2 arrives at 200 ms and starts the quiet time anew, so it is due at 500 ms: nothing at
    // 499, "start2" one millisecond later. Step 1 never starts.
    time.advance(200ms);
    bloc->add(Step{2});
    time.advance(299ms);
    EXPECT_TRUE(seen.empty());
    time.advance(1ms);
    EXPECT_EQ(seen, (Seen{"start2"}));
    bloc->add(Step{3});
    time.advance(300ms);
    // Step 3 has started by now, so step 2 wakes superseded and "end2" is dropped.
    open(2);
    open(3);
    EXPECT_EQ(seen, (Seen{"start2", "start3", "end3"}));
}

// A new event makes the running handler's answer stale at once: it must not be shown while the
// new event waits out its quiet time.
TEST_F(BlocModes, restartableAfterDebounceSilencesTheRunningHandlerWhenTheNextEventArrives) {
    auto bloc = make(EventMode::restartableAfterDebounce(300ms));
    bloc->add(Step{1});
    // Step 1 starts at 300 ms and step 2 arrives at that moment, due at 600. Gate 1 opens at 400,
    // when step 2 has not started, so only its arrival can have silenced step 1.
    time.advance(300ms);
    bloc->add(Step{2});
    time.advance(100ms);
    open(1);
    EXPECT_TRUE(doneWhenWoken().at(1)) << "the overtaken handler still counted during the next event's quiet time";
    EXPECT_EQ(seen, (Seen{"start1"})) << "the overtaken answer was shown";
    time.advance(200ms);
    open(2);
    EXPECT_EQ(seen, (Seen{"start1", "start2", "end2"}));
}

TEST_F(BlocModes, nothingIsEmittedOrStartedAfterClose) {
    auto bloc = make(EventMode::sequential);
    bloc->add(Step{1});
    bloc->add(Step{2});
    // Closes with step 1 waiting at its gate and step 2 queued. The first must wake and find
    // itself done, the second must leave no entry, and step 3, added later, must not start.
    bloc->close();
    open(1);
    open(2);
    bloc->add(Step{3});
    EXPECT_EQ(seen, (Seen{"start1"}));
    EXPECT_TRUE(doneWhenWoken().at(1));
    EXPECT_FALSE(doneWhenWoken().contains(2)) << "a queued event ran after close";
}

TEST_F(BlocModes, debouncedEventPendingAtCloseNeverStarts) {
    auto bloc = make(EventMode::restartableAfterDebounce(300ms));
    bloc->add(Step{1});
    bloc->close();
    // Well past the 300 ms, so a timer that survived the close would start the handler here.
    time.advance(1s);
    EXPECT_TRUE(seen.empty());
}

TEST_F(BlocModes, handlerOutlivingItsDestroyedControllerCannotEmit) {
    auto bloc = make(EventMode::concurrent);
    bloc->add(Step{1});
    subscription.cancel();
    // The stream handle is taken before the controller goes, so the new listener stays in place
    // after the reset and would record a late emit. It begins after "start1", hence the expected
    // empty list.
    auto stream = bloc->stream();
    std::vector<QString> late;
    auto lateSub = stream.listen([&](const ProbeState& s) { late.push_back(s.last); });
    bloc.reset();
    // The handler's frame still exists; waking it must neither crash nor emit.
    open(1);
    EXPECT_TRUE(doneWhenWoken().at(1));
    EXPECT_TRUE(late.empty());
}

TEST_F(BlocModes, handlerExceptionIsLoggedAndLaterEventsStillRun) {
    auto bloc = make(EventMode::sequential);
    bloc->add(Step{1, true});
    bloc->add(Step{2});
    // Step 1 throws here. The queue must still move on, or step 2 would never show its start.
    open(1);
    open(2);
    EXPECT_EQ(seen, (Seen{"start1", "start2", "end2"}));
    const auto& history = Log::viewer().history();
    const bool logged = std::any_of(history.begin(), history.end(), [](const marvo::LogEntry& entry) {
        // The text names the controller and the event by their types, so renaming either class
        // changes what must be expected.
        return entry.level == marvo::LogLevel::error && entry.message == "ProbeBloc: handling Step failed" &&
               entry.error && entry.error->contains("step failed");
    });
    EXPECT_TRUE(logged);
}

// A handler without an Emitter emits through the controller itself.
class PlainBloc : public Bloc<ProbeState> {
public:
    explicit PlainBloc(EventMode mode = EventMode::concurrent) : Bloc(ProbeState{}) {
        on<Other>([this](Other) { return _onOther(); }, mode);
    }

private:
    QCoro::Task<> _onOther() {
        // Emits before any suspension, so the controller is sure to exist; this handler has no
        // emitter to ask.
        emit(ProbeState{"other"});
        co_return;
    }
};

TEST(Bloc, registrationMistakesAreRefused) {
    EXPECT_NO_THROW(PlainBloc{EventMode::sequential});
    // The mode arrives as a constructor argument, so the mistake is refused when the handler is
    // registered. The static_asserts further down cover modes written in the call itself.
    EXPECT_THROW(PlainBloc{EventMode::restartable}, std::logic_error)
        << "a restartable handler without an Emitter could emit after being superseded";
    // Each registration would do on its own; the second one for the same event type must throw,
    // and so the constructor does.
    struct Twice : Bloc<ProbeState> {
        Twice() : Bloc(ProbeState{}) {
            on<Other>([](Other) -> QCoro::Task<> { co_return; });
            on<Other>([](Other) -> QCoro::Task<> { co_return; });
        }
    };
    EXPECT_THROW(Twice(), std::logic_error);
}

TEST(Bloc, plainHandlerEmitsAndUnknownEventsAreIgnored) {
    PlainBloc bloc;
    bloc.add(Other{});
    EXPECT_EQ(bloc.state().last, "other");
    // The counter is shared by the whole program, so the check compares with its value before the
    // event and not with zero.
    const int unhandled = detail::eventsWithoutHandler();
    bloc.add(Step{});  // no handler: logged and counted, nothing else
    EXPECT_EQ(bloc.state().last, "other");
    EXPECT_EQ(detail::eventsWithoutHandler(), unhandled + 1);
    detail::eventsWithoutHandler() = unhandled;  // sent on purpose: the test program must not fail for it
}

class CounterCubit : public Cubit<int> {
public:
    CounterCubit() : Cubit(0) {}
    // Makes the base's emit callable from a test.
    void set(int value) { emit(value); }
};

TEST(Cubit, emitsOnlyChangesAndNothingAfterClose) {
    CounterCubit cubit;
    std::vector<int> seen;
    auto sub = cubit.stream().listen([&](const int& v) { seen.push_back(v); });
    // Equal to the initial state, so nothing goes out; the second 1 is dropped likewise. Of 0, 1,
    // 1, 2 only 1 and 2 are seen, and 3 comes after the close.
    cubit.set(0);
    cubit.set(1);
    cubit.set(1);
    cubit.set(2);
    cubit.close();
    cubit.set(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(cubit.state(), 2);
    EXPECT_TRUE(cubit.isClosed());
}

TEST(Cubit, aListenerThatEmitsDoesNotReorderStatesForTheOthers) {
    CounterCubit cubit;
    std::vector<int> second;
    auto first = cubit.stream().listen([&](const int& v) {
        // Emits 2 while 1 is still being delivered. Sent out at once, it would reach the second
        // listener first, as {2, 1}. The condition also ends the recursion, since 2 sets nothing.
        if (v == 1) cubit.set(2);
    });
    auto other = cubit.stream().listen([&](const int& v) { second.push_back(v); });
    cubit.set(1);
    EXPECT_EQ(cubit.state(), 2);
    EXPECT_EQ(second, (std::vector<int>{1, 2})) << "a later state overtook an earlier one";
}

}  // namespace

namespace {

// A search: waits 1 s (a slow lookup) on its emitter's token, then emits the result.
struct Search {
    QString text;
};
class SearchBloc : public Bloc<ProbeState> {
public:
    // The timer source is borrowed and must outlive the handlers that sleep on it; the test passes
    // the fixture's clock.
    explicit SearchBloc(marvo::TimerSource* timers) : Bloc(ProbeState{}) {
        on<Search>([timers](Search e, Emitter<ProbeState> emit) { return _onSearch(e, std::move(emit), timers); },
                   EventMode::restartable);
    }

private:
    static QCoro::Task<> _onSearch(Search e, Emitter<ProbeState> emit, marvo::TimerSource* timers) {
        // The token ties the sleep to this run: once a newer search supersedes it, the sleep ends
        // and the emit below is not reached.
        co_await timers->sleepFor(std::chrono::seconds(1), emit.token());
        emit(ProbeState{e.text});
    }
};

TEST_F(BlocModes, supersededHandlerStopsAtItsCancellableAwaitWithoutLoggingAFailure) {
    SearchBloc bloc(&time);
    bloc.add(Search{"ab"});
    time.advance(500ms);
    bloc.add(Search{"abc"});
    // Two sleeps were started, but only the one for "abc" may be left. It began at 500 ms and ends
    // 1 s later, when its text becomes the state.
    EXPECT_EQ(time.activeTimers(), 1u) << "the superseded handler's sleep must end at once";
    time.advance(1s);
    EXPECT_EQ(bloc.state().last, "abc");
    const auto& history = Log::viewer().history();
    EXPECT_TRUE(std::none_of(history.begin(), history.end(),
                             [](const marvo::LogEntry& e) { return e.level == marvo::LogLevel::error; }));
}

class LoadingCubit : public Cubit<int> {
public:
    LoadingCubit() : Cubit(0) {}
    // The completer is taken by value and kept in the frame. Completing the caller's copy still
    // wakes this coroutine, so copies must share one result.
    QCoro::Task<> load(Completer<int> source) {
        // Taken before the await, while the cubit exists; afterwards isDone() can be asked without
        // touching `this`.
        auto emit = emitter();
        const int value = co_await source.future();
        if (emit.isDone()) co_return;  // `this` may be gone
        emit(value);
    }
};

TEST(Cubit, coroutineMethodEmitsThroughItsEmitterAndGoesQuietOnceTheCubitIsGone) {
    Completer<int> first;
    LoadingCubit cubit;
    auto running = cubit.load(first);
    first.complete(4);
    EXPECT_EQ(cubit.state(), 4);

    Completer<int> second;
    auto gone = std::make_unique<LoadingCubit>();
    auto orphan = gone->load(second);
    gone.reset();
    second.complete(5);  // must not touch the destroyed cubit
}

}  // namespace

namespace {

// A handler written as a member function that reads its controller after each guarded await, as
// screen controllers do. When its controller is superseded or gone, guard() must stop it before
// it reads `this` (AddressSanitizer reports the read of a destroyed controller).
struct Load {
    int id = 0;
};
class GuardedBloc : public Bloc<ProbeState> {
public:
    GuardedBloc(Probe* probe, EventMode mode) : Bloc(ProbeState{}), _probe(probe) {
        // Both branches register the same handler. The first writes its mode in the call, the form
        // that the traits below examine.
        if (mode.isRestartable()) {
            on<Load>([this](Load e, Emitter<ProbeState> emit) { return _onLoad(e, std::move(emit)); },
                     EventMode::restartable);
        } else {
            on<Load>([this](Load e, Emitter<ProbeState> emit) { return _onLoad(e, std::move(emit)); }, mode);
        }
    }
    int resumed = 0;  // how many handlers went on past their await

    // Whether a handler of the given shape can be registered for a restartable mode.
    template <typename F, typename B = GuardedBloc>  // B: the class is complete where it is used
    static constexpr bool restartableAccepts = requires(B& bloc, F handler) {
        // Asks only whether this call would compile; nothing is registered. It yields false only
        // if on() rejects the handler in its constraints: an error inside the body of on() would
        // stop the build instead.
        bloc.template on<Load>(handler, EventMode::restartable);
    };
    template <typename F, typename B = GuardedBloc>
    static constexpr bool debouncedAccepts = requires(B& bloc, F handler) {
        // The length of the delay does not matter, as the expression is never evaluated.
        bloc.template on<Load>(handler, EventMode::restartableAfterDebounce(std::chrono::milliseconds(5)));
    };

private:
    QCoro::Task<> _onLoad(Load e, Emitter<ProbeState> emit) {
        emit(ProbeState{QStringLiteral("loading%1").arg(e.id)});
        // `_probe` is read before the suspension, while the controller surely exists.
        auto gate = _probe->gates[e.id].future();
        // Control passes this line only for a current handler with a live controller, which is why
        // the lines below may use `this`.
        co_await emit.guard(std::move(gate));
        ++resumed;  // reads `this`
        // The state is read after the wait, so the text is added to what is shown by then:
        // "loading2" becomes "loading2 loaded2".
        auto next = emit.state();
        next.last += QStringLiteral(" loaded%1").arg(e.id);
        emit(next);
    }
    Probe* _probe;
};

using PlainHandler = QCoro::Task<> (*)(Load);
using EmittingHandler = QCoro::Task<> (*)(Load, Emitter<ProbeState>);
static_assert(!GuardedBloc::restartableAccepts<PlainHandler>,
              "a restartable handler without an Emitter must not compile");
static_assert(!GuardedBloc::debouncedAccepts<PlainHandler>,
              "a debounced handler without an Emitter must not compile");
// Shows that the traits can be true; without this, the two refusals above would also pass if on()
// rejected every handler.
static_assert(GuardedBloc::restartableAccepts<EmittingHandler>);
static_assert(GuardedBloc::debouncedAccepts<EmittingHandler>);

// Searches the whole history whichever controller logged, so a caller must restart the log first.
bool anyErrorLogged() {
    const auto& history = Log::viewer().history();
    return std::any_of(history.begin(), history.end(),
                       [](const marvo::LogEntry& e) { return e.level == marvo::LogLevel::error; });
}

TEST_F(BlocModes, guardEndsASupersededHandlerBeforeItReadsItsController) {
    GuardedBloc bloc(&probe, EventMode::restartable);
    // The controller is built here and not by make(), so the test needs a listener of its own that
    // fills `seen`.
    auto sub = bloc.stream().listen([this](const ProbeState& s) { seen.push_back(s.last); });
    bloc.add(Load{1});
    bloc.add(Load{2});
    open(1);  // the superseded handler wakes: it must stop inside guard()
    EXPECT_EQ(bloc.resumed, 0);
    open(2);
    EXPECT_EQ(bloc.resumed, 1);
    EXPECT_EQ(seen, (Seen{"loading1", "loading2", "loading2 loaded2"}));
    EXPECT_FALSE(anyErrorLogged()) << "an ended handler is no failure";
}

TEST_F(BlocModes, guardEndsAHandlerWhoseControllerWasDestroyed) {
    struct Case {
        const char* name;
        EventMode mode;
        bool fail;  // the awaited work fails once the controller is gone
    };
    const Case cases[] = {
        {"concurrent", EventMode::concurrent, false},
        {"sequential", EventMode::sequential, false},
        {"restartable", EventMode::restartable, false},
        {"work failing after the controller is gone", EventMode::concurrent, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A probe for each case, because every case uses gate 1 and needs it not yet completed.
        Probe local;
        auto bloc = std::make_unique<GuardedBloc>(&local, c.mode);
        auto stream = bloc->stream();
        std::vector<QString> late;
        bloc->add(Load{1});
        auto lateSub = stream.listen([&](const ProbeState& s) { late.push_back(s.last); });
        bloc.reset();
        // Resumes the handler's frame; `this` is freed.
        if (c.fail) {
            // The work fails when nobody waits for its answer any more, so guard() must end the
            // handler without passing the failure on to the log.
            local.gates[1].completeError(std::runtime_error("lookup failed"));
        } else {
            local.gates[1].complete();
        }
        EXPECT_TRUE(late.empty());
        EXPECT_FALSE(anyErrorLogged());
    }
}

TEST_F(BlocModes, guardPassesTheFailureOfACurrentHandlersWork) {
    GuardedBloc bloc(&probe, EventMode::concurrent);
    bloc.add(Load{1});
    // The counterpart of the failing case above: the controller is alive and the handler current,
    // so the error leaves guard(), skips `++resumed` and is logged.
    probe.gates[1].completeError(std::runtime_error("lookup failed"));
    EXPECT_EQ(bloc.resumed, 0);
    EXPECT_TRUE(anyErrorLogged()) << "a failure of a handler that still counts must be logged";
}

class GuardedCubit : public Cubit<int> {
public:
    GuardedCubit() : Cubit(1) {}
    QCoro::Task<> add(Completer<int> source) {
        auto emit = emitter();
        auto pending = source.future();
        const int value = co_await emit.guard(std::move(pending));
        // With state 1, an answer of 4 and an offset of 0 the cubit shows 5.
        emit(emit.state() + value + _offset);  // reads `this`
    }

private:
    // Stays 0 and does not change the sum; reading it makes add() touch the cubit after its await.
    int _offset = 0;
};

TEST(Cubit, guardedCoroutineMethodStopsQuietlyOnceTheCubitIsGone) {
    // No fixture restarts the log for a plain TEST, so it is done here before the history is
    // searched.
    Log::shutdown();
    Log::init();
    Completer<int> first;
    GuardedCubit cubit;
    auto running = cubit.add(first);
    first.complete(4);
    EXPECT_EQ(cubit.state(), 5);

    Completer<int> second;
    auto gone = std::make_unique<GuardedCubit>();
    marvo::startDetached(gone->add(second), QStringLiteral("GuardedCubit.add"));
    gone.reset();
    second.complete(5);
    EXPECT_FALSE(anyErrorLogged()) << "a cubit method ended by its cubit's close is no failure";
    Log::shutdown();
}

}  // namespace

namespace tracked {

enum class Status { initial, inProgress, success, failure };
struct Loaded {
    Status status = Status::initial;
    int value = 0;
    QString error;
    bool operator==(const Loaded&) const = default;
};
struct Load {
    // The event is copied into the controller while the test completes its own copy, so this too
    // relies on copies sharing one result.
    Completer<int> answer;
};

class LoadBloc : public Bloc<Loaded> {
public:
    LoadBloc() : Bloc(Loaded{}) {
        // With no captures the lambda can be the coroutine itself: all it needs after the await is
        // in its parameters.
        on<Load>([](Load e, Emit emit) -> QCoro::Task<> {
            // Shows inProgress, waits for the answer, then applies one of the two callbacks
            // together with the final status. The failure callback leaves `value` alone.
            co_await emit.track(
                &Loaded::status, e.answer.future(), [](Loaded& s, int value) { s.value = value; },
                [](Loaded& s, std::exception_ptr) { s.error = QStringLiteral("load failed"); },
                QStringLiteral("LoadBloc"));
        });
    }
};

TEST(BlocTrack, aTrackedTaskShowsItsProgressAndItsOutcome) {
    Log::shutdown();
    Log::init();
    LoadBloc bloc;
    std::vector<Loaded> seen;
    auto subscription = bloc.stream().listen([&](const Loaded& s) { seen.push_back(s); });

    Load ok;
    bloc.add(ok);
    EXPECT_EQ(bloc.state().status, Status::inProgress);
    ok.answer.complete(5);
    EXPECT_EQ(seen.back(), (Loaded{Status::success, 5, {}})) << "result and success in one emit";

    Load bad;
    bloc.add(bad);
    bad.answer.completeError(std::runtime_error("no route"));
    // The 5 is left from the first load, since a failure writes only the error text.
    EXPECT_EQ(seen.back(), (Loaded{Status::failure, 5, QStringLiteral("load failed")}));
    // Two loads with two states each: inProgress and success, then inProgress and failure.
    EXPECT_EQ(seen.size(), 4u);

    Load late;
    bloc.add(late);
    // Closed between the start and the answer, so the state stays at inProgress and the 9 is never
    // written.
    bloc.close();
    late.answer.complete(9);
    EXPECT_EQ(bloc.state().status, Status::inProgress) << "a closed controller's tracked task emits nothing";
    Log::shutdown();
}

// A controller's action with a status and a busy flag, tracked by the steps a test gives.
struct Action {
    Status status = Status::initial;
    bool busy = false;
    int value = 0;
    bool operator==(const Action&) const = default;
};

class ActionCubit : public Cubit<Action> {
public:
    explicit ActionCubit(Action initial = {}) : Cubit(initial) {}
    QCoro::Task<> run(marvo::TrackSteps<Action, Status> steps, Completer<int> answer) {
        auto emit = emitter();
        // No failure callback is given, so a failed answer changes the status but leaves `value`
        // as it was.
        co_await emit.track(steps, answer.future(), [](Action& s, int value) { s.value = value; });
    }
    QCoro::Task<> runBusy(Completer<int> answer) {
        auto emit = emitter();
        // The -1 shows in a check that the failure callback ran.
        co_await emit.track(&Action::busy, answer.future(), [](Action& s, int value) { s.value = value; },
                            [](Action& s, std::exception_ptr) { s.value = -1; });
    }
    // Only the newest call's answer is shown: an older one is stale once a newer call starts.
    QCoro::Task<> load(Completer<int> answer) {
        // Numbered before the first suspension. After three calls `_calls` is 3, so the runs
        // holding 1 and 2 count as stale and only the third may still emit.
        const int mine = ++_calls;
        auto emit = emitter().whileCurrent([this, mine] { return mine == _calls; });
        co_await emit.track(&Action::status, answer.future(), [](Action& s, int value) { s.value = value; });
    }

private:
    int _calls = 0;
};

// Returns the states emitted while `act` runs. The subscription is a local, so `act` must both
// start the work and complete it.
std::vector<Action> seenWhile(ActionCubit& cubit, const std::function<void()>& act) {
    std::vector<Action> seen;
    auto subscription = cubit.stream().listen([&](const Action& s) { seen.push_back(s); });
    act();
    return seen;
}

TEST(BlocTrack, aBusyFlagIsSetWhileTheTaskRunsAndClearedWithItsOutcome) {
    Log::shutdown();
    Log::init();
    ActionCubit cubit;
    Completer<int> ok;
    auto done = seenWhile(cubit, [&] {
        marvo::startDetached(cubit.runBusy(ok), QStringLiteral("runBusy"));
        ok.complete(5);
    });
    EXPECT_EQ(done, (std::vector<Action>{{Status::initial, true, 0}, {Status::initial, false, 5}}))
        << "busy while running; the result and the cleared flag in one emit";
    Completer<int> bad;
    auto failed = seenWhile(cubit, [&] {
        marvo::startDetached(cubit.runBusy(bad), QStringLiteral("runBusy"));
        bad.completeError(std::runtime_error("no route"));
    });
    // Starts from the 5 that the first run left; the failure then writes -1 and clears the flag in
    // the same state.
    EXPECT_EQ(failed, (std::vector<Action>{{Status::initial, true, 5}, {Status::initial, false, -1}}));
    EXPECT_TRUE(anyErrorLogged()) << "a failed busy task is logged like a failed status";
    Log::shutdown();
}

TEST(BlocTrack, givenStepsDecideWhatTheStatusShowsWhileAndAfter) {
    using Steps = marvo::TrackSteps<Action, Status>;
    // Being const, it is not changed by the calls below: each gives steps of its own, and the
    // cases stay independent.
    const Steps plain = marvo::trackSteps(&Action::status);
    struct Case {
        const char* name;
        Steps steps;
        Status before;
        bool fails;
        std::vector<Status> shown;
    };
    const std::vector<Case> cases{
        {"an action back to idle after success", plain.endingAt(Status::initial), Status::initial, false,
         {Status::inProgress, Status::initial}},
        {"an action back to idle after failure", plain.endingAt(Status::initial), Status::initial, true,
         {Status::inProgress, Status::initial}},
        {"a form sent again after a refusal", plain.failingTo(Status::initial), Status::initial, true,
         {Status::inProgress, Status::initial}},
        {"a form that succeeds", plain.failingTo(Status::initial), Status::initial, false,
         {Status::inProgress, Status::success}},
        {"a refresh keeps what is shown", plain.runningAs(Status::success), Status::success, false, {Status::success}},
        {"a failed refresh", plain.runningAs(Status::success), Status::success, true, {Status::failure}},
    };
    for (const auto& c : cases) {
        // The starting status matters for what is seen. A refresh that runs as success over a
        // shown success changes nothing at its start, so no state goes out until the outcome:
        // {success} or {failure} alone.
        ActionCubit cubit(Action{c.before, false, 0});
        Completer<int> answer;
        const auto seen = seenWhile(cubit, [&] {
            marvo::startDetached(cubit.run(c.steps, answer), QStringLiteral("run"));
            if (c.fails) answer.completeError(std::runtime_error("refused"));
            else answer.complete(3);
        });
        std::vector<Status> shown;
        for (const auto& s : seen) shown.push_back(s.status);
        EXPECT_EQ(shown, c.shown) << c.name;
        // Only a success writes the 3; after a failure the initial 0 must remain.
        EXPECT_EQ(cubit.state().value, c.fails ? 0 : 3) << c.name;
    }
}

TEST(BlocTrack, whatTheStartShowsGoesOutWithTheRunningStep) {
    ActionCubit cubit;
    Completer<int> answer;
    // Only the status is tracked here, so nothing clears `busy` and it is still true in the final
    // state.
    const auto steps = marvo::trackSteps(&Action::status).startingWith([](Action& s) { s.busy = true; });
    const auto seen = seenWhile(cubit, [&] {
        marvo::startDetached(cubit.run(steps, answer), QStringLiteral("run"));
        answer.complete(3);
    });
    EXPECT_EQ(seen, (std::vector<Action>{{Status::inProgress, true, 0}, {Status::success, true, 3}}))
        << "the start's change and the running step in one emit";
}

TEST(BlocTrack, aStaleAnswerIsDroppedQuietlyWhateverItBrings) {
    Log::shutdown();
    Log::init();
    ActionCubit cubit;
    Completer<int> older;
    Completer<int> newer;
    Completer<int> failing;
    auto seen = seenWhile(cubit, [&] {
        marvo::startDetached(cubit.load(older), QStringLiteral("load"));
        marvo::startDetached(cubit.load(failing), QStringLiteral("load"));
        marvo::startDetached(cubit.load(newer), QStringLiteral("load"));
        // The newest answer comes first, so each stale one arrives after the shown 7 and would
        // overwrite it if it got through.
        newer.complete(7);
        older.complete(1);
        failing.completeError(std::runtime_error("late and failed"));
    });
    // Three calls start but inProgress appears once, since the second and third find the state
    // already equal to what they would show.
    EXPECT_EQ(seen, (std::vector<Action>{{Status::inProgress, false, 0}, {Status::success, false, 7}}))
        << "only the newest call's answer is shown";
    EXPECT_FALSE(anyErrorLogged()) << "a stale failure is nobody's to report";
    Log::shutdown();
}

}  // namespace tracked

namespace {

// A state another controller's handlers change through emitters onto it.
class SharedProbe : public Cubit<ProbeState> {
public:
    SharedProbe() : Cubit(ProbeState{}) {}
};
// Its step handler writes "startN" and, after gate N, "endN" into the shared state.
class WriterBloc : public Bloc<ProbeState> {
public:
    WriterBloc(EventMode mode, SharedProbe& shared, Probe* probe) : Bloc(ProbeState{}) {
        // This coroutine uses a capture after its await, and captures live in the closure, not in
        // the frame. The writer must therefore outlive the wait; the test opens both gates before
        // `writer` goes out of scope.
        on<Step>([&shared, probe](Step e, Emitter<ProbeState> own) -> QCoro::Task<> {
            // From here on the handler writes through `emit` only, so the writer's own state keeps
            // its initial empty text.
            const auto emit = own.onto(shared);
            emit(ProbeState{QStringLiteral("start%1").arg(e.id)});
            co_await probe->gates[e.id].future();
            probe->doneWhenWoken[e.id] = emit.isDone();
            emit(ProbeState{QStringLiteral("end%1").arg(e.id)});
        }, mode);
    }
};

}  // namespace

// Emits onto another controller's state live as long as the handler's own run and the shared
// controller both do: a superseded run, its controller closed, or the shared one closed, and
// what it would write is dropped.
TEST_F(BlocModes, anEmitterOntoASharedStateLivesOnlyAsLongAsItsHandler) {
    struct Case {
        const char* name;
        // Runs between "start1" and the opening of gate 1, the span in which a run can lose its
        // right to emit.
        std::function<void(WriterBloc&, SharedProbe&)> meanwhile;
        Seen expected;
    };
    const std::vector<Case> cases{
        {"left to finish", [](WriterBloc&, SharedProbe&) {}, {"start1", "end1"}},
        {"superseded", [](WriterBloc& w, SharedProbe&) { w.add(Step{2}); }, {"start1", "start2"}},
        {"its controller closed", [](WriterBloc& w, SharedProbe&) { w.close(); }, {"start1"}},
        {"the shared state closed", [](WriterBloc&, SharedProbe& s) { s.close(); }, {"start1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New gates and records, as ids 1 and 2 come back in every case.
        probe = Probe{};
        SharedProbe shared;
        Seen written;
        const auto listening = shared.stream().listen([&written](const ProbeState& s) { written.push_back(s.last); });
        WriterBloc writer(EventMode::restartable, shared, &probe);
        writer.add(Step{1});
        c.meanwhile(writer, shared);
        open(1);
        // Copied before gate 2 opens: in the superseded case the second run then adds "end2",
        // which is not part of the expected list.
        const Seen afterFirst = written;
        open(2);  // a superseding run ends too, whatever it writes
        EXPECT_EQ(afterFirst, c.expected);
        EXPECT_EQ(writer.state().last, QString()) << "the writer's own state is left alone";
        // The expected list ends with "end1" only where step 1 was left to finish; in the other
        // cases its emitter must have been done when it woke.
        EXPECT_EQ(doneWhenWoken().at(1), c.expected.back() != QStringLiteral("end1"));
    }
}
