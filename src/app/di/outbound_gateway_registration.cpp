/*
 * Registers the outbound sync gateway together with two services it is built from: the store of
 * legacy outbound data and the moves of orders between shifts. The registrations only record
 * factories; resolving the gateway pulls in the other two and the sync engine's own services.
 * Those must therefore be registered by the first use of the gateway, not by the time this
 * function runs.
 */
#include "app/di/registrations.h"

#include "app/session/legacy_outbound_store.h"
#include "app/session/outbound_sync_gateway.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/legacy_sync_state.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/sync_session_context.h"
#include "database/app_db/app_db.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "features/sync_engine/public/legacy_outbound_migration.h"
#include "features/sync_engine/outbound_sync/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_outbound_local_data_source.h"
#include "features/sync_engine/outbound_sync/data/repositories/customer_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/data/repositories/product_outbound_repository_impl.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_status_reader.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

namespace marvo {

void registerOutboundGateway(ServiceLocator& locator) {
    locator.registerLazySingleton<LegacyOutboundStore>([](ServiceLocator& l) -> std::shared_ptr<LegacyOutboundStore> {
        // Decided when the store is first resolved, and the singleton keeps the outcome. If
        // LegacyIsarStore is registered only after that, later lookups still get
        // NoLegacyOutboundStore.
        if (!l.isRegistered<LegacyIsarStore>()) return std::make_shared<NoLegacyOutboundStore>();
        AppDbLegacyOutboundStore::Parts parts;
        parts.appDb = l.get<AppDB>();
        parts.legacy = l.get<LegacyIsarStore>();
        parts.state = l.get<LegacySyncState>();
        parts.session = l.get<SyncSessionContext>();
        parts.db = l.get<MarvoSqliteDatabase>();
        parts.intents = l.get<OutboundIntentService>();
        auto settings = l.get<LocalStorage>();
        // A function rather than a value, so the user id is read at each call and a change of user
        // after construction is seen.
        parts.userId = [settings] { return settings->userId(); };
        return std::make_shared<AppDbLegacyOutboundStore>(std::move(parts));
    });
    locator.registerLazySingleton<OrderShiftMoves>([](ServiceLocator& l) -> std::shared_ptr<OrderShiftMoves> {
        auto db = l.get<MarvoSqliteDatabase>();
        // The implementation receives a plain reference, which would not keep the database alive,
        // so the shared pointer is handed over beside it.
        return makeHolding<OrderShiftMoves, DatabaseOrderShiftMoves>(db, *db);
    });
    // The last argument is the locator's disposer for the gateway, which ends it through
    // dispose().
    locator.registerLazySingleton<OutboundSyncGateway>(
        [](ServiceLocator& l) {
            OutboundSyncGateway::Parts parts;
            parts.queue = l.get<OutboundOperationDao>();
            parts.engine = l.get<OutboundSyncEngine>();
            parts.reader = l.get<OutboundStatusReader>();
            // Building the gateway also settles the choice between the two legacy stores, if
            // nothing has resolved one before.
            parts.legacy = l.get<LegacyOutboundStore>();
            parts.orders = l.get<OrderShiftMoves>();
            parts.settings = l.get<LocalStorage>();
            // The offer needs only the local data: no client of the company's host is built here.
            auto products = l.get<ProductOutboundLocalDataSource>();
            // The call inside the lambda reaches the free function of that name, not the member
            // being assigned. The captured shared pointer keeps the data source alive as long as
            // the gateway holds the callback.
            parts.productConflictOffer = [products](OutboundOperation operation) {
                return productConflictOffer(*products, std::move(operation));
            };
            auto customers = l.get<CustomerOutboundLocalDataSource>();
            parts.customerConflictOffer = [customers](OutboundOperation operation) {
                return customerConflictOffer(*customers, std::move(operation));
            };
            return std::make_shared<OutboundSyncGateway>(std::move(parts));
        },
        {}, [](OutboundSyncGateway& gateway) { gateway.dispose(); });
}

}  // namespace marvo
