#include "app/di/root_composition.h"

#include <QFileDialog>
#include <QUrl>
#include <QUuid>
#include <QWebSocket>

#include "core/async/stream.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/drift_hydrated_storage.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/open_app_database.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/debug_proxy_settings_dao_source.h"
#include "core/debugging/diagnostic_export_service.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/marvo_database_snapshot_exporter.h"
#include "core/debugging/network_log_service.h"
#include "core/debugging/web_socket_logging_interceptor.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/device_identity.h"
#include "core/network/request_language.h"
#include "core/services/app_paths.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/keychain_secure_store.h"
#include "core/utils/printer/print_job_guard.h"
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"

namespace marvo {
namespace {

// Until the device services exist, the request headers' identity comes from here: the device
// GUID kept in the secret store under "device_guid" (made once per keychain) and the version.
class StoredDeviceIdentity final : public DeviceIdentity {
public:
    static QCoro::Task<std::shared_ptr<StoredDeviceIdentity>> create(std::shared_ptr<SecureStore> store,
                                                                     QString appVersion) {
        const QString key = QStringLiteral("device_guid");
        std::optional<QString> guid = co_await store->read(key);
        if (!guid || guid->isEmpty()) {
            guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            co_await store->write(key, *guid);
        }
        co_return std::make_shared<StoredDeviceIdentity>(*guid, appVersion);
    }
    StoredDeviceIdentity(QString guid, QString appVersion) : _guid(std::move(guid)), _version(std::move(appVersion)) {}
    [[nodiscard]] QString deviceGuid() const override { return _guid; }
    [[nodiscard]] QString appVersion() const override { return _version; }

private:
    QString _guid;
    QString _version;
};

// The request language, read from the application settings and kept current from them.
class StoredRequestLanguage final : public RequestLanguage {
public:
    static QCoro::Task<std::shared_ptr<StoredRequestLanguage>> create(AppSettingsDao& dao) {
        const QString code = co_await dao.readLocaleCode();
        co_return std::make_shared<StoredRequestLanguage>(dao, code);
    }
    StoredRequestLanguage(AppSettingsDao& dao, QString code) : _code(std::move(code)), _changes(dao.watchLocaleCode()) {
        _subscription = _changes.listen([this](const QString& value) { _code = value; });
    }
    [[nodiscard]] QString code() const override { return _code; }

private:
    QString _code;
    Stream<QString> _changes;  // a subscription does not keep its stream alive
    Subscription _subscription;
};

// The data-access object held by the database, handed out for as long as the database lives.
template <typename Dao>
void registerDao(ServiceLocator& locator) {
    locator.registerLazySingleton<Dao>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        Dao& dao = db->template dao<Dao>();
        return std::shared_ptr<Dao>(db, &dao);
    });
}

