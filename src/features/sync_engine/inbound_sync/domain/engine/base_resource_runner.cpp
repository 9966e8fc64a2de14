/*
 * Runs one resource from cursor read to final cursor write. The run stores a started cursor, then
 * loops over attempts; each attempt starts the runner's work detached and waits for whichever
 * comes first, its outcome or the watchdog's time-out. Two completers link the parts: one carries
 * the outcome, the other tells that the work has really ended, which may be much later. Work that
 * outlives its time-out is kept in a map by resource, and while its entry is there a new run of
 * that resource is refused. The end of the run writes one of three cursors: skipped, done or
 * failed.
 */
#include "features/sync_engine/inbound_sync/domain/engine/base_resource_runner.h"

#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_metadata_repository.h"

namespace marvo {

namespace {

// Longest error text, in characters, that goes into the failed cursor and the returned failure.
constexpr int maxErrorLength = 1000;

QString resourceName(SyncResource r) { return QString::fromLatin1(enumName(r)); }

// Re-armed by every progress report of a watched attempt; fires the attempt's time-out once the
// stall limit passes without one.
struct ProgressWatchdog {
    TimerSource* timers = nullptr;
    std::chrono::milliseconds limit{0};
    Completer<ResourceRunOutcome> outcome;
    QString stallText;
    std::unique_ptr<Timer> timer;
    bool stopped = false;

