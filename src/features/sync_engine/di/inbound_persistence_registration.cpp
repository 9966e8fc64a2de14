/*
 * Builds the object graph behind the session's InboundSyncRepository and registers it, together
 * with the named bootstrap runner, as lazy singletons. buildFacade collects services from the
 * locator, makes the adapters over them, wires caches and coordinator with raw pointers, and
 * returns the facade through a pointer that owns the whole graph. The runner asks the locator for
 * that facade, so the first request for either one builds it.
 */
#include "features/sync_engine/di/inbound_persistence_registration.h"

#include "core/async/clock.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/sync_session_context.h"
#include "core/local_source/sync_settings_writer.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/company/company_api_client.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/clients/loyalty/loyalty_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/clients/receipts/cheques_api_client.h"
#include "core/network/clients/shops/shops_api_client.h"
#include "core/network/clients/system/system_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/network/http_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/app_paths.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/data/bootstrap/bootstrap_resource_runner.h"
#include "features/sync_engine/inbound_sync/data/cache/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/cache/local_seed_caches.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_local_data_source.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_repository_impl.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"
#include "features/sync_engine/public/legacy_outbound_migration.h"

namespace marvo {

namespace {

// Everything the session's persistence facade works through, owned together: the services it
// borrows from the scopes are held here, so they outlive it.
struct InboundPersistence {
    // Order matters: members are destroyed from last to first, so the facade goes before the
    // coordinator, the caches and the adapters, and the shared services go last. A new member must
    // stand below whatever it refers to.
    std::shared_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<SyncSessionContext> session;
    std::shared_ptr<SyncSettingsWriter> settings;
    std::shared_ptr<SyncMetadataDao> metadataDao;
    std::shared_ptr<WsRpcClient> ws;
    std::shared_ptr<ProductsApiClient> products;
    std::shared_ptr<OrdersApiClient> orders;
    std::shared_ptr<CustomersApiClient> customers;
    std::shared_ptr<DebtsApiClient> debts;
    std::shared_ptr<UsersApiClient> users;
    std::shared_ptr<ShopsApiClient> shops;
    std::shared_ptr<CompanyApiClient> company;
    std::shared_ptr<ChequesApiClient> cheques;
    std::shared_ptr<LoyaltyApiClient> loyalty;
    std::shared_ptr<CashboxApiClient> cashboxes;
    std::shared_ptr<ApplicationsApiClient> applications;
    std::shared_ptr<SystemApiClient> system;
    std::shared_ptr<PriceTagApiClient> priceTags;
    // Stays null when no legacy store is registered.
    std::shared_ptr<LegacyIsarStore> legacy;
    // One HTTP service for two uses: cache chunks and the coordinator's images.
    std::unique_ptr<HttpService> downloads;
    std::unique_ptr<SyncMetadataRepositoryImpl> metadata;
    std::unique_ptr<LocalStorageSyncSettingsFacts> facts;
    std::unique_ptr<SystemDeviceIdReader> deviceIds;
    std::unique_ptr<InboundSyncLocalDataSource> local;
    std::unique_ptr<LocalProductCacheDataSource> productSeeds;
    std::unique_ptr<LocalOrderCacheDataSource> orderSeeds;
    std::unique_ptr<LocalCustomerCacheDataSource> customerSeeds;
    std::unique_ptr<InboundCacheDataSource> caches;
    std::unique_ptr<InboundSyncPersistenceCoordinator> coordinator;
    std::unique_ptr<InboundSyncRepositoryImpl> facade;
};

// Chunk files may come from the back office's own host only.
ChunkUrlPolicy chunkPolicy(ApiUrls& urls) {
    // Without an address only the chunk downloads are lost; letting the exception out would make
    // the whole facade fail to build.
    try {
        return ChunkUrlPolicy(urls.baseUrlFor());
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("inbound sync: no back-office address for cache chunks; every chunk is refused"), e);
        return ChunkUrlPolicy();
    }
}

// The steps follow the dependencies: locator services first, then the adapters that dereference
// them, then caches, coordinator and facade. If a step throws, p releases what was gathered so
// far.
std::shared_ptr<InboundSyncRepository> buildFacade(ServiceLocator& l) {
    auto p = std::make_shared<InboundPersistence>();
    p->db = l.get<MarvoSqliteDatabase>();
    p->storage = l.get<LocalStorage>();
    p->session = l.get<SyncSessionContext>();
    p->settings = l.get<SyncSettingsWriter>();
    p->metadataDao = l.get<SyncMetadataDao>();
    p->ws = l.get<WsRpcClient>();
    p->products = l.get<ProductsApiClient>();
    p->orders = l.get<OrdersApiClient>();
    p->customers = l.get<CustomersApiClient>();
    p->debts = l.get<DebtsApiClient>();
    p->users = l.get<UsersApiClient>();
    p->shops = l.get<ShopsApiClient>();
    p->company = l.get<CompanyApiClient>();
    p->cheques = l.get<ChequesApiClient>();
    p->loyalty = l.get<LoyaltyApiClient>();
    p->cashboxes = l.get<CashboxApiClient>();
    p->applications = l.get<ApplicationsApiClient>();
    p->system = l.get<SystemApiClient>();
    p->priceTags = l.get<PriceTagApiClient>();
    // This store is optional, hence the check before get; the lookups above are made without one.
    if (l.isRegistered<LegacyIsarStore>()) p->legacy = l.get<LegacyIsarStore>();
    p->downloads = std::make_unique<HttpService>(*l.get<ApiTransportFactory>());
    p->metadata = std::make_unique<SyncMetadataRepositoryImpl>(*p->metadataDao, Clock::instance());
    p->facts = std::make_unique<LocalStorageSyncSettingsFacts>(*p->storage);
    p->deviceIds = std::make_unique<SystemDeviceIdReader>();
    // The DAOs come from the database by reference and are not owned here, so p->db has to live as
    // long as this source.
    p->local = std::make_unique<InboundSyncLocalDataSource>(p->db->dao<ProductDao>(), p->db->dao<OrderDao>(),
                                                            p->db->dao<CustomerDao>());
    // The lambda below captures this plain pointer, which p->session keeps valid. Capturing p
    // instead could make the struct own itself through its seed sources, and it would then never
    // be freed.
    auto* session = p->session.get();
    // Passed as a function, so the company id is read from the session at the time of the call and
    // not fixed while the graph is built.
    auto company = [session] { return session->companyId(); };
    auto seedBase = [] { return AppPaths::appDataDir(); };
    p->productSeeds = std::make_unique<LocalProductCacheDataSource>(company, seedBase);
    p->orderSeeds = std::make_unique<LocalOrderCacheDataSource>(company, seedBase);
    p->customerSeeds = std::make_unique<LocalCustomerCacheDataSource>(company, seedBase);

    // A bundle of borrowed pointers: the objects belong to p, and moving the bundle below
    // transfers no ownership of them.
    InboundCacheDataSource::Services caches;
    caches.ws = p->ws.get();
    caches.chunks = p->downloads.get();
    caches.products = p->products.get();
    caches.orders = p->orders.get();
    caches.customers = p->customers.get();
    caches.local = p->local.get();
    caches.productSeeds = p->productSeeds.get();
    caches.orderSeeds = p->orderSeeds.get();
    caches.customerSeeds = p->customerSeeds.get();
    // ApiUrls is needed for this one call, so it is not kept in the struct.
    caches.chunkUrls = chunkPolicy(*l.get<ApiUrls>());
    p->caches = std::make_unique<InboundCacheDataSource>(std::move(caches));

    InboundSyncPersistenceCoordinator::Services s;
    s.session = p->session.get();
    s.products = p->products.get();
    s.orders = p->orders.get();
    s.customers = p->customers.get();
    s.debts = p->debts.get();
    s.clientDebts = &p->db->dao<ClientDebtDao>();
    s.productDao = &p->db->dao<ProductDao>();
    s.db = p->db.get();
    s.settings = p->settings.get();
    s.settingsFacts = p->facts.get();
    s.metadata = p->metadata.get();
    s.images = p->downloads.get();
    s.users = p->users.get();
    s.shops = p->shops.get();
    s.company = p->company.get();
    s.cheques = p->cheques.get();
    s.loyalty = p->loyalty.get();
    s.cashboxes = p->cashboxes.get();
    s.applications = p->applications.get();
    s.system = p->system.get();
    s.priceTags = p->priceTags.get();
    s.deviceIds = p->deviceIds.get();
    // Null when no legacy store is registered, and passed on like that.
    s.legacy = p->legacy.get();
    p->coordinator = std::make_unique<InboundSyncPersistenceCoordinator>(s);
    p->facade = std::make_unique<InboundSyncRepositoryImpl>(*p->coordinator, *p->local, *p->caches);
    // Read before the move in the next statement, because p is empty after it.
    InboundSyncRepository* facade = p->facade.get();
    // The aliasing constructor: the result points at the facade but counts references on the
    // struct. When the last holder lets go, the facade, its adapters and the struct's shares in
    // the services are released together.
    return std::shared_ptr<InboundSyncRepository>(std::move(p), facade);
}

}  // namespace

