/*
 * Carries out the first full load of a resource: execute has the facade download and store the
 * server's cache, then returns the snapshot time both as the bootstrap's own watermark and as the
 * seed for the matching delta. When the cache is unavailable or a chunk is gone,
 * _recoverFromMissingCache takes over and either lets the stored rows stand or pages through the
 * delta endpoint. Two members carry state from run to run: _fragmented marks resources whose
 * chunks failed, and _rescues holds how far the paging got. They live in memory only and lose a
 * resource's entry once a download or a rescue completes.
 */
#include "features/sync_engine/inbound_sync/data/bootstrap/bootstrap_resource_runner.h"

#include "core/services/logging/log.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"

namespace marvo {

BootstrapResourceRunner::BootstrapResourceRunner(std::shared_ptr<InboundSyncRepository> facade,
                                                 std::shared_ptr<SyncMetadataRepository> metadata, const SyncClock& clock,
                                                 TimerSource& timers, RetryDelay retryDelay)
    : BaseResourceRunner(std::move(metadata), clock, timers, std::move(retryDelay)), _facade(std::move(facade)) {}

std::optional<SyncResource> BootstrapResourceRunner::deltaOf(SyncResource bootstrap) {
    switch (bootstrap) {
    case SyncResource::productsBootstrap: return SyncResource::productsDelta;
    case SyncResource::ordersBootstrap: return SyncResource::ordersDelta;
    case SyncResource::customersBootstrap: return SyncResource::customersDelta;
    default: return std::nullopt;
    }
}

// An empty map means that no other resource receives a watermark from this run.
std::map<SyncResource, QDateTime> BootstrapResourceRunner::_seedFor(SyncResource resource, const QDateTime& time) {
    const auto delta = deltaOf(resource);
    if (!delta) return {};
    return {{*delta, time}};
}

qint64 BootstrapResourceRunner::_rescuePageSize(SyncResource delta, const SyncLimits& limits) {
    switch (delta) {
    case SyncResource::ordersDelta: return limits.orders;
    case SyncResource::customersDelta: return limits.customers;
    default: return limits.products;
    }
}

// A chunk failure seen by this runner outweighs even a recorded watermark, so it is tested first.
// The recovery asks only when the cursor has a watermark, so there the answer rests on _fragmented
// alone.
bool BootstrapResourceRunner::_looksFragmented(SyncResource resource, const InboundSyncCursor& cursor) const {
    if (_fragmented.contains(resource)) return true;
    if (cursor.lastSuccessfulWatermarkUtc) return false;
    if (cursor.lastError) return true;
    return cursor.inProgressWatermarkUtc.has_value();
}

QCoro::Task<ResourceRunOutcome> BootstrapResourceRunner::execute(SyncResourceDescriptor descriptor, SyncRunContext context,
                                                                 InboundSyncCursor cursor, QDateTime inProgressWatermarkUtc) {
    context.throwIfCancelled();
    const SyncResource resource = descriptor.resource;
    auto report = context.reportProgress;
    auto awaiting = context.reportAwaitingServer;
    InboundSyncRepository::BootstrapEvents onEvent = [report, awaiting](SyncBootstrapEvent event) {
        switch (event) {
        case SyncBootstrapEvent::progress: report(); break;
        case SyncBootstrapEvent::awaitingServerStarted: awaiting(true); break;
        case SyncBootstrapEvent::awaitingServerEnded: awaiting(false); break;
        }
    };
    // The cache download and a rescue's pages alike; dropped however the run ends.
    const auto pages = _facade->beginPages(resource);
    // The catch blocks only set a flag, because C++ does not allow co_await inside a handler; the
    // recovery is awaited after them.
    std::optional<BootstrapPersistResult> downloaded;
    bool recover = false;
    try {
        auto download = _facade->persistBootstrap(resource, context.cancellationToken, onEvent);
        downloaded.emplace(co_await std::move(download));
    } catch (const InboundSyncCacheUnavailableException&) {
        recover = true;
    } catch (const InboundSyncCacheChunkGoneException&) {
        // Chunks are stored one by one, so earlier ones may already be in the table. The mark
        // keeps the recovery from taking such a partial table for a full one.
        _fragmented.insert(resource);
        recover = true;
    } catch (const InboundSyncCacheChunkException&) {
        // Unlike a chunk that is gone, this failure ends the run without a rescue. The mark stays
        // for later runs, until a download or a rescue completes.
        _fragmented.insert(resource);
        throw;
    }
    if (recover) {
        auto recovery = _recoverFromMissingCache(resource, context, std::move(cursor), inProgressWatermarkUtc);
        co_return co_await std::move(recovery);
    }
    _fragmented.erase(resource);
    _rescues.erase(resource);  // the cache holds every row; an unfinished rescue is moot
    // When no chunk carried a readable time, the run's own in-progress watermark stands in for the
    // snapshot.
    const QDateTime snapshot = downloaded->snapshotAt.value_or(inProgressWatermarkUtc).toUTC();
    ResourceRunOutcome outcome;
    outcome.nextWatermarkUtc = snapshot;
    outcome.fetched = downloaded->fetched;
    outcome.persisted = downloaded->persisted;
    outcome.seedWatermarks = _seedFor(resource, snapshot);
    co_return outcome;
}

QCoro::Task<ResourceRunOutcome> BootstrapResourceRunner::_recoverFromMissingCache(SyncResource resource,
                                                                                  SyncRunContext context,
                                                                                  InboundSyncCursor cursor,
                                                                                  QDateTime inProgress) {
    auto counting = _facade->countPersisted(resource);
    const qint64 count = co_await std::move(counting);
    const std::optional<SyncResource> delta = deltaOf(resource);
    const std::optional<QDateTime> watermark = cursor.lastSuccessfulWatermarkUtc;

    // Stored rows stand only with a watermark and without a chunk failure. The old watermark is
    // handed on unchanged, not replaced by this run's time, so the delta still covers what changed
    // since then.
    if (count > 0 && watermark && !_looksFragmented(resource, cursor)) {
        ResourceRunOutcome stands;
        stands.nextWatermarkUtc = watermark;
        stands.persisted = count;
        if (delta) stands.seedWatermarks = {{*delta, *watermark}};
        co_return stands;
    }
    // Without a delta resource there is no endpoint to page through, so the earlier watermark,
    // possibly none, is returned as it was.
    if (!delta) {
        ResourceRunOutcome nothing;
        nothing.nextWatermarkUtc = watermark;
        co_return nothing;
    }

    // The rescue pages through every row of the delta endpoint (no date window: a window would
    // leave the rows outside it behind a watermark that claims them).
    const qint64 pageSize = std::max<qint64>(_rescuePageSize(*delta, context.limits), 1);
    // Saved progress is usable only with the same page size, since page numbers shift with it:
    // after three pages of 100 the next is page 4, from row 301, but with pages of 200 page 4
    // would begin at row 601.
    RescueProgress progress;
    if (auto it = _rescues.find(resource); it != _rescues.end() && it->second.pageSize == pageSize) {
        progress = it->second;
        Log::i(QStringLiteral("bootstrap rescue of %1 continues at page %2")
                   .arg(QString::fromLatin1(enumName(resource)))
                   .arg(progress.nextPage));
    } else {
        progress.pageSize = pageSize;
        progress.startedAt = inProgress;
    }

    qint64 fetched = 0;
    qint64 persisted = 0;
    bool complete = false;
    // Both ends count: a rescue that resumes at page 21 stops after page 21 + 20 - 1 = 40.
    const qint64 lastPage = progress.nextPage + rescuePagesPerRun - 1;
    for (qint64 page = progress.nextPage; page <= lastPage; ++page) {
        context.throwIfCancelled();
        auto persist = _facade->persistDeltaPage(*delta, context.cancellationToken, pageSize, page, std::nullopt,
                                                 std::nullopt);
        const PagePersistResult result = co_await std::move(persist);
        context.reportProgress();
        fetched += result.fetched;
        persisted += result.persisted;
        progress.fetched += result.fetched;
        progress.nextPage = page + 1;
        // Kept after every page, so a failed page resumes here rather than at the start.
        _rescues[resource] = progress;
        // The total is compared with the rows fetched over all runs of this rescue, not just this
        // one. With pages of 500 and a total of 1000, page 2 ends the loop without asking for an
        // empty page 3. Without a total, a short or empty page ends it; this needs a page size of
        // at least 1, as 0 < 0 would never hold.
        if (result.fetched < pageSize || (result.total && progress.fetched >= *result.total)) {
            complete = true;
            break;
        }
    }
    if (!complete) {
        Log::w(QStringLiteral("bootstrap rescue of %1 stopped after page %2; it continues on the next run")
                   .arg(QString::fromLatin1(enumName(resource)))
                   .arg(progress.nextPage - 1));
        // Thrown before the erasures below, so the saved page is still there for the next run.
        throw InboundSyncPaginationCeilingException(resource, rescuePagesPerRun, fetched);
    }
    _rescues.erase(resource);
    _fragmented.erase(resource);
    // Rows that changed while a rescue spread over several runs are fetched again by the delta:
    // the watermark is the time the rescue began.
    const QDateTime mark = progress.startedAt.toUTC();
    ResourceRunOutcome outcome;
    outcome.nextWatermarkUtc = mark;
    // These counts cover this run's pages only: a rescue of 45 pages ends in its third run, which
    // reports the rows of the last five.
    outcome.fetched = fetched;
    outcome.persisted = persisted;
    outcome.seedWatermarks = {{*delta, mark}};
    co_return outcome;
}

}  // namespace marvo
