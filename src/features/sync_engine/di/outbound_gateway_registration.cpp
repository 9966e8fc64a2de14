/*
 * Registers what the rest of the application uses to look at and act on the outbound queue. Status
 * flows one way: the reader's snapshots are translated from the outbound namespace's types into
 * the shared ones, both for a single read and for the stream. The gateway gathers the queue,
 * engine, reader, legacy store and shift moves into one object, plus two functions that prepare
 * conflict offers. The factories lean on types registered by registerOutboundEngine, so both
 * registrations must be in place before the first of these is resolved.
 */
#include "features/sync_engine/di/outbound_gateway_registration.h"

#include "core/di/holding.h"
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
#include "features/sync_engine/outbound_sync/migration/legacy_outbound_store.h"
#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "shared/domain/outbound_status.h"

namespace marvo {
namespace {

// Maps between two enums of the same name, one in the outbound namespace and one shared with the
// screens. The switch has no default, so compilers that check enum switches can warn when a new
// state is left out.
OutboundEntityStatus shownStatus(outbound::OutboundEntityStatus status) {
    switch (status) {
        case outbound::OutboundEntityStatus::notQueued: return OutboundEntityStatus::notQueued;
        case outbound::OutboundEntityStatus::synced: return OutboundEntityStatus::synced;
        case outbound::OutboundEntityStatus::sending: return OutboundEntityStatus::sending;
        case outbound::OutboundEntityStatus::blocked: return OutboundEntityStatus::blocked;
        case outbound::OutboundEntityStatus::blockedByConflict: return OutboundEntityStatus::blockedByConflict;
        case outbound::OutboundEntityStatus::failed: return OutboundEntityStatus::failed;
    }
    // Reached for a value outside the listed states, which is then shown as an entity that was not
    // queued.
    return OutboundEntityStatus::notQueued;
}

// The screens' picture of the queue: each entity's delivery state and the refused products' codes.
OutboundStatusSnapshot shownSnapshot(const outbound::OutboundStatusSnapshot& queue) {
    OutboundStatusSnapshot shown;
    for (const auto& [key, status] : queue.entityStatuses) shown.set(key.kind, key.id, shownStatus(status));
    // Refusal codes are stored by id alone, without the kind. The filter keeps another entity's
    // code from landing under a product's id: a code for product 7 is kept under 7, while one for
    // a customer 7 is dropped.
    for (const auto& [key, code] : queue.refusalCodes)
        if (key.kind == OutboundEntityKind::product) shown.refusalCodes.insert(key.id, code);
    return shown;
}

// What the screens read of the outbound queue (the sales history's delivery tabs, the exit from the
// shift, the dashboard's counts, the status badges): the session's status reader, as it stands.
class ReaderStatusSnapshots final : public OutboundStatusSnapshots {
public:
    explicit ReaderStatusSnapshots(std::shared_ptr<OutboundStatusReader> reader) : _reader(std::move(reader)) {}
    // Translated anew on each call from what the reader holds at that moment; nothing is cached
    // here.
    [[nodiscard]] OutboundStatusSnapshot current() const override { return shownSnapshot(_reader->read()); }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override {
        // The mapping function captures nothing, so the stream it returns does not depend on this
        // object staying alive.
        return _reader->snapshots().map([](const outbound::OutboundStatusSnapshot& queue) { return shownSnapshot(queue); });
    }

private:
    std::shared_ptr<OutboundStatusReader> _reader;
};

}  // namespace

void registerOutboundGateway(ServiceLocator& locator) {
    locator.registerLazySingleton<OutboundStatusSnapshots>([](ServiceLocator& l) -> std::shared_ptr<OutboundStatusSnapshots> {
        return std::make_shared<ReaderStatusSnapshots>(l.get<OutboundStatusReader>());
    });
    locator.registerLazySingleton<LegacyOutboundStore>([](ServiceLocator& l) -> std::shared_ptr<LegacyOutboundStore> {
        // Decided once, when the store is first resolved: without a registered LegacyIsarStore the
        // session gets the empty implementation, and callers need no null check. The legacy store
        // therefore has to be registered before that moment.
        if (!l.isRegistered<LegacyIsarStore>()) return std::make_shared<NoLegacyOutboundStore>();
        AppDbLegacyOutboundStore::Parts parts;
        parts.appDb = l.get<AppDB>();
        parts.legacy = l.get<LegacyIsarStore>();
        parts.state = l.get<LegacySyncState>();
        parts.session = l.get<SyncSessionContext>();
        parts.db = l.get<MarvoSqliteDatabase>();
        parts.intents = l.get<OutboundIntentService>();
        auto settings = l.get<LocalStorage>();
        // Read from the settings at each call, so the store sees the user id of that moment and
        // not the one at construction.
        parts.userId = [settings] { return settings->userId(); };
        return std::make_shared<AppDbLegacyOutboundStore>(std::move(parts));
    });
    locator.registerLazySingleton<OrderShiftMoves>([](ServiceLocator& l) -> std::shared_ptr<OrderShiftMoves> {
        auto db = l.get<MarvoSqliteDatabase>();
        // The implementation works on a plain reference to the database, so the owning pointer is
        // handed over beside it.
        return makeHolding<OrderShiftMoves, DatabaseOrderShiftMoves>(db, *db);
    });
    locator.registerLazySingleton<OutboundSyncGateway>(
        [](ServiceLocator& l) {
            // Resolving the gateway pulls in the engine and the reader too, though it starts
            // neither; that is left to the OutboundSyncStarter.
            OutboundSyncGateway::Parts parts;
            parts.queue = l.get<OutboundOperationDao>();
            parts.engine = l.get<OutboundSyncEngine>();
            parts.reader = l.get<OutboundStatusReader>();
            parts.legacy = l.get<LegacyOutboundStore>();
            parts.orders = l.get<OrderShiftMoves>();
            parts.settings = l.get<LocalStorage>();
            // The offer needs only the local data: no client of the company's host is built here.
            auto products = l.get<ProductOutboundLocalDataSource>();
            // Inside the lambda the name means the free function, not the field being assigned.
            // The data source is captured by shared pointer and so stays valid as long as the
            // gateway keeps the function.
            parts.productConflictOffer = [products](OutboundOperation operation) {
                return productConflictOffer(*products, std::move(operation));
            };
            auto customers = l.get<CustomerOutboundLocalDataSource>();
            // Built like the product offer, over the same local data source that the customer
            // repository uses for its deliveries.
            parts.customerConflictOffer = [customers](OutboundOperation operation) {
                return customerConflictOffer(*customers, std::move(operation));
            };
            return std::make_shared<OutboundSyncGateway>(std::move(parts));
        },
        {}, [](OutboundSyncGateway& gateway) { gateway.dispose(); });
}

}  // namespace marvo
