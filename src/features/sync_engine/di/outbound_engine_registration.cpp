/*
 * Wires a session's outbound side into the service locator: the repositories that deliver queued
 * operations, the queue, the status reader, the engine and the starter that runs them. The engine
 * sends through three lanes, products in batches, entities and transactions. Behind each lane
 * stands a thin proxy that fetches the real repository from one shared DeferredDeliveries, which
 * builds the set on first use. Objects that work on plain references to clients or the database
 * are made with makeHeld, which keeps those alive as long as the object. The starter brings the
 * reader up before the engine and takes the two down in reverse.
 */
#include "features/sync_engine/di/outbound_engine_registration.h"

#include <QObject>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/outbound_lease_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/logs/logs_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/product_import/product_import_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/session/session_engine.h"
#include "features/sync_engine/outbound_sync/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/outbound_sync/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_import_remote_data_source.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_outbound_local_data_source.h"
#include "features/sync_engine/outbound_sync/data/repositories/customer_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/data/repositories/order_outbound_repository_impl.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "features/sync_engine/outbound_sync/data/repositories/outbound_queue_repository_impl.h"
#include "features/sync_engine/outbound_sync/data/repositories/product_import_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/data/repositories/product_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

namespace marvo {

namespace {

// The connectivity service as the engine sees it: its flag, and each change it publishes.
class ServiceConnectivity final : public OutboundConnectivity {
public:
    // The signal is connected with _context as receiver, so Qt drops the connection when this
    // object goes. The slot captures a copy of the stream instead of this, and relies on that copy
    // feeding the listeners of _changes.
    explicit ServiceConnectivity(std::shared_ptr<ConnectivityService> service) : _service(std::move(service)) {
        Stream<bool> out = _changes;
        QObject::connect(_service.get(), &ConnectivityService::changed, &_context, [out](bool online) { out.add(online); });
    }
    [[nodiscard]] bool isOnline() const override { return _service->isOnline(); }
    [[nodiscard]] Stream<bool> changes() const override { return _changes; }

private:
    std::shared_ptr<ConnectivityService> _service;
    // Declared after _service, so it is destroyed first: the connection ends before this object
    // gives up its share of the service.
    QObject _context;
    Stream<bool> _changes;
};

// Holds what the queue repository refers to for as long as it lives.
struct HeldRepository final : OutboundQueueRepositoryImpl {
    // Bases are initialised before members, so both DAOs are taken from db before the move empties
    // it.
    explicit HeldRepository(std::shared_ptr<MarvoSqliteDatabase> db)
        : OutboundQueueRepositoryImpl(db->dao<OutboundOperationDao>(), db->dao<OutboundLeaseDao>()), database(std::move(db)) {}
    std::shared_ptr<MarvoSqliteDatabase> database;
};

// An object built over others that must outlive it: one block holds both, the pointer owns it.
template <typename T, typename... Args>
std::shared_ptr<T> makeHeld(std::shared_ptr<const void> builtOver, Args&&... args) {
    // Member order matters here: builtOver is declared first, so it is destroyed last, and object
    // can still use its references in its own destructor. Swapping the two would release the
    // dependencies while object still stands on them.
    struct Held {
        Held(std::shared_ptr<const void> over, Args&&... a) : builtOver(std::move(over)), object(std::forward<Args>(a)...) {}
        std::shared_ptr<const void> builtOver;
        T object;
    };
    auto held = std::make_shared<Held>(std::move(builtOver), std::forward<Args>(args)...);
    // Aliasing constructor: the result points at object but shares ownership of the whole Held.
    // Callers see a plain shared_ptr<T>, and the last copy to go frees the object and then its
    // hold on the dependencies.
    return std::shared_ptr<T>(held, &held->object);
}

// Packs several shared pointers into one owner that fits makeHeld's single builtOver argument.
// Erasing the type to const void loses nothing, because the control block remembers how to destroy
// the tuple and so release each pointer in it.
template <typename... P>
std::shared_ptr<const void> together(P... kept) {
    return std::make_shared<const std::tuple<P...>>(std::move(kept)...);
}

// Runs the reader and the engine as one unit. Both methods are coroutines that may outlast the
// starter itself, since the scope's disposer starts dispose() and does not wait for it.
class OutboundSessionStarter final : public OutboundSyncStarter {
public:
    OutboundSessionStarter(std::shared_ptr<OutboundStatusReader> reader, std::shared_ptr<OutboundSyncEngine> engine)
        : _reader(std::move(reader)), _engine(std::move(engine)) {}
    QCoro::Task<> start() override {
        // Copied into the coroutine frame before the first suspension. After that the code no
        // longer touches this, so the starter may be destroyed while a step is still pending.
        auto reader = _reader;
        auto engine = _engine;
        // The steps run strictly one after another, and an exception in one skips the rest: if
        // refresh() throws, neither the reader nor the engine is started.
        co_await reader->refresh();
        co_await reader->start();
        co_await engine->start();
    }
    QCoro::Task<> dispose() override {
        auto reader = _reader;
        auto engine = _engine;
        // The engine goes first so that the reader is still running while the engine winds down.
        // If this step throws, the reader's dispose() is not reached.
        co_await engine->dispose();
        co_await reader->dispose();
    }

private:
    std::shared_ptr<OutboundStatusReader> _reader;
    std::shared_ptr<OutboundSyncEngine> _engine;
};

// The deliveries of the session, over its REST clients, its websocket answers and the stores.
// Each holds what it was built over for as long as it lives.
void registerOutboundDeliveries(ServiceLocator& locator) {
    locator.registerLazySingleton<OrderOutboundRemoteDataSource>([](ServiceLocator& l) {
        auto orders = l.get<OrdersApiClient>();
        auto logs = l.get<LogsApiClient>();
        auto rpc = l.get<WsRpcClient>();
        auto session = l.get<SyncSessionContext>();
        // The data source gets four plain references, and the tuple from together() adds one owner
        // to each of the four objects behind them. They stay alive until the last pointer to the
        // data source is dropped, even if the locator lets go earlier.
        return makeHeld<OrderOutboundRemoteDataSource>(together(orders, logs, rpc, session), *orders, *logs, *rpc, *session);
    });
    locator.registerLazySingleton<OrderOutboundRepositoryImpl>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        // The database is held because the DAOs come from it. The remote data source is passed as
        // a shared pointer and needs no place beside it.
        return makeHeld<OrderOutboundRepositoryImpl>(db, db->dao<OrderDao>(), db->dao<OutboundOperationDao>(),
                                                     l.get<OrderOutboundRemoteDataSource>());
    });
    locator.registerLazySingleton<CustomerOutboundLocalDataSource>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        return makeHeld<CustomerOutboundLocalDataSource>(db, *db);
    });
    locator.registerLazySingleton<CustomerOutboundRepositoryImpl>([](ServiceLocator& l) {
        auto api = l.get<CustomersApiClient>();
        auto rpc = l.get<WsRpcClient>();
        return makeHeld<CustomerOutboundRepositoryImpl>(together(api, rpc), *api, *rpc,
                                                        l.get<CustomerOutboundLocalDataSource>(), Clock::instance());
    });
    locator.registerLazySingleton<ProductImportRemoteDataSource>([](ServiceLocator& l) {
        auto api = l.get<ProductImportApiClient>();
        auto rpc = l.get<WsRpcClient>();
        auto products = l.get<ProductsApiClient>();
        // The products client goes in as a raw pointer, which owns nothing, so its entry in
        // together() is what keeps it valid.
        return makeHeld<ProductImportRemoteDataSource>(together(api, rpc, products), *api, *rpc, products.get());
    });
    locator.registerLazySingleton<ProductOutboundLocalDataSource>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        return makeHeld<ProductOutboundLocalDataSource>(db, *db);
    });
    locator.registerLazySingleton<ProductOutboundRepositoryImpl>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        return makeHeld<ProductOutboundRepositoryImpl>(db, db->dao<ProductDao>(), l.get<ProductImportRemoteDataSource>(),
                                                       l.get<ProductOutboundLocalDataSource>(), Clock::instance());
    });
    locator.registerLazySingleton<ProductImportOutboundRepositoryImpl>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        return makeHeld<ProductImportOutboundRepositoryImpl>(db, db->dao<ProductImportDao>(), db->dao<ProductDao>(),
                                                             l.get<ProductImportRemoteDataSource>());
    });
    // The one entry through which the session's features queue what they change.
    locator.registerLazySingleton<OutboundIntentService>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        auto session = l.get<SyncSessionContext>();
        auto settings = l.get<LocalStorage>();
        // The user id is passed as a function, so it is read from the settings when the service
        // asks for it and not frozen at construction. Operation ids are random UUIDs written
        // without braces.
        return makeHeld<OutboundIntentService>(
            together(db, session, settings), *db, *session,
            OutboundIntentFactory(Clock::instance(), [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
            [settings] { return settings->userId(); });
    });
}

