/*
 * Wires the version check as a chain of lazy singletons: the controller asks for the repository,
 * the repository for the source, and the source for an HTTP client and the file's address. Each
 * one is built when it is first asked for, so registering costs no request.
 */
#include "features/app_update/di/app_update_registration.h"

#include "core/di/holding.h"
#include "core/di/http_client_names.h"
#include "core/config/env_config.h"
#include "core/di/service_locator.h"
#include "core/network/http/http_client.h"
#include "features/app_update/data/app_update_remote_data_source.h"
#include "features/app_update/public/app_update_bloc.h"

namespace marvo {

void registerAppUpdate(ServiceLocator& locator) {
    using namespace app_update;
    locator.registerLazySingleton<AppUpdateRemoteDataSource>([](ServiceLocator& scope) {
        auto client = scope.get<HttpClient, VersionClient>();
        const QString file = scope.get<EnvConfig>()->value(QString::fromLatin1(versionFileUrlKey));
        // The source stores a bare reference to the client, so the client must outlive it. The
        // owning pointer therefore goes in first, ahead of the two constructor arguments.
        return makeHolding<AppUpdateRemoteDataSource, AppUpdateRemoteDataSource>(client, *client, file);
    });
    locator.registerLazySingleton<AppUpdateRepository>([](ServiceLocator& scope) {
        auto source = scope.get<AppUpdateRemoteDataSource>();
        return makeHolding<AppUpdateRepository, AppUpdateRepositoryImpl>(source, *source);
    });
    // The version check's controller above every screen (the main window shows its offer).
    locator.registerLazySingleton<AppUpdateBloc>(
        [](ServiceLocator& scope) {
            auto repository = scope.get<AppUpdateRepository>();
            // The installed version is passed as a callable, which the controller calls once for
            // each check it handles.
            return makeHolding<AppUpdateBloc, AppUpdateBloc>(repository, *repository,
                                                              [] { return QStringLiteral(MARVO_VERSION); });
        },
        {}, [](AppUpdateBloc& bloc) { bloc.close(); });
}

}  // namespace marvo