std::optional<QString> chooseArchiveLocation(const QString& suggestedName) {
    const QString path =
        QFileDialog::getSaveFileName(nullptr, QString(), AppPaths::documentsDir() + QLatin1Char('/') + suggestedName,
                                     QStringLiteral("*.zip"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::shared_ptr<HttpInterceptor> captureInterceptor() {
    return std::make_shared<HttpLoggingInterceptor>(Log::network());
}

void registerCapture(ServiceLocator& locator) {
    // The capture belongs to the logger for the life of the process; the scope only hands it out.
    if (NetworkDebugger* capture = Log::network())
        locator.registerSingleton<NetworkDebugger>(std::shared_ptr<NetworkDebugger>(capture, [](NetworkDebugger*) {}));
}

void registerDaos(ServiceLocator& locator) {
    registerDao<HydratedStateDao>(locator);
    registerDao<AppSettingsDao>(locator);
    registerDao<CatalogTableSettingsDao>(locator);
    registerDao<ProductImportHiddenColumnDao>(locator);
    registerDao<PriceTagTemplateDao>(locator);
    registerDao<DebugProxySettingsDao>(locator);
    registerDao<SyncMetadataDao>(locator);
}

void registerDiagnostics(ServiceLocator& locator) {
    locator.registerLazySingleton<DatabaseSnapshotExporter>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        auto exporter = std::make_shared<MarvoDatabaseSnapshotExporter>(*db);
        // The exporter keeps the database it copies alive.
        return std::shared_ptr<DatabaseSnapshotExporter>(exporter.get(), [exporter, db](DatabaseSnapshotExporter*) {});
    });
    locator.registerLazySingleton<DebugProxySettingsSource>([](ServiceLocator& l) {
        auto dao = l.get<DebugProxySettingsDao>();
        auto source = std::make_shared<DebugProxySettingsDaoSource>(*dao);
        return std::shared_ptr<DebugProxySettingsSource>(source.get(), [source, dao](DebugProxySettingsSource*) {});
    });
    locator.registerLazySingleton<DiagnosticExportService>([](ServiceLocator& l) {
        DiagnosticExportService::Dependencies deps;
        deps.fileWorker = Log::networkFiles();
        deps.flushApplicationLogs = [] { Log::flushApplicationLogs(); };
        deps.database = l.get<DatabaseSnapshotExporter>().get();
        deps.captureDroppedCount = [] { return Log::network() ? Log::network()->droppedCount() : qint64{0}; };
        deps.env = l.get<EnvConfig>().get();
        deps.chooseSaveLocation = chooseArchiveLocation;
        return std::make_shared<DiagnosticExportService>(std::move(deps));
    });
}

void registerSettingsViews(ServiceLocator& locator) {
    locator.registerLazySingleton<NetworkCredentials>(
        [](ServiceLocator& l) { return std::make_shared<LocalStorageNetworkCredentials>(*l.get<LocalStorage>()); });
    locator.registerLazySingleton<ServerConfig>(
        [](ServiceLocator& l) { return std::make_shared<LocalStorageServerConfig>(*l.get<LocalStorage>()); });
    locator.registerLazySingleton<SyncSessionContext>(
        [](ServiceLocator& l) { return std::make_shared<LocalStorageSyncSessionContext>(*l.get<LocalStorage>()); });
    locator.registerLazySingleton<SyncSettingsWriter>(
        [](ServiceLocator& l) { return std::make_shared<LocalStorageSyncSettingsWriter>(*l.get<LocalStorage>()); });
    locator.registerLazySingleton<LegacySyncState>(
        [](ServiceLocator& l) { return std::make_shared<LocalStorageLegacySyncState>(*l.get<LocalStorage>()); });
    locator.registerLazySingleton<ApiUrls>(
        [](ServiceLocator& l) { return std::make_shared<ApiUrls>(*l.get<ServerConfig>(), *l.get<EnvConfig>()); });
}

// The receipt printer back end and its resolver join these with the printing service.
void registerPrinting(ServiceLocator& locator) {
    locator.registerSingleton<PrintJobGuard>(std::make_shared<PrintJobGuard>());
    locator.registerLazySingleton<PrinterSettingsRepository>([](ServiceLocator& l) {
        auto store = l.get<KeyValueStore>();
        auto repository = std::make_shared<PrinterSettingsRepositoryImpl>(*store);
        return std::shared_ptr<PrinterSettingsRepository>(repository.get(),
                                                          [repository, store](PrinterSettingsRepository*) {});
    });
}

void registerTransport(ServiceLocator& locator) {
    locator.registerLazySingleton<ApiTransportFactory>([](ServiceLocator& l) {
        auto factory = std::make_shared<ApiTransportFactory>(*l.get<DeviceIdentity>(), *l.get<RequestLanguage>(),
                                                             *l.get<ApiUrls>(),
                                                             l.get<EnvConfig>()->value(QStringLiteral("MARVO_PLATFORM_ID")));
        factory->setCaptureInterceptor(captureInterceptor);
        factory->setClientConfigurer([](HttpClient& client) { DebugProxyService::configureHttpClient(client); });
        factory->setWebSocketConfigurer([](QWebSocket& socket) { DebugProxyService::configureWebSocket(socket); });
        factory->setWebSocketCapture(
            [](const QUrl& url) { return std::make_unique<WebSocketLoggingInterceptor>(Log::network(), url); });
        return factory;
    });
    locator.registerLazySingleton<HttpClient>(
        [](ServiceLocator& l) { return l.get<ApiTransportFactory>()->createVersion(); },
        QString::fromLatin1(versionClientName));
    locator.registerLazySingleton<HttpClient>(
        [](ServiceLocator& l) { return l.get<ApiTransportFactory>()->createApi(); }, QString::fromLatin1(publicClientName));
    locator.registerLazySingleton<HttpClient>(
        [](ServiceLocator& l) { return l.get<ApiTransportFactory>()->createEpos(); }, QString::fromLatin1(eposClientName));
}

}  // namespace

QCoro::Task<> configureDependencies(RootCompositionOptions options, ServiceLocator& locator) {
    locator.registerSingleton<EnvConfig>(std::make_shared<EnvConfig>(std::move(options.env)));
    registerCapture(locator);

    std::unique_ptr<MarvoSqliteDatabase> opened = co_await openAppDatabase();
    std::shared_ptr<MarvoSqliteDatabase> db = std::move(opened);
    locator.registerSingleton<MarvoSqliteDatabase>(db);
    connectOutboundQueueToStores(*db);

    std::shared_ptr<SecureStore> secure = options.secureStore;
    if (!secure) secure = std::make_shared<KeychainSecureStore>();
    locator.registerSingleton<SecureStore>(secure);

    registerDaos(locator);

    const std::shared_ptr<AppSettingsDao> appSettings = locator.get<AppSettingsDao>();
    auto language = co_await StoredRequestLanguage::create(*appSettings);
    locator.registerSingleton<RequestLanguage>(language);

    LocalStorageDao& keyValueTable = db->dao<LocalStorageDao>();
    co_await keyValueTable.initialize();
    auto keyValues = std::make_shared<KeyValueStore>(keyValueTable);
    locator.registerSingleton<KeyValueStore>(std::shared_ptr<KeyValueStore>(
        keyValues.get(), [keyValues, db](KeyValueStore*) {}));  // the table it reads lives in the database

    registerDiagnostics(locator);

    auto settingsTask = LocalStorage::create(*keyValues, *secure);
    std::unique_ptr<LocalStorage> loaded = co_await settingsTask;
    locator.registerSingleton<LocalStorage>(std::shared_ptr<LocalStorage>(std::move(loaded)));

    registerSettingsViews(locator);
    registerPrinting(locator);

    auto identityTask = StoredDeviceIdentity::create(secure, options.appVersion);
    auto identity = co_await identityTask;
    locator.registerSingleton<DeviceIdentity>(identity);

    registerTransport(locator);
}

}  // namespace marvo
