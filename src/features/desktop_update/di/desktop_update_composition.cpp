/*
 * Wires the self-update parts together and brings them up in order. openDesktopUpdateRepository
 * returns a repository only once its feed has been accepted; initializeDesktopUpdateCubit then
 * takes that repository, loads the stored track, starts remote configuration and has
 * createDesktopUpdateCubit join everything into one controller. The first configuration fetch is
 * given limited time, so a slow network delays the start but does not block it. Until the
 * controller exists the remote configuration is disposed of here, afterwards through the
 * controller.
 */
#include "features/desktop_update/di/desktop_update_composition.h"

#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/services/remote_config/remote_config_service.h"
#include "features/desktop_update/data/desktop_update_policy_repository.h"
#include "features/desktop_update/data/feed_update_framework.h"
#include "features/desktop_update/data/file_desktop_update_track_store.h"
#include "features/desktop_update/data/velopack_desktop_update_repository.h"
#include "features/desktop_update/public/desktop_update_cubit.h"

namespace marvo {
namespace {

// Both parameters are taken by value, so they live in this coroutine's frame while the fetch is
// running. If the task throws, complete is not reached and the waiting side gets its answer from
// the timeout.
QCoro::Task<> forward(QCoro::Task<bool> task, Completer<bool> result) {
    const bool value = co_await task;
    result.complete(value);
}

// The first fetch's result, or false after `limit`.
QCoro::Task<bool> firstFetchWithin(std::shared_ptr<RemoteConfigServiceImpl> service, std::chrono::milliseconds limit,
                                   TimerSource& timers) {
    // Fetch and timer race for this one result. With a limit of 10 s, a fetch that ends after 3 s
    // returns its own value, and one that would need 12 s gives false at 10 s. The late fetch is
    // not stopped and still calls complete, so the completer has to accept a second call.
    Completer<bool> result;
    startDetached(forward(service->initialFetch(), result), QStringLiteral("DesktopUpdate"));
    auto timeout = timers.singleShot(limit, [result] { result.complete(false); });
    auto waiting = result.future();
    const bool fetched = co_await waiting;
    co_return fetched;
}

}  // namespace

QCoro::Task<std::shared_ptr<VelopackDesktopUpdateRepository>> openDesktopUpdateRepository(QString installedVersion,
                                                                                         EnvConfig env) {
    FeedUpdateFramework::Options options;
    options.installedVersion = std::move(installedVersion);
    auto repository = std::make_shared<VelopackDesktopUpdateRepository>(
        std::make_shared<FeedUpdateFramework>(std::move(options)), env.value(QString::fromLatin1(updateFeedUrlKey)));
    auto opening = repository->initialize(DesktopDistributionInfo::current);
    co_await opening;
    co_return repository;
}

std::shared_ptr<DesktopUpdateCubit> createDesktopUpdateCubit(
    QString deviceId, DesktopDistribution distribution, bool internalUpdates, std::function<void()> dispose,
    std::shared_ptr<RemoteConfigService> remoteConfig, std::shared_ptr<VelopackDesktopUpdateRepository> updates,
    MethodChannel& hostChannel, std::shared_ptr<DesktopUpdateTrackStore> trackStore, TimerSource* timers) {
    // Tested first, which is why the pilot channel can be written as a constant further down.
    if (distribution != DesktopDistribution::pilot) {
        throw std::logic_error("Velopack stable updates are disabled until a production shutdown coordinator is available.");
    }
    const QString runtime = QString::fromLatin1(DesktopUpdateBuild::runtimeIdentifier);
    // Takes the text after the last "-": "linux-x64" gives "x64". Any other word leaves the
    // architecture unknown and is refused below.
    const QString word = runtime.section(QLatin1Char('-'), -1);
    DesktopUpdateArchitecture architecture = DesktopUpdateArchitecture::unknown;
    if (word == QLatin1String("x64")) architecture = DesktopUpdateArchitecture::x64;
    if (word == QLatin1String("arm64")) architecture = DesktopUpdateArchitecture::arm64;
    if (architecture == DesktopUpdateArchitecture::unknown) {
        throw std::logic_error("Unsupported desktop update architecture.");
    }
    const DesktopUpdatePlatform platform = DesktopUpdateBuild::platformOf(runtime);
    if (platform == DesktopUpdatePlatform::unknown) throw std::logic_error("Unsupported desktop update platform.");
    auto source = std::make_shared<FirebaseUpdatePolicySource>(std::move(remoteConfig), platform, architecture,
                                                               DesktopUpdateChannel::pilot, std::move(deviceId));
    auto policy = std::make_shared<DesktopUpdatePolicyRepositoryImpl>(source, std::move(trackStore), internalUpdates);
    // The same repository object fills two places, as it implements both the normal and the
    // start-up interface; the state left by a check is thus shared. The coordinator keeps a
    // reference to hostChannel, so the channel must outlive the controller.
    return std::make_shared<DesktopUpdateCubit>(DesktopUpdateCubit::Dependencies{
        updates, std::make_shared<MacosPilotShutdownCoordinator>(hostChannel), policy, updates, std::move(dispose),
        nullptr, timers});
}

QCoro::Task<std::shared_ptr<DesktopUpdateCubit>> initializeDesktopUpdateCubit(
    DesktopDistribution distribution, std::shared_ptr<VelopackDesktopUpdateRepository> updates,
    std::shared_ptr<RemoteConfigClient> client, MethodChannel& hostChannel, QString deviceId, QString appSupportDir,
    TimerSource* timers) {
    TimerSource& clockwork = timers ? *timers : TimerSource::instance();
    auto remoteConfig = std::make_shared<RemoteConfigServiceImpl>(std::move(client), &clockwork);
    std::shared_ptr<DesktopUpdateCubit> cubit;
    try {
        auto loading = loadDesktopUpdateTrackPreference(appSupportDir);
        const DesktopUpdateTrackPreference track = co_await loading;
        auto initializing = remoteConfig->initialize();
        co_await initializing;
        cubit = createDesktopUpdateCubit(deviceId, distribution, track.internalUpdates,
                                         [remoteConfig] { remoteConfig->dispose(); }, remoteConfig, updates, hostChannel,
                                         track.store, &clockwork);
        auto waiting = firstFetchWithin(remoteConfig, std::chrono::seconds(10), clockwork);
        const bool fetched = co_await waiting;
        // Awaited before start and the first check, so a release staged by an earlier run is dealt
        // with before a new one is looked for. The flag tells the controller whether the policy
        // was really fetched in this run.
        auto applying = cubit->applyCompletedAtStartup(fetched);
        co_await applying;
        cubit->start();
        // Detached, so the caller gets the controller without waiting for the check to finish.
        startDetached(cubit->check(false), QStringLiteral("DesktopUpdateCubit"));
    } catch (...) {
        // Once the controller exists it holds the dispose callback, so it is closed and the remote
        // configuration is left to it. Before that, for example when createDesktopUpdateCubit
        // throws, nobody else would dispose of it.
        if (cubit) {
            cubit->close();
        } else {
            remoteConfig->dispose();
        }
        throw;
    }
    co_return cubit;
}

}  // namespace marvo
