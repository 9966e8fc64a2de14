#pragma once

// How the engine runs one resource: the context of a run, what a runner's step gives back, and
// the runner interface held per write policy.

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/async/clock.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_result.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_limits.h"

namespace marvo {

class SyncCancellationToken;

// The engine's source of "now" (UTC).
using SyncClock = Clock;
using SystemSyncClock = SystemClock;

// Built by the engine for each run of a resource; immutable.
struct SyncRunContext {
    QString passId;  // written to the cursor's lastPassId
    SyncLimits limits;
    std::shared_ptr<SyncCancellationToken> cancellationToken;  // never null
    std::chrono::milliseconds serverClockOffset{0};  // server UTC minus local UTC
    // Called whenever the runner makes progress (re-arms a bootstrap's stall watchdog).
    std::function<void()> reportProgress = _ignoreProgress;
    // true when the runner starts waiting for an answer the server builds, false when it ends.
    std::function<void(bool)> reportAwaitingServer = _ignoreAwaitingServer;

    static void _ignoreProgress() {}
    static void _ignoreAwaitingServer(bool) {}
    // Throws SyncCancelledException once the token is cancelled.
    void throwIfCancelled() const;
};

// What a runner's own step (`execute`) gives back.
struct ResourceRunOutcome {
    std::optional<QDateTime> nextWatermarkUtc;  // absent keeps the stored watermark
    qint64 fetched = 0;
    qint64 persisted = 0;
    qint64 removed = 0;
    // First watermarks offered to other resources; never replaces one they have.
    std::map<SyncResource, QDateTime> seedWatermarks;
};

// The runner of one write policy.
class ResourceRunner {
public:
    virtual ~ResourceRunner() = default;
    // The resource's result. Throws only SyncCancelledException and what the metadata store throws.
    virtual QCoro::Task<InboundSyncResult> run(SyncResourceDescriptor descriptor, SyncRunContext context) = 0;
    // Cancels the attempts that timed out but still run, and waits until they have ended.
    virtual QCoro::Task<> cancelAbandonedAttempts() = 0;
};

}  // namespace marvo
