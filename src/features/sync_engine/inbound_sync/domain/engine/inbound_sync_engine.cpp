/*
 * Downloads the resources of the graph in passes and on demand, and reports progress and pass
 * results on two streams. Starting loads the runtime state and then arms a connectivity trigger
 * and a periodic one. One pass runs at a time and callers share it through a completer; it plans
 * levels, runs the members of a level side by side and reads cursors and permissions again before
 * the next. Pass and on-demand runs go through the same locks to a runner chosen by write policy.
 * Disposal cancels live runs and waits for them, within a bound, before it clears the metadata.
 */
#include "features/sync_engine/public/inbound_sync_engine.h"

#include <algorithm>
#include <stdexcept>

#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_failure_classifier.h"
#include "features/sync_engine/inbound_sync/domain/engine/sync_resource_graph.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_permission_repository.h"

namespace marvo {

namespace {

const QString owner = QStringLiteral("InboundSyncEngine: ");

QString nameOf(SyncResource r) { return QString::fromLatin1(enumName(r)); }

// The delta that a successful bootstrap brings up to date in the same pass.
std::optional<SyncResource> deltaOf(SyncResource bootstrap) {
    // Bootstraps outside these three have no delta to chain, and _runAndChain then stops after the
    // resource itself.
    switch (bootstrap) {
        case SyncResource::productsBootstrap: return SyncResource::productsDelta;
        case SyncResource::ordersBootstrap: return SyncResource::ordersDelta;
        case SyncResource::customersBootstrap: return SyncResource::customersDelta;
        default: return std::nullopt;
    }
}

// A null pointer means that the resource has no result in this pass so far, which differs from a
// failed or blocked result.
const InboundSyncResult* resultOf(const SyncResults& results, SyncResource r) {
    const auto found = results.find(r);
    return found == results.end() ? nullptr : &found->second;
}

const InboundSyncCursor* cursorOf(const SyncCursors& cursors, SyncResource r) {
    const auto found = cursors.find(r);
    return found == cursors.end() ? nullptr : &found->second;
}

void recordResult(SyncResults& results, const InboundSyncResult& result) {
    results.insert_or_assign(result.resource(), result);
}

}  // namespace

InboundSyncEngine::InboundSyncEngine(Collaborators collaborators)
    : _c(std::move(collaborators)), _evaluator(*_c.clock) {}

InboundSyncEngine::~InboundSyncEngine() = default;

// ---------------------------------------------------------------------------------------------
// Start-up and runtime state

QCoro::Task<> InboundSyncEngine::start() {
    // A suspended coroutine holds only a plain this; the local shared pointer keeps the engine in
    // existence until the coroutine ends. The other coroutines with a self rely on it in the same
    // way.
    auto self = shared_from_this();
    // An engine disposed before its first start does nothing. If start-up had already begun, the
    // caller still waits for that one to end.
    if (_disposed && !_startFuture) co_return;
    // The first caller creates the completer and launches the work; later callers find it and wait
    // for the same start-up, so it runs once per engine.
    if (!_startFuture) {
        _startFuture = Completer<>();
        Completer<> done = *_startFuture;
        auto drive = [](std::shared_ptr<InboundSyncEngine> engine, Completer<> done) -> QCoro::Task<> {
            try {
                auto work = engine->_startUp();
                co_await work;
            } catch (...) {
                Log::e(owner + QStringLiteral("start-up failed"), std::current_exception());
            }
            // Completed after a failure too, so callers of start() are released and go on with
            // whatever state could be loaded.
            done.complete();
        };
        startDetached(drive(self, done), owner + QStringLiteral("start-up"));
    }
    auto wait = _startFuture->future();
    co_await wait;
}

// Each stage has its own handler: a failed migration does not prevent the reset of stale locks,
// and a failed hydration does not prevent the triggers from being armed.
QCoro::Task<> InboundSyncEngine::_startUp() {
    if (_c.legacyMigration) {
        try {
            auto migrate = _c.legacyMigration();
            co_await migrate;
        } catch (...) {
            Log::e(owner + QStringLiteral("legacy metadata migration failed"), std::current_exception());
        }
    }
    try {
        auto reset = _c.metadata->resetStaleLocks(staleLockLimit);
        co_await reset;
        auto refresh = _refreshRuntimeState();
        co_await refresh;
    } catch (...) {
        Log::e(owner + QStringLiteral("start-up hydration failed"), std::current_exception());
    }
    // dispose() may have run during the waits above and has then already dropped the triggers;
    // arming them now would leave them behind.
    if (_disposed) co_return;
    // The engine owns the subscription and the timer, so a strong pointer in their callbacks would
    // form a cycle and keep the engine alive for good.
    std::weak_ptr<InboundSyncEngine> weak = weak_from_this();
    _connectivitySubscription = _c.connectivity->changes().listen([weak](const bool& online) {
        auto engine = weak.lock();
        // Only a change to online starts a pass; going offline is ignored here and noticed by the
        // next pass that starts.
        if (!engine || !online || engine->_disposed) return;
        startDetached(engine->_backgroundPass(), owner + QStringLiteral("connectivity pass"));
    });
    _timer = _c.timers->periodic(std::chrono::duration_cast<std::chrono::milliseconds>(tickInterval), [weak] {
        auto engine = weak.lock();
        if (!engine || engine->_disposed) return;
        startDetached(engine->_backgroundPass(), owner + QStringLiteral("periodic pass"));
    });
}

// Nobody waits for a triggered pass, so an error is logged here instead of leaving the detached
// task.
QCoro::Task<> InboundSyncEngine::_backgroundPass() {
    auto self = shared_from_this();
    try {
        auto pass = runPeriodicPass();
        co_await pass;
    } catch (...) {
        Log::e(owner + QStringLiteral("background pass failed"), std::current_exception());
    }
}

// The limits and the clock offset are read under separate handlers, so failing to read one does
// not stop the other. A failed read, or an absent offset, leaves the value in use unchanged.
QCoro::Task<> InboundSyncEngine::_refreshRuntimeState() {
    auto self = shared_from_this();
    try {
        auto read = _c.repository->readLimits();
        _limits = co_await read;
    } catch (...) {
        Log::e(owner + QStringLiteral("reading limits failed — keeping the previous ones"), std::current_exception());
    }
    try {
        auto read = _c.metadata->readServerUtcOffsetSeconds();
        const std::optional<qint64> offset = co_await read;
        if (offset) _serverClockOffset = std::chrono::seconds(*offset);
    } catch (...) {
        Log::e(owner + QStringLiteral("reading the server clock offset failed"), std::current_exception());
    }
}

// Handles only what the repository lets through as an exception. The default snapshot is not a
// loaded one, so no gate applies, unlike the empty but loaded snapshot the repository returns for
// an unreadable tree.
QCoro::Task<SyncPermissionSnapshot> InboundSyncEngine::_readPermissions() {
    try {
        auto read = _c.permissions->readSnapshot();
        SyncPermissionSnapshot snapshot = co_await read;
        co_return snapshot;
    } catch (...) {
        Log::e(owner + QStringLiteral("reading permissions failed — failing open"), std::current_exception());
    }
    co_return SyncPermissionSnapshot{};
}

// Waits for start-up first, so the legacy migration has had its turn before the flag is read. An
// error reads as false, which means the first load counts as not done.
QCoro::Task<bool> InboundSyncEngine::readInitialSyncCompleted() {
    auto self = shared_from_this();
    try {
        auto started = start();
        co_await started;
        auto read = _c.metadata->readInitialSyncCompleted();
        const bool completed = co_await read;
        co_return completed;
    } catch (...) {
        Log::e(owner + QStringLiteral("reading the first-load flag failed"), std::current_exception());
    }
    co_return false;
}

// ---------------------------------------------------------------------------------------------
// Requesting passes

QCoro::Task<SyncPassReport> InboundSyncEngine::runPeriodicPass() {
    auto self = shared_from_this();
    auto pass = _runPass(SyncPhase::periodic, false, std::nullopt);
    SyncPassReport report = co_await pass;
    co_return report;
}

QCoro::Task<SyncPassReport> InboundSyncEngine::runInitialSync(bool retry) {
    auto self = shared_from_this();
    // A retry also passes force, so it goes ahead without a connection. An absent set means no
    // restriction, and that is also what a normal initial pass uses.
    const Only only = retry ? _retrySet() : std::nullopt;
    auto pass = _runPass(SyncPhase::initial, retry, only);
    SyncPassReport report = co_await pass;
    co_return report;
}

// Collects what a retry has to repeat: the failed and blocked resources of the last report, the
// required ones without a result, and whatever depends on these directly or through others.
InboundSyncEngine::Only InboundSyncEngine::_retrySet() const {
    if (!_lastReport) return std::nullopt;
    std::set<SyncResource> set;
    for (const auto& [resource, result] : _lastReport->results) {
        if (result.failure() || result.blocked()) set.insert(resource);
    }
    // A pass that stopped early leaves no result for its later levels, so required resources from
    // there are added by their absence.
    for (const auto& d : _c.graph->descriptors()) {
        if (d.requiredForInitialFlow && !_lastReport->results.contains(d.resource)) set.insert(d.resource);
    }
    // With nothing to repeat, the retry becomes an unrestricted pass and not an empty one.
    if (set.empty()) return std::nullopt;
    // Sweeps until nothing is added. Suppose C depends on B, B on A, the descriptors come as C, B,
    // A, and only A failed: the first sweep adds B, the second adds C, the third adds nothing and
    // ends the loop.
    for (bool added = true; added;) {
        added = false;
        for (const auto& d : _c.graph->descriptors()) {
            if (set.contains(d.resource)) continue;
            const bool dependent = std::any_of(d.dependsOn.begin(), d.dependsOn.end(),
                                               [&](const SyncDependency& dep) { return set.contains(dep.resource); });
            if (dependent) {
                set.insert(d.resource);
                added = true;
            }
        }
    }
    return set;
}

// Admits one pass at a time. Without a pass in flight the request starts one; otherwise it joins
// or waits, depending on both phases. After disposal it returns the last report, or an empty one,
// without doing any work.
QCoro::Task<SyncPassReport> InboundSyncEngine::_runPass(SyncPhase phase, bool force, Only only) {
    auto self = shared_from_this();
    if (_disposed) co_return _lastReport.value_or(SyncPassReport::empty(phase));
    if (!_running) {
        auto running = std::make_shared<RunningPass>(RunningPass{Completer<SyncPassReport>(), phase});
        // Set before the driver starts, and with no suspension since the test above. A second
        // request therefore finds this pass, and a pass that ends without suspending can clear the
        // field again.
        _running = running;
        startDetached(_drivePass(running, force, std::move(only)), owner + QStringLiteral("pass"));
        auto wait = running->done.future();
        SyncPassReport report = co_await wait;
        co_return report;
    }
    std::shared_ptr<RunningPass> running = _running;
    // A periodic request joins whatever runs, and an initial request joins an initial pass. Only
    // an initial request that meets a periodic pass goes on below.
    if (phase == SyncPhase::periodic || running->phase == SyncPhase::initial) {
        // Joins the pass in flight; its own force and limit are given up.
        auto wait = running->done.future();
        SyncPassReport report = co_await wait;
        co_return report;
    }
    // An initial request during a periodic pass waits for it, then asks again.
    try {
        auto wait = running->done.future();
        co_await wait;
    } catch (...) {
        Log::e(owner + QStringLiteral("the pass this one waited for failed"), std::current_exception());
    }
    if (_disposed) co_return _lastReport.value_or(SyncPassReport::empty(SyncPhase::initial));
    // Asks through the full admission again because another waiter may have started a pass in the
    // meantime. If that one is initial, this request joins it; if it is periodic, it waits once
    // more.
    auto again = _runPass(SyncPhase::initial, force, std::move(only));
    SyncPassReport report = co_await again;
    co_return report;
}

// Runs the pass and hands its report to everyone waiting. An exception becomes an empty report
// plus an internal-error progress, so waiters receive a value in either case.
QCoro::Task<> InboundSyncEngine::_drivePass(std::shared_ptr<RunningPass> running, bool force, Only only) {
    auto self = shared_from_this();
    SyncPassReport report;
    try {
        auto pass = _executePass(running->phase, force, std::move(only));
        report = co_await pass;
    } catch (...) {
        // The pass guard: a started pass never fails.
        const std::exception_ptr error = std::current_exception();
        Log::e(owner + QStringLiteral("the pass itself failed"), error);
        report = SyncPassReport::empty(running->phase);
        _lastReport = report;
        InboundSyncProgress crash = _progress.withoutFailure();
        crash.isCompleted = false;
        crash.errorDetails = inboundErrorText(error);
        crash.failureReason = kindReason(InboundSyncFailureKind::internal);
        crash.currentRequest.clear();
        crash.isAwaitingServer = false;
        _publishProgress(crash);
        _emitReport(report);
    }
    // Cleared before the completer fires: a waiter that resumes and asks for another pass must
    // start a new one and not join the one that has just ended.
    if (_running == running) _running.reset();
    running->done.complete(report);
}

void InboundSyncEngine::_emitReport(const SyncPassReport& report) {
    // _closed is set at the very end of disposal, so the report of a pass that ends while
    // dispose() waits is still delivered.
    if (!_closed) _passReports.add(report);
}

// ---------------------------------------------------------------------------------------------
// One pass

QCoro::Task<SyncPassReport> InboundSyncEngine::_executePass(SyncPhase phase, bool force, Only only) {
    auto self = shared_from_this();
    auto state = std::make_shared<PassState>();
    state->phase = phase;
    state->passId = QStringLiteral("pass-") + QString::number(++_passCounter);
    // Progress is published for initial passes only. During a periodic pass _publishProgress
    // returns at once, so the progress left by the last initial pass remains.
    _publishing = phase == SyncPhase::initial;

    // Without a connection an unforced pass ends here, before a cursor is read or a runner
    // started. Its report has no results, so a later retry takes in the required resources by
    // their absence.
    if (!_c.connectivity->isOnline() && !force) {
        SyncPassReport report;
        report.passId = state->passId;
        report.phase = phase;
        report.offline = true;
        _lastReport = report;
        InboundSyncProgress offline = _progress.withoutFailure();
        offline.isCompleted = false;
        offline.errorMessage = QStringLiteral("NO_INTERNET_CONNECTION");
        offline.failureReason = kindReason(InboundSyncFailureKind::offline);
        offline.retryAttempts = 0;
        offline.currentRequest.clear();
        offline.isAwaitingServer = false;
        _publishProgress(offline);
        _emitReport(report);
        co_return report;
    }

    auto readCursors = _c.metadata->readAll();
    // An error while reading the cursors is not handled here; it leaves this method and _drivePass
    // turns it into an empty report.
    state->cursors = co_await readCursors;
    auto readPermissions = _readPermissions();
    state->permissions = co_await readPermissions;
    auto refresh = _refreshRuntimeState();
    co_await refresh;
    // Stays false when the flag cannot be read, and the scheduler then plans as if the first load
    // were still to be done.
    bool firstLoadDone = false;
    try {
        auto read = _c.metadata->readInitialSyncCompleted();
        firstLoadDone = co_await read;
    } catch (...) {
        Log::e(owner + QStringLiteral("reading the first-load flag inside a pass failed"), std::current_exception());
    }
    const SyncPlan plan = _c.scheduler->plan(force, firstLoadDone, state->cursors, only, state->permissions, phase);
    for (SyncResource r : plan.resources()) state->planned.insert(r);
    // Recorded before any level runs, so the blocker check and the first-load check already see
    // these skips.
    for (const auto& [resource, reason] : plan.skipped) recordResult(state->results, InboundSyncSkipped{resource, reason});

    InboundSyncProgress begin = _progress.withoutFailure();
    // Counts the planned resources only; a delta chained during the pass raises the total when it
    // starts.
    begin.totalRequests = static_cast<qint64>(state->planned.size());
    begin.completedRequests = 0;
    begin.isCompleted = false;
    begin.retryAttempts = 0;
    begin.currentRequest.clear();
    begin.isAwaitingServer = false;
    _publishProgress(begin);

    state->token = std::make_shared<SyncCancellationToken>();
    // Registered so that dispose() can cancel the running pass. It is removed on the error path as
    // well as on the normal one.
    _liveTokens.insert(state->token);
    bool stopped = false;
    try {
        for (const auto& level : plan.levels) {
            state->token->throwIfCancelled();
            auto run = _runLevel(state, level);
            co_await run;
            // An initial pass ends after the level in which a required resource failed, since the
            // first load cannot finish any more. A blocked resource does not stop it, and a
            // periodic pass goes on in either case.
            if (phase == SyncPhase::initial) {
                const bool requiredFailed = std::any_of(state->results.begin(), state->results.end(), [&](const auto& entry) {
                    return entry.second.failure() && _c.graph->descriptorOf(entry.first).requiredForInitialFlow;
                });
                if (requiredFailed) {
                    stopped = true;
                    break;
                }
            }
            auto reread = _c.metadata->readAll();
            const SyncCursors fresh = co_await reread;
            // The runners have stored new cursors meanwhile, and the next level is checked for
            // blockers against them. Permissions, limits and clock offset are refreshed for the
            // same reason. Cursors missing from the new read keep their earlier value.
            for (const auto& [resource, cursor] : fresh) state->cursors.insert_or_assign(resource, cursor);
            auto rereadPermissions = _readPermissions();
            state->permissions = co_await rereadPermissions;
            auto refreshAgain = _refreshRuntimeState();
            co_await refreshAgain;
        }
    } catch (const SyncCancelledException&) {
        Log::i(owner + QStringLiteral("pass ") + state->passId + QStringLiteral(" cancelled"));
        // A cancelled pass still builds a report from the results it has, but it may not finish
        // the first load.
        stopped = true;
    } catch (...) {
        _liveTokens.erase(state->token);
        throw;
    }
    _liveTokens.erase(state->token);

    bool finished = false;
    // Only an initial pass that went through all its levels may set the first-load flag.
    if (phase == SyncPhase::initial && !stopped) {
        auto finish = _finishFirstLoad(state);
        finished = co_await finish;
    }
    SyncPassReport report;
    report.passId = state->passId;
    report.phase = phase;
    report.results = state->results;
    report.offline = false;
    report.initialSyncFinished = finished;
    _lastReport = report;
    _publishProgress(_progressFor(report, *state));
    _emitReport(report);
    co_return report;
}

// A result from this pass outranks the stored cursor: a failed or blocked resource is unsatisfied
// even when it has an older watermark. Of the skips, only a missing permission satisfies. Without
// a result, a closed gate or an earlier successful watermark is enough.
bool InboundSyncEngine::_requiredSatisfied(const SyncResourceDescriptor& d, const PassState& state) const {
    if (const InboundSyncResult* result = resultOf(state.results, d.resource)) {
        if (result->success()) return true;
        const auto* skipped = result->skipped();
        return skipped && skipped->reason == SyncSkipReason::noPermission;
    }
    if (SyncScheduler::isGatedOut(d, state.permissions)) return true;
    const InboundSyncCursor* cursor = cursorOf(state.cursors, d.resource);
    return cursor && cursor->lastSuccessfulWatermarkUtc;
}

// Writes the flag only when no required resource is left unsatisfied; the first one found ends the
// check without a write.
QCoro::Task<bool> InboundSyncEngine::_finishFirstLoad(std::shared_ptr<PassState> state) {
    for (const auto& d : _c.graph->descriptors()) {
        if (d.requiredForInitialFlow && !_requiredSatisfied(d, *state)) co_return false;
    }
    auto write = _c.metadata->writeInitialSyncCompleted();
    co_await write;
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Levels, locks, stages

QCoro::Task<> InboundSyncEngine::_runLevel(std::shared_ptr<PassState> state, std::vector<SyncResource> level) {
    std::vector<SyncResource> toRun;
    // The whole level is sorted before any member starts. Gated and blocked members get their
    // result here and never reach a runner.
    for (SyncResource r : level) {
        const SyncResourceDescriptor& d = _c.graph->descriptorOf(r);
        std::optional<InboundSyncResult> early;
        if (SyncScheduler::isGatedOut(d, state->permissions)) {
            early = InboundSyncSkipped{r, SyncSkipReason::noPermission};
        } else if (const auto blocker = _evaluator.findBlocker(d, state->cursors, state->results, state->planned)) {
            early = InboundSyncBlocked{r, *blocker};
        }
        if (early) {
            recordResult(state->results, *early);
            InboundSyncProgress p = _progress;
            // Ended without a run, but still one of the planned requests, so the counter has to
            // move on.
            ++p.completedRequests;
            _publishProgress(p);
        } else {
            toRun.push_back(r);
        }
    }
    std::vector<Completer<>> done;
    auto failure = std::make_shared<std::exception_ptr>();
    // Members start together and are limited only by the locks each one takes. Each gets its own
    // completer, and the loop below waits for all of them, also when one has failed, because they
    // share the pass state.
    for (SyncResource r : toRun) {
        Completer<> finished;
        done.push_back(finished);
        startDetached(_runAndChain(state, r, finished, failure), owner + nameOf(r));
    }
    for (const auto& d : done) {
        auto wait = d.future();
        co_await wait;
    }
    // Rethrown only now, when no member of the level is running any more.
    if (*failure) std::rethrow_exception(*failure);
}

// Runs a resource and, after a successful bootstrap, its delta. Errors go into the shared failure
// slot and not out of the detached task.
QCoro::Task<> InboundSyncEngine::_runAndChain(std::shared_ptr<PassState> state, SyncResource resource, Completer<> done,
                                              std::shared_ptr<std::exception_ptr> failure) {
    auto self = shared_from_this();
    try {
        auto run = _runResourceGuarded(state, resource);
        const InboundSyncResult result = co_await run;
        recordResult(state->results, result);
        const auto* success = result.success();
        const auto delta = deltaOf(resource);
        // The delta follows only if the bootstrap reported a watermark and the delta has no result
        // yet. A successful ordersBootstrap with a watermark thus leads straight to ordersDelta,
        // unless the plan has already recorded ordersDelta as skipped.
        if (success && success->watermark && delta && _c.graph->contains(*delta) && !state->results.contains(*delta)) {
            InboundSyncProgress p = _progress;
            // The chained run adds one to the completed count when it ends, so the total has to
            // grow first: 5 planned requests become 6.
            ++p.totalRequests;
            _publishProgress(p);
            auto chained = _runResourceGuarded(state, *delta);
            const InboundSyncResult deltaResult = co_await chained;
            recordResult(state->results, deltaResult);
        }
    } catch (...) {
        // Cancellation outranks any other error: the pass then counts as stopped.
        const std::exception_ptr error = std::current_exception();
        bool cancelled = false;
        try {
            std::rethrow_exception(error);
        } catch (const SyncCancelledException&) {
            cancelled = true;
        } catch (...) {
        }
        // The first error is kept, whichever member it came from, and only a cancellation may
        // replace it.
        if (!*failure || cancelled) *failure = error;
    }
    // Reached on both paths; _runLevel would otherwise wait for this member forever.
    done.complete();
}

// Turns every error except a cancellation into a failure result with one attempt, so a resource
// that breaks outside its runner does not end the pass. Cancellation passes through and stops the
// pass.
QCoro::Task<InboundSyncResult> InboundSyncEngine::_runResourceGuarded(std::shared_ptr<PassState> state, SyncResource resource) {
    auto self = shared_from_this();
    const SyncResourceDescriptor descriptor = _c.graph->descriptorOf(resource);
    auto stage = std::make_shared<_StageRun>();
    std::optional<InboundSyncResult> result;
    try {
        std::weak_ptr<InboundSyncEngine> weak = weak_from_this();
        // The body holds the engine weakly; the self in this waiting frame is what keeps lock()
        // from returning null when the body finally gets its permits.
        Body body = [weak, state, descriptor, stage]() -> QCoro::Task<InboundSyncResult> {
            return weak.lock()->_runInStage(state, descriptor, stage);
        };
        auto locked = _withLocks(descriptor, std::move(body));
        result = co_await locked;
    } catch (const SyncCancelledException&) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        Log::e(owner + nameOf(resource) + QStringLiteral(" threw outside its runner"), error);
        result = InboundSyncFailure{resource, inboundErrorText(error).left(1000), 1, error, QString()};
    }
    if (const auto* f = result->failure()) {
        Log::e(owner + nameOf(resource) + QStringLiteral(" failed after ") + QString::number(f->attempts) +
               QStringLiteral(" attempt(s) — ") + f->message);
    }
    // Copied after the wait and published without another suspension, so counts added by resources
    // running beside this one are not lost.
    InboundSyncProgress p = _progress;
    ++p.completedRequests;
    _publishProgress(_withStage(p));
    co_return *result;
}

// Runs inside the locks, so a resource still waiting for a permit is not shown as the current
// request. The stage entry lasts exactly as long as the runner's work and is removed on errors
// too.
QCoro::Task<InboundSyncResult> InboundSyncEngine::_runInStage(std::shared_ptr<PassState> state, SyncResourceDescriptor descriptor,
                                                              std::shared_ptr<_StageRun> stage) {
    auto self = shared_from_this();
    const SyncResource resource = descriptor.resource;
    _stages.insert_or_assign(resource, stage);
    _publishProgress(_withStage(_progress));
    auto leave = [this, resource, stage] {
        const auto found = _stages.find(resource);
        // Erases the entry only if it is still this run's own stage.
        if (found != _stages.end() && found->second == stage) _stages.erase(found);
    };
    try {
        auto runner = _runnerFor(descriptor);
        // The context is built here, after the locks were obtained, so it carries the limits and
        // clock offset of the actual start and not those from when the resource was queued.
        auto run = runner->run(descriptor, _contextFor(state->passId, state->token, std::pair{resource, stage}));
        InboundSyncResult result = co_await run;
        leave();
        co_return result;
    } catch (...) {
        leave();
        throw;
    }
}

// A policy with an empty runner counts as unregistered. The exception becomes a failure result in
// the guarded callers.
std::shared_ptr<ResourceRunner> InboundSyncEngine::_runnerFor(const SyncResourceDescriptor& descriptor) const {
    const auto found = _c.runners.find(descriptor.writePolicy);
    if (found == _c.runners.end() || !found->second) {
        throw std::logic_error((QStringLiteral("no runner registered for ") + enumText(descriptor.writePolicy) +
                                QStringLiteral(" (") + nameOf(descriptor.resource) + u')')
                                   .toStdString());
    }
    return found->second;
}

// Creates the resource's one-permit lock on first use and keeps it. The map holds pointers, so the
// returned reference stays valid when other locks are added.
SyncSemaphore& InboundSyncEngine::_lockOf(SyncResource resource) {
    auto& lock = _resourceLocks[resource];
    if (!lock) lock = std::make_unique<SyncSemaphore>(1);
    return *lock;
}

QCoro::Task<InboundSyncResult> InboundSyncEngine::_withLocks(SyncResourceDescriptor descriptor, Body body) {
    auto self = shared_from_this();
    // Always resource lock, then exclusive lock, then pool: two runs never wait for each other
    // in opposite orders, and one waiting for the exclusive lock holds no pool permit.
    std::weak_ptr<InboundSyncEngine> weak = weak_from_this();
    auto inner = [weak, descriptor, body]() -> QCoro::Task<InboundSyncResult> {
        return weak.lock()->_underExclusive(descriptor, body);
    };
    // An on-demand run and a pass take the same resource lock, so they run one after the other and
    // do not write the same cursor at the same time.
    auto locked = _lockOf(descriptor.resource).withPermit(inner);
    InboundSyncResult result = co_await locked;
    co_return result;
}

// The exclusive lock keeps exclusive resources apart from each other only; other resources need
// just a pool permit and may run beside an exclusive one.
QCoro::Task<InboundSyncResult> InboundSyncEngine::_underExclusive(SyncResourceDescriptor descriptor, Body body) {
    auto self = shared_from_this();
    if (descriptor.exclusive) {
        SyncSemaphore* pool = &_pool;
        auto inPool = [pool, body]() -> QCoro::Task<InboundSyncResult> { return pool->withPermit(body); };
        auto locked = _exclusive.withPermit(inPool);
        InboundSyncResult result = co_await locked;
        co_return result;
    }
    auto locked = _pool.withPermit(body);
    InboundSyncResult result = co_await locked;
    co_return result;
}

// Gathers what a runner needs from the engine at this moment. Without a stage, as in on-demand
// runs, no awaiting-server callback is set, so such a run does not change the displayed stage.
SyncRunContext InboundSyncEngine::_contextFor(const QString& passId, std::shared_ptr<SyncCancellationToken> token,
                                              std::optional<std::pair<SyncResource, std::shared_ptr<_StageRun>>> stage) {
    SyncRunContext context;
    context.passId = passId;
    context.limits = _limits;
    context.cancellationToken = std::move(token);
    context.serverClockOffset = _serverClockOffset;
    if (stage) {
        std::weak_ptr<InboundSyncEngine> weak = weak_from_this();
        const SyncResource resource = stage->first;
        // Held weakly, so a runner that keeps its context after the run does not keep the stage;
        // its calls then have no effect.
        std::weak_ptr<_StageRun> run = stage->second;
        context.reportAwaitingServer = [weak, resource, run](bool awaiting) {
            auto engine = weak.lock();
            auto mine = run.lock();
            if (!engine || !mine) return;
            const auto found = engine->_stages.find(resource);
            if (found == engine->_stages.end() || found->second != mine) return;  // a late call of an earlier run
            mine->awaitingServer = awaiting;
            engine->_publishProgress(engine->_withStage(engine->_progress));
        };
    }
    return context;
}

// ---------------------------------------------------------------------------------------------
// On-demand runs

QCoro::Task<InboundSyncResult> InboundSyncEngine::runResource(SyncResource resource, bool force) {
    auto self = shared_from_this();
    // After disposal the resource is reported as skipped, without a lock taken or a runner called.
    if (_disposed) co_return InboundSyncSkipped{resource, SyncSkipReason::prerequisiteMissing};
    // A second request for the same resource shares the run in flight and its result; its own
    // force value is not used.
    if (const auto found = _onDemand.find(resource); found != _onDemand.end()) {
        auto wait = found->second.future();
        InboundSyncResult result = co_await wait;
        co_return result;
    }
    Completer<InboundSyncResult> done;
    // Registered before the driver starts, because a run that ends without suspending erases the
    // entry straight away.
    _onDemand.emplace(resource, done);
    auto drive = [](std::shared_ptr<InboundSyncEngine> engine, SyncResource resource, bool force,
                    Completer<InboundSyncResult> done) -> QCoro::Task<> {
        try {
            auto run = engine->_runSingleResource(resource, force);
            InboundSyncResult result = co_await run;
            // Erased before the waiters are released, so one that asks again starts a new run and
            // does not find the old one.
            engine->_onDemand.erase(resource);
            done.complete(std::move(result));
        } catch (...) {
            engine->_onDemand.erase(resource);
            done.completeError(std::current_exception());
        }
    };
    startDetached(drive(self, resource, force, done), owner + QStringLiteral("on-demand ") + nameOf(resource));
    auto wait = done.future();
    InboundSyncResult result = co_await wait;
    co_return result;
}

// Checks in a fixed order: unknown resource, permission, connection. force overrides only the last
// of them. Dependencies are not evaluated here as they are for a pass.
QCoro::Task<InboundSyncResult> InboundSyncEngine::_runSingleResource(SyncResource resource, bool force) {
    auto self = shared_from_this();
    if (!_c.graph->contains(resource)) co_return InboundSyncSkipped{resource, SyncSkipReason::prerequisiteMissing};
    const SyncResourceDescriptor descriptor = _c.graph->descriptorOf(resource);
    auto readPermissions = _readPermissions();
    const SyncPermissionSnapshot permissions = co_await readPermissions;
    if (SyncScheduler::isGatedOut(descriptor, permissions)) co_return InboundSyncSkipped{resource, SyncSkipReason::noPermission};
    if (!_c.connectivity->isOnline() && !force) co_return InboundSyncBlocked{resource, resource};
    auto refresh = _refreshRuntimeState();
    co_await refresh;

    auto token = std::make_shared<SyncCancellationToken>();
    _liveTokens.insert(token);
    // dispose() may have cancelled the live tokens during the waits above, before this one was
    // registered. Cancelling it now makes the runner stop at its first check.
    if (_disposed) token->cancel();
    // Shares the counter with the passes, so a number is used once across both: pass-4 may be
    // followed by on-demand-5.
    const QString runId = QStringLiteral("on-demand-") + QString::number(++_passCounter);
    std::optional<InboundSyncResult> result;
    try {
        const SyncRunContext context = _contextFor(runId, token, std::nullopt);
        std::weak_ptr<InboundSyncEngine> weak = weak_from_this();
        Body body = [weak, descriptor, context]() -> QCoro::Task<InboundSyncResult> {
            return weak.lock()->_runOnDemand(descriptor, context);
        };
        auto locked = _withLocks(descriptor, std::move(body));
        result = co_await locked;
    } catch (const SyncCancelledException&) {
        // The caller gets a result and not an exception; a resource blocked by itself is also the
        // answer for a missing connection.
        result = InboundSyncBlocked{resource, resource};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        Log::e(owner + QStringLiteral("on-demand ") + nameOf(resource) + QStringLiteral(" failed"), error);
        result = InboundSyncFailure{resource, inboundErrorText(error).left(1000), 1, error, QString()};
    }
    _liveTokens.erase(token);
    co_return *result;
}

QCoro::Task<InboundSyncResult> InboundSyncEngine::_runOnDemand(SyncResourceDescriptor descriptor, SyncRunContext context) {
    auto self = shared_from_this();
    auto runner = _runnerFor(descriptor);
    auto run = runner->run(descriptor, context);
    InboundSyncResult result = co_await run;
    co_return result;
}

// ---------------------------------------------------------------------------------------------
// Disposal

QCoro::Task<> InboundSyncEngine::dispose() {
    auto self = shared_from_this();
    if (_disposed) co_return;
    // Set before the first suspension, so triggers and new requests already see it while the waits
    // below are going on. A second dispose() returns at once and does not wait for the first.
    _disposed = true;
    _timer.reset();
    _connectivitySubscription.cancel();
    for (const auto& token : _liveTokens) token->cancel();

    // Everything still running must end before the metadata is cleared: a run that wrote after
    // the clear would bring a cursor of the ended session back.
    std::vector<std::function<QCoro::Task<>()>> waits;
    if (_startFuture) {
        Completer<> started = *_startFuture;
        waits.push_back([started]() { return started.future(); });
    }
    if (_running) {
        Completer<SyncPassReport> pass = _running->done;
        // Only the end of the pass matters here; its report and a possible error are dropped.
        waits.push_back([pass]() -> QCoro::Task<> {
            try {
                auto wait = pass.future();
                co_await wait;
            } catch (...) {
            }
        });
    }
    for (const auto& [resource, run] : _onDemand) {
        Completer<InboundSyncResult> onDemand = run;
        waits.push_back([onDemand]() -> QCoro::Task<> {
            try {
                auto wait = onDemand.future();
                co_await wait;
            } catch (...) {
            }
        });
    }
    std::set<ResourceRunner*> seen;
    for (const auto& [policy, runner] : _c.runners) {
        // One runner may serve several write policies; the set makes sure it is asked only once.
        if (!runner || !seen.insert(runner.get()).second) continue;
        std::shared_ptr<ResourceRunner> held = runner;
        waits.push_back([held]() { return held->cancelAbandonedAttempts(); });
    }
    if (!waits.empty()) {
        Completer<> allEnded;
        // Holds the full number before the first wait starts. Counting up while starting them
        // could reach zero too early when a wait ends at once.
        auto remaining = std::make_shared<std::size_t>(waits.size());
        auto one = [](std::function<QCoro::Task<>()> wait, std::shared_ptr<std::size_t> remaining, Completer<> allEnded) -> QCoro::Task<> {
            try {
                auto task = wait();
                co_await task;
            } catch (...) {
                Log::e(owner + QStringLiteral("waiting for a run on dispose failed"), std::current_exception());
            }
            // Also counted down after an error, since a failed wait must not hold up disposal.
            if (--*remaining == 0) allEnded.complete();
        };
        for (auto& wait : waits) startDetached(one(wait, remaining, allEnded), owner + QStringLiteral("dispose wait"));
        // When all waits have ended without suspending, neither timer is needed and the metadata
        // is cleared directly.
        if (!allEnded.isCompleted()) {
            // Receives true when all runs have ended and false when the hard bound passes first;
            // the value that arrives first decides how disposal goes on.
            Completer<bool> settled;
            auto forward = [](Completer<> allEnded, Completer<bool> settled) -> QCoro::Task<> {
                auto wait = allEnded.future();
                co_await wait;
                settled.complete(true);
            };
            startDetached(forward(allEnded, settled), owner + QStringLiteral("dispose wait"));
            auto remainingCopy = remaining;
            // Only logs, and reads the counter when it fires, so the message names the runs still
            // open then. Both timers are dropped at the end of this block.
            auto warn = _c.timers->singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(disposeWarnAfter), [remainingCopy] {
                Log::w(owner + QStringLiteral("still waiting for ") + QString::number(*remainingCopy) +
                       QStringLiteral(" run(s) to end before clearing the sync metadata"));
            });
            auto bound = _c.timers->singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(disposeHardBound),
                                               [settled] { settled.complete(false); });
            auto wait = settled.future();
            const bool ended = co_await wait;
            if (!ended) {
                Log::e(owner + QString::number(*remaining) + QStringLiteral(" run(s) did not end within ") +
                       QString::number(disposeHardBound.count()) + QStringLiteral(" s; clearing the sync metadata anyway"));
            }
        }
    }
    // The last step that touches storage. If it fails, the error is logged and disposal still
    // completes.
    try {
        auto clear = _c.metadata->clear();
        co_await clear;
    } catch (...) {
        Log::e(owner + QStringLiteral("clearing metadata on dispose failed"), std::current_exception());
    }
    _closed = true;
}

