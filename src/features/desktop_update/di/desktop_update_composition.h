#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/config/env_config.h"
#include "core/config/server_environment.h"

namespace marvo {

class DesktopUpdateCubit;
class DesktopUpdateTrackStore;
class MethodChannel;
class RemoteConfigClient;
class RemoteConfigService;
class TimerSource;
class VelopackDesktopUpdateRepository;

// The update framework over the release feed that `env` names, opened for this installation's
// distribution; a failure to open it is passed on.
QCoro::Task<std::shared_ptr<VelopackDesktopUpdateRepository>> openDesktopUpdateRepository(QString installedVersion,
                                                                                         EnvConfig env);

// A new update controller for this installation. Refuses every distribution but the pilot and a
// runtime whose architecture is neither x64 nor arm64 (std::logic_error).
std::shared_ptr<DesktopUpdateCubit> createDesktopUpdateCubit(
    QString deviceId, DesktopDistribution distribution, bool internalUpdates, std::function<void()> dispose,
    std::shared_ptr<RemoteConfigService> remoteConfig, std::shared_ptr<VelopackDesktopUpdateRepository> updates,
    MethodChannel& hostChannel, std::shared_ptr<DesktopUpdateTrackStore> trackStore = nullptr,
    TimerSource* timers = nullptr);

// Builds and starts the controller at program start: its own remote configuration over
// `client`, the device id, the stored track, the first fetch (at most 10 s), a staged release
// applied when a policy allows it, then periodic checks and one check at once. A failure cleans
// up and is passed on.
QCoro::Task<std::shared_ptr<DesktopUpdateCubit>> initializeDesktopUpdateCubit(
    DesktopDistribution distribution, std::shared_ptr<VelopackDesktopUpdateRepository> updates,
    std::shared_ptr<RemoteConfigClient> client, MethodChannel& hostChannel, QString deviceId, QString appSupportDir,
    TimerSource* timers = nullptr);

}  // namespace marvo
