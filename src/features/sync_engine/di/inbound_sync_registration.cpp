#include "features/sync_engine/di/inbound_sync_registration.h"

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/legacy_sync_state.h"
#include "core/local_source/sync_session_context.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/logging/log.h"
#include "core/services/session/session_engine.h"
#include "core/services/session/session_scope_controller.h"
#include "features/sync_engine/core/connectivity_sync_connectivity.h"
#include "features/sync_engine/di/sync_engine_module.h"
#include "features/sync_engine/inbound_sync/data/repositories/legacy_local_storage_migration_adapter.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_permission_repository_impl.h"
#include "features/sync_engine/inbound_sync/domain/engine/resource_runner.h"
#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

namespace marvo {

namespace {

// The session's inbound engine as the session controller sees it.
class InboundSessionStarter final : public InboundSyncStarter {
public:
    explicit InboundSessionStarter(std::shared_ptr<InboundSyncEngine> engine) : _engine(std::move(engine)) {}
    QCoro::Task<> start() override {
        // The local copy lives in the coroutine frame, so the engine survives the await even if
        // this starter is destroyed meanwhile.
        auto engine = _engine;
        auto started = engine->start();
        co_await started;
    }
    QCoro::Task<> dispose() override {
        // The registration's disposer calls this without awaiting it. A QCoro task runs at once up
        // to its first suspension, so _engine is read while the starter still exists; afterwards
        // only the local copy is used.
        auto engine = _engine;
        auto disposed = SyncEngineModule::disposeInboundSyncEngine(engine);
        co_await disposed;
    }

private:
    std::shared_ptr<InboundSyncEngine> _engine;
};

// What the engine's parts refer to.
struct HeldParts {
    // Several parts take these by reference, so something has to own them: the migration lambda
    // does, through this shared struct. adapter stands last and is destroyed first, before the dao
    // and the legacy state it was built on.
    std::shared_ptr<SyncMetadataDao> dao;
    std::shared_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<SyncSessionContext> session;
    std::shared_ptr<LegacySyncState> legacy;
    std::shared_ptr<ConnectivityService> connectivityService;
    std::shared_ptr<LegacyLocalStorageMigrationAdapter> adapter;
};

std::shared_ptr<InboundSyncEngine> buildEngine(ServiceLocator& l) {
    auto held = std::make_shared<HeldParts>();
    held->dao = l.get<SyncMetadataDao>();
    held->db = l.get<MarvoSqliteDatabase>();
    held->session = l.get<SyncSessionContext>();
    held->legacy = l.get<LegacySyncState>();
    held->connectivityService = l.get<ConnectivityService>();
    // One metadata repository serves both the legacy adapter and the engine.
    auto metadata = std::make_shared<SyncMetadataRepositoryImpl>(*held->dao, Clock::instance());
    held->adapter = std::make_shared<LegacyLocalStorageMigrationAdapter>(*held->dao, *metadata, *held->legacy);
    SyncEngineModule::InboundParts parts;
    parts.metadata = metadata;
    parts.repository = l.get<InboundSyncRepository>();
    parts.permissions = std::make_shared<SyncPermissionRepositoryImpl>(*held->db, *held->session);
    // ConnectivitySyncConnectivity stores just a reference, which is why held owns the service.
    parts.connectivity = std::make_shared<ConnectivitySyncConnectivity>(*held->connectivityService);
    parts.clock = &Clock::instance();
    parts.timers = &TimerSource::instance();
    // The migration holds the parts, so they live as long as the engine that holds it.
    parts.legacyMigration = [held]() { return held->adapter->migrate(); };
    // The bootstrap runner comes with the bootstrap caches, registered under this name.
    parts.bootstrapRunner = l.isRegistered<ResourceRunner>(QStringLiteral("bootstrap"))
                                ? l.get<ResourceRunner>(QStringLiteral("bootstrap"))
                                : nullptr;
    return SyncEngineModule::inboundSyncEngine(std::move(parts));
}

}  // namespace

void registerInboundSync(ServiceLocator& locator) {
    locator.registerLazySingleton<InboundSyncEngine>(buildEngine);
    locator.registerLazySingleton<InboundSyncStarter>(
        [](ServiceLocator& l) -> std::shared_ptr<InboundSyncStarter> {
            // Without the persistence facade there is nothing to synchronise through.
            if (!l.isRegistered<InboundSyncRepository>()) {
                return std::make_shared<EngineStandIn<InboundSyncStarter>>(QStringLiteral("The inbound sync engine"));
            }
            // A session whose company address is unusable builds no API clients, so no engine
            // either: the session goes on without synchronising, and says why.
            try {
                // The engine's whole build can happen inside this get, facade and API clients
                // included, so an exception from any depth of it lands in the catch.
                return std::make_shared<InboundSessionStarter>(l.get<InboundSyncEngine>());
            } catch (...) {
                Log::e(QStringLiteral("Session: the inbound sync engine could not be built"), std::current_exception());
                return std::make_shared<EngineStandIn<InboundSyncStarter>>(QStringLiteral("The inbound sync engine"));
            }
        },
        {},
        // The session's end has disposed it already (addInboundSyncStop); this covers a scope
        // dropped without an end. Disposing twice does nothing.
        [](InboundSyncStarter& engine) { startDisposal(engine.dispose(), QStringLiteral("Session: inbound")); });
    locator.registerLazySingleton<InboundSyncBloc>(
        [](ServiceLocator& l) {
            // Captured by value below, so the service lives as long as the bloc's callback.
            std::shared_ptr<ConnectivityService> connectivity = l.get<ConnectivityService>();
            return std::make_shared<InboundSyncBloc>(l.get<InboundSyncEngine>(),
                                                     [connectivity] { return connectivity->recheck(); });
        },
        {},
        [](InboundSyncBloc& bloc) { bloc.close(); });
}

namespace {
QCoro::Task<> stopInboundSync(ServiceLocator& l) {
    // Asking for a starter that was not created yet would build the engine just to dispose of it.
    if (!l.isCreated<InboundSyncStarter>()) co_return;
    // Held in the frame so that the starter lives through the await below.
    auto engine = l.get<InboundSyncStarter>();
    auto disposed = engine->dispose();
    co_await disposed;
}
}  // namespace

void addInboundSyncStop(SessionHooks& hooks) {
    hooks.stops.push_back({QStringLiteral("disposing the inbound sync"), stopInboundSync});
}

}  // namespace marvo
