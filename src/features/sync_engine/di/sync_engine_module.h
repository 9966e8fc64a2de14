#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "features/sync_engine/public/inbound_sync_engine.h"

namespace marvo {

class InboundSyncRepository;
class ResourceRunner;
class SyncMetadataRepository;
class SyncPermissionRepository;
class SyncConnectivity;
class TimerSource;

// Where the session's inbound engine is put together: the registry, its graph and scheduler,
// one runner per write policy, and the engine over them. Stateless.
class SyncEngineModule {
public:
    struct InboundParts {
        std::shared_ptr<SyncMetadataRepository> metadata;
        std::shared_ptr<InboundSyncRepository> repository;  // the persistence facade
        std::shared_ptr<SyncPermissionRepository> permissions;
        std::shared_ptr<SyncConnectivity> connectivity;
        const SyncClock* clock = nullptr;
        TimerSource* timers = nullptr;
        InboundSyncEngine::LegacyMigration legacyMigration;
        // The bootstrap runner (it needs the cache source); none leaves the bootstraps without a
        // runner, which each pass records as a failure of those resources.
        std::shared_ptr<ResourceRunner> bootstrapRunner;
    };

    // A new engine, not started. Throws SyncGraphException when the registry is malformed.
    static std::shared_ptr<InboundSyncEngine> inboundSyncEngine(InboundParts parts);
    // Disposes the engine; never fails.
    static QCoro::Task<> disposeInboundSyncEngine(std::shared_ptr<InboundSyncEngine> engine);
    // Runs `dispose` and waits for it; a failure is logged under `label` and swallowed.
    static QCoro::Task<> _disposeQuietly(QString label, std::function<QCoro::Task<>()> dispose);
};

}  // namespace marvo
