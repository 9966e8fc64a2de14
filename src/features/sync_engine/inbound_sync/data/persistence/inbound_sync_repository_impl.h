/*
 * Binds the domain's inbound sync interface to the data layer while naming the collaborators only
 * by forward declaration, so users of this header do not pull in their definitions. The object's
 * only state is three references, and every override reaches its collaborator through one of them.
 */
#pragma once

#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"

namespace marvo {

class InboundCacheDataSource;
class InboundSyncLocalDataSource;
class InboundSyncPersistenceCoordinator;

// The session's persistence facade: pages, snapshots and the reconcile go to the coordinator,
// bootstrap caches to the cache data source, counts to the local data source.
class InboundSyncRepositoryImpl final : public InboundSyncRepository {
public:
    // Takes no ownership: the three objects must outlive this repository, and the repository must
    // outlive every task it has handed out, because the suspended coroutines reach the references
    // through this.
    InboundSyncRepositoryImpl(InboundSyncPersistenceCoordinator& coordinator, InboundSyncLocalDataSource& local,
                              InboundCacheDataSource& caches)
        : _coordinator(coordinator), _local(local), _caches(caches) {}

    QCoro::Task<SyncLimits> readLimits() override;
    QCoro::Task<qint64> countPersisted(SyncResource resource) override;
    QCoro::Task<BootstrapPersistResult> persistBootstrap(SyncResource resource, Token token,
                                                         BootstrapEvents onEvent) override;
    QCoro::Task<PagePersistResult> persistDeltaPage(SyncResource resource, Token token, qint64 pageSize, qint64 page,
                                                    std::optional<QDateTime> since,
                                                    std::optional<SyncDateWindow> window) override;
    std::shared_ptr<void> beginPages(SyncResource resource) override;
    QCoro::Task<SnapshotPersistResult> replaceSnapshot(SyncResource resource, Token token, SyncLimits limits) override;
    QCoro::Task<ReconcilePersistResult> reconcileDeletedProducts(Token token, qint64 chunkSize) override;

private:
    InboundSyncPersistenceCoordinator& _coordinator;
    InboundSyncLocalDataSource& _local;
    InboundCacheDataSource& _caches;
};

}  // namespace marvo