// ---------------------------------------------------------------------------------------------
// Progress

void InboundSyncEngine::_publishProgress(const InboundSyncProgress& progress) {
    // Returns before _progress is changed as well, so a periodic pass alters neither the stored
    // progress nor the stream.
    if (!_publishing) return;
    _progress = progress;
    if (!_closed) _progressStream.add(progress);
}

// Chooses which running resource to show: the first one waiting for the server, otherwise the
// first in map order. If products run and orders wait for the server, orders are shown. With no
// stage left, the request is cleared.
InboundSyncProgress InboundSyncEngine::_withStage(InboundSyncProgress p) const {
    if (_stages.empty()) {
        p.currentRequest.clear();
        p.isAwaitingServer = false;
        return p;
    }
    auto chosen = _stages.begin();
    for (auto it = _stages.begin(); it != _stages.end(); ++it) {
        if (it->second->awaitingServer) {
            chosen = it;
            break;
        }
    }
    p.currentRequest = _keyOf(chosen->first);
    p.isAwaitingServer = chosen->second->awaitingServer;
    return p;
}

// Falls back to the plain enum name for a resource the graph does not contain, for which no
// descriptor can be asked.
QString InboundSyncEngine::_keyOf(SyncResource r) const {
    return _c.graph->contains(r) ? _c.graph->descriptorOf(r).displayNameKey : nameOf(r);
}

