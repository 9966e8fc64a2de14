/*
 * Wires the outbound queue into the service locator as lazy singletons: repository, status reader,
 * engine and the starter that drives the last two. Reader and engine resolve the same repository,
 * so they work on one queue object. The starter brings the reader up before the engine and takes
 * them down in reverse, and its disposal is launched detached.
 */
#include "features/sync_engine/outbound_sync/outbound_engine_registration.h"

#include <QObject>

#include <memory>

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/session/session_engine.h"
#include "features/sync_engine/outbound_sync/data/repositories/outbound_queue_repository_impl.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

namespace marvo {

namespace {

// The connectivity service as the engine sees it: its flag, and each change it publishes.
class ServiceConnectivity final : public OutboundConnectivity {
public:
    explicit ServiceConnectivity(std::shared_ptr<ConnectivityService> service) : _service(std::move(service)) {
        Stream<bool> out = _changes;
        // The context object ties the connection to this adapter: when _context is destroyed Qt
        // drops the connection. The lambda captures a stream copy and not this, so it holds no
        // pointer back to the adapter.
        QObject::connect(_service.get(), &ConnectivityService::changed, &_context, [out](bool online) { out.add(online); });
    }
    [[nodiscard]] bool isOnline() const override { return _service->isOnline(); }
    [[nodiscard]] Stream<bool> changes() const override { return _changes; }

private:
    std::shared_ptr<ConnectivityService> _service;
    QObject _context;
    Stream<bool> _changes;
};

// Holds what the queue repository refers to for as long as it lives.
struct HeldRepository final : OutboundQueueRepositoryImpl {
    // The base is initialised before the member, so both DAOs are fetched from db before it is
    // moved into database.
    explicit HeldRepository(std::shared_ptr<MarvoSqliteDatabase> db)
        : OutboundQueueRepositoryImpl(db->dao<OutboundOperationDao>(), db->dao<OutboundLeaseDao>()), database(std::move(db)) {}
    std::shared_ptr<MarvoSqliteDatabase> database;
};

class OutboundSessionStarter final : public OutboundSyncStarter {
public:
    OutboundSessionStarter(std::shared_ptr<OutboundStatusReader> reader, std::shared_ptr<OutboundSyncEngine> engine)
        : _reader(std::move(reader)), _engine(std::move(engine)) {}
    QCoro::Task<> start() override {
        // Local copies keep both objects alive across the awaits even if the starter is released
        // meanwhile.
        auto reader = _reader;
        auto engine = _engine;
        co_await reader->refresh();
        co_await reader->start();
        // The engine starts only once the reader has refreshed and started; an exception in either
        // step leaves the engine unstarted.
        co_await engine->start();
    }
    QCoro::Task<> dispose() override {
        // These copies matter most here: the locator's disposer passes the starter by reference
        // and does not wait, so the starter may be gone before the awaits finish. QCoro tasks
        // begin running at the call, so the copies are taken in time.
        auto reader = _reader;
        auto engine = _engine;
        // The engine goes first, so the reader is still up while the engine shuts down.
        co_await engine->dispose();
        co_await reader->dispose();
    }

private:
    std::shared_ptr<OutboundStatusReader> _reader;
    std::shared_ptr<OutboundSyncEngine> _engine;
};

}  // namespace

void registerOutboundEngine(ServiceLocator& locator) {
    // The explicit return type converts the pointer to the interface type that is registered, as
    // HeldRepository is local to this file.
    locator.registerLazySingleton<OutboundQueueRepository>([](ServiceLocator& l) -> std::shared_ptr<OutboundQueueRepository> {
        return std::make_shared<HeldRepository>(l.get<MarvoSqliteDatabase>());
    });
    locator.registerLazySingleton<OutboundStatusReader>([](ServiceLocator& l) {
        auto settings = l.get<LocalStorage>();
        // The company id is passed as a callback, so it is looked up in the settings when asked
        // for rather than fixed when the reader is built. The captured pointer keeps the settings
        // alive.
        return std::make_shared<OutboundStatusReader>(l.get<OutboundQueueRepository>(), Clock::instance(),
                                                      [settings] { return settings->companyId(); });
    });
    locator.registerLazySingleton<OutboundSyncEngine>([](ServiceLocator& l) {
        auto settings = l.get<LocalStorage>();
        return OutboundSyncEngine::create(l.get<OutboundQueueRepository>(), OutboundDeliveries{},
                                          std::make_shared<ServiceConnectivity>(l.get<ConnectivityService>()),
                                          [settings] { return settings->companyId(); });
    });
    locator.registerLazySingleton<OutboundSyncStarter>(
        [](ServiceLocator& l) -> std::shared_ptr<OutboundSyncStarter> {
            // Resolving the starter also resolves the reader and the engine, creating whichever
            // does not exist yet.
            return std::make_shared<OutboundSessionStarter>(l.get<OutboundStatusReader>(), l.get<OutboundSyncEngine>());
        },
        {}, [](OutboundSyncStarter& starter) { startDetached(starter.dispose(), QStringLiteral("Session: outbound")); });
}

}  // namespace marvo
