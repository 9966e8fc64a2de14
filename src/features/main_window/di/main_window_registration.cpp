#include "features/main_window/di/main_window_registration.h"

#include "core/di/holding.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "features/main_window/data/main_repository.h"

namespace marvo {

void registerMainWindowData(ServiceLocator& locator) {
    // A new repository at every lookup, over the session's database.
    locator.registerFactory<ShopRepository>([](ServiceLocator& l) -> std::shared_ptr<ShopRepository> {
        auto db = l.get<MarvoSqliteDatabase>();
        return makeHolding<ShopRepository, ShopRepositoryImpl>(db, *db);
    });
}

}  // namespace marvo
