/*
 * Registers the remote configuration service and the configuration values built over it, both at
 * first lookup. The client gets its address from the environment and a cache path in the
 * application data directory.
 */
#include <QDir>

#include "composition/core_registrations.h"
#include "core/async/detached.h"
#include "core/config/env_config.h"
#include "core/di/service_locator.h"
#include "core/services/app_paths.h"
#include "core/services/remote_config/http_remote_config_client.h"
#include "core/services/remote_config/remote_config_service.h"

namespace marvo {
namespace {

std::shared_ptr<RemoteConfigClient> remoteConfigClient(const EnvConfig& env, const QString& cacheName) {
    return std::make_shared<HttpRemoteConfigClient>(env.value(QString::fromLatin1(remoteConfigUrlKey)),
                                                    QDir(AppPaths::appDataDir()).filePath(cacheName));
}

}  // namespace

void registerRemoteConfig(ServiceLocator& locator) {
    locator.registerLazySingleton<RemoteConfigService>(
        [](ServiceLocator& scope) {
            auto service = std::make_shared<RemoteConfigServiceImpl>(
                remoteConfigClient(*scope.get<EnvConfig>(), QStringLiteral("remote_config.json")));
            // Initialisation is started but not awaited, so the first lookup returns at once and
            // its caller may see a service that is still loading.
            startDetached(service->initialize(), QStringLiteral("RemoteConfig"));
            // The scope knows the service by its interface; the disposer's static_cast back is
            // valid because this factory makes nothing but RemoteConfigServiceImpl.
            return std::shared_ptr<RemoteConfigService>(service);
        },
        {}, [](RemoteConfigService& service) { static_cast<RemoteConfigServiceImpl&>(service).dispose(); });
    locator.registerLazySingleton<ConfigValuesService>([](ServiceLocator& scope) {
        return ConfigValuesService::create(scope.get<RemoteConfigService>());
    });
}

}  // namespace marvo
