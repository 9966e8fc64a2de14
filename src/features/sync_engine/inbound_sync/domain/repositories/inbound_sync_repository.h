#pragma once

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "features/sync_engine/inbound_sync/domain/entities/inbound_persist_results.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_limits.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

class SyncCancellationToken;

// The persistence facade the runners work through: every server request and local write of a
// resource goes through it. The session's InboundSyncRepositoryImpl forwards to the persistence
// coordinator, the local data source and the bootstrap cache source. Cancellation travels as
// SyncCancelledException; a failed local write as InboundSyncWriteException; a failed request as
// InboundSyncTransportException.
class InboundSyncRepository {
public:
    using Token = std::shared_ptr<SyncCancellationToken>;
    using BootstrapEvents = std::function<void(SyncBootstrapEvent)>;

    virtual ~InboundSyncRepository() = default;

    // The page sizes in force.
    virtual QCoro::Task<SyncLimits> readLimits() = 0;
    // Rows in the local table of a bootstrap or delta resource; 0 for any other resource.
    virtual QCoro::Task<qint64> countPersisted(SyncResource resource) = 0;
    // Downloads and writes the server's cache of a bootstrap resource.
    virtual QCoro::Task<BootstrapPersistResult> persistBootstrap(SyncResource resource, Token token,
                                                                 BootstrapEvents onEvent) = 0;
    // One page (numbered from 1) of a delta resource, changed since `since` when given; `window`
    // bounds orders by date.
    virtual QCoro::Task<PagePersistResult> persistDeltaPage(SyncResource resource, Token token, qint64 pageSize,
                                                            qint64 page, std::optional<QDateTime> since,
                                                            std::optional<SyncDateWindow> window) = 0;
    // Called before a run of pages of a resource (a delta's paging, a bootstrap and its rescue):
    // while the returned handle lives, the store may keep what its writes filled for the next page
    // (the writing connection's page cache). The runner drops it when the run ends, however it
    // ends. Null when there is nothing to keep.
    virtual std::shared_ptr<void> beginPages(SyncResource resource) {
        (void)resource;
        return {};
    }
    // Fetches a snapshot resource whole and writes it.
    virtual QCoro::Task<SnapshotPersistResult> replaceSnapshot(SyncResource resource, Token token, SyncLimits limits) = 0;
    // Flags the local products that the server reports deleted, `chunkSize` ids per request.
    virtual QCoro::Task<ReconcilePersistResult> reconcileDeletedProducts(Token token, qint64 chunkSize) = 0;
};

}  // namespace marvo