    // Replaces the running timer with a fresh one of the full limit. After stop() it does nothing,
    // so a late progress report cannot arm a timer for an attempt that is already settled. The
    // callback captures copies instead of this, so it does not depend on the watchdog's lifetime.
    void touch() {
        if (stopped) return;
        auto outcomeCopy = outcome;
        auto text = stallText;
        auto stall = limit;
        timer = timers->singleShot(limit, [outcomeCopy, text, stall] {
            outcomeCopy.completeError(SyncTimeoutException(stall, text));
        });
    }
    void stop() {
        stopped = true;
        timer.reset();
    }
};

}  // namespace

void SyncRunContext::throwIfCancelled() const { cancellationToken->throwIfCancelled(); }

BaseResourceRunner::BaseResourceRunner(std::shared_ptr<SyncMetadataRepository> metadata, const SyncClock& clock,
                                       TimerSource& timers, RetryDelay retryDelay)
    : _metadata(std::move(metadata)), _clock(clock), _timers(timers), _retryDelay(std::move(retryDelay)) {}

std::chrono::milliseconds BaseResourceRunner::_defaultRetryDelay(int attempt) {
    return std::chrono::milliseconds(2000LL * attempt);
}

// Works in microseconds because the fraction has six digits. 90500 ms becomes 90500000 µs: 0
// hours, 1 minute, 30 seconds and 500000 µs, written 0:01:30.500000. Hours are neither padded nor
// wrapped, so 25 hours start with 25.
QString BaseResourceRunner::formatDuration(std::chrono::milliseconds d) {
    const qint64 totalUs = d.count() * 1000;
    const qint64 hours = totalUs / 3'600'000'000LL;
    const qint64 minutes = (totalUs / 60'000'000LL) % 60;
    const qint64 seconds = (totalUs / 1'000'000LL) % 60;
    const qint64 micros = totalUs % 1'000'000LL;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

namespace {
// Carries the work's value or error into outcome and signals finished last on both paths. The
// attempt may have stopped listening to outcome by then; finished is what the abandoned
// bookkeeping waits for. keepAlive is a coroutine parameter, so the frame owns the runner until
// the work ends.
QCoro::Task<> driveAttempt(std::shared_ptr<void> keepAlive, QCoro::Task<ResourceRunOutcome> work,
                           Completer<ResourceRunOutcome> outcome, Completer<> finished) {
    try {
        ResourceRunOutcome value = co_await std::move(work);
        outcome.complete(std::move(value));
    } catch (...) {
        outcome.completeError(std::current_exception());
    }
    finished.complete();
    (void)keepAlive;
}

// Runs forget once the attempt has ended, also when waiting for it throws.
QCoro::Task<> forgetWhenFinished(std::shared_ptr<void> keepAlive, Completer<> finished, std::function<void()> forget) {
    try {
        co_await finished.future();
    } catch (...) {
    }
    forget();
    (void)keepAlive;
}
}  // namespace

QCoro::Task<ResourceRunOutcome> BaseResourceRunner::attempt(SyncResourceDescriptor descriptor, SyncRunContext context,
                                                            InboundSyncCursor cursor, QDateTime inProgress) {
    Completer<ResourceRunOutcome> outcome;
    Completer<> finished;
    const std::chrono::milliseconds limit = descriptor.timeout;
    auto watchdog = std::make_shared<ProgressWatchdog>();
    watchdog->timers = &_timers;
    watchdog->limit = limit;
    watchdog->outcome = outcome;
    // A watched attempt is limited by silence: each report starts the limit anew, so it may run
    // far longer than the limit in total. Without watching, the single touch() below bounds the
    // whole attempt.
    if (descriptor.watchProgress) {
        watchdog->stallText = QStringLiteral("no progress reported for ") + formatDuration(limit);
        // The context lives as long as the work, which can outlast this coroutine. With a weak
        // pointer, a report that comes after the watchdog is gone is simply dropped.
        std::weak_ptr<ProgressWatchdog> weak = watchdog;
        context.reportProgress = [weak] {
            if (auto w = weak.lock()) w->touch();
        };
    } else {
        watchdog->stallText = QStringLiteral("the attempt of ") + resourceName(descriptor.resource) +
                              QStringLiteral(" did not finish within ") + formatDuration(limit);
    }
    auto self = shared_from_this();
    auto work = execute(descriptor, context, std::move(cursor), std::move(inProgress));
    startDetached(driveAttempt(self, std::move(work), outcome, finished),
                  QStringLiteral("InboundSync: attempt of ") + resourceName(descriptor.resource));
    // The attempt may have ended already (it never suspended): then no timer is armed.
    if (!outcome.isCompleted()) watchdog->touch();
    try {
        ResourceRunOutcome value = co_await outcome.future();
        watchdog->stop();
        co_return value;
    } catch (const SyncTimeoutException&) {
        watchdog->stop();
        // finished decides whether anything is left over: only work that has not signalled its end
        // is recorded as abandoned.
        if (!finished.isCompleted()) _trackAbandoned(descriptor.resource, finished, context.cancellationToken);
        throw;
    } catch (...) {
        watchdog->stop();
        throw;
    }
}

void BaseResourceRunner::_trackAbandoned(SyncResource resource, Completer<> finished,
                                         std::shared_ptr<SyncCancellationToken> token) {
    auto entry = std::make_shared<_AbandonedAttempt>(_AbandonedAttempt{finished, std::move(token)});
    // The entry is stored before the detached wait begins, so a wait that ends at once still finds
    // it to erase.
    _abandoned[resource] = entry;
    Log::w(QStringLiteral("InboundSync: the attempt of ") + resourceName(resource) +
           QStringLiteral(" timed out; it goes on in the background and keeps the resource blocked until it ends"));
    std::weak_ptr<BaseResourceRunner> weak = shared_from_this();
    auto forget = [weak, resource, entry] {
        auto self = weak.lock();
        if (!self) return;
        const auto found = self->_abandoned.find(resource);
        // Compares the entry itself and not just the resource, so the end of an older attempt
        // cannot remove the entry of a newer one.
        if (found != self->_abandoned.end() && found->second == entry) self->_abandoned.erase(found);
    };
    startDetached(forgetWhenFinished(shared_from_this(), finished, forget), QStringLiteral("InboundSync: abandoned attempt"));
}

QCoro::Task<> BaseResourceRunner::cancelAbandonedAttempts() {
    // The entries are copied first because an ending attempt erases itself from the map while this
    // coroutine is suspended.
    std::vector<std::shared_ptr<_AbandonedAttempt>> entries;
    for (const auto& [resource, entry] : _abandoned) entries.push_back(entry);
    if (entries.empty()) co_return;
    // All tokens are cancelled before the first wait, so the attempts wind down side by side. No
    // time limit applies here; the caller has to bound the wait if it needs to.
    for (const auto& entry : entries) entry->token->cancel();
    for (const auto& entry : entries) {
        auto wait = entry->finished.future();
        co_await wait;
    }
}

// Gives other resources a starting watermark, but only where none is stored yet; progress a
// resource has already made is never overwritten.
QCoro::Task<> BaseResourceRunner::_seedWatermarks(std::map<SyncResource, QDateTime> seeds) {
    for (const auto& [resource, time] : seeds) {
        auto read = _metadata->read(resource);
        InboundSyncCursor cursor = co_await read;
        if (cursor.lastSuccessfulWatermarkUtc) continue;
        cursor.lastSuccessfulWatermarkUtc = time.toUTC();
        auto write = _metadata->write(cursor);
        co_await write;
    }
}

QCoro::Task<InboundSyncResult> BaseResourceRunner::run(SyncResourceDescriptor descriptor, SyncRunContext context) {
    // The runner may be dropped by its owner while this run is suspended.
    auto self = shared_from_this();
    const SyncResource resource = descriptor.resource;
    context.throwIfCancelled();
    // A resource blocked by itself means that its own earlier attempt is still running. This
    // returns before the cursor is touched, so the stored state stays as it was.
    if (_abandoned.contains(resource)) co_return InboundSyncBlocked{resource, resource};

    const QDateTime start = _clock.nowUtc();
    const QDateTime inProgress = start.addMSecs(context.serverClockOffset.count());
    auto readStart = _metadata->read(resource);
    const InboundSyncCursor stored = co_await readStart;
    // stored stays unchanged for the whole run: the attempts receive it, a skip goes back to it,
    // and the failure count continues from it.
    InboundSyncCursor started = stored;
    started.resource = resource;
    started.lastStartedAt = start;
    started.lastAttemptAt = start;
    started.inProgressWatermarkUtc = inProgress;
    started.lastPassId = context.passId;
    started.lastError.reset();
    started.lastSkipReason.reset();
    auto writeStart = _metadata->write(started);
    co_await writeStart;

    std::exception_ptr lastError;
    bool ceiling = false;
    int attempts = 0;
    std::optional<ResourceRunOutcome> outcome;
    // The first pass of the loop is the regular attempt, so maxRetries = 3 allows four attempts.
    // With the default delays they are preceded by 0, 2, 4 and 6 s.
    for (int n = 0; n <= descriptor.maxRetries; ++n) {
        context.throwIfCancelled();
        if (n > 0) {
            const auto delay = _retryDelay(n);
            if (delay.count() > 0) {
                auto sleep = _timers.sleepFor(delay);
                co_await sleep;
            }
            // Checked again because the run may have been cancelled during the delay.
            context.throwIfCancelled();
        }
        ++attempts;
        // co_await is not allowed inside a catch handler, so the handlers only set flags and the
        // cursor writes follow after them.
        bool stop = false;
        bool skip = false;
        try {
            auto work = attempt(descriptor, context, stored, inProgress);
            outcome = co_await work;
        } catch (const SyncCancelledException&) {
            // Cancellation leaves the run without a final cursor write; the started cursor is the
            // last one this run has stored.
            throw;
        } catch (const InboundSyncPreconditionException&) {
            skip = true;
        } catch (const SyncTimeoutException&) {
            lastError = std::current_exception();
            // A timed-out attempt may still be working in the background, so a retry could run the
            // same resource twice at once.
            stop = true;
        } catch (const InboundSyncPaginationCeilingException&) {
            lastError = std::current_exception();
            ceiling = true;
            stop = true;
        } catch (...) {
            lastError = std::current_exception();
        }
        if (skip) {
            // Built from stored, so the watermark, the last attempt time and the failure count
            // remain those from before this run. A skip counts neither as an attempt nor as a
            // failure.
            InboundSyncCursor skipped = stored;
            skipped.resource = resource;
            skipped.lastStartedAt = start;
            skipped.lastPassId = context.passId;
            skipped.lastSkipReason = SyncSkipReason::prerequisiteMissing;
            skipped.inProgressWatermarkUtc.reset();
            skipped.lastError.reset();
            auto write = _metadata->write(skipped);
            co_await write;
            co_return InboundSyncSkipped{resource, SyncSkipReason::prerequisiteMissing};
        }
        if (outcome || stop) break;
    }

    if (outcome) {
        const QDateTime finishedAt = _clock.nowUtc();
        // Starting from an empty cursor drops the old error, skip reason and in-progress
        // watermark. An outcome without a next watermark keeps the previous successful one.
        InboundSyncCursor done = InboundSyncCursor::empty(resource);
        done.lastSuccessfulWatermarkUtc =
            outcome->nextWatermarkUtc ? std::optional<QDateTime>(outcome->nextWatermarkUtc->toUTC()) : stored.lastSuccessfulWatermarkUtc;
        done.lastStartedAt = start;
        done.lastAttemptAt = start;
        done.lastFinishedAt = finishedAt;
        done.consecutiveFailures = 0;
        done.lastPassId = context.passId;
        // Measured from the start of the run, so failed attempts and the delays between them are
        // included.
        done.lastDurationMs = start.msecsTo(finishedAt);
        auto write = _metadata->write(done);
        co_await write;
        auto seed = _seedWatermarks(outcome->seedWatermarks);
        co_await seed;
        // Carries the outcome's own watermark, which is absent when the old one was kept; the
        // engine chains a delta only when it is present.
        co_return InboundSyncSuccess{resource, outcome->nextWatermarkUtc, outcome->fetched, outcome->persisted};
    }

    const QDateTime now = _clock.nowUtc();
    const QString message = inboundErrorText(lastError).left(maxErrorLength);
    const bool clearOrders = ceiling && resource == SyncResource::ordersDelta;
    if (clearOrders) {
        // The orders are downloaded again through the bootstrap: a delta that cannot page to the
        // end would otherwise leave a hole behind its watermark.
        auto readBootstrap = _metadata->read(SyncResource::ordersBootstrap);
        const InboundSyncCursor bootstrap = co_await readBootstrap;
        auto writeBootstrap = _metadata->write(bootstrap.withoutSuccessfulWatermark());
        co_await writeBootstrap;
    }
    // Built from started, which still holds the previous successful watermark, so the next run
    // resumes from the same point.
    InboundSyncCursor failed = started;
    failed.lastStartedAt = start;
    failed.lastAttemptAt = start;
    failed.lastPassId = context.passId;
    failed.lastError = message;
    // Counts runs and not attempts: with 2 stored, a run that fails after four attempts stores 3.
    failed.consecutiveFailures = stored.consecutiveFailures + 1;
    failed.lastDurationMs = start.msecsTo(now);
    failed.inProgressWatermarkUtc.reset();
    failed.lastSkipReason.reset();
    if (clearOrders) failed = failed.withoutSuccessfulWatermark();
    auto write = _metadata->write(failed);
    co_await write;
    co_return InboundSyncFailure{resource, message, attempts, lastError, QString()};
}

}  // namespace marvo