// Resolves the real repositories and sorts operation kinds into lanes. Resolving them also builds
// the REST clients they stand on, so this can throw, and it is called through DeferredDeliveries
// for that reason. A new operation kind needs an add() on the router of its lane.
OutboundDeliveries deliveriesOf(ServiceLocator& l) {
    auto orders = l.get<OrderOutboundRepositoryImpl>();
    auto transactions = std::make_shared<OutboundKindRouter>();
    transactions->add(OutboundOperationKind::orderCreate, orders);
    transactions->add(OutboundOperationKind::orderEdit, orders);
    transactions->add(OutboundOperationKind::orderDelete, orders);
    auto entities = std::make_shared<OutboundKindRouter>();
    // Log uploads travel in the entities lane but are sent by the order repository, so that one
    // object serves both routers.
    entities->add(OutboundOperationKind::eposLogUpload, orders);
    entities->add(OutboundOperationKind::customerCreate, l.get<CustomerOutboundRepositoryImpl>());
    entities->add(OutboundOperationKind::productImportAccept, l.get<ProductImportOutboundRepositoryImpl>());
    // Positional: products, entities, transactions. The last two have the same type, so the
    // compiler would not notice if they were swapped, although they are created above in the other
    // order.
    return OutboundDeliveries{l.get<ProductOutboundRepositoryImpl>(), entities, transactions};
}

