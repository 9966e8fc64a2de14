/*
 * Puts the program's update steps (initialize, check, download, restart, apply at start-up) on top
 * of an UpdateFramework. The public methods wrap their work in a lambda and hand it to
 * UpdateOperationLogger::run, which logs a failure under the operation's name and rethrows it
 * classified. A check leaves two things behind for later steps: the update it found, which
 * download compares with its argument, and the downgrade flag, which download and scheduleRestart
 * pass on. The framework must be initialised before it is asked for releases.
 * MacosPilotShutdownCoordinator stands apart and talks to the host program over a method channel.
 */
#include "features/desktop_update/data/velopack_desktop_update_repository.h"

#include <QUrl>

#include "core/services/logging/log.h"
#include "core/services/method_channel/method_channel.h"

namespace marvo {
namespace {

// These names end up in the log text: a failed check is logged as "Velopack check failed".
const QString initializeName = QStringLiteral("initialize");
const QString checkName = QStringLiteral("check");
const QString downloadName = QStringLiteral("download");
const QString scheduleRestartName = QStringLiteral("scheduleRestart");
const QString applyName = QStringLiteral("applyCompletedAtStartup");
const QString installedVersionName = QStringLiteral("installedVersion");

[[noreturn]] void unsupported(const char* why) {
    throw DesktopUpdateError(DesktopUpdateFailure::unsupported, std::make_exception_ptr(std::runtime_error(why)));
}

}  // namespace

UpdateOperationLogger::UpdateOperationLogger(LogFunction log) : _log(std::move(log)) {}

UpdateOperationLogger UpdateOperationLogger::toLog() {
    return UpdateOperationLogger([](const QString& message, const std::exception_ptr& error) { Log::e(message, error); });
}

// The log gets the original error, while the caller gets the classified one. An empty log function
// is allowed and only skips the logging.
DesktopUpdateError UpdateOperationLogger::fail(const QString& operation, const std::exception_ptr& error) const {
    if (_log) _log(QStringLiteral("Velopack ") + operation + QStringLiteral(" failed"), error);
    return DesktopUpdateError::from(error, {}, DesktopUpdateFailure::nativeOperation);
}

DesktopUpdate VelopackUpdateMapper::toEntity(const UpdateFramework::UpdateInfo& info) {
    DesktopUpdate update;
    update.version = info.target.version;
    update.notes = info.target.notes;
    update.fullBytes = static_cast<std::int64_t>(info.target.size);
    // A delta size is given only when there is both a base release and at least one delta;
    // otherwise deltaBytes keeps its default. The deltas are added up because they are applied one
    // after another: sizes 300 and 200 give 500, next to the full size in fullBytes.
    if (info.base && !info.deltas.empty()) {
        std::int64_t sum = 0;
        for (const auto& delta : info.deltas) sum += static_cast<std::int64_t>(delta.size);
        update.deltaBytes = sum;
    }
    return update;
}

// The whole identifier must match, including case. "linux-arm64" is refused although platformOf
// knows its system and arm64 is accepted for osx.
bool DesktopUpdateBuild::isSupportedRuntime(const QString& identifier) {
    static const QStringList supported = {QStringLiteral("win-x64"), QStringLiteral("osx-arm64"),
                                          QStringLiteral("osx-x64"), QStringLiteral("linux-x64")};
    return supported.contains(identifier);
}

DesktopUpdatePlatform DesktopUpdateBuild::platformOf(const QString& runtime) {
    // Takes the text before the first "-": "osx-arm64" gives "osx" and so macos. The architecture
    // is not looked at, so a known platform does not mean a supported runtime.
    const QString system = runtime.section(QLatin1Char('-'), 0, 0);
    if (system == QLatin1String("linux")) return DesktopUpdatePlatform::linuxOs;
    if (system == QLatin1String("osx")) return DesktopUpdatePlatform::macos;
    if (system == QLatin1String("win")) return DesktopUpdatePlatform::windows;
    return DesktopUpdatePlatform::unknown;
}

QString DesktopUpdateBuild::explicitChannel(DesktopDistribution distribution, const QString& runtime) {
    const QString word = distribution == DesktopDistribution::pilot ? QStringLiteral("pilot") : QStringLiteral("stable");
    return word + QLatin1Char('-') + runtime;
}

VelopackDesktopUpdateRepository::VelopackDesktopUpdateRepository(std::shared_ptr<UpdateFramework> framework,
                                                                 QString feedAddress, UpdateOperationLogger logger,
                                                                 QString runtime)
    : _framework(std::move(framework)),
      _feedAddress(std::move(feedAddress)),
      _logger(std::move(logger)),
      _runtime(std::move(runtime)) {}

QCoro::Task<> VelopackDesktopUpdateRepository::initialize(DesktopDistribution distribution) {
    // The lambda is not a coroutine itself. It only starts initializeNow, whose by-value
    // parameters are kept in that coroutine's own frame, so the captures may go once the call has
    // returned. The repository must outlive the task, because the logger in it is used when the
    // action fails.
    std::function<QCoro::Task<>()> action = [this, distribution] { return initializeNow(distribution); };
    auto task = _logger.run<void>(initializeName, std::move(action));
    co_await task;
}

// Everything is checked before the framework is touched, so a refused distribution, runtime or
// address leaves it uninitialised. The refusals are thrown inside the logged action and therefore
// appear in the log as a failed initialize.
QCoro::Task<> VelopackDesktopUpdateRepository::initializeNow(DesktopDistribution distribution) {
    if (distribution == DesktopDistribution::legacy) unsupported("The legacy distribution has no self-update");
    if (!DesktopUpdateBuild::isSupportedRuntime(_runtime)) unsupported("Unsupported runtime identifier");
    const QUrl feed(_feedAddress, QUrl::StrictMode);
    // An empty address is not a valid QUrl, so a feed that was not configured is refused here as
    // well. A login, a query such as "?x=1" or a fragment is refused even when the rest is
    // correct.
    if (!feed.isValid() || feed.scheme() != QLatin1String("https") || feed.host().isEmpty() ||
        !feed.userInfo().isEmpty() || feed.hasQuery() || feed.hasFragment()) {
        unsupported("The update feed must be a plain https address");
    }
    _framework->initialise(feed, DesktopUpdateBuild::explicitChannel(distribution, _runtime), false);
    // The version itself is not needed. Waiting for it makes a framework that cannot tell its
    // installed version fail now and not at the first check.
    auto version = _framework->currentVersion();
    (void)co_await version;
}

QCoro::Task<std::optional<DesktopUpdate>> VelopackDesktopUpdateRepository::check(bool allowDowngrade,
                                                                                  QString targetVersion) {
    std::function<QCoro::Task<std::optional<DesktopUpdate>>()> action = [this, allowDowngrade, targetVersion] {
        return checkNow(allowDowngrade, targetVersion);
    };
    auto task = _logger.run<std::optional<DesktopUpdate>>(checkName, std::move(action));
    std::optional<DesktopUpdate> found = co_await task;
    co_return found;
}

QCoro::Task<std::optional<DesktopUpdate>> VelopackDesktopUpdateRepository::checkNow(bool allowDowngrade,
                                                                                     QString targetVersion) {
    // Remembered for download and scheduleRestart, which take no such argument and must ask the
    // framework with the same setting as the check.
    _allowDowngrade = allowDowngrade;
    auto latest = _framework->latestUpdateInfo(allowDowngrade, targetVersion, std::nullopt);
    const std::optional<UpdateFramework::UpdateInfo> info = co_await latest;
    std::optional<DesktopUpdate> found;
    if (info) found = VelopackUpdateMapper::toEntity(*info);
    // Finding nothing clears the earlier result, so an update from a previous check can no longer
    // be downloaded.
    _lastFound = found;
    co_return found;
}

QCoro::Task<> VelopackDesktopUpdateRepository::download(DesktopUpdate update, std::function<void(int)> onProgress,
                                                        CancellationToken cancel) {
    std::function<QCoro::Task<>()> action = [this, update, onProgress, cancel] {
        return downloadNow(update, onProgress, cancel);
    };
    auto task = _logger.run<void>(downloadName, std::move(action));
    co_await task;
}

QCoro::Task<> VelopackDesktopUpdateRepository::downloadNow(DesktopUpdate update, std::function<void(int)> onProgress,
                                                           CancellationToken cancel) {
    // The framework is not told which release to fetch: it takes the one its last lookup found.
    // The comparison makes sure that this is still the update the caller holds, for instance after
    // a second check has found a newer version.
    if (!_lastFound || !(*_lastFound == update)) throw DesktopUpdateFailure::noSelection;
    auto download = _framework->checkAndDownload(_allowDowngrade, std::nullopt, std::move(onProgress), cancel);
    co_await download;
}

QCoro::Task<> VelopackDesktopUpdateRepository::scheduleRestart() {
    // Without a check in this run _allowDowngrade is still false.
    std::function<QCoro::Task<>()> action = [this] { return _framework->waitExitThenUpdate(_allowDowngrade); };
    auto task = _logger.run<void>(scheduleRestartName, std::move(action));
    co_await task;
}

QCoro::Task<bool> VelopackDesktopUpdateRepository::applyCompletedAtStartup(std::optional<QString> targetVersion) {
    // Needs no check before it: the release was staged by an earlier run, and neither _lastFound
    // nor _allowDowngrade is used.
    std::function<QCoro::Task<bool>()> action = [this, targetVersion] {
        return _framework->applyCompletedOnStartup(targetVersion);
    };
    auto task = _logger.run<bool>(applyName, std::move(action));
    const bool applied = co_await task;
    co_return applied;
}

QCoro::Task<QString> VelopackDesktopUpdateRepository::installedVersion() {
    std::function<QCoro::Task<QString>()> action = [this] { return _framework->currentVersion(); };
    auto task = _logger.run<QString>(installedVersionName, std::move(action));
    QString version = co_await task;
    co_return version;
}

QCoro::Task<> MacosPilotShutdownCoordinator::prepare() {
    QVariant answer;
    try {
        auto call = _channel.invokeMethod(QStringLiteral("canRestart"));
        answer = co_await call;
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), {}, DesktopUpdateFailure::nativeOperation);
    }
    // Only a real boolean true lets the restart go on. QVariant would also convert the number 1 or
    // the text "true", so the type is tested first; a null answer counts as not ready.
    if (!(answer.typeId() == QMetaType::Bool && answer.toBool())) {
        throw DesktopUpdateError(DesktopUpdateFailure::shutdownNotReady);
    }
}

QCoro::Task<> MacosPilotShutdownCoordinator::terminate() {
    try {
        // The answer is ignored; only a failed call is reported.
        auto call = _channel.invokeMethod(QStringLiteral("closeForUpdate"));
        (void)co_await call;
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), {}, DesktopUpdateFailure::nativeOperation);
    }
}

}  // namespace marvo
