/*
 * Takes one session at a time from begin to end. A begin pushes a locator scope, runs the hooks
 * and launches the starts without awaiting them; an end checks for unsent work, closes requests,
 * waits for the starts, runs the stops, drops the scope and then wipes the local data. Begin and
 * end each wait for the other if it is running. _generation rises with each new session, so an end
 * meant for an earlier one does nothing. Failures in teardown steps are logged and passed over so
 * that the end can complete.
 */
#include "core/services/session/session_scope_controller.h"

#include <QTimer>

#include <exception>

#include "core/async/detached.h"
#include "core/di/service_locator.h"
#include "core/services/logging/log.h"

namespace marvo {
namespace {

const QString owner = QStringLiteral("SessionScopeController: ");

void logFailed(const QString& step, const std::exception_ptr& error) {
    Log::e(owner + step + QStringLiteral(" failed"), error);
}

// Turns an exception from the step into a log line, so the caller can go on to its next step; an
// empty operation counts as done. The operation is taken by value because its captures must live
// in this coroutine's frame while it is suspended.
QCoro::Task<> guard(QString step, std::function<QCoro::Task<>()> operation) {
    std::exception_ptr failure;
    try {
        if (operation) co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logFailed(step, failure);
}

void guardSync(const QString& step, const std::function<void()>& operation) {
    try {
        if (operation) operation();
    } catch (...) {
        logFailed(step, std::current_exception());
    }
}

}  // namespace

// The member changes before the signal goes out, so a slot that asks for the state sees the new
// one.
void SessionScopeController::setState(SessionState state) {
    if (_state == state) return;
    _state = state;
    Q_EMIT stateChanged(state);
}

SessionScopeControllerImpl::SessionScopeControllerImpl(ServiceLocator& locator, std::shared_ptr<LocalDataWiper> wiper,
                                                       SessionHooks hooks, QObject* parent)
    : _locator(locator), _wiper(std::move(wiper)), _hooks(std::move(hooks)) {
    setParent(parent);
}

SessionScopeControllerImpl::~SessionScopeControllerImpl() { *_alive = false; }

QCoro::Task<> SessionScopeControllerImpl::begin() {
    auto work = [this]() { return runBegin(); };
    return _begin.run(work);
}

QCoro::Task<> SessionScopeControllerImpl::runBegin() {
    if (_end.isRunning()) {
        // This placeholder work only serves to join the end already in progress; the begin goes on
        // once that has finished.
        auto joinOnly = []() -> QCoro::Task<SessionEndResult> { co_return SessionEndResult::nothingToEnd; };
        co_await _end.run(joinOnly);
    }
    // Beginning an active session changes nothing: no second scope, and the generation stays valid
    // for its holders.
    if (_state == SessionState::active) co_return;
    _endedUnasked = false;
    // Raised before the first hook runs. If the last session was 4, this one is 5, and a late
    // end(4, ...) returns nothingToEnd instead of ending it.
    ++_generation;
    _starts.clear();
    std::exception_ptr failure;
    try {
        _locator.pushScope(QString::fromLatin1(scopeName));
        if (_hooks.initScope) _hooks.initScope(_locator);
        if (_hooks.open) co_await _hooks.open(_locator);
        for (const SessionHooks::Start& start : _hooks.starts) launchStart(start);
        if (_hooks.started) _hooks.started(_locator);
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled after the catch block because co_await is not allowed inside a handler.
    if (failure) {
        Log::e(owner + QStringLiteral("the session could not begin"), failure);
        // If the started hook threw, the starts are already running and may still use the scope,
        // so they are waited for before it is dropped. Neither the stops nor the wiper run on this
        // path.
        co_await waitForStarts();
        co_await dropScope();
        std::rethrow_exception(failure);
    }
    setState(SessionState::active);
}

// Records a completer, then runs the start detached so that the begin does not wait for it. As
// guard() swallows exceptions, the completer is completed whether the start succeeds or throws,
// and waitForStarts() learns only that it is over.
void SessionScopeControllerImpl::launchStart(const SessionHooks::Start& start) {
    Completer<> done;
    _starts.push_back(done);
    // Captures the locator's address and not this, since a start that outlasts its bound may still
    // be running when the controller is gone.
    std::function<QCoro::Task<>()> operation = [run = start.run, locator = &_locator]() -> QCoro::Task<> {
        if (run) co_await run(*locator);
    };
    // Captures nothing and takes all it needs as parameters: captures live in the lambda object,
    // which is gone once this function returns, while parameters are kept in the coroutine's
    // frame.
    auto drive = [](QString step, std::function<QCoro::Task<>()> operation, Completer<> done) -> QCoro::Task<> {
        co_await guard(std::move(step), std::move(operation));
        done.complete();
    };
    startDetached(drive(start.stepName, std::move(operation), done), owner + start.stepName);
}

QCoro::Task<> SessionScopeControllerImpl::waitForStarts() {
    // Moved out of the member, so a later call finds nothing left to wait for.
    std::vector<Completer<>> starts = std::move(_starts);
    _starts.clear();
    bool pending = false;
    for (const Completer<>& start : starts) pending = pending || !start.isCompleted();
    if (!pending) co_return;
    // Their writes must land before the wipe, but a start that hangs must not keep the session.
    Completer<bool> settled;
    auto all = [](std::vector<Completer<>> starts, Completer<bool> settled) -> QCoro::Task<> {
        for (const Completer<>& start : starts) co_await start.future();
        settled.complete(true);
    };
    startDetached(all(starts, settled), owner + QStringLiteral("waiting for the starts"));
    // The timer races the waiter above, and the value tells which came first: true for the starts,
    // false for the bound. After a timeout the starts are not cancelled; they run on detached.
    QTimer::singleShot(static_cast<int>(_hooks.startsBound.count()), [settled] { settled.complete(false); });
    const bool finished = co_await settled.future();
    if (finished) {
        Log::i(owner + QStringLiteral("the session's starts have finished"));
    } else {
        Log::w(owner + QStringLiteral("the session's starts did not finish within ") +
               QString::number(_hooks.startsBound.count()) + QStringLiteral(" ms; tearing down anyway"));
    }
}

// Runs one stop and waits for it no longer than its bound. With 500 the teardown goes on after 500
// ms while the stop runs on detached; a bound of zero or less waits without limit.
QCoro::Task<> SessionScopeControllerImpl::runStop(SessionHooks::Start stop) {
    if (!stop.run) co_return;
    std::function<QCoro::Task<>()> operation = [run = stop.run, locator = &_locator]() -> QCoro::Task<> {
        auto stopping = run(*locator);
        co_await stopping;
    };
    if (stop.bound.count() <= 0) {
        auto stopping = guard(stop.stepName, std::move(operation));
        co_await stopping;
        co_return;
    }
    Completer<bool> settled;
    auto drive = [](QString step, std::function<QCoro::Task<>()> operation, Completer<bool> settled) -> QCoro::Task<> {
        auto guarded = guard(std::move(step), std::move(operation));
        co_await guarded;
        settled.complete(true);
    };
    startDetached(drive(stop.stepName, std::move(operation), settled), owner + stop.stepName);
    // A stop that hangs must not keep the session.
    QTimer::singleShot(static_cast<int>(stop.bound.count()), [settled] { settled.complete(false); });
    const bool finished = co_await settled.future();
    if (!finished) {
        Log::w(owner + stop.stepName + QStringLiteral(" did not finish within ") + QString::number(stop.bound.count()) +
               QStringLiteral(" ms; tearing down anyway"));
    }
}

// Pops until the session's own scope is gone, which takes along scopes pushed on top of it. An
// exception ends the loop and is only logged, so callers carry on.
QCoro::Task<> SessionScopeControllerImpl::dropScope() {
    if (!_locator.hasScope(QString::fromLatin1(scopeName))) co_return;
    try {
        while (_locator.hasScope(QString::fromLatin1(scopeName))) _locator.popScope();
    } catch (...) {
        Log::e(owner + QStringLiteral("dropping the session scope failed"), std::current_exception());
    }
}

QCoro::Task<SessionEndResult> SessionScopeControllerImpl::end(qint64 generation, bool keepUnresolved,
                                                              UnsentWorkConsent consent) {
    if (generation != _generation) co_return SessionEndResult::nothingToEnd;
    // An inactive state alone does not mean there is nothing to end: while a begin runs the state
    // is not active yet, and runEnd() has to wait for that begin and then tear it down.
    if (!_end.isRunning() && _state == SessionState::inactive && !_begin.isRunning()) {
        co_return SessionEndResult::nothingToEnd;
    }
    auto work = [this, keepUnresolved, consent]() { return runEnd(keepUnresolved, consent); };
    co_return co_await _end.run(work);
}

QCoro::Task<SessionEndResult> SessionScopeControllerImpl::runEnd(bool keepUnresolved, UnsentWorkConsent consent) {
    if (_begin.isRunning()) {
        try {
            auto joinOnly = []() -> QCoro::Task<> { co_return; };
            co_await _begin.run(joinOnly);
        } catch (...) {
            // the begin has logged and dropped its scope
        }
    }
    // A begin that failed has dropped its scope already, so there is nothing to stop and the wiper
    // is not run.
    if (!_locator.hasScope(QString::fromLatin1(scopeName))) {
        setState(SessionState::inactive);
        co_return SessionEndResult::ended;
    }
    // A logout that discards the account's data never loses unsent work unasked. An unknown
    // backlog counts as unsent: the survey failing must not let the data go.
    if (!keepUnresolved && consent != UnsentWorkConsent::discardConfirmed && _hooks.unsentWork) {
        std::optional<int> unsent;
        try {
            unsent = co_await _hooks.unsentWork(_locator);
        } catch (...) {
            Log::e(owner + QStringLiteral("counting the unsent work failed"), std::current_exception());
        }
        // Refused before the state or the scope is touched, so the session goes on and the caller
        // can ask again with discardConfirmed. A count of 3 or an unknown count refuses; 0 goes
        // on.
        if (!unsent || *unsent > 0) {
            Log::w(owner + QStringLiteral("the logout was refused: ") +
                   (unsent ? QString::number(*unsent) : QStringLiteral("unknown")) +
                   QStringLiteral(" unsent operation(s) would be lost without the user's confirmation"));
            co_return SessionEndResult::refusedUnsentWork;
        }
    }
    _endedUnasked = keepUnresolved;
    // Announced while the scope still exists, so screens can leave before the services they use
    // are dropped.
    setState(SessionState::ending);
    // The controller may be destroyed during the next wait. This local copy of the pointer keeps
    // the flag readable, and no member may be used until it has been checked.
    const std::shared_ptr<bool> alive = _alive;
    co_await guard(QStringLiteral("waiting for the screens to go"), _hooks.waitForNextFrames);
    if (!*alive) co_return SessionEndResult::ended;
    guardSync(QStringLiteral("ending the diagnostics session"), _hooks.resetDiagnosticsSession);
    guardSync(QStringLiteral("abandoning the pending websocket answers"), [this] {
        if (_hooks.abandonPendingAnswers) _hooks.abandonPendingAnswers(_locator);
    });
    guardSync(QStringLiteral("closing the session's requests"), [this] {
        if (_hooks.closeSessionRequests) _hooks.closeSessionRequests(_locator);
    });
    // The engines' starts write to the stores; they must be done before the scope goes and the wipe.
    co_await waitForStarts();
    // The stops run one by one in list order, each with its own bound, so the waits add up: bounds
    // of 500 and 2000 can hold the end for 2500 ms.
    for (const SessionHooks::Start& stop : _hooks.stops) {
        auto stopping = runStop(stop);
        co_await stopping;
    }
    co_await dropScope();
    const OutboundRetentionPolicy policy =
        keepUnresolved ? OutboundRetentionPolicy::keepUnresolved : OutboundRetentionPolicy::discardEverything;
    if (_wiper) {
        auto wiping = _wiper->wipe(policy);
        const QStringList failedSteps = co_await wiping;  // each logged by the wiper
        (void)failedSteps;
    }
    // Reached even when wipe steps failed; the caller gets ended in either case.
    setState(SessionState::inactive);
    co_return SessionEndResult::ended;
}

}  // namespace marvo