void registerInboundPersistence(ServiceLocator& locator) {
    locator.registerLazySingleton<InboundSyncRepository>(buildFacade);
    // The name given at the end must match the one buildEngine looks up; under another name the
    // engine would get a null runner.
    locator.registerLazySingleton<ResourceRunner>(
        [](ServiceLocator& l) -> std::shared_ptr<ResourceRunner> {
            // dao stands first, so it is destroyed after the repository that was built on it.
            struct HeldMetadata {
                std::shared_ptr<SyncMetadataDao> dao;
                SyncMetadataRepositoryImpl repository;
            };
            auto dao = l.get<SyncMetadataDao>();
            auto held = std::make_shared<HeldMetadata>(HeldMetadata{dao, SyncMetadataRepositoryImpl(*dao, Clock::instance())});
            // Aliasing as in buildFacade: the runner sees only the repository interface, yet its
            // pointer keeps the dao alive too.
            auto metadata = std::shared_ptr<SyncMetadataRepository>(held, &held->repository);
            // The runner shares the session's facade but gets a metadata repository of its own,
            // apart from those made in buildFacade and buildEngine.
            return std::make_shared<BootstrapResourceRunner>(l.get<InboundSyncRepository>(), std::move(metadata),
                                                             Clock::instance(), TimerSource::instance());
        },
        QStringLiteral("bootstrap"));
}

}  // namespace marvo