// The session's deliveries, made at the first send. Their REST clients are addressed at the
// company's host, which a resumed session may not know (or may hold as an unusable name) when it
// begins: the engine is built and started all the same, and a send that cannot build them is a
// transport failure, retried later. The session scope is on top while its engine sends.
class DeferredDeliveries {
public:
    explicit DeferredDeliveries(ServiceLocator& locator) : _locator(locator) {}
    // Throws what building them throws; the next call tries again.
    const OutboundDeliveries& get() {
        // _made is set after deliveriesOf() has returned, so a throw leaves it empty and the next
        // call starts over. Once set it is reused for the life of this object.
        if (!_made) _made = deliveriesOf(_locator);
        return *_made;
    }
    // Calls get() first, so the whole set has to be buildable even though one repository is
    // wanted. A failure in the order clients, which are resolved first, therefore surfaces here
    // too.
    std::shared_ptr<CustomerOutboundRepositoryImpl> customers() {
        get();
        return _locator.get<CustomerOutboundRepositoryImpl>();
    }
    std::shared_ptr<ProductOutboundRepositoryImpl> products() {
        get();
        return _locator.get<ProductOutboundRepositoryImpl>();
    }

private:
    // A plain reference: the locator has to outlive the engine, whose lanes and conflict resolvers
    // share this object.
    ServiceLocator& _locator;
    std::optional<OutboundDeliveries> _made;
};

// Stands in for one lane of OutboundDeliveries, chosen by pointer to member. With
// &OutboundDeliveries::entities, a send goes to the entities router, which passes it on by the
// operation's kind.
class DeferredDelivery final : public OutboundDelivery {
public:
    using Lane = std::shared_ptr<OutboundDelivery> OutboundDeliveries::*;
    DeferredDelivery(std::shared_ptr<DeferredDeliveries> all, Lane lane, std::chrono::milliseconds worstCase)
        : _all(std::move(all)), _lane(lane), _worstCase(worstCase) {}
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return _worstCase; }
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override {
        // Validation needs the real repository as well, so it too can fail because the deliveries
        // cannot be built.
        auto target = (_all->get().*_lane);
        auto checked = target->validate(std::move(operation));
        co_return co_await checked;
    }
    QCoro::Task<OutboundSendOutcome> send(OutboundOperation operation) override {
        // Runs inside the coroutine, so an exception from building the deliveries is stored in the
        // task and reaches the caller at co_await, not at the call. The copied pointer keeps the
        // target alive while the send is suspended.
        auto target = (_all->get().*_lane);
        auto sent = target->send(std::move(operation));
        co_return co_await sent;
    }

private:
    std::shared_ptr<DeferredDeliveries> _all;
    Lane _lane;
    std::chrono::milliseconds _worstCase;
};

