/*
 * Adapts the domain's repository calls to three collaborators: each method starts one call, awaits
 * it and passes the result on, and only the bootstrap result is repacked. Nothing is caught here,
 * so an exception from a collaborator reaches whoever awaits the repository's task. The task is
 * held in the coroutine's own frame until its answer has arrived.
 */
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_repository_impl.h"

#include "features/sync_engine/inbound_sync/data/cache/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_local_data_source.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"

namespace marvo {

QCoro::Task<SyncLimits> InboundSyncRepositoryImpl::readLimits() { co_return _coordinator.limits(); }

QCoro::Task<qint64> InboundSyncRepositoryImpl::countPersisted(SyncResource resource) {
    auto t = _local.count(resource);
    co_return co_await std::move(t);
}

QCoro::Task<BootstrapPersistResult> InboundSyncRepositoryImpl::persistBootstrap(SyncResource resource, Token token,
                                                                                BootstrapEvents onEvent) {
    auto t = _caches.download(resource, token, onEvent);
    const CacheDownloadResult r = co_await std::move(t);
    // Repacks the download's two counts and its snapshot time by position, so their order must
    // match the field order of BootstrapPersistResult.
    co_return BootstrapPersistResult{r.fetched, r.persisted, r.snapshotAt};
}

QCoro::Task<PagePersistResult> InboundSyncRepositoryImpl::persistDeltaPage(SyncResource resource, Token token,
                                                                           qint64 pageSize, qint64 page,
                                                                           std::optional<QDateTime> since,
                                                                           std::optional<SyncDateWindow> window) {
    // The coordinator receives the same _local object on which beginPages opens its handle; note
    // that it sits between pageSize and page in the argument list.
    auto t = _coordinator.persistDeltaPage(resource, token, pageSize, _local, page, since, window);
    co_return co_await std::move(t);
}

// The handle is passed straight to the caller and no copy is kept here, so the caller's copies
// decide how long this side holds it.
std::shared_ptr<void> InboundSyncRepositoryImpl::beginPages(SyncResource resource) { return _local.beginPages(resource); }

QCoro::Task<SnapshotPersistResult> InboundSyncRepositoryImpl::replaceSnapshot(SyncResource resource, Token token,
                                                                              SyncLimits limits) {
    auto t = _coordinator.replaceSnapshot(resource, token, limits);
    co_return co_await std::move(t);
}

QCoro::Task<ReconcilePersistResult> InboundSyncRepositoryImpl::reconcileDeletedProducts(Token token, qint64 chunkSize) {
    auto t = _coordinator.reconcileDeletedProducts(token, chunkSize, _local);
    co_return co_await std::move(t);
}

}  // namespace marvo
