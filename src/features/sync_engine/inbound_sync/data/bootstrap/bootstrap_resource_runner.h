#pragma once

#include <QDateTime>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "features/sync_engine/inbound_sync/domain/engine/base_resource_runner.h"

namespace marvo {

class InboundSyncRepository;

// The first full load of products, orders and customers. The server's cache is downloaded and
// its snapshot time becomes the bootstrap's watermark and the first watermark of the matching
// delta resource. Without a usable cache, rows already stored stand when a watermark vouches for
// them; otherwise the rows are fetched through the delta endpoint (the rescue), at most 20 pages
// per run. A rescue that has not reached the end is not a success: the run fails with the paging
// ceiling, records no watermark, and the next run continues with the page after the last one
// fetched, so the watermark never passes rows that were not fetched.
class BootstrapResourceRunner final : public BaseResourceRunner {
public:
    static constexpr qint64 rescuePagesPerRun = 20;

    BootstrapResourceRunner(std::shared_ptr<InboundSyncRepository> facade, std::shared_ptr<SyncMetadataRepository> metadata,
                            const SyncClock& clock, TimerSource& timers, RetryDelay retryDelay = _defaultRetryDelay);

    // The delta resource a bootstrap hands its watermark to; nothing for any other resource.
    [[nodiscard]] static std::optional<SyncResource> deltaOf(SyncResource bootstrap);
    [[nodiscard]] bool isFragmented(SyncResource resource) const { return _fragmented.contains(resource); }

protected:
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor descriptor, SyncRunContext context,
                                            InboundSyncCursor cursor, QDateTime inProgressWatermarkUtc) override;

private:
    // How far an unfinished rescue got; kept for the next run of the session.
    struct RescueProgress {
        qint64 nextPage = 1;
        qint64 pageSize = 0;
        qint64 fetched = 0;
        QDateTime startedAt;  // the in-progress watermark of the run that began the rescue
    };

    QCoro::Task<ResourceRunOutcome> _recoverFromMissingCache(SyncResource resource, SyncRunContext context,
                                                             InboundSyncCursor cursor, QDateTime inProgress);
    [[nodiscard]] bool _looksFragmented(SyncResource resource, const InboundSyncCursor& cursor) const;
    static std::map<SyncResource, QDateTime> _seedFor(SyncResource resource, const QDateTime& time);
    static qint64 _rescuePageSize(SyncResource delta, const SyncLimits& limits);

    std::shared_ptr<InboundSyncRepository> _facade;
    std::set<SyncResource> _fragmented;
    std::map<SyncResource, RescueProgress> _rescues;
};

}  // namespace marvo