class DeferredBatchDelivery final : public OutboundBatchDelivery {
public:
    explicit DeferredBatchDelivery(std::shared_ptr<DeferredDeliveries> all) : _all(std::move(all)) {}
    // A constant of the class, answered without building the deliveries, so it can be asked for
    // before the company's host is known.
    [[nodiscard]] std::chrono::milliseconds worstCaseSend() const override { return ProductOutboundRepositoryImpl::worstCase; }
    QCoro::Task<std::vector<OutboundSendOutcome>> sendBatch(std::vector<OutboundOperation> operations) override {
        auto target = _all->get().products;
        auto sent = target->sendBatch(std::move(operations));
        co_return co_await sent;
    }
    QCoro::Task<std::optional<OutboundBatchPlan>> plan(std::vector<OutboundOperation> operations) override {
        // As in sendBatch(), the repository is copied into the frame before the wait, and a
        // failure to build it comes out of the awaited task.
        auto target = _all->get().products;
        auto planned = target->plan(std::move(operations));
        co_return co_await planned;
    }

private:
    std::shared_ptr<DeferredDeliveries> _all;
};

}  // namespace

// The factories run when their type is first asked for, so the order of registrations in here is
// free. What they look up has to be registered by the time of that first request.
void registerOutboundEngine(ServiceLocator& locator) {
    registerOutboundDeliveries(locator);
    locator.registerLazySingleton<OutboundQueueRepository>([](ServiceLocator& l) -> std::shared_ptr<OutboundQueueRepository> {
        return std::make_shared<HeldRepository>(l.get<MarvoSqliteDatabase>());
    });
    locator.registerLazySingleton<OutboundStatusReader>([](ServiceLocator& l) {
        auto settings = l.get<LocalStorage>();
        return std::make_shared<OutboundStatusReader>(l.get<OutboundQueueRepository>(), Clock::instance(),
                                                      [settings] { return settings->companyId(); });
    });
    locator.registerLazySingleton<OutboundSyncEngine>([](ServiceLocator& l) {
        auto settings = l.get<LocalStorage>();
        // One instance is shared by the three lanes and both conflict resolvers, so the deliveries
        // are built once for all of them.
        auto deferred = std::make_shared<DeferredDeliveries>(l);
        // The same positional order as in deliveriesOf(). The entities lane mixes three
        // repositories and reports the longest of their limits: with 20, 45 and 30 seconds it
        // would answer 45. A repository added to that router belongs in this max() too.
        OutboundDeliveries lanes{
            std::make_shared<DeferredBatchDelivery>(deferred),
            std::make_shared<DeferredDelivery>(
                deferred, &OutboundDeliveries::entities,
                std::max({OrderOutboundRepositoryImpl::worstCase, CustomerOutboundRepositoryImpl::worstCase,
                          ProductImportOutboundRepositoryImpl::worstCase})),
            std::make_shared<DeferredDelivery>(deferred, &OutboundDeliveries::transactions,
                                               OrderOutboundRepositoryImpl::worstCase)};
        auto engine = OutboundSyncEngine::create(l.get<OutboundQueueRepository>(), std::move(lanes),
                                                 std::make_shared<ServiceConnectivity>(l.get<ConnectivityService>()),
                                                 [settings] { return settings->companyId(); });
        // The lambda is a coroutine, and its captures live in the closure, not in the frame. It
        // therefore uses deferred before the first suspension and afterwards relies on its local
        // customers pointer; keep that order when changing it.
        engine->setCustomerConflictResolver(
            [deferred](OutboundOperation operation, CustomerConflictResolution resolution) -> QCoro::Task<OutboundOperation> {
                auto customers = deferred->customers();
                auto resolved = customers->resolveConflict(std::move(operation), resolution);
                co_return co_await resolved;
            });
        engine->setProductConflictResolver(
            [deferred](OutboundOperation operation, ProductConflictDecision decision) -> QCoro::Task<OutboundOperation> {
                auto products = deferred->products();
                auto resolved = products->resolveConflict(std::move(operation), std::move(decision));
                co_return co_await resolved;
            });
        return engine;
    });
    // Resolving the starter also creates the reader and the engine, but nothing runs until
    // start(). The disposer cannot wait, so it hands the dispose() task to startDisposal, and that
    // task carries its own pointers to both.
    locator.registerLazySingleton<OutboundSyncStarter>(
        [](ServiceLocator& l) -> std::shared_ptr<OutboundSyncStarter> {
            return std::make_shared<OutboundSessionStarter>(l.get<OutboundStatusReader>(), l.get<OutboundSyncEngine>());
        },
        {}, [](OutboundSyncStarter& starter) { startDisposal(starter.dispose(), QStringLiteral("Session: outbound")); });
}

}  // namespace marvo
