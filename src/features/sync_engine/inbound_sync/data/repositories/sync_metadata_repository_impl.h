#pragma once

#include "features/sync_engine/inbound_sync/domain/repositories/sync_metadata_repository.h"

namespace marvo {

class Clock;
class SyncMetadataDao;
struct SyncMetadataTableData;

// The cursors in sync_metadata (one row per resource, under SyncMetadataDao::keyOf of its name)
// and the global row of sync_global_state.
class SyncMetadataRepositoryImpl final : public SyncMetadataRepository {
public:
    SyncMetadataRepositoryImpl(SyncMetadataDao& dao, const Clock& clock) : _dao(dao), _clock(clock) {}

    QCoro::Task<InboundSyncCursor> read(SyncResource resource) override;
    QCoro::Task<> write(InboundSyncCursor cursor) override;
    QCoro::Task<std::map<SyncResource, InboundSyncCursor>> readAll() override;
    QCoro::Task<bool> readInitialSyncCompleted() override;
    QCoro::Task<> writeInitialSyncCompleted() override;
    QCoro::Task<std::optional<qint64>> readServerUtcOffsetSeconds() override;
    QCoro::Task<> writeServerUtcOffsetSeconds(qint64 seconds) override;
    QCoro::Task<> resetStaleLocks(std::chrono::seconds limit) override;
    QCoro::Task<> clear() override;

    // The stored forms: the row of a cursor and back. Watermarks are ISO 8601 UTC texts with
    // milliseconds and "Z"; an unparsable watermark or skip reason reads as absent.
    static SyncMetadataTableData toRow(const InboundSyncCursor& cursor);
    static InboundSyncCursor fromRow(SyncResource resource, const SyncMetadataTableData& row);
    static QString keyOf(SyncResource resource);

private:
    SyncMetadataDao& _dao;
    const Clock& _clock;
};

}  // namespace marvo
