#pragma once

#include <memory>

#include "features/sync_engine/inbound_sync/domain/engine/base_resource_runner.h"

namespace marvo {

class InboundSyncRepository;

// Fetches a reference resource whole and writes it.
class SnapshotResourceRunner final : public BaseResourceRunner {
public:
    SnapshotResourceRunner(std::shared_ptr<InboundSyncRepository> repository, std::shared_ptr<SyncMetadataRepository> metadata,
                           const SyncClock& clock, TimerSource& timers, RetryDelay retryDelay = _defaultRetryDelay)
        : BaseResourceRunner(std::move(metadata), clock, timers, std::move(retryDelay)), _repository(std::move(repository)) {}

protected:
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor descriptor, SyncRunContext context, InboundSyncCursor cursor,
                                            QDateTime inProgressWatermarkUtc) override;

private:
    std::shared_ptr<InboundSyncRepository> _repository;
};

// Pages through the rows changed since the stored watermark (less a safety margin), again when the
// rows moved under the paging; the next watermark never passes the server's time at the start.
class DeltaResourceRunner final : public BaseResourceRunner {
public:
    static constexpr qint64 maxPages = 200;
    // Rows changed this long before the watermark are asked for again: clocks and commits of
    // the back office are not perfectly ordered.
    static constexpr qint64 overlapSeconds = 900;
    // Pagings of one run when the rows keep moving under them (the first and its repeats); a
    // server that never holds still cannot keep the run going for ever.
    static constexpr int maxPagings = 3;

    DeltaResourceRunner(std::shared_ptr<InboundSyncRepository> repository, std::shared_ptr<SyncMetadataRepository> metadata,
                        const SyncClock& clock, TimerSource& timers, RetryDelay retryDelay = _defaultRetryDelay)
        : BaseResourceRunner(std::move(metadata), clock, timers, std::move(retryDelay)), _repository(std::move(repository)) {}

    static qint64 _limitFor(SyncResource resource, const SyncLimits& limits);

protected:
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor descriptor, SyncRunContext context, InboundSyncCursor cursor,
                                            QDateTime inProgressWatermarkUtc) override;

private:
    std::shared_ptr<InboundSyncRepository> _repository;
};

// Flags the local products that the server reports deleted.
class ReconcileResourceRunner final : public BaseResourceRunner {
public:
    ReconcileResourceRunner(std::shared_ptr<InboundSyncRepository> repository, std::shared_ptr<SyncMetadataRepository> metadata,
                            const SyncClock& clock, TimerSource& timers, RetryDelay retryDelay = _defaultRetryDelay)
        : BaseResourceRunner(std::move(metadata), clock, timers, std::move(retryDelay)), _repository(std::move(repository)) {}

protected:
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor descriptor, SyncRunContext context, InboundSyncCursor cursor,
                                            QDateTime inProgressWatermarkUtc) override;

private:
    std::shared_ptr<InboundSyncRepository> _repository;
};

}  // namespace marvo
