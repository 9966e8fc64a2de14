/*
 * Fills the service locator in three steps: the environment, the secure store, then everything
 * that reads stored settings. The last step is a coroutine that brings legacy data over, loads the
 * key-value table, builds one LocalStorage on top and registers narrow views of that object for
 * network and sync code. It resolves the database and the secure store straight away, so both must
 * be registered before it runs. The views are lazy and look up what they need through the locator
 * on first use.
 */
#include "composition/core_registrations.h"

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/keychain_secure_store.h"
#include "database/app_db/legacy_key_values.h"
#include "database/legacy/legacy_store.h"

namespace marvo {

void registerEnvironment(ServiceLocator& locator, EnvConfig env) {
    locator.registerSingleton<EnvConfig>(std::make_shared<EnvConfig>(std::move(env)));
}

void registerSecureStore(ServiceLocator& locator, std::shared_ptr<SecureStore> store) {
    // None means the system keychain (secrets in a file only the user reads when no secret service answers).
    if (!store) store = std::make_shared<KeychainSecureStore>();
    locator.registerSingleton<SecureStore>(std::move(store));
}

// The locator is held by reference across several awaits, so it must outlive the returned task. A
// failure in the import or the table load reaches the awaiter before anything has been registered
// here.
QCoro::Task<> registerSettings(ServiceLocator& locator) {
    const std::shared_ptr<MarvoSqliteDatabase> db = locator.get<MarvoSqliteDatabase>();
    LocalStorageDao& keyValueTable = db->dao<LocalStorageDao>();
    const std::shared_ptr<SecureStore> secure = locator.get<SecureStore>();
    // The legacy store's favourites and settings come over before the table is first loaded.
    std::shared_ptr<LegacyStore> legacy = locator.isRegistered<LegacyStore>() ? locator.get<LegacyStore>() : nullptr;
    if (legacy) {
        LegacyReferenceImport import(legacy, *db, *secure);
        auto run = import.run();
        co_await std::move(run);
    }
    co_await keyValueTable.initialize();
    std::shared_ptr<KeyValueMirror> mirror;
    // Without a legacy store this stays null, and the key-value store below is handed a null
    // mirror pointer.
    if (legacy) mirror = std::make_shared<IsarStorageMirror>(legacy, *db);
    // The table it reads lives in the database; every write is repeated in the legacy store.
    std::shared_ptr<KeyValueStore> keyValues =
        makeHolding<KeyValueStore, KeyValueStore>(together(db, mirror), keyValueTable, mirror.get());
    locator.registerSingleton<KeyValueStore>(keyValues);

    std::unique_ptr<LocalStorage> loaded = co_await LocalStorage::create(*keyValues, *secure);
    // LocalStorage was built on plain references to both stores, so their shared owners are
    // bundled with it.
    locator.registerSingleton<LocalStorage>(adoptHolding(together(keyValues, secure), std::move(loaded)));

    locator.registerLazySingleton<NetworkCredentials>([](ServiceLocator& l) {
        auto s = l.get<LocalStorage>();
        return makeHolding<NetworkCredentials, LocalStorageNetworkCredentials>(s, *s);
    });
    locator.registerLazySingleton<ServerConfig>([](ServiceLocator& l) {
        auto s = l.get<LocalStorage>();
        return makeHolding<ServerConfig, LocalStorageServerConfig>(s, *s);
    });
    locator.registerLazySingleton<SyncSessionContext>([](ServiceLocator& l) {
        auto s = l.get<LocalStorage>();
        return makeHolding<SyncSessionContext, LocalStorageSyncSessionContext>(s, *s);
    });
    locator.registerLazySingleton<SyncSettingsWriter>([](ServiceLocator& l) {
        auto s = l.get<LocalStorage>();
        return makeHolding<SyncSettingsWriter, LocalStorageSyncSettingsWriter>(s, *s);
    });
    locator.registerLazySingleton<LegacySyncState>([](ServiceLocator& l) {
        auto s = l.get<LocalStorage>();
        return makeHolding<LegacySyncState, LocalStorageLegacySyncState>(s, *s);
    });
    // First use resolves ServerConfig, which in turn resolves LocalStorage; EnvConfig must be
    // registered by then too.
    locator.registerLazySingleton<ApiUrls>([](ServiceLocator& l) {
        auto config = l.get<ServerConfig>();
        auto env = l.get<EnvConfig>();
        return makeHolding<ApiUrls, ApiUrls>(together(config, env), *config, *env);
    });
}

}  // namespace marvo
