#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>

#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_cursor.h"

namespace marvo {

// The cursors of the inbound resources and the synchronisation's global facts.
class SyncMetadataRepository {
public:
    virtual ~SyncMetadataRepository() = default;
    // The stored cursor, or the resource's empty cursor.
    virtual QCoro::Task<InboundSyncCursor> read(SyncResource resource) = 0;
    // Upserts the whole row: every column, absent values as NULL.
    virtual QCoro::Task<> write(InboundSyncCursor cursor) = 0;
    virtual QCoro::Task<std::map<SyncResource, InboundSyncCursor>> readAll() = 0;
    virtual QCoro::Task<bool> readInitialSyncCompleted() = 0;
    virtual QCoro::Task<> writeInitialSyncCompleted() = 0;
    virtual QCoro::Task<std::optional<qint64>> readServerUtcOffsetSeconds() = 0;
    virtual QCoro::Task<> writeServerUtcOffsetSeconds(qint64 seconds) = 0;
    // Clears in-progress markers of runs started more than `limit` ago (killed mid-flight).
    virtual QCoro::Task<> resetStaleLocks(std::chrono::seconds limit) = 0;
    // At the end of a login: no cursors, first load not done, legacy migration marked done.
    virtual QCoro::Task<> clear() = 0;
};

}  // namespace marvo
