#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <tsl/ordered_map.h>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/domain/engine/resource_runner.h"
#include "features/sync_engine/inbound_sync/domain/engine/sync_scheduler.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_progress.h"

namespace marvo {

class InboundSyncRepository;
class SyncMetadataRepository;
class SyncPermissionRepository;
class SyncResourceGraph;
class Timer;
class TimerSource;

// Pulls the company's data from the back office into the local database, pass by pass: every
// 15 s and whenever connectivity returns (periodic passes), and when the first-load view asks
// (initial passes). A pass plans the due resources, runs them level by level under the resource
// lock, the exclusive lock and a pool of 4, records one result per resource, publishes progress
// (initial passes only) and emits a pass report. Single resources run on demand beside passes.
// Everything runs on the event loop. Build it with std::make_shared.
class InboundSyncEngine final : public std::enable_shared_from_this<InboundSyncEngine> {
public:
    using Runners = std::map<SyncWritePolicy, std::shared_ptr<ResourceRunner>>;
    using LegacyMigration = std::function<QCoro::Task<>()>;

    struct Collaborators {
        std::shared_ptr<const SyncResourceGraph> graph;
        std::shared_ptr<const SyncScheduler> scheduler;
        Runners runners;
        std::shared_ptr<SyncMetadataRepository> metadata;
        std::shared_ptr<SyncPermissionRepository> permissions;
        std::shared_ptr<InboundSyncRepository> repository;
        std::shared_ptr<SyncConnectivity> connectivity;
        const SyncClock* clock = nullptr;
        TimerSource* timers = nullptr;
        LegacyMigration legacyMigration;  // the one-time move of legacy cursors; may be empty
    };

    static constexpr std::chrono::seconds tickInterval{15};
    static constexpr std::chrono::seconds staleLockLimit{1800};
    static constexpr int poolPermits = 4;
    // Disposal waits for every run to end; after this long it says so in the log and goes on
    // waiting, up to the hard bound (longer than any request may stay idle on the transport).
    static constexpr std::chrono::seconds disposeWarnAfter{5};
    static constexpr std::chrono::seconds disposeHardBound{150};

    explicit InboundSyncEngine(Collaborators collaborators);
    ~InboundSyncEngine();
    InboundSyncEngine(const InboundSyncEngine&) = delete;
    InboundSyncEngine& operator=(const InboundSyncEngine&) = delete;

    // Idempotent: the first call does the start-up work, later calls share it.
    QCoro::Task<> start();
    QCoro::Task<SyncPassReport> runPeriodicPass();
    // With `retry` the pass is forced and limited to what failed, was blocked or never ran.
    QCoro::Task<SyncPassReport> runInitialSync(bool retry);
    QCoro::Task<InboundSyncResult> runResource(SyncResource resource, bool force = false);
    QCoro::Task<bool> readInitialSyncCompleted();
    // Cancels the work in flight, waits until every run has ended, then clears the sync metadata.
    QCoro::Task<> dispose();

    [[nodiscard]] Stream<InboundSyncProgress> progressStream() const { return _progressStream; }
    [[nodiscard]] Stream<SyncPassReport> passReports() const { return _passReports; }
    [[nodiscard]] const InboundSyncProgress& currentProgress() const { return _progress; }
    [[nodiscard]] const std::optional<SyncPassReport>& lastReport() const { return _lastReport; }
    [[nodiscard]] bool isDisposed() const { return _disposed; }
    [[nodiscard]] bool isPassRunning() const { return _running != nullptr; }

private:
    struct _StageRun {
        bool awaitingServer = false;
    };
    struct RunningPass {
        Completer<SyncPassReport> done;
        SyncPhase phase;
    };
    // What the steps of one pass share.
    struct PassState {
        QString passId;
        SyncPhase phase = SyncPhase::periodic;
        SyncCursors cursors;
        SyncPermissionSnapshot permissions;
        std::set<SyncResource> planned;
        SyncResults results;
        std::shared_ptr<SyncCancellationToken> token;
    };
    using Only = std::optional<std::set<SyncResource>>;
    using Body = std::function<QCoro::Task<InboundSyncResult>()>;

