/*
 * Opens the database during start, registers it as a singleton, and then registers its data-access
 * objects as lazy lookups over it. When the file cannot be opened, nothing is registered and the
 * caller gets a DatabaseOpenException instead. The legacy store and the request language look
 * these entries up while they register, so this has to run before them.
 */
#include "composition/core_registrations.h"

#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/open_app_database.h"
#include "core/di/service_locator.h"

namespace marvo {
namespace {

// The data-access object held by the database, handed out for as long as the database lives.
template <typename Dao>
void registerDao(ServiceLocator& locator) {
    locator.registerLazySingleton<Dao>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        Dao& dao = db->template dao<Dao>();
        // This shared pointer points at the object inside the database but shares the database's
        // ownership, so whoever holds the data-access object keeps the whole database alive.
        return std::shared_ptr<Dao>(db, &dao);
    });
}

}  // namespace

QCoro::Task<> registerDatabase(ServiceLocator& locator) {
    std::unique_ptr<MarvoSqliteDatabase> opened;
    std::exception_ptr failure;
    try {
        opened = co_await openAppDatabase();
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is rethrown here just to read its text. One that is not a std::exception keeps
    // the cause "unknown error"; either way the original goes along as the third argument.
    if (failure) {
        std::string cause = "unknown error";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            cause = e.what();
        } catch (...) {
        }
        throw DatabaseOpenException(MarvoSqliteDatabase::defaultDatabaseFile(), cause, failure);
    }
    std::shared_ptr<MarvoSqliteDatabase> db = std::move(opened);
    locator.registerSingleton<MarvoSqliteDatabase>(db);
    connectOutboundQueueToStores(*db);

    registerDao<HydratedStateDao>(locator);
    registerDao<AppSettingsDao>(locator);
    registerDao<CatalogTableSettingsDao>(locator);
    registerDao<ProductImportHiddenColumnDao>(locator);
    registerDao<PriceTagTemplateDao>(locator);
    registerDao<DebugProxySettingsDao>(locator);
    registerDao<SyncMetadataDao>(locator);
    registerDao<OutboundOperationDao>(locator);
}

}  // namespace marvo