InboundSyncFailureReasonEntity InboundSyncEngine::_reasonFor(const InboundSyncResult* result, const SyncResults& results,
                                                             const SyncCursors& cursors) const {
    if (result) {
        // Blocked by another resource that has succeeded, now or earlier: its data exists but was
        // not accepted as recent enough, hence the stale reason. A resource blocked by itself goes
        // to the classifier.
        if (const auto* b = result->blocked(); b && b->blockedBy != b->resource) {
            const InboundSyncResult* blocker = resultOf(results, b->blockedBy);
            const InboundSyncCursor* cursor = cursorOf(cursors, b->blockedBy);
            if ((blocker && blocker->success()) || (cursor && cursor->lastSuccessfulWatermarkUtc)) {
                return InboundSyncStaleReason{_keyOf(b->blockedBy)};
            }
        }
    }
    InboundSyncFailureReasonEntity reason =
        InboundSyncFailureClassifier::classifyResult(result, [this](SyncResource r) { return _keyOf(r); });
    if (const auto* k = std::get_if<InboundSyncKindReason>(&reason)) {
        const bool unreachable = k->kind == InboundSyncFailureKind::noResponse || k->kind == InboundSyncFailureKind::timeout;
        // A time-out or a missing response while the device is offline is shown as being offline,
        // which is the more useful cause.
        if (unreachable && !_c.connectivity->isOnline()) return kindReason(InboundSyncFailureKind::offline);
    }
    return reason;
}

