/*
 * Connects self-update to program start and keeps its failures from stopping the program.
 * openDesktopUpdater yields a repository or null, and buildDesktopUpdateController takes that
 * result, so null simply means no controller. A finished controller is put into the slot behind
 * desktopUpdateController() and is closed and released when the application is about to quit. Both
 * functions log what goes wrong and do not pass it on.
 */
#include "features/desktop_update/di/desktop_update_startup.h"

#include <QCoreApplication>
#include <QDir>

#include "core/config/env_config.h"
#include "core/services/app_paths.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "core/services/method_channel/method_channel.h"
#include "core/services/remote_config/http_remote_config_client.h"
#include "features/desktop_update/di/desktop_update_composition.h"
#include "features/desktop_update/public/desktop_update_controller.h"
#include "features/desktop_update/public/desktop_update_cubit.h"

namespace marvo {

QCoro::Task<std::shared_ptr<VelopackDesktopUpdateRepository>> openDesktopUpdater(QString installedVersion,
                                                                                QString environmentFile) {
    // A legacy build leaves before the environment file is read, so it logs no error about a
    // missing feed.
    if (DesktopDistributionInfo::current == DesktopDistribution::legacy) co_return std::shared_ptr<VelopackDesktopUpdateRepository>();
    try {
        // Start-up has not read the environment file yet; a missing one leaves no feed address.
        const EnvConfig env = EnvConfig::fromFile(environmentFile);
        auto opening = openDesktopUpdateRepository(std::move(installedVersion), env);
        auto repository = co_await opening;
        co_return repository;
    } catch (...) {
        Log::e(QStringLiteral("Desktop updater unavailable"), std::current_exception());
    }
    co_return std::shared_ptr<VelopackDesktopUpdateRepository>();
}

QCoro::Task<> buildDesktopUpdateController(std::shared_ptr<VelopackDesktopUpdateRepository> updates,
                                           HostChannels* channels, QString environmentFile) {
    // Emptied first, so that after a null repository or a failed build the slot does not still
    // hold an earlier controller.
    desktopUpdateController().reset();
    if (!updates) co_return;
    // Without a host, a channel that nobody answers (the restart then fails as unpackaged would).
    static MethodChannel unanswered(QString::fromLatin1(HostChannels::desktopUpdate));
    // The controller keeps a reference to this channel beyond the end of this function. That is
    // why the substitute is static, and why the channels passed in must outlive the controller.
    MethodChannel& channel = channels ? channels->channel(QString::fromLatin1(HostChannels::desktopUpdate)) : unanswered;
    try {
        const EnvConfig env = EnvConfig::fromFile(environmentFile);
        auto client = std::make_shared<HttpRemoteConfigClient>(
            env.value(QString::fromLatin1(remoteConfigUrlKey)),
            QDir(AppPaths::appDataDir()).filePath(QStringLiteral("remote_config_update.json")));
        auto building = initializeDesktopUpdateCubit(DesktopDistributionInfo::current, updates, std::move(client),
                                                     channel, DeviceInfoService::readDeviceID(), AppPaths::appDataDir());
        // The slot is filled only after the whole start sequence has succeeded; until then other
        // code finds it empty.
        desktopUpdateController() = co_await building;
        // The controller owns network clients: they go before the application object does.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            // The slot is read at quit time and not captured, so the handler closes whichever
            // controller is there then. If this function has run twice there are two handlers: the
            // first empties the slot and the second finds nothing to do.
            if (auto& controller = desktopUpdateController()) {
                controller->close();
                controller.reset();
            }
        });
    } catch (...) {
        Log::e(QStringLiteral("Desktop update policy unavailable"), std::current_exception());
    }
}

}  // namespace marvo
