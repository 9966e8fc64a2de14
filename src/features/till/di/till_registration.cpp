/*
 * Tells the session's locator how to build the till's stores and its four ports. The write queue
 * alone is a lazy singleton; the rest are factories, built afresh for each request. Building the
 * ports pulls in the other registrations, and services that a session may lack are fetched with
 * tryGet. tillSessionPorts is the way in for callers and needs registerTill to have run on the
 * scope first.
 */
#include "features/till/di/till_registration.h"

#include <memory>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/network/websocket/websocket_service.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/sync_engine/public/inbound_sync_engine.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_account_calls.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/sale_search_repository_impl.h"
#include "features/till/data/shift_answer_waiter.h"
#include "features/till/data/till_session_lookups.h"
#include "features/till/data/till_session_orders.h"
#include "features/till/data/till_session_references.h"
#include "features/till/data/till_session_shift.h"
#include "features/till/public/company_payment_types_repository.h"
#include "features/till/public/di/till_session_ports.h"
#include "features/till/public/fiscal_transaction_journal.h"
#include "features/till/public/marvo_pay_shops_prefetch.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

void registerTill(ServiceLocator& scope) {
    // One queue for the scope keeps order writes in a single line: the factories below build
    // several SaleDbClient objects, and with a queue each their writes would no longer be ordered
    // against one another.
    scope.registerLazySingleton<OpenOrderWriteQueue>([] { return std::make_shared<OpenOrderWriteQueue>(); });
    scope.registerFactory<SaleDbClient>([](ServiceLocator& l) {
        return std::make_shared<SaleDbClient>(*l.get<MarvoSqliteDatabase>(), *l.get<LocalStorage>(),
                                              *l.get<OpenOrderWriteQueue>(), IdGenerator::instance(), Clock::instance());
    });
    scope.registerFactory<SaleRepositoryImpl>(
        [](ServiceLocator& l) { return std::make_shared<SaleRepositoryImpl>(l.get<SaleDbClient>()); });
    scope.registerFactory<SaleProductLookup>([](ServiceLocator& l) {
        return std::make_shared<SaleProductLookup>(*l.get<MarvoSqliteDatabase>(), *l.get<LocalStorage>());
    });
    scope.registerFactory<SaleSearchRepositoryImpl>([](ServiceLocator& l) {
        return std::make_shared<SaleSearchRepositoryImpl>(l.get<SaleProductLookup>(), *l.get<LocalStorage>());
    });
    scope.registerFactory<SaleReferenceData>([](ServiceLocator& l) {
        // The outbound snapshots are optional: tryGet may yield null, which is passed on as it is.
        return std::make_shared<SaleReferenceData>(*l.get<MarvoSqliteDatabase>(), *l.get<LocalStorage>(),
                                                   l.tryGet<OutboundStatusSnapshots>());
    });
    scope.registerFactory<DiscountLimitRepository>([](ServiceLocator& l) {
        return std::make_shared<DiscountLimitRepository>(*l.get<MarvoSqliteDatabase>(), *l.get<LocalStorage>());
    });
    scope.registerFactory<SaleAccountCalls>([](ServiceLocator& l) {
        return std::make_shared<SaleAccountCalls>(*l.get<CashboxApiClient>(), *l.get<UsersApiClient>(),
                                                  l.get<MarvoSqliteDatabase>()->dao<UserDao>(), *l.get<LocalStorage>());
    });
    // The four ports, made anew on each call over what is registered above and what the session
    // has of payment, synchronisation and feature flags.
    scope.registerFactory<TillSessionPorts>([](ServiceLocator& l) -> std::shared_ptr<TillSessionPorts> {
        // Plain pointers own nothing, so the ports rely on the locator to keep the database and
        // the storage alive while they are in use.
        auto db = l.get<MarvoSqliteDatabase>().get();
        auto storage = l.get<LocalStorage>().get();
        // Fetched once and passed to all four ports; a get at each use would build a separate
        // SaleReferenceData every time.
        auto reference = l.get<SaleReferenceData>();
        auto discountLimits = l.get<DiscountLimitRepository>();
        auto ports = std::make_shared<TillSessionPorts>();
        ports->lookups = std::make_shared<TillSessionLookups>(
            TillSessionLookups::Parts{l.get<SaleProductLookup>(), reference, discountLimits, db, storage});
        // The journal of fiscal transactions, read at the start of a sale to finish a payment the
        // program stopped in.
        std::shared_ptr<FiscalTransactionJournal> fiscalJournal;
        // Without a key-value store the journal stays null, and the orders port is built all the
        // same.
        if (auto keyValues = l.tryGet<KeyValueStore>()) {
            // The journal is built over the store, so the pair holds both together. Members are
            // destroyed in reverse order: the journal goes first, then the hold on the store.
            auto held = std::make_shared<std::pair<std::shared_ptr<KeyValueStore>, FiscalTransactionJournal>>(
                keyValues, FiscalTransactionJournal(*keyValues));
            // The aliasing constructor points at the journal but shares ownership of the whole
            // pair, so a copy of fiscalJournal keeps the store alive too.
            fiscalJournal = std::shared_ptr<FiscalTransactionJournal>(held, &held->second);
        }
        // The repository brings a SaleDbClient of its own and the next argument builds another;
        // the two meet in the shared write queue.
        ports->orders = std::make_shared<TillSessionOrders>(
            TillSessionOrders::Parts{l.get<SaleRepositoryImpl>(), l.get<SaleDbClient>(), db, fiscalJournal, reference});
        // The payment, synchronisation and flag services of the session, where it has them.
        ports->references = std::make_shared<TillSessionReferences>(TillSessionReferences::Parts{
            reference, discountLimits, storage, l.tryGet<CompanyPaymentTypesRepository>(), l.tryGet<MarvoPayShopsPrefetch>(),
            l.tryGet<InboundSyncEngine>(), l.tryGet<FeatureFlagsService>()});
        // Fetched with get, not tryGet. The shift port always receives a waiter here, so its
        // silent fallback is not used on this path.
        auto socket = l.get<WebSocketService>();
        ports->shift = std::make_shared<TillSessionShift>(TillSessionShift::Parts{
            l.get<SaleAccountCalls>(), reference,
            std::make_shared<ShiftAnswerWaiter>(socket->stream(), socket->earlyAnswers(), TimerSource::instance())});
        return ports;
    });
}

// Each call builds a new set of ports with its own shift waiter, so keep the result instead of
// calling again for each use. The returned copy shares ownership of the ports, which therefore
// outlive the temporary bundle.
TillSessionPorts tillSessionPorts(ServiceLocator& scope) {
    return *scope.get<TillSessionPorts>();
}

}  // namespace marvo
