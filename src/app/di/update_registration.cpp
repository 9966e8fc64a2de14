// Remote configuration and the desktop self-update: what start-up and the root scope make of them.
#include <QCoreApplication>
#include <QDir>

#include "app/di/registrations.h"
#include "app/environment_file.h"
#include "core/async/detached.h"
#include "core/config/env_config.h"
#include "core/di/service_locator.h"
#include "core/services/app_paths.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "core/services/method_channel/method_channel.h"
#include "core/services/remote_config/http_remote_config_client.h"
#include "core/services/remote_config/remote_config_service.h"
#include "features/desktop_update/di/desktop_update_composition.h"
#include "features/desktop_update/public/desktop_update_cubit.h"

namespace marvo {
namespace {

// The two callers pass different cache names, so the updater's client and the root scope's client
// do not share a file in the application data directory.
std::shared_ptr<RemoteConfigClient> remoteConfigClient(const EnvConfig& env, const QString& cacheName) {
    return std::make_shared<HttpRemoteConfigClient>(env.value(QString::fromLatin1(remoteConfigUrlKey)),
                                                    QDir(AppPaths::appDataDir()).filePath(cacheName));
}

}  // namespace

// Returns a reference to the one pointer of the process, so callers can replace or clear it. It is
// null before a successful build, after a failed one and once the application is quitting, so
// check it before use.
std::shared_ptr<DesktopUpdateCubit>& desktopUpdateController() {
    static std::shared_ptr<DesktopUpdateCubit> controller;
    return controller;
}

// Answers null for the legacy distribution and after any exception, which is logged, so the caller
// needs a null check but no error handling.
QCoro::Task<std::shared_ptr<VelopackDesktopUpdateRepository>> openDesktopUpdater(QString installedVersion) {
    if (DesktopDistributionInfo::current == DesktopDistribution::legacy) co_return std::shared_ptr<VelopackDesktopUpdateRepository>();
    try {
        // Start-up has not read the environment file yet; a missing one leaves no feed address.
        const EnvConfig env = EnvConfig::fromFile(environmentFilePath());
        auto opening = openDesktopUpdateRepository(std::move(installedVersion), env);
        auto repository = co_await opening;
        co_return repository;
    } catch (...) {
        Log::e(QStringLiteral("Desktop updater unavailable"), std::current_exception());
    }
    co_return std::shared_ptr<VelopackDesktopUpdateRepository>();
}

QCoro::Task<> buildDesktopUpdateController(std::shared_ptr<VelopackDesktopUpdateRepository> updates,
                                           HostChannels* channels) {
    // The previous controller is dropped first. With no repository, or when building fails, there
    // is then no controller rather than an outdated one.
    desktopUpdateController().reset();
    if (!updates) co_return;
    // Without a host, a channel that nobody answers (the restart then fails as unpackaged would).
    static MethodChannel unanswered(QString::fromLatin1(HostChannels::desktopUpdate));
    // The stand-by channel is static, so the reference given to the controller stays valid after
    // this coroutine has ended.
    MethodChannel& channel = channels ? channels->channel(QString::fromLatin1(HostChannels::desktopUpdate)) : unanswered;
    try {
        const EnvConfig env = EnvConfig::fromFile(environmentFilePath());
        auto building = initializeDesktopUpdateCubit(DesktopDistributionInfo::current, updates,
                                                     remoteConfigClient(env, QStringLiteral("remote_config_update.json")),
                                                     channel, DeviceInfoService::readDeviceID(), AppPaths::appDataDir());
        desktopUpdateController() = co_await building;
        // The controller owns network clients: they go before the application object does.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            // The controller is fetched at quitting time instead of being captured, so the current
            // one is closed. Had this been connected twice, the second run would find null and do
            // nothing. close() comes before reset(), which only gives up this one reference.
            if (auto& controller = desktopUpdateController()) {
                controller->close();
                controller.reset();
            }
        });
    } catch (...) {
        Log::e(QStringLiteral("Desktop update policy unavailable"), std::current_exception());
    }
}

void registerRemoteConfig(ServiceLocator& locator) {
    // The clean-up callback casts to RemoteConfigServiceImpl, which is valid only because the
    // factory makes exactly that type; change the two together.
    locator.registerLazySingleton<RemoteConfigService>(
        [](ServiceLocator& scope) {
            auto service = std::make_shared<RemoteConfigServiceImpl>(
                remoteConfigClient(*scope.get<EnvConfig>(), QStringLiteral("remote_config.json")));
            // Loading runs detached, so the lookup does not wait for it and the first readers may
            // meet a service that is still initialising.
            startDetached(service->initialize(), QStringLiteral("RemoteConfig"));
            return std::shared_ptr<RemoteConfigService>(service);
        },
        {}, [](RemoteConfigService& service) { static_cast<RemoteConfigServiceImpl&>(service).dispose(); });
    // Looking this up first also creates the remote configuration service and starts its loading.
    locator.registerLazySingleton<ConfigValuesService>([](ServiceLocator& scope) {
        return ConfigValuesService::create(scope.get<RemoteConfigService>());
    });
}

}  // namespace marvo
