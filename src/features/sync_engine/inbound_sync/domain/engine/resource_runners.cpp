#include "features/sync_engine/inbound_sync/domain/engine/resource_runners.h"

#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"

namespace marvo {

QCoro::Task<ResourceRunOutcome> SnapshotResourceRunner::execute(SyncResourceDescriptor descriptor, SyncRunContext context,
                                                                InboundSyncCursor, QDateTime inProgressWatermarkUtc) {
    auto repository = _repository;
    context.throwIfCancelled();
    auto replace = repository->replaceSnapshot(descriptor.resource, context.cancellationToken, context.limits);
    const SnapshotPersistResult written = co_await replace;
    context.throwIfCancelled();
    ResourceRunOutcome outcome;
    outcome.nextWatermarkUtc = inProgressWatermarkUtc;
    outcome.fetched = written.persisted;
    outcome.persisted = written.persisted;
    co_return outcome;
}

qint64 DeltaResourceRunner::_limitFor(SyncResource resource, const SyncLimits& limits) {
    switch (resource) {
        case SyncResource::ordersDelta: return limits.orders;
        case SyncResource::customersDelta: return limits.customers;
        case SyncResource::clientDebts: return limits.debts;
        default: return limits.products;
    }
}

QCoro::Task<ResourceRunOutcome> DeltaResourceRunner::execute(SyncResourceDescriptor descriptor, SyncRunContext context,
                                                             InboundSyncCursor cursor, QDateTime inProgressWatermarkUtc) {
    auto repository = _repository;
    const SyncResource resource = descriptor.resource;
    const qint64 pageSize = _limitFor(resource, context.limits);
    std::optional<QDateTime> since;
    if (cursor.lastSuccessfulWatermarkUtc) since = cursor.lastSuccessfulWatermarkUtc->toUTC().addSecs(-overlapSeconds);

    std::optional<QDateTime> latest;
    ResourceRunOutcome outcome;
    bool complete = false;
    // Every resource, client debts included, pages to the end: a watermark moved past rows that
    // were never fetched would lose them for good.
    for (qint64 page = 1; page <= maxPages && !complete; ++page) {
        context.throwIfCancelled();
        auto request = repository->persistDeltaPage(resource, context.cancellationToken, pageSize, page, since, std::nullopt);
        const PagePersistResult result = co_await request;
        if (result.latestUpdatedAt) {
            const QDateTime t = result.latestUpdatedAt->toUTC();
            if (!latest || t > *latest) latest = t;
        }
        outcome.fetched += result.fetched;
        outcome.persisted += result.persisted;
        outcome.removed += result.removed;
        complete = result.fetched < pageSize || (result.total && outcome.fetched >= *result.total);
    }
    if (!complete) throw InboundSyncPaginationCeilingException(resource, maxPages, outcome.fetched);

    if (!descriptor.watermarkFromData) {
        outcome.nextWatermarkUtc = inProgressWatermarkUtc;
    } else if (!cursor.lastSuccessfulWatermarkUtc) {
        outcome.nextWatermarkUtc = latest ? *latest : inProgressWatermarkUtc;
    } else {
        const QDateTime stored = cursor.lastSuccessfulWatermarkUtc->toUTC();
        outcome.nextWatermarkUtc = latest && *latest > stored ? *latest : stored;
    }
    co_return outcome;
}

QCoro::Task<ResourceRunOutcome> ReconcileResourceRunner::execute(SyncResourceDescriptor descriptor, SyncRunContext context,
                                                                 InboundSyncCursor, QDateTime inProgressWatermarkUtc) {
    auto repository = _repository;
    context.throwIfCancelled();
    auto reconcile = repository->reconcileDeletedProducts(context.cancellationToken, context.limits.products);
    const ReconcilePersistResult result = co_await reconcile;
    context.throwIfCancelled();
    if (result.failedChunks > 0) {
        throw InboundSyncReconcileIncompleteException(descriptor.resource, result.failedChunks, result.checked);
    }
    ResourceRunOutcome outcome;
    outcome.nextWatermarkUtc = inProgressWatermarkUtc;
    outcome.fetched = result.checked;
    outcome.persisted = result.flagged;
    outcome.removed = result.flagged;
    co_return outcome;
}

}  // namespace marvo
