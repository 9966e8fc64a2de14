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
#include "features/till/data/till_session_services.h"
#include "features/till/public/company_payment_types_repository.h"
#include "features/till/public/di/till_session_ports.h"
#include "features/till/public/fiscal_transaction_journal.h"
#include "features/till/public/marvo_pay_shops_prefetch.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

void registerTill(ServiceLocator& scope) {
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
    scope.registerFactory<TillSessionServices>([](ServiceLocator& l) -> std::shared_ptr<TillSessionServices> {
        TillSessionServices::Parts parts;
        parts.repository = l.get<SaleRepositoryImpl>();
        parts.client = l.get<SaleDbClient>();
        parts.lookup = l.get<SaleProductLookup>();
        parts.account = l.get<SaleAccountCalls>();
        parts.discountLimits = l.get<DiscountLimitRepository>();
        parts.reference = l.get<SaleReferenceData>();
        parts.db = l.get<MarvoSqliteDatabase>().get();
        parts.storage = l.get<LocalStorage>().get();
        // The payment, synchronisation and flag services of the session, where it has them.
        parts.paymentTypes = l.tryGet<CompanyPaymentTypesRepository>();
        parts.marvoPayShops = l.tryGet<MarvoPayShopsPrefetch>();
        parts.inboundSync = l.tryGet<InboundSyncEngine>();
        parts.featureFlags = l.tryGet<FeatureFlagsService>();
        // The journal of fiscal transactions, read at the start of a sale to finish a payment the
        // program stopped in.
        if (auto keyValues = l.tryGet<KeyValueStore>()) {
            auto held = std::make_shared<std::pair<std::shared_ptr<KeyValueStore>, FiscalTransactionJournal>>(
                keyValues, FiscalTransactionJournal(*keyValues));
            parts.fiscalJournal = std::shared_ptr<FiscalTransactionJournal>(held, &held->second);
        }
        auto socket = l.get<WebSocketService>();
        parts.shiftAnswers = std::make_shared<ShiftAnswerWaiter>(socket->stream(), socket->earlyAnswers(), TimerSource::instance());
        return std::make_shared<TillSessionServices>(std::move(parts));
    });
}

TillSessionPorts tillSessionPorts(ServiceLocator& scope) {
    auto services = scope.get<TillSessionServices>();
    return TillSessionPorts{services, services, services, services};
}

}  // namespace marvo
