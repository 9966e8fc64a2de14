#include "features/till/di/till_registration.h"

#include <memory>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_account_calls.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/sale_search_repository_impl.h"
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
}

}  // namespace marvo
