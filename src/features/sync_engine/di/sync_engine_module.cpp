/*
 * Assembles the inbound sync engine from the parts it is given and takes it down at the end of a
 * session. Assembly builds the resource graph, a scheduler over it and one runner per write
 * policy, then hands the lot to the engine. Disposal logs a failure instead of passing it on.
 */
#include "features/sync_engine/di/sync_engine_module.h"

#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/domain/engine/resource_runners.h"
#include "features/sync_engine/inbound_sync/domain/engine/sync_resource_graph.h"
#include "features/sync_engine/inbound_sync/domain/engine/sync_scheduler.h"

namespace marvo {

std::shared_ptr<InboundSyncEngine> SyncEngineModule::inboundSyncEngine(InboundParts parts) {
    auto graph = std::make_shared<SyncResourceGraph>(InboundSyncResourceRegistry::build());
    // The clock is dereferenced here and the timers below, so neither part may be null.
    auto scheduler = std::make_shared<SyncScheduler>(*graph, *parts.clock);
    InboundSyncEngine::Runners runners;
    // The runners copy the repository and metadata pointers, so they must be built before those
    // parts are moved into the collaborators below.
    runners[SyncWritePolicy::snapshot] =
        std::make_shared<SnapshotResourceRunner>(parts.repository, parts.metadata, *parts.clock, *parts.timers);
    runners[SyncWritePolicy::delta] =
        std::make_shared<DeltaResourceRunner>(parts.repository, parts.metadata, *parts.clock, *parts.timers);
    runners[SyncWritePolicy::reconcile] =
        std::make_shared<ReconcileResourceRunner>(parts.repository, parts.metadata, *parts.clock, *parts.timers);
    // Without a bootstrap runner the map has no entry for that policy, rather than a null one.
    if (parts.bootstrapRunner) runners[SyncWritePolicy::bootstrap] = parts.bootstrapRunner;

    InboundSyncEngine::Collaborators c;
    c.graph = graph;
    c.scheduler = scheduler;
    c.runners = std::move(runners);
    c.metadata = std::move(parts.metadata);
    c.permissions = std::move(parts.permissions);
    c.repository = std::move(parts.repository);
    c.connectivity = std::move(parts.connectivity);
    c.clock = parts.clock;
    c.timers = parts.timers;
    c.legacyMigration = std::move(parts.legacyMigration);
    return std::make_shared<InboundSyncEngine>(std::move(c));
}

QCoro::Task<> SyncEngineModule::disposeInboundSyncEngine(std::shared_ptr<InboundSyncEngine> engine) {
    auto quietly = _disposeQuietly(QStringLiteral("the inbound sync engine"), [engine]() { return engine->dispose(); });
    co_await quietly;
}

QCoro::Task<> SyncEngineModule::_disposeQuietly(QString label, std::function<QCoro::Task<>()> dispose) {
    try {
        // Called inside the try, so a throw from the call itself is caught just like one from the
        // awaited task. The caller's own co_await then completes normally, and later teardown
        // steps can go on.
        auto work = dispose();
        co_await work;
    } catch (...) {
        Log::e(QStringLiteral("Session scope: disposing ") + label + QStringLiteral(" failed"), std::current_exception());
    }
}

}  // namespace marvo