// Builds the progress shown after a failed pass. x is the resource to name, which may be the root
// cause and not the one that was left unfinished.
InboundSyncProgress InboundSyncEngine::_errorProgress(SyncResource x, qint64 total, qint64 done, InboundSyncFailureReasonEntity reason,
                                                      QString detail, qint64 attempts) const {
    InboundSyncProgress p = _progress;
    p.totalRequests = total;
    // Only what was loaded counts as done: a pass that failed never reads as complete, though
    // every request of it has ended (the failed and the blocked ones too).
    p.completedRequests = std::clamp<qint64>(done, 0, total);
    p.failureReason = std::move(reason);
    p.isAwaitingServer = false;
    p.currentRequest = _keyOf(x);
    p.currentRequestUrl = _c.graph->contains(x) ? _c.graph->descriptorOf(x).endpoint : QString();
    p.errorMessage = _keyOf(x);
    p.errorDetails = std::move(detail);
    p.retryAttempts = attempts;
    return p;
}

// Goes through the graph's descriptors in their order and returns the first required one that is
// not satisfied, with a text telling why. The initial text stands when the pass has no result for
// it.
std::optional<std::pair<SyncResource, QString>> InboundSyncEngine::_firstUnfinishedRequired(const PassState& state) const {
    for (const auto& d : _c.graph->descriptors()) {
        if (!d.requiredForInitialFlow || _requiredSatisfied(d, state)) continue;
        const InboundSyncResult* result = resultOf(state.results, d.resource);
        QString detail = QStringLiteral("was not run in this pass");
        if (result) {
            if (const auto* f = result->failure()) detail = f->message;
            if (const auto* b = result->blocked()) detail = QStringLiteral("blocked by ") + nameOf(b->blockedBy);
            if (const auto* s = result->skipped()) detail = QStringLiteral("skipped: ") + QString::fromLatin1(enumName(s->reason));
        }
        return std::pair{d.resource, detail};
    }
    return std::nullopt;
}

