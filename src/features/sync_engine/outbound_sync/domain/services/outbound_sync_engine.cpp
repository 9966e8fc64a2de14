/*
 * Sends the queued changes of a company in passes that run one at a time. Queue changes, returning
 * connectivity, timers and commands wake it, and wakes during a pass collapse into one more. A
 * pass loads the schedulable operations, parks cycles, separates ready from blocked, runs three
 * lanes side by side, then publishes a report and arms the next deadline. A lane claims an
 * operation under a lease before sending it, and settle writes the answer only over the version it
 * expects. The engine must be owned by a shared_ptr, and start comes before any wake.
 */
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

#include <QSet>

#include <algorithm>
#include <exception>

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/async/random_source.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/models/outbound_enum_text.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_queue_repository.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_dependency_planner.h"

namespace marvo {

namespace {

using std::chrono::milliseconds;
using Operations = std::vector<OutboundOperation>;
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

const QString tag = QStringLiteral("OutboundSyncEngine: ");

QString name(Status s) { return QString::fromLatin1(enumName(s)); }
QString name(Kind k) { return QString::fromLatin1(enumName(k)); }

// Decides what the extra rounds of a pass may send: entity and product work released during a pass
// waits for the next one.
bool isTransaction(Kind kind) { return kind == Kind::orderCreate || kind == Kind::orderEdit || kind == Kind::orderDelete; }

// The operations that go out in a fixed order among themselves: an order with its edits, deletion
// and the returns made from it.
QString chainOf(const OutboundOperation& o) { return o.historyRootId.value_or(o.entityId); }

bool isOffline(const OutboundSendOutcome& outcome) {
    const auto* failed = std::get_if<OutboundFailed>(&outcome.result);
    return failed && failed->error.failureClass == OutboundFailureClass::offline;
}


// Adds up the figures that buildReport reads. Counts per kind merge key by key: two edits plus one
// edit and one deletion give three edits and one deletion.
OutboundLaneOutcome& operator+=(OutboundLaneOutcome& total, const OutboundLaneOutcome& lane) {
    total.sent += lane.sent;
    for (const auto& [kind, count] : lane.sentByKind) total.sentByKind[kind] += count;
    total.succeeded += lane.succeeded;
    total.retried += lane.retried;
    total.parked += lane.parked;
    return total;
}

// Takes an operation out of circulation without sending it. Lease and next attempt are cleared
// together with the status, so no timer or owner stays attached to a row that has failed for good.
OutboundOperation parkedCopy(const OutboundOperation& o, const QDateTime& now, const char* code, const char* message) {
    OutboundOperationChanges c;
    c.status = Status::failedPermanent;
    c.updatedAtUtc = now;
    c.lastErrorCode = QString::fromLatin1(code);
    c.lastErrorMessage = QString::fromUtf8(message);
    c.clearNextAttempt = true;
    c.clearLease = true;
    return o.copyWith(c);
}

OutboundOperation withStatus(const OutboundOperation& o, Status status, const QDateTime& now) {
    OutboundOperationChanges c;
    c.status = status;
    c.updatedAtUtc = now;
    return o.copyWith(c);
}

// Runs a lane to its end and keeps its failure for later, so that the three lanes of a pass are
// all finished before one failure ends the pass.
struct LaneResult {
    OutboundLaneOutcome outcome;
    std::exception_ptr failure;
};
// The two references point into the frame of the pass that started the lane, so that pass may not
// leave its frame before remaining reaches zero. Nothing escapes from here: an exception that got
// out would skip the countdown and leave the pass waiting forever.
QCoro::Task<> collect(QCoro::Task<OutboundLaneOutcome> lane, LaneResult& into, int& remaining, Completer<bool> allDone) {
    try {
        auto outcome = co_await std::move(lane);
        into.outcome = outcome;
    } catch (...) {
        into.failure = std::current_exception();
    }
    // Comes after the result or failure is stored, because the completion lets the pass read all
    // three results. With three lanes the count goes 3, 2, 1, 0 and only the last one completes.
    if (--remaining == 0) allDone.complete(true);
}

// Holds the engine by shared_ptr and the reason by value, since this coroutine runs detached and
// outlives its caller's arguments.
QCoro::Task<> guardedPass(std::shared_ptr<OutboundSyncEngine> engine, QString reason) {
    try {
        auto pass = engine->runPass(reason);
        co_await pass;
    } catch (...) {
        Log::e(tag + QStringLiteral("background work failed"), std::current_exception());
    }
}

// Gives up waiting for a send after its worst case: a CancelledException, like a cancelled attempt.
// The send itself runs on, detached, and its late answer is dropped.
std::exception_ptr sendWaitOver() { return std::make_exception_ptr(CancelledException()); }

}  // namespace

// The transport is also the unit of an offline hold: an order creation that finds its connection
// down holds back log uploads too, but no edits or customers. A kind listed under the wrong
// transport would be held for the wrong failure.
OutboundTransport outboundTransportOf(OutboundOperationKind kind) {
    switch (kind) {
        case Kind::orderCreate:
        case Kind::eposLogUpload: return OutboundTransport::http;
        case Kind::orderEdit:
        case Kind::orderDelete:
        case Kind::customerCreate:
        case Kind::productCreate:
        case Kind::productImportAccept: return OutboundTransport::websocket;
    }
    return OutboundTransport::websocket;
}

// Clock, timers, random source and elapsed clock are kept by reference or pointer, not owned, so
// they must outlive the engine. Connectivity may be null; the engine then takes itself to be
// online.
OutboundSyncEngine::OutboundSyncEngine(std::shared_ptr<OutboundQueueRepository> queue, OutboundDeliveries deliveries,
                                       std::shared_ptr<OutboundConnectivity> connectivity, std::function<QString()> companyId,
                                       Clock& clock, TimerSource& timers, RandomSource& random, Settings settings,
                                       const ElapsedClock& elapsed)
    : _queue(std::move(queue)),
      _deliveries(std::move(deliveries)),
      _connectivity(std::move(connectivity)),
      _companyId(std::move(companyId)),
      _clock(clock),
      _timers(timers),
      _elapsed(elapsed),
      _settings(settings),
      _policy(random, &elapsed) {}

OutboundSyncEngine::~OutboundSyncEngine() = default;

// Goes through make_shared because start, the detached passes and the timers rely on
// weak_from_this and shared_from_this, which need a shared owner.
std::shared_ptr<OutboundSyncEngine> OutboundSyncEngine::create(std::shared_ptr<OutboundQueueRepository> queue,
                                                               OutboundDeliveries deliveries,
                                                               std::shared_ptr<OutboundConnectivity> connectivity,
                                                               std::function<QString()> companyId) {
    return std::make_shared<OutboundSyncEngine>(std::move(queue), std::move(deliveries), std::move(connectivity),
                                                std::move(companyId), Clock::instance(), TimerSource::instance(),
                                                RandomSource::instance(), Settings{});
}

// The lease has to outlast the longest wait for an answer, or the operation could be claimed again
// while its send is still awaited. With a minimum of 60 s and a margin of 10 s, for instance, a
// worst case of 20 s gives 60 s and one of 90 s gives 100 s.
milliseconds OutboundSyncEngine::leaseFor(milliseconds worstCase) const {
    return std::max(_settings.minimumLease, worstCase + _settings.leaseMargin);
}

// ---- life and triggers ----

QCoro::Task<> OutboundSyncEngine::start() {
    if (_started || _disposed) co_return;
    _started = true;
    // The callbacks below are stored in members of the engine. A strong reference in them would
    // form a cycle and the engine would never be destroyed.
    std::weak_ptr<OutboundSyncEngine> weak = weak_from_this();
    if (_connectivity) {
        _connectivitySubscription = _connectivity->changes().listen([weak](const bool& online) {
            if (auto self = weak.lock()) self->onConnectivityChanged(online);
        });
    }
    _queueChanges = _queue->changes();  // the stream lives as long as somebody holds it
    _queueSubscription = _queueChanges.listen([weak](const std::monostate&) {
        if (auto self = weak.lock()) self->wake(QStringLiteral("queue changed"));
    });
    _heartbeat = _timers.periodic(_settings.heartbeat, [weak] {
        if (auto self = weak.lock()) self->wake(QStringLiteral("heartbeat"));
    });
    auto self = shared_from_this();  // kept while the first pass runs
    // Runs after the subscriptions are in place, so a change made during the first pass asks for
    // another one instead of going unnoticed.
    auto first = runPass(QStringLiteral("manual"));
    co_await first;
}

// Does not wait for the pass it asks for. During a running pass it only sets a flag, so ten wakes
// cost one further pass, which followUp starts.
void OutboundSyncEngine::wake(const QString& reason) {
    if (_disposed || !_started) return;
    if (_running) {
        _rerunRequested = true;
        return;
    }
    startGuarded(reason);
}

void OutboundSyncEngine::startGuarded(QString reason) {
    startDetached(guardedPass(shared_from_this(), std::move(reason)), tag + QStringLiteral("pass"));
}

// Each way out of runPassLocked after _running is set must come through here. Otherwise wake would
// go on setting the flag for a pass that has ended, and no new one would start.
void OutboundSyncEngine::followUp() {
    _running = false;
    if (_rerunRequested && !_disposed) {
        _rerunRequested = false;
        // Called while the current pass still holds the permit, so the new pass waits inside
        // runPass until this one has returned.
        startGuarded(QStringLiteral("coalesced wake"));
    }
}

// Going offline needs no action here, since mayDeliver asks for the connection state before each
// round of sending.
void OutboundSyncEngine::onConnectivityChanged(bool online) {
    if (!online || _disposed) return;
    // A returning connection is news for both transports: the socket is tried again too.
    _heldSince.clear();
    // The lambda captures nothing and takes the engine as a parameter: parameters are moved into
    // the coroutine frame, whereas captures would die with the lambda object as soon as this
    // function returns.
    auto task = [](std::shared_ptr<OutboundSyncEngine> self) -> QCoro::Task<> {
        try {
            auto reset = self->onBackOnline();
            co_await reset;
        } catch (...) {
            Log::e(tag + QStringLiteral("background work failed"), std::current_exception());
        }
    };
    startDetached(task(shared_from_this()), tag + QStringLiteral("back online"));
}

QCoro::Task<> OutboundSyncEngine::onBackOnline() {
    const QDateTime now = _clock.nowUtc();
    const auto schedulable = co_await _queue->loadSchedulable(_companyId());
    // Only what the connection made wait: a server that asked for time keeps its schedule, so a
    // flapping link does not turn every back-off into an immediate retry.
    Operations reset;
    for (const auto& o : schedulable) {
        // Both conditions must hold: there is a wait to cut short, and the failure behind it was
        // one of connectivity. An operation that never failed is left alone.
        if ((o.backoffAttempt >= 1 || o.nextAttemptAtUtc) && OutboundRetryPolicy::isConnectivityFailure(o))
            reset.push_back(_policy.resetBackoff(now, o));
    }
    // Saved before the wake, so that the pass it starts loads the shortened waits.
    if (!reset.empty()) co_await _queue->saveAll(reset);
    wake(QStringLiteral("back online"));
}

void OutboundSyncEngine::holdOffline(OutboundOperationKind kind) {
    // try_emplace keeps the time of the first failure. Further offline answers on the same
    // transport therefore do not prolong the hold.
    _heldSince.try_emplace(outboundTransportOf(kind), _elapsed.elapsed());
}

// Looks only at whether an entry exists, not at its age. An expired hold stays in force until
// mayDeliver removes it, so it cannot lapse in the middle of a lane.
bool OutboundSyncEngine::isHeld(OutboundOperationKind kind) const { return _heldSince.contains(outboundTransportOf(kind)); }

// More than a question: it also drops the holds that have run their time, which lets the next
// round probe the transport again. With a probe time of 30 s, a hold set at 100 s is still there
// at 129 s and gone at 130 s.
bool OutboundSyncEngine::mayDeliver() {
    if (_connectivity && !_connectivity->isOnline()) return false;
    const milliseconds now = _elapsed.elapsed();
    std::erase_if(_heldSince, [&](const auto& held) { return now - held.second >= _settings.offlineProbe; });
    return true;
}

// ---- the pass ----

QCoro::Task<std::optional<OutboundPassReport>> OutboundSyncEngine::runPass(QString reason) {
    if (_disposed) co_return std::nullopt;
    // Keeps the engine alive while this waits for the permit and runs, since the caller may drop
    // its reference meanwhile.
    auto self = shared_from_this();
    auto body = [this, reason]() { return runPassLocked(reason); };
    auto pass = _permit.run(body);
    auto report = co_await pass;
    co_return report;
}

QCoro::Task<std::optional<OutboundPassReport>> OutboundSyncEngine::runPassLocked(QString reason) {
    // Asked again because dispose may have run while this pass was waiting for the permit.
    if (_disposed) co_return std::nullopt;
    _running = true;
    // Each pass gets a fresh source, which dispose cancels through the member. The token is handed
    // to the lanes by value, so they keep looking at the source of their own pass.
    _pass = CancellationSource();
    const CancellationToken token = _pass.token();
    const QString passId = QStringLiteral("outbound-") + QString::number(++_passNumber);
    const QDateTime startedAt = _clock.nowUtc();
    const QString companyId = _companyId();
    if (companyId.isEmpty()) {
        followUp();
        co_return std::nullopt;
    }
    std::optional<OutboundPassReport> result;
    try {
        // Comes before the load, so that operations freed from an expired lease can be picked up
        // by this same pass.
        co_await _queue->releaseExpiredLeases(companyId, startedAt, false);
        auto loaded = co_await _queue->loadSchedulable(companyId);
        // From here on only the operations outside any cycle take part, and the parked ones are
        // not counted as considered.
        auto operations = co_await parkCycles(std::move(loaded), startedAt);
        // Each operation counts once, though a later round of the pass looks at it again.
        QSet<QString> considered;
        for (const auto& o : operations) considered.insert(o.operationId);
        Evaluation evaluation = co_await evaluateAndPersist(operations, startedAt);
        OutboundLaneOutcome totals;
        // Without a connection only the sending is skipped. Dependencies are still evaluated, and
        // retention, report and deadline still follow.
        if (!token.isCancelled() && mayDeliver()) {
            Operations due;
            // Ready means that nothing blocks the operation; due means that its back-off is over.
            // Only operations that are both go to a lane.
            for (const auto& o : evaluation.ready)
                if (_policy.isDue(o, startedAt)) due.push_back(o);
            Operations products;
            for (const auto& o : due)
                if (o.kind == Kind::productCreate) products.push_back(o);
            const auto entities = OutboundScheduler::orderEntities(due);
            // Loaded once and reused by the extra rounds below, so all rounds of a pass order
            // their transactions by the same births.
            const auto births = co_await _queue->historyRootBirths(companyId);
            const auto transactions = OutboundScheduler::orderTransactions(due, births);

            // The detached lanes write into these locals, so no path may leave this scope until
            // all three have finished.
            LaneResult lanes[3];
            int remaining = 3;
            Completer<bool> allDone;
            startDetached(collect(runProductLane(passId, products, _deliveries.products, token), lanes[0], remaining, allDone),
                          tag + QStringLiteral("product lane"));
            startDetached(collect(runSingleLane(passId, entities, _deliveries.entities, token), lanes[1], remaining, allDone),
                          tag + QStringLiteral("entity lane"));
            startDetached(
                collect(runSingleLane(passId, transactions, _deliveries.transactions, token), lanes[2], remaining, allDone),
                tag + QStringLiteral("transaction lane"));
            // Lanes that never suspend finish inside startDetached, and then there is nothing left
            // to wait for.
            if (remaining > 0) {
                auto done = allDone.future();
                co_await done;
            }
            // Checked only after all lanes have ended. If several failed, the first in array order
            // ends the pass; the answers already settled by the others stay recorded.
            for (const auto& lane : lanes)
                if (lane.failure) std::rethrow_exception(lane.failure);
            for (const auto& lane : lanes) totals += lane.outcome;

            // Operations this pass released (an edit whose creation just went out) follow in it.
            for (int round = 0; round < _settings.extraTransactionRounds && !token.isCancelled() && mayDeliver(); ++round) {
                auto again = co_await _queue->loadSchedulable(companyId);
                for (const auto& o : again) considered.insert(o.operationId);
                auto reevaluated = co_await evaluateAndPersist(std::move(again), _clock.nowUtc());
                // Replaces the earlier evaluation, so the blocked count, readiness and graph of
                // the report describe the latest round.
                evaluation = std::move(reevaluated);
                Operations work;
                for (const auto& o : evaluation.ready)
                    if (isTransaction(o.kind) && _policy.isDue(o, _clock.nowUtc())) work.push_back(o);
                if (work.empty()) break;
                auto lane = runSingleLane(passId, OutboundScheduler::orderTransactions(work, births), _deliveries.transactions,
                                          token);
                const auto outcome = co_await lane;
                // Nothing could be claimed, so another round would most likely meet the same
                // operations again.
                if (outcome.sent == 0) break;
                totals += outcome;
            }
        }
        const QDateTime finishedAt = _clock.nowUtc();
        // Read after the lanes, so the counts, the graph and the next deadline reflect what this
        // pass has just written.
        const auto unresolved = co_await _queue->loadUnresolved(companyId);
        co_await runRetention(companyId, finishedAt);
        auto report = buildReport(passId, startedAt, finishedAt, unresolved, static_cast<int>(considered.size()),
                                  evaluation.blockedCount, totals, evaluation.readiness);
        publish(report, unresolved, evaluation, finishedAt);
        scheduleNextDeadline(unresolved, finishedAt);
        result = std::move(report);
    } catch (...) {
        // A failed pass is logged and gives no report. It does not reach scheduleNextDeadline, so
        // the timer set by an earlier pass stays armed, and the heartbeat goes on.
        Log::e(tag + QStringLiteral("pass ") + passId + QStringLiteral(" failed [reason=") + reason + u']',
               std::current_exception());
    }
    followUp();
    co_return result;
}

// Members of a cycle wait for each other and could never become ready. If A needs B and B needs A,
// both are saved as failed for good, while an independent C is returned for the pass to go on
// with.
QCoro::Task<Operations> OutboundSyncEngine::parkCycles(Operations operations, QDateTime now) {
    const QStringList members = OutboundDependencyEvaluator::findCycles(operations);
    if (members.isEmpty()) co_return operations;
    Log::e(tag + QStringLiteral("dependency cycle among ") + members.join(QStringLiteral(", ")));
    const QSet<QString> set(members.begin(), members.end());
    Operations parked;
    Operations rest;
    for (const auto& o : operations) {
        if (set.contains(o.operationId))
            parked.push_back(parkedCopy(o, now, "dependency_cycle", "the operation takes part in a dependency cycle"));
        else
            rest.push_back(o);
    }
    co_await _queue->saveAll(parked);
    co_return rest;
}

// Gathers the operations that the evaluator needs to look up, keyed by id. Those of the batch come
// first and the rest are fetched in a single query; an id the queue does not return stays absent
// from the map.
QCoro::Task<std::map<QString, OutboundOperation>> OutboundSyncEngine::resolveHistoryParents(Operations operations) {
    std::map<QString, OutboundOperation> byId;
    for (const auto& o : operations) byId.insert_or_assign(o.operationId, o);
    QStringList missing;
    QSet<QString> asked;
    for (const auto& o : operations) {
        for (const auto& d : o.dependencies) {
            const auto* dep = std::get_if<OperationSucceededDependency>(&d);
            if (!dep || byId.contains(dep->operationId) || asked.contains(dep->operationId)) continue;
            // Several edits may wait for the same creation; its id is asked for once.
            asked.insert(dep->operationId);
            missing << dep->operationId;
        }
    }
    if (!missing.isEmpty()) {
        const auto loaded = co_await _queue->loadByIds(missing);
        // try_emplace lets a version already in the map win over the one loaded here.
        for (const auto& o : loaded) byId.try_emplace(o.operationId, o);
    }
    co_return byId;
}

// Sorts operations into ready, blocked and parked and saves only those whose status changes. It
// returns the evidence with the result, because the report and the graph are built from the same
// confirmations and readiness.
QCoro::Task<OutboundSyncEngine::Evaluation> OutboundSyncEngine::evaluateAndPersist(Operations operations, QDateTime now) {
    std::vector<EntityExistsDependency> entityDependencies;
    for (const auto& o : operations)
        for (const auto& d : o.dependencies)
            if (const auto* e = std::get_if<EntityExistsDependency>(&d)) entityDependencies.push_back(*e);
    Evaluation evaluation;
    if (!entityDependencies.empty()) {
        auto confirmations = co_await _queue->entityConfirmations(entityDependencies);
        evaluation.confirmations = std::move(confirmations);
    }
    OutboundDependencySnapshot snapshot;
    snapshot.confirmations = evaluation.confirmations;
    auto known = co_await resolveHistoryParents(operations);
    snapshot.operations = std::move(known);
    evaluation.readiness = OutboundDependencyEvaluator::evaluateAll(operations, snapshot);
    Operations changed;
    for (const auto& o : operations) {
        const auto& readiness = evaluation.readiness.at(o.operationId);
        // Takes precedence over the reasons: such an operation is parked at once and is neither
        // ready nor counted as blocked.
        if (readiness.dangling) {
            changed.push_back(parkedCopy(o, now, "dangling_source", "a row this operation depends on no longer exists"));
        } else if (readiness.reasons.empty()) {
            if (o.status == Status::blocked) {
                changed.push_back(withStatus(o, Status::pending, now));
                // The changed copy goes on, not the blocked one it was made from. The product lane
                // later compares its copy with the stored row, and the old one would no longer
                // match.
                evaluation.ready.push_back(changed.back());
            } else {
                evaluation.ready.push_back(o);
            }
        } else {
            ++evaluation.blockedCount;
            // An operation that is already blocked is counted but not written again, which spares
            // a save on every pass.
            if (o.status != Status::blocked) changed.push_back(withStatus(o, Status::blocked, now));
        }
    }
    // Written before the lanes start, so that a claim meets the pending status in the queue.
    if (!changed.empty()) co_await _queue->saveAll(changed);
    co_return evaluation;
}

// ---- lanes ----

QCoro::Task<OutboundLaneOutcome> OutboundSyncEngine::runSingleLane(QString passId, Operations operations,
                                                                   std::shared_ptr<OutboundDelivery> delivery,
                                                                   CancellationToken token) {
    OutboundLaneOutcome counts;
    if (!delivery) co_return counts;
    const milliseconds lease = leaseFor(delivery->worstCaseSend());
    // Chains with an operation held back: the rest of such a chain waits behind it, so nothing of
    // an order overtakes its earlier change. Other chains go on.
    QSet<QString> heldChains;
    for (const auto& operation : operations) {
        if (token.isCancelled()) break;
        // Work whose transport was found down waits for it instead of waiting for it in vain.
        if (isHeld(operation.kind) || heldChains.contains(chainOf(operation))) {
            // Passes the hold from the operation to its whole chain. If the socket is down, an
            // edit of order A is skipped, and a return made from A, which travels by HTTP, is then
            // skipped as well.
            heldChains.insert(chainOf(operation));
            continue;
        }
        // The claim returns the stored version under this pass's lease. Everything below works on
        // that copy, since the one loaded earlier may be out of date.
        auto claimed = co_await _queue->claim(lease, _clock.nowUtc(), operation.operationId, passId);
        if (!claimed) continue;
        ++counts.sent;
        ++counts.sentByKind[claimed->kind];
        std::optional<OutboundError> invalid;
        std::optional<OutboundSendOutcome> outcome;
        // A coroutine may not await inside a catch handler, so the handlers only note the message
        // and the settling follows after the block.
        QString thrown;
        try {
            auto validation = delivery->validate(*claimed);
            auto checked = co_await validation;
            invalid = checked;
            if (!invalid) {
                // The wait is bounded by the same worst case the lease was computed from, so it
                // ends before the lease does.
                auto send = withTimeout(delivery->send(*claimed), delivery->worstCaseSend(), _timers, sendWaitOver);
                auto answer = co_await send;
                outcome.emplace(std::move(answer));
            }
        } catch (const CancelledException&) {
            // Whole seconds, rounded down: a worst case of 45500 ms is reported as 45 s.
            thrown = QStringLiteral("no answer within %1 s").arg(delivery->worstCaseSend().count() / 1000);
        } catch (const std::exception& e) {
            thrown = QString::fromUtf8(e.what());
        } catch (...) {
            thrown = QStringLiteral("unknown error");
        }
        // Refused by validation before anything was sent. The error still goes through the policy
        // and settle, so the row records why it stopped.
        if (invalid) {
            ++counts.parked;
            const OutboundError error = *invalid;
            // Written as a function of the base row, not as a finished row, because settle may
            // have to apply it again to a newer version.
            NextState next = [this, error](const OutboundOperation& base) {
                return _policy.applyFailure(error, _clock.nowUtc(), base);
            };
            auto settling = settle(*claimed, next);
            co_await settling;
        } else if (outcome) {
            // Must be read before the outcome is moved away on the next line. The rest of this
            // chain then waits, while other chains on a transport that is still up go on.
            if (isOffline(*outcome)) heldChains.insert(chainOf(*claimed));
            co_await recordOutcome(*claimed, std::move(*outcome), counts);
        } else {
            Log::e(tag + QStringLiteral("lane failed on ") + claimed->operationId, thrown);
            co_await failWithTransport(*claimed, thrown, counts);
        }
    }
    co_return counts;
}

// Sends products in batches and settles each line on its own. Planning comes first and claims
// nothing, so refused products and a failed plan are recorded without a lease.
QCoro::Task<OutboundLaneOutcome> OutboundSyncEngine::runProductLane(QString passId, Operations operations,
                                                                    std::shared_ptr<OutboundBatchDelivery> delivery,
                                                                    CancellationToken token) {
    OutboundLaneOutcome counts;
    if (!delivery) co_return counts;
    if (operations.empty()) co_return counts;
    const milliseconds lease = leaseFor(delivery->worstCaseSend());
    // The lane is planned as a whole: a duplicate or a shop is judged over every batch of the pass.
    std::optional<OutboundBatchPlan> plan;
    std::optional<QString> planFailure;
    try {
        auto planning = delivery->plan(operations);
        auto planned = co_await planning;
        plan = std::move(planned);
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("product lane failed"), e);
        planFailure = QString::fromUtf8(e.what());
    } catch (...) {
        Log::e(tag + QStringLiteral("product lane failed"), std::current_exception());
        planFailure = QStringLiteral("unknown error");
    }
    if (planFailure) {
        // Nothing went out; the lane's work waits out a back-off instead of coming round at once.
        const OutboundError unprepared{OutboundFailureClass::retryable, QStringLiteral("local_failure"),
                                       QStringLiteral("the products could not be prepared: ") + *planFailure, std::nullopt,
                                       std::nullopt};
        auto failing = failUnclaimed(operations, unprepared, counts);
        co_await failing;
        co_return counts;
    }
    // Without a plan from the delivery nothing is refused and the scheduler's own batches are
    // used.
    if (!plan) plan = OutboundBatchPlan{{}, OutboundScheduler::productBatches(operations)};
    // These products were never claimed, so there is no lease to release. The failure is written
    // only if the row still equals the planned copy; a product changed in between keeps its new
    // content and is judged afresh later.
    for (std::size_t i = 0; i < plan->refused.size(); ++i) {
        const OutboundOperation operation = plan->refused[i].first;
        const OutboundError error = plan->refused[i].second;
        if (error.code == QLatin1String("local_duplicate_sku_barcode")) ++counts.conflicts;
        else ++counts.parked;
        const OutboundOperation failed = _policy.applyFailure(error, _clock.nowUtc(), operation);
        auto saving = _queue->saveIfUnchanged(operation, failed);
        const bool written = co_await saving;
        if (!written) Log::i(tag + operation.operationId + QStringLiteral(" changed before it was refused — left as it is"));
    }
    for (const auto& batch : plan->batches) {
        // Checked before each batch: an offline answer in the previous one sets the hold through
        // recordOutcome, and the remaining batches stay unclaimed for a later pass.
        if (token.isCancelled() || isHeld(Kind::productCreate)) break;
        Operations claimed;
        for (const auto& operation : batch) {
            auto one = co_await _queue->claim(lease, _clock.nowUtc(), operation.operationId, passId);
            // A line that could not be claimed is left out and the batch goes out smaller. From
            // here on positions refer to claimed, not to the planned batch.
            if (one) claimed.push_back(std::move(*one));
        }
        // Counts products, not batches: a batch of ten with eight claimed adds eight.
        counts.sent += static_cast<int>(claimed.size());
        for (const auto& one : claimed) ++counts.sentByKind[one.kind];
        if (claimed.empty()) continue;
        std::vector<OutboundSendOutcome> outcomes;
        std::optional<QString> failure;
        try {
            auto send = withTimeout(delivery->sendBatch(claimed), delivery->worstCaseSend(), _timers, sendWaitOver);
            auto answers = co_await send;
            outcomes = std::move(answers);
            // Answers are matched to lines by position. With nine answers for ten lines none could
            // be assigned reliably, so the whole batch is treated as failed.
            if (outcomes.size() != claimed.size())
                failure = QStringLiteral("%1 answers for a batch of %2").arg(outcomes.size()).arg(claimed.size());
        } catch (const CancelledException&) {
            failure = QStringLiteral("no answer within %1 s").arg(delivery->worstCaseSend().count() / 1000);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (failure) {
            // The batch may or may not have landed: each line counts an attempt and backs off.
            Log::e(tag + QStringLiteral("product lane failed"), *failure);
            const QString reason = *failure;
            for (const auto& one : claimed) {
                auto failing = failWithTransport(one, reason, counts);
                co_await failing;
            }
            // The batches not yet claimed are left for a later pass instead of being sent into the
            // same failure.
            break;
        }
        ++counts.batches;
        for (std::size_t i = 0; i < claimed.size(); ++i) {
            if (const auto* f = std::get_if<OutboundFailed>(&outcomes[i].result)) {
                const auto& code = f->error.code;
                if (code == QLatin1String("135") || code == QLatin1String("152") ||
                    code == QLatin1String("local_duplicate_sku_barcode"))
                    ++counts.conflicts;
            }
            // The code is read above first, because this call moves the outcome away.
            co_await recordOutcome(claimed[i], std::move(outcomes[i]), counts);
        }
    }
    co_return counts;
}

// Turns an answer into a new state in a fixed order: the notice goes out first, then a requeue
// request is honoured without looking at the result, and only then success or failure is weighed.
QCoro::Task<> OutboundSyncEngine::recordOutcome(OutboundOperation claimed, OutboundSendOutcome outcome,
                                                OutboundLaneOutcome& counts) {
    if (outcome.notice) {
        if (outcome.notice->kind == OutboundEngineNotice::Kind::invariantViolation) Log::e(tag + outcome.notice->message);
        if (!_disposed) _notices.add(*outcome.notice);
    }
    // The operation returns to pending without a wait, a lease or its correlation id. It counts
    // neither as a retry nor as a failure, and its attempt count is not touched here.
    if (outcome.requeue) {
        NextState next = [this](const OutboundOperation& base) {
            OutboundOperationChanges back;
            back.status = Status::pending;
            back.updatedAtUtc = _clock.nowUtc();
            back.clearNextAttempt = true;
            back.clearLease = true;
            back.clearCorrelationId = true;
            return base.copyWith(back);
        };
        auto settling = settle(claimed, next);
        co_await settling;
        co_return;
    }
    if (std::holds_alternative<OutboundSucceeded>(outcome.result)) {
        ++counts.succeeded;
        NextState next = [this](const OutboundOperation& base) { return _policy.applySuccess(_clock.nowUtc(), base); };
        auto settling = settle(claimed, next);
        co_await settling;
        co_return;
    }
    const OutboundError error = std::get<OutboundFailed>(outcome.result).error;
    switch (error.failureClass) {
        case OutboundFailureClass::terminal: ++counts.parked; break;
        // Finding the connection down is neither a retry nor a parking in the counts. It holds the
        // whole transport, so the work behind it is not tried in vain.
        case OutboundFailureClass::offline: holdOffline(claimed.kind); break;
        case OutboundFailureClass::retryable:
        case OutboundFailureClass::unknownOutcome: ++counts.retried; break;
    }
    const auto raw = outcome.rawErrorJson;
    NextState next = [this, error, raw](const OutboundOperation& base) {
        auto failed = _policy.applyFailure(error, _clock.nowUtc(), base);
        // The raw answer is kept beside the error for diagnosis; an offline failure leaves the
        // error data as the policy set it.
        if (raw && error.failureClass != OutboundFailureClass::offline) failed.lastErrorData = raw;
        return failed;
    };
    auto settling = settle(claimed, next);
    co_await settling;
}

// The outcome is recorded as unknown, not as a plain failure, because the exception may have come
// after the request had already reached the server.
QCoro::Task<> OutboundSyncEngine::failWithTransport(OutboundOperation claimed, QString message, OutboundLaneOutcome& counts) {
    ++counts.retried;
    const OutboundError error{OutboundFailureClass::unknownOutcome, QString::fromLatin1(OutboundRetryPolicy::transportCode),
                              message, std::nullopt, std::nullopt};
    NextState next = [this, error](const OutboundOperation& base) {
        return _policy.applyFailure(error, _clock.nowUtc(), base);
    };
    auto settling = settle(claimed, next);
    co_await settling;
}

// The send did happen, so the attempt is counted, going from 3 to 4 for instance. Back-off, error
// and correlation id are cleared, because they belong to the earlier revision and must not delay
// or mark the new one.
OutboundOperation OutboundSyncEngine::requeued(const OutboundOperation& stored) const {
    OutboundOperationChanges c;
    c.status = Status::pending;
    c.attemptCount = stored.attemptCount + 1;
    c.backoffAttempt = 0;
    c.updatedAtUtc = _clock.nowUtc();
    c.clearLease = true;
    c.clearNextAttempt = true;
    c.clearError = true;
    c.clearCorrelationId = true;
    return stored.copyWith(c);
}

// Records what a send gave, but never over somebody else's change: the write goes through only
// while the stored operation is still the claimed copy. Otherwise the current version decides:
// cancelled or settled, the answer is dropped; moved to another source revision (the row was
// edited while the send ran), the new revision goes out again; else the answer is applied to it.
// Tries until the answer is written or is moot: an answer given up would send the operation
// again after its lease, a success included.
QCoro::Task<> OutboundSyncEngine::settle(OutboundOperation claimed, NextState next) {
    OutboundOperation expected = claimed;
    // The first try assumes that nothing changed since the claim. The claimed copy is both the
    // expected version and the base of the new state.
    OutboundOperation target = next(claimed);
    for (int round = 1;; ++round) {
        const bool written = co_await _queue->saveIfUnchanged(expected, target);
        if (written) co_return;
        auto current = co_await _queue->byId(claimed.operationId);
        if (!current || isTerminal(current->status)) {
            Log::i(tag + claimed.operationId + QStringLiteral(" changed while it was sent (now ") +
                   (current ? name(current->status) : QStringLiteral("gone")) + QStringLiteral(") — its answer is dropped"));
            co_return;
        }
        // The next write is compared with the version just read. Keeping the old expectation would
        // make every further round fail.
        expected = *current;
        // Compared with the claimed copy, not with the previous round, so a row that has moved on
        // is requeued in every later round too. Claimed at revision 5 and now at 6, it is
        // requeued; still at 5 with only other fields changed, it gets the answer.
        if (current->sourceRevision != claimed.sourceRevision || current->entityId != claimed.entityId) {
            Log::i(tag + claimed.operationId +
                   QStringLiteral(" landed over a row that changed under it — the newer version goes out on the next pass"));
            target = requeued(*current);
        } else {
            target = next(*current);
        }
        // Warns at rounds 4, 8, 12 and so on, which makes a persistent conflict visible without a
        // log line for each round.
        if (round % 4 == 0)
            Log::w(tag + QStringLiteral("the answer for ") + claimed.operationId + QStringLiteral(" met a change ") +
                   QString::number(round) + QStringLiteral(" times — trying again"));
    }
}

// Records a failure for operations the lane did not claim; one that changed meanwhile stays as it is.
QCoro::Task<> OutboundSyncEngine::failUnclaimed(Operations operations, OutboundError error, OutboundLaneOutcome& counts) {
    for (const auto& operation : operations) {
        const OutboundOperation failed = _policy.applyFailure(error, _clock.nowUtc(), operation);
        auto saving = _queue->saveIfUnchanged(operation, failed);
        const bool written = co_await saving;
        // Counts only what was written; an operation that changed meanwhile is not a retry of this
        // lane.
        if (written) ++counts.retried;
    }
}

// ---- after the pass ----

QCoro::Task<> OutboundSyncEngine::runRetention(QString companyId, QDateTime now) {
    // With an interval of one hour, a pass 59 minutes after the last purge skips it and one after
    // 60 minutes runs it. The first pass of an engine has no earlier time and purges.
    if (_lastRetention && _lastRetention->msecsTo(now) < _settings.retentionEvery.count()) co_return;
    // Set before the attempt, so a purge that fails is not repeated on every pass but waits out
    // the interval like a successful one.
    _lastRetention = now;
    try {
        co_await _queue->purgeTerminalBefore(companyId, now.addMSecs(-_settings.retention.count()));
    } catch (...) {
        Log::e(tag + QStringLiteral("retention failed"), std::current_exception());
    }
}

// Joins two views: the totals say what this pass did, while the counts by kind and status describe
// what is left in the queue after it.
OutboundPassReport OutboundSyncEngine::buildReport(const QString& passId, const QDateTime& startedAt,
                                                   const QDateTime& finishedAt, const Operations& unresolved,
                                                   int considered, int blocked, const OutboundLaneOutcome& totals,
                                                   const std::map<QString, OutboundReadiness>& readiness) const {
    OutboundPassReport report;
    report.passId = passId;
    report.startedAt = startedAt;
    report.finishedAt = finishedAt;
    report.considered = considered;
    report.sent = totals.sent;
    report.sentByKind = totals.sentByKind;
    report.succeeded = totals.succeeded;
    report.retried = totals.retried;
    report.parked = totals.parked;
    report.blocked = blocked;
    for (const auto& o : unresolved) {
        ++report.countsByKind[o.kind];
        ++report.countsByStatus[o.status];
        // An operation queued after the last evaluation has no readiness yet; it is judged with a
        // null pointer.
        const auto found = readiness.find(o.operationId);
        if (outboundNeedsAttention(o, finishedAt, found == readiness.end() ? nullptr : &found->second))
            ++report.needsAttentionCount;
        // Only a warning: the operation keeps its state and goes on being tried.
        if (o.attemptCount >= 200)
            Log::w(tag + QStringLiteral("suspectedPoisonPill [operationId=") + o.operationId + QStringLiteral(", kind=") +
                   name(o.kind) + QStringLiteral(", attempts=") + QString::number(o.attemptCount) + u']');
        const qint64 age = o.createdAtUtc.msecsTo(finishedAt) / 1000;
        // Stays empty when the queue is empty, which differs from an age of zero. Milliseconds are
        // cut to whole seconds, so 1999 ms count as 1.
        if (!report.oldestAgeSeconds || age > *report.oldestAgeSeconds) report.oldestAgeSeconds = age;
    }
    return report;
}

// The last summary and graph are stored even after disposal, while the streams are fed only as
// long as the engine lives.
void OutboundSyncEngine::publish(const OutboundPassReport& report, const Operations& unresolved,
                                 const Evaluation& evaluation, const QDateTime& finishedAt) {
    _lastSummary = OutboundQueueSummary{report.countsByStatus, report.needsAttentionCount, report.oldestAgeSeconds};
    _lastGraph = OutboundGraphBuilder::build(evaluation.confirmations, finishedAt, unresolved, evaluation.readiness);
    if (!_disposed) {
        _summaries.add(_lastSummary);
        _graphs.add(_lastGraph);
        _reports.add(report);
    }
    Log::i(tag + toString(report));
}

void OutboundSyncEngine::scheduleNextDeadline(const Operations& unresolved, const QDateTime& now) {
    // The old timer goes first, so at most one deadline is armed, and none is left over when
    // nothing waits any more.
    _deadline.reset();
    if (_disposed) return;
    _policy.keepWaitsOf(unresolved);
    // The timer runs on elapsed time: a wait this run set is what is left of its delay; one read
    // from the queue goes by the wall clock, up to the horizon.
    std::optional<milliseconds> deadline;
    for (const auto& o : unresolved) {
        if (!o.nextAttemptAtUtc) continue;
        const milliseconds candidate = _policy.timedWaitLeft(o).value_or(
            std::min(milliseconds(now.msecsTo(*o.nextAttemptAtUtc)), OutboundRetryPolicy::horizon));
        // Takes the shortest wait still ahead. Of -5 s, 20 s and 90 s it picks 20 s; a wait
        // already over sets no timer, because a timer without delay could start pass after pass.
        if (candidate > milliseconds(0) && (!deadline || candidate < *deadline)) deadline = candidate;
    }
    if (!deadline) return;
    std::weak_ptr<OutboundSyncEngine> weak = weak_from_this();
    _deadline = _timers.singleShot(*deadline, [weak] {
        if (auto self = weak.lock()) self->wake(QStringLiteral("backoff deadline"));
    });
}

// ---- commands ----

QCoro::Task<> OutboundSyncEngine::retry(QString operationId) {
    auto found = co_await _queue->byId(operationId);
    if (!found) co_return;
    const QDateTime now = _clock.nowUtc();
    if (isTerminal(found->status)) {
        Log::i(tag + QStringLiteral("retry ignored for ") + operationId + QStringLiteral(" — it is already ") +
               name(found->status));
        co_return;
    }
    // A running status alone is not enough: once its lease has expired nobody holds the operation,
    // and it may be retried.
    if (found->status == Status::running && found->hasLease(now)) {
        Log::i(tag + QStringLiteral("retry ignored for ") + operationId + QStringLiteral(" — it is in flight"));
        co_return;
    }
    const auto reset = _policy.resetBackoff(now, *found, true);
    // Guards against a pass claiming the operation between the read and this write; the reset must
    // not erase its lease.
    const bool written = co_await _queue->saveIfUnchanged(*found, reset);
    if (!written) {
        Log::i(tag + QStringLiteral("retry ignored for ") + operationId + QStringLiteral(" — it changed meanwhile"));
        co_return;
    }
    wake(QStringLiteral("manual retry"));
}

// Finds the unfinished operations that would wait in vain if the given one never succeeded. They
// depend either on the operation itself or on the product or customer it creates; an order waiting
// for product P is found through the creation of P.
QCoro::Task<Operations> OutboundSyncEngine::unresolvedDependentsOf(OutboundOperation operation) {
    const auto unresolved = co_await _queue->loadUnresolved(operation.companyId);
    Operations out;
    for (const auto& o : unresolved) {
        if (o.operationId == operation.operationId) continue;
        const bool waits = std::any_of(o.dependencies.begin(), o.dependencies.end(), [&](const OutboundDependency& d) {
            if (const auto* dep = std::get_if<OperationSucceededDependency>(&d))
                return dep->operationId == operation.operationId;
            // Relies on a dependency having just these two forms. With a third one std::get would
            // throw, so this place has to change along with the variant.
            const auto& e = std::get<EntityExistsDependency>(d);
            if (e.entityId != operation.entityId) return false;
            return (operation.kind == Kind::productCreate && e.entityType == OutboundEntityType::product) ||
                   (operation.kind == Kind::customerCreate && e.entityType == OutboundEntityType::customer);
        });
        if (waits) out.push_back(o);
    }
    co_return out;
}

// Withdraws an order edit or deletion that has not gone out. Each refusal leaves the row as it is,
// and only a cancellation that was written wakes the engine.
QCoro::Task<> OutboundSyncEngine::cancel(QString operationId) {
    auto found = co_await _queue->byId(operationId);
    if (!found || isTerminal(found->status)) co_return;
    if (found->kind != Kind::orderEdit && found->kind != Kind::orderDelete) {
        Log::i(tag + QStringLiteral("cancel refused for ") + operationId + QStringLiteral(" — a ") + name(found->kind) +
               QStringLiteral(" is never a queue action"));
        co_return;
    }
    const QDateTime now = _clock.nowUtc();
    if (found->status == Status::running && found->hasLease(now)) {
        Log::i(tag + QStringLiteral("cancel ignored for ") + operationId + QStringLiteral(" — it is in flight"));
        co_return;
    }
    // Asked before the write, because an operation waiting for this one to succeed would otherwise
    // be stranded behind a cancelled one.
    const auto dependents = co_await unresolvedDependentsOf(*found);
    if (!dependents.empty()) {
        Log::i(tag + QStringLiteral("cancel refused for ") + operationId + QStringLiteral(" — ") +
               QString::number(dependents.size()) + QStringLiteral(" unfinished operation(s) wait on it"));
        co_return;
    }
    OutboundOperationChanges c;
    c.status = Status::cancelled;
    c.updatedAtUtc = now;
    c.completedAtUtc = now;
    c.clearLease = true;
    c.clearNextAttempt = true;
    // If a lane claims the operation or a new dependent state is written to it meanwhile, the
    // stored row no longer matches and the cancellation is given up.
    const bool written = co_await _queue->saveIfUnchanged(*found, found->copyWith(c));
    if (!written) {
        Log::i(tag + QStringLiteral("cancel ignored for ") + operationId + QStringLiteral(" — it changed meanwhile"));
        co_return;
    }
    wake(QStringLiteral("cancelled"));
}

QCoro::Task<> OutboundSyncEngine::resolveProductConflict(QString operationId, ProductConflictDecision decision) {
    auto reading = _queue->byId(operationId);
    auto found = co_await reading;
    if (!found) co_return;
    if (found->status != Status::failedPermanent) {
        Log::i(tag + QStringLiteral("conflict resolution ignored for ") + operationId + QStringLiteral(" — it is ") +
               name(found->status));
        co_return;
    }
    // The resolver is an optional hook. Its absence is raised as an exception to the caller,
    // unlike the cases above, which return quietly.
    if (!_resolveProductConflict) throw std::logic_error("product conflicts cannot be resolved in this build");
    auto resolving = _resolveProductConflict(*found, decision);
    const OutboundOperation resolved = co_await resolving;
    auto saving = _queue->save(resolved);
    co_await saving;
    wake(QStringLiteral("conflict resolved"));
}

// The hook works out the new state of the operation, and this method saves it and then wakes the
// engine, so the next pass loads the resolved version.
QCoro::Task<> OutboundSyncEngine::resolveCustomerConflict(QString operationId, CustomerConflictResolution resolution) {
    auto reading = _queue->byId(operationId);
    auto found = co_await reading;
    if (!found) co_return;
    if (!_resolveCustomerConflict) throw std::logic_error("customer conflicts cannot be resolved in this build");
    auto resolving = _resolveCustomerConflict(*found, resolution);
    const OutboundOperation resolved = co_await resolving;
    auto saving = _queue->save(resolved);
    co_await saving;
    wake(QStringLiteral("customer conflict resolved"));
}

// Stops the triggers first, then waits its turn to release the leases. Since the release runs
// under the permit, it follows a pass still in progress, whose lanes stop claiming once they see
// the cancelled token.
QCoro::Task<> OutboundSyncEngine::dispose() {
    if (_disposed) co_return;
    // Set before anything else, so that a wake or a finishing pass does not start new work during
    // the shutdown.
    _disposed = true;
    _pass.cancel();
    _heartbeat.reset();
    _deadline.reset();
    _connectivitySubscription.cancel();
    _queueSubscription.cancel();
    auto self = shared_from_this();
    const QString companyId = _companyId();
    auto release = [this, companyId]() -> QCoro::Task<> {
        // The inner lambda captures nothing and receives the engine and the company as parameters,
        // which are copied into the coroutine frame. Captures would be reached through the lambda
        // object and depend on its lifetime.
        return [](OutboundSyncEngine* engine, QString company) -> QCoro::Task<> {
            if (company.isEmpty()) co_return;
            try {
                co_await engine->_queue->releaseExpiredLeases(company, engine->_clock.nowUtc(), true);
            } catch (...) {
                // Logged and swallowed, so a failed release does not make dispose fail; the leases
                // left behind still run out by time.
                Log::e(tag + QStringLiteral("releasing leases on dispose failed"), std::current_exception());
            }
        }(this, companyId);
    };
    auto released = _permit.run(release);
    co_await released;
}

}  // namespace marvo
