/*
 * Opens the legacy store at start and registers it, then registers the facade and the
 * synchronisation's view to be built on first use. The database must already be in the scope,
 * because the open runs as a job on its worker; the settings are needed just when the facade is
 * first looked up.
 */
#include "composition/core_registrations.h"

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/app_paths.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_store_adapter.h"

namespace marvo {

QCoro::Task<> registerLegacyStore(ServiceLocator& locator) {
    const std::shared_ptr<MarvoSqliteDatabase> db = locator.get<MarvoSqliteDatabase>();
    const QString directory = AppPaths::documentsDir();
    // The unusable file's error is reported from here, on the event loop, not from the worker.
    auto unusable = std::make_shared<std::exception_ptr>();
    // The job ignores its Sql argument and uses the worker as a place to run. The error is written
    // through the shared pointer there and read after the await, so the two sides do not touch it
    // at the same time.
    auto open = db->read([directory, unusable](Sql&) {
        return AppDB::getInstance(directory, [unusable](std::exception_ptr e) { *unusable = std::move(e); });
    });
    std::shared_ptr<LegacyStore> legacy = co_await std::move(open);
    if (*unusable) CrashReporter::captureException(*unusable, QStringLiteral("AppDB.getInstance"));
    locator.registerSingleton<LegacyStore>(legacy);
    locator.registerLazySingleton<AppDB>([](ServiceLocator& l) {
        auto store = l.get<LegacyStore>();
        auto database = l.get<MarvoSqliteDatabase>();
        auto settings = l.get<LocalStorage>();
        // The database and the settings go in as references, so they are held for as long as the
        // facade lives.
        return makeHolding<AppDB, AppDB>(together(store, database, settings), store, *database, *settings);
    });
    // The synchronisation's one view of the legacy store.
    locator.registerLazySingleton<LegacyIsarStore>(
        [](ServiceLocator& l) -> std::shared_ptr<LegacyIsarStore> { return std::make_shared<AppDbLegacyIsarStore>(l.get<AppDB>()); });
}

}  // namespace marvo