// Follows the blocked results back to where the trouble began. If C is blocked by B, B by A, and A
// failed, the walk goes from C to B to A and returns A.
SyncResource InboundSyncEngine::_rootCauseOf(SyncResource r, const SyncResults& results) const {
    std::set<SyncResource> visited;
    SyncResource current = r;
    // insert() fails for a resource seen before, so a circle of blocked resources ends the walk.
    while (visited.insert(current).second) {
        const InboundSyncResult* result = resultOf(results, current);
        const auto* b = result ? result->blocked() : nullptr;
        if (!b || b->blockedBy == current) break;
        const InboundSyncResult* blocker = resultOf(results, b->blockedBy);
        // A blocker that has no result, or did not itself fail or get blocked, is not the cause;
        // the walk stays at the resource it blocks.
        if (!blocker || !(blocker->failure() || blocker->blocked())) break;
        current = b->blockedBy;
    }
    return current;
}

// Decides the final progress in three steps: a failed planned resource comes first, then an
// unfinished required one in an initial pass, and otherwise all requests count as done.
InboundSyncProgress InboundSyncEngine::_progressFor(const SyncPassReport& report, const PassState& state) const {
    const auto n = static_cast<qint64>(state.planned.size());
    qint64 loaded = 0;
    for (SyncResource r : state.planned) {
        const InboundSyncResult* result = resultOf(report.results, r);
        // Skipped resources count as loaded, since nothing remains to be fetched for them in this
        // pass; those without a result do not.
        if (result && !result->failure() && !result->blocked()) ++loaded;
    }
    // In topological order a resource comes after those it depends on, so the failure furthest
    // upstream is the one shown.
    for (SyncResource r : _c.graph->topologicalOrder()) {
        if (!state.planned.contains(r)) continue;
        const InboundSyncResult* result = resultOf(report.results, r);
        if (const auto* f = result ? result->failure() : nullptr) {
            return _errorProgress(r, n, loaded, _reasonFor(result, report.results, state.cursors), f->message, f->attempts);
        }
    }
    if (report.phase == SyncPhase::initial && !report.initialSyncFinished) {
        if (const auto unfinished = _firstUnfinishedRequired(state)) {
            // The unfinished resource may only be blocked, so the message names what held it up,
            // with that resource's error text and attempts if it failed.
            const SyncResource cause = _rootCauseOf(unfinished->first, report.results);
            const InboundSyncResult* causeResult = resultOf(report.results, cause);
            QString detail = unfinished->second;
            qint64 attempts = 0;
            if (const auto* f = causeResult ? causeResult->failure() : nullptr) {
                detail = f->message;
                attempts = f->attempts;
            }
            return _errorProgress(cause, n, loaded, _reasonFor(causeResult, report.results, state.cursors), detail, attempts);
        }
    }
    InboundSyncProgress p = _progress.withoutFailure();
    // Returns to the planned number: a pass that showed 6 requests because of one chained delta
    // ends as 5 of 5.
    p.totalRequests = n;
    p.completedRequests = n;
    // False for a cancelled initial pass even when no required resource is left unfinished,
    // because the first load was not recorded.
    p.isCompleted = report.initialSyncFinished;
    p.currentRequest.clear();
    p.isAwaitingServer = false;
    return p;
}

}  // namespace marvo