    QCoro::Task<> _startUp();
    QCoro::Task<> _refreshRuntimeState();
    QCoro::Task<SyncPermissionSnapshot> _readPermissions();
    QCoro::Task<SyncPassReport> _runPass(SyncPhase phase, bool force, Only only);
    QCoro::Task<> _drivePass(std::shared_ptr<RunningPass> running, bool force, Only only);
    QCoro::Task<SyncPassReport> _executePass(SyncPhase phase, bool force, Only only);
    QCoro::Task<> _runLevel(std::shared_ptr<PassState> state, std::vector<SyncResource> level);
    QCoro::Task<> _runAndChain(std::shared_ptr<PassState> state, SyncResource resource, Completer<> done,
                               std::shared_ptr<std::exception_ptr> failure);
    QCoro::Task<InboundSyncResult> _runResourceGuarded(std::shared_ptr<PassState> state, SyncResource resource);
    QCoro::Task<InboundSyncResult> _runInStage(std::shared_ptr<PassState> state, SyncResourceDescriptor descriptor,
                                               std::shared_ptr<_StageRun> stage);
    QCoro::Task<InboundSyncResult> _withLocks(SyncResourceDescriptor descriptor, Body body);
    QCoro::Task<InboundSyncResult> _underExclusive(SyncResourceDescriptor descriptor, Body body);
    QCoro::Task<InboundSyncResult> _runSingleResource(SyncResource resource, bool force);
    QCoro::Task<InboundSyncResult> _runOnDemand(SyncResourceDescriptor descriptor, SyncRunContext context);
    QCoro::Task<> _backgroundPass();
    QCoro::Task<bool> _finishFirstLoad(std::shared_ptr<PassState> state);

    [[nodiscard]] SyncRunContext _contextFor(const QString& passId, std::shared_ptr<SyncCancellationToken> token,
                                             std::optional<std::pair<SyncResource, std::shared_ptr<_StageRun>>> stage);
    [[nodiscard]] std::shared_ptr<ResourceRunner> _runnerFor(const SyncResourceDescriptor& descriptor) const;
    SyncSemaphore& _lockOf(SyncResource resource);
    [[nodiscard]] bool _requiredSatisfied(const SyncResourceDescriptor& d, const PassState& state) const;
    [[nodiscard]] Only _retrySet() const;

    // Progress (initial passes only).
    void _publishProgress(const InboundSyncProgress& progress);
    [[nodiscard]] InboundSyncProgress _withStage(InboundSyncProgress p) const;
    [[nodiscard]] InboundSyncProgress _progressFor(const SyncPassReport& report, const PassState& state) const;
    [[nodiscard]] InboundSyncProgress _errorProgress(SyncResource x, qint64 total, qint64 done, InboundSyncFailureReasonEntity reason,
                                                     QString detail, qint64 attempts) const;
    [[nodiscard]] std::optional<std::pair<SyncResource, QString>> _firstUnfinishedRequired(const PassState& state) const;
    [[nodiscard]] SyncResource _rootCauseOf(SyncResource r, const SyncResults& results) const;
    [[nodiscard]] InboundSyncFailureReasonEntity _reasonFor(const InboundSyncResult* result, const SyncResults& results,
                                                            const SyncCursors& cursors) const;
    [[nodiscard]] QString _keyOf(SyncResource r) const;
    void _emitReport(const SyncPassReport& report);

    Collaborators _c;
    SyncDependencyEvaluator _evaluator;
    SyncSemaphore _pool{poolPermits};
    SyncSemaphore _exclusive{1};
    std::map<SyncResource, std::unique_ptr<SyncSemaphore>> _resourceLocks;
    tsl::ordered_map<SyncResource, std::shared_ptr<_StageRun>> _stages;

    bool _disposed = false;
    bool _closed = false;
    std::optional<Completer<>> _startFuture;
    std::shared_ptr<RunningPass> _running;
    std::optional<SyncPassReport> _lastReport;
    qint64 _passCounter = 0;
    bool _publishing = false;
    InboundSyncProgress _progress;
    SyncLimits _limits = SyncLimits::defaults();
    std::chrono::milliseconds _serverClockOffset{0};
    std::set<std::shared_ptr<SyncCancellationToken>> _liveTokens;
    std::map<SyncResource, Completer<InboundSyncResult>> _onDemand;
    std::unique_ptr<Timer> _timer;
    Subscription _connectivitySubscription;
    Stream<InboundSyncProgress> _progressStream;
    Stream<SyncPassReport> _passReports;
};

}  // namespace marvo
