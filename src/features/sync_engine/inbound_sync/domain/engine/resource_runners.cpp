#include "features/sync_engine/inbound_sync/domain/engine/resource_runners.h"

#include <QSet>

#include "core/services/logging/log.h"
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
    // The run's start in the server's clock: no row can truly have changed after it, so no
    // watermark goes past it (a row dated ahead would otherwise hide every change before its date).
    std::optional<QDateTime> serverStart;
    ResourceRunOutcome outcome;
    // Held over every paging, dropped however the run ends (a failed page, a cancel included).
    const auto pages = repository->beginPages(resource);
    bool settled = false;
    for (int paging = 1; paging <= maxPagings && !settled; ++paging) {
        // Offset pages over a result that changes while it is read: a row updated meanwhile moves,
        // and the row at a page boundary can slide onto a page already read. Such a move shows as
        // a row met twice or as a new total; the paging then starts over from the same point.
        QSet<quint64> seen;
        std::optional<qint64> firstTotal;
        qint64 fetched = 0;
        bool complete = false;
        bool moved = false;
        // Every resource, client debts included, pages to the end: a watermark moved past rows
        // that were never fetched would lose them for good.
        for (qint64 page = 1; page <= maxPages && !complete && !moved; ++page) {
            context.throwIfCancelled();
            auto request = repository->persistDeltaPage(resource, context.cancellationToken, pageSize, page, since, std::nullopt);
            const PagePersistResult result = co_await request;
            if (!serverStart) serverStart = result.serverTime ? result.serverTime->toUTC() : inProgressWatermarkUtc.toUTC();
            if (result.latestUpdatedAt) {
                const QDateTime t = result.latestUpdatedAt->toUTC();
                if (!latest || t > *latest) latest = t;
            }
            fetched += result.fetched;
            outcome.fetched += result.fetched;
            outcome.persisted += result.persisted;
            outcome.removed += result.removed;
            // Against earlier pages only: a row twice within one answer is the server's quirk, not a move.
            for (const quint64 key : result.rowKeys) moved = moved || seen.contains(key);
            if (result.total) {
                if (!firstTotal) firstTotal = result.total;
                else if (*firstTotal != *result.total) moved = true;
            }
            complete = !moved && (result.fetched < pageSize || (result.total && fetched >= *result.total));
            // Only pages that more pages follow are remembered: the last one is never met again.
            if (!complete && !moved) seen.unite(QSet<quint64>(result.rowKeys.begin(), result.rowKeys.end()));
        }
        if (!complete && !moved) throw InboundSyncPaginationCeilingException(resource, maxPages, fetched);
        settled = complete;
        if (moved) {
            Log::w(QStringLiteral("InboundSync: the rows of %1 moved while they were paged (paging %2 of %3)%4")
                       .arg(QString::fromLatin1(enumName(resource)))
                       .arg(paging)
                       .arg(maxPagings)
                       .arg(paging < maxPagings ? QStringLiteral("; paging again from the same point")
                                                : QStringLiteral("; the watermark stays for the next pass")));
        }
    }
    // Still moving after every paging: what was read is written, but a row may have slipped by,
    // so the next pass asks again from the same point.
    if (!settled) co_return outcome;

    if (!descriptor.watermarkFromData) {
        outcome.nextWatermarkUtc = inProgressWatermarkUtc;
        co_return outcome;
    }
    QDateTime next;
    if (!cursor.lastSuccessfulWatermarkUtc) {
        next = latest ? *latest : inProgressWatermarkUtc;
    } else {
        const QDateTime stored = cursor.lastSuccessfulWatermarkUtc->toUTC();
        next = latest && *latest > stored ? *latest : stored;
    }
    if (serverStart && next > *serverStart) {
        Log::w(QStringLiteral("InboundSync: %1 carries update times after the server's own time %2 (up to %3); the "
                              "watermark stays at the server's time")
                   .arg(QString::fromLatin1(enumName(resource)), serverStart->toString(Qt::ISODate), next.toString(Qt::ISODate)));
        next = *serverStart;
    }
    outcome.nextWatermarkUtc = next;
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
