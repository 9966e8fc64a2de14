#pragma once

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "core/async/completer.h"
#include "features/sync_engine/inbound_sync/domain/engine/resource_runner.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_cursor.h"

namespace marvo {

class SyncMetadataRepository;
class TimerSource;

// The run every runner kind shares: it keeps the resource's cursor up to date, repeats failed
// attempts after fixed delays, bounds each attempt in time (a progress-watched one by its stall
// limit), turns a missing precondition into a skip, and leaves an attempt that overran its time
// to finish in the background while the resource reports itself blocked. A runner kind supplies
// `execute`. Build runners with std::make_shared: an abandoned attempt keeps its runner alive.
class BaseResourceRunner : public ResourceRunner, public std::enable_shared_from_this<BaseResourceRunner> {
public:
    using RetryDelay = std::function<std::chrono::milliseconds(int attempt)>;

    BaseResourceRunner(std::shared_ptr<SyncMetadataRepository> metadata, const SyncClock& clock, TimerSource& timers,
                       RetryDelay retryDelay = _defaultRetryDelay);

    QCoro::Task<InboundSyncResult> run(SyncResourceDescriptor descriptor, SyncRunContext context) final;
    QCoro::Task<> cancelAbandonedAttempts() final;

    // Attempt n waits n × 2 s before it starts.
    static std::chrono::milliseconds _defaultRetryDelay(int attempt);
    // How a stall limit is written in the watchdog's error: 0:15:00.000000 for 900 s.
    static QString formatDuration(std::chrono::milliseconds d);

    [[nodiscard]] bool hasAbandonedAttempt(SyncResource resource) const { return _abandoned.contains(resource); }

protected:
    // The resource's work. `cursor` is the cursor as read at the start of the run;
    // `inProgressWatermarkUtc` the watermark this run stands for (its start plus the server offset).
    virtual QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor descriptor, SyncRunContext context,
                                                    InboundSyncCursor cursor, QDateTime inProgressWatermarkUtc) = 0;

    [[nodiscard]] const SyncClock& clock() const { return _clock; }
    [[nodiscard]] TimerSource& timers() const { return _timers; }
    [[nodiscard]] SyncMetadataRepository& metadata() const { return *_metadata; }

private:
    struct _AbandonedAttempt {
        Completer<> finished;
        std::shared_ptr<SyncCancellationToken> token;
    };
    struct Attempt;

    QCoro::Task<ResourceRunOutcome> attempt(SyncResourceDescriptor descriptor, SyncRunContext context,
                                            InboundSyncCursor cursor, QDateTime inProgress);
    QCoro::Task<> _seedWatermarks(std::map<SyncResource, QDateTime> seeds);
    void _trackAbandoned(SyncResource resource, Completer<> finished, std::shared_ptr<SyncCancellationToken> token);

    std::shared_ptr<SyncMetadataRepository> _metadata;
    const SyncClock& _clock;
    TimerSource& _timers;
    RetryDelay _retryDelay;
    std::map<SyncResource, std::shared_ptr<_AbandonedAttempt>> _abandoned;
};

}  // namespace marvo
