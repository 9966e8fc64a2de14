/*
 * Registers two lazy singletons: the company payment types and the payment repository. Nothing is
 * built until first requested; the factory then fetches the shared services and constructs the
 * repository together with its private helpers in one allocation. The caller receives a pointer to
 * the repository alone, yet that pointer keeps the helpers and the shared services alive.
 */
#include "features/payment/di/payment_registration.h"

#include "core/di/holding.h"
#include "core/di/http_client_names.h"
#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/async/timer_source.h"
#include "core/config/env_config.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/api_urls.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/http/http_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/payment/data/company_payment_types_repository_impl.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/payment/data/make_payment_repository_impl.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "features/till/public/fiscal_transaction_journal.h"

namespace marvo {

namespace {

// Everything the payment repository stands on that nobody else needs, made in order and held
// together with it.
struct PaymentData {
    // Initialisers run in the order the members are declared, whatever order is written here. The
    // user id is read through the lambda whenever it is called, so it is not fixed at
    // construction; the lambda refers to the storage object itself, which must outlive this
    // struct.
    PaymentData(MarvoSqliteDatabase& db, LocalStorage& storage, KeyValueStore& keyValues, const SyncSessionContext& session,
                HttpClient& eposHttp, const ApiUrls& urls, const EnvConfig& env, OrdersApiClient& orders)
        : intents(db, session,
                  OutboundIntentFactory(Clock::instance(), [] { return IdGenerator::instance().newId(); }),
                  [&storage] { return storage.userId(); }),
          client(db, storage, intents, Clock::instance(), IdGenerator::instance()),
          epos(eposHttp, urls, eposTokenFrom(env)),
          journal(keyValues),
          repository(client, epos, journal, orders, storage, TimerSource::instance()) {}

    // Keep this order: the client takes the intents, and the repository takes the client, epos and
    // journal. Destruction runs in reverse, so the repository goes before what it refers to.
    OutboundIntentService intents;
    MakePaymentDbClient client;
    EposTransactionsApiClient epos;
    FiscalTransactionJournal journal;
    MakePaymentRepositoryImpl repository;
};

}  // namespace

void registerPayment(ServiceLocator& locator) {
    locator.registerLazySingleton<CompanyPaymentTypesRepository>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        return makeHolding<CompanyPaymentTypesRepository, CompanyPaymentTypesRepositoryImpl>(
            db, db->dao<CompanyPaymentTypeDao>(), db->dao<CashboxDao>());
    });
    locator.registerLazySingleton<MakePaymentRepository>([](ServiceLocator& l) -> std::shared_ptr<MakePaymentRepository> {
        auto db = l.get<MarvoSqliteDatabase>();
        auto storage = l.get<LocalStorage>();
        auto keyValues = l.get<KeyValueStore>();
        auto session = l.get<SyncSessionContext>();
        // Asks for the HTTP client registered under the epos name, not the unnamed one.
        auto eposHttp = l.get<HttpClient>(instanceName<EposClient>());
        auto urls = l.get<ApiUrls>();
        auto env = l.get<EnvConfig>();
        auto orders = l.get<OrdersApiClient>();
        struct Holding {
            Holding(std::shared_ptr<const void> over, MarvoSqliteDatabase& d, LocalStorage& s, KeyValueStore& k,
                    const SyncSessionContext& c, HttpClient& h, const ApiUrls& u, const EnvConfig& e, OrdersApiClient& o)
                : builtOver(std::move(over)), data(d, s, k, c, h, u, e, o) {}
            // Declared before data so that it is destroyed after it; the shared services must
            // still exist while the repository and its helpers are torn down.
            std::shared_ptr<const void> builtOver;
            // Constructed in place and never moved, because its members refer to one another by
            // address.
            PaymentData data;
        };
        // The dereferenced services are passed on as plain references, so the bundle in the first
        // argument carries the ownership.
        auto holding = std::make_shared<Holding>(together(db, storage, keyValues, session, eposHttp, urls, env, orders), *db,
                                                 *storage, *keyValues, *session, *eposHttp, *urls, *env, *orders);
        // The aliasing constructor shares ownership of the whole holder while pointing at the
        // repository inside it. A pointer made from the repository's address alone would try to
        // delete a member.
        return std::shared_ptr<MakePaymentRepository>(holding, &holding->data.repository);
    });
}

}  // namespace marvo
