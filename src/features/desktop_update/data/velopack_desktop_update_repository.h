#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/config/server_environment.h"
#include "features/desktop_update/data/update_framework.h"
#include "features/desktop_update/public/desktop_update_model.h"

namespace marvo {

class MethodChannel;

// The environment-file key of the update feed's address (an https address without query).
inline constexpr const char* updateFeedUrlKey = "MARVO_UPDATE_FEED_URL";

// Logs every framework failure once, at this layer, and classifies it.
class UpdateOperationLogger {
public:
    using LogFunction = std::function<void(const QString& message, const std::exception_ptr& error)>;
    explicit UpdateOperationLogger(LogFunction log);
    // The Log.e of the program.
    static UpdateOperationLogger toLog();

    // Runs `action`; a failure is logged as "Velopack <operation> failed" and rethrown classified
    // (kind nativeOperation unless a lower layer classified it).
    template <typename T>
    QCoro::Task<T> run(QString operation, std::function<QCoro::Task<T>()> action) const {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                auto task = action();
                co_await task;
                co_return;
            } else {
                auto task = action();
                T value = co_await task;
                co_return value;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        throw fail(operation, failure);
    }

    [[nodiscard]] DesktopUpdateError fail(const QString& operation, const std::exception_ptr& error) const;

private:
    LogFunction _log;
};

struct VelopackUpdateMapper {
    [[nodiscard]] static DesktopUpdate toEntity(const UpdateFramework::UpdateInfo& info);
};

// Build facts of the update framework.
struct DesktopUpdateBuild {
    // This build's runtime identifier; the part after its last "-" is the architecture.
    static constexpr const char* runtimeIdentifier = "linux-x64";
    [[nodiscard]] static bool isSupportedRuntime(const QString& identifier);
    // The platform a runtime identifier names: "linux-..." linux, "osx-..." macos, "win-..." windows.
    [[nodiscard]] static DesktopUpdatePlatform platformOf(const QString& runtime);
    // "pilot-linux-x64" for the pilot distribution, "stable-..." for any other.
    [[nodiscard]] static QString explicitChannel(DesktopDistribution distribution,
                                                 const QString& runtime = QString::fromLatin1(runtimeIdentifier));
};

// The program's side of the self-update framework.
class VelopackDesktopUpdateRepository final : public DesktopUpdateRepository, public StartupDesktopUpdateRepository {
public:
    VelopackDesktopUpdateRepository(std::shared_ptr<UpdateFramework> framework, QString feedAddress,
                                    UpdateOperationLogger logger = UpdateOperationLogger::toLog(),
                                    QString runtime = QString::fromLatin1(DesktopUpdateBuild::runtimeIdentifier));

    // Refuses the legacy distribution, another runtime and a feed that is not a plain https address.
    QCoro::Task<> initialize(DesktopDistribution distribution);

    QCoro::Task<std::optional<DesktopUpdate>> check(bool allowDowngrade, QString targetVersion) override;
    QCoro::Task<> download(DesktopUpdate update, std::function<void(int)> onProgress, CancellationToken cancel) override;
    QCoro::Task<> scheduleRestart() override;
    QCoro::Task<QString> installedVersion() override;
    QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> targetVersion) override;

private:
    QCoro::Task<> initializeNow(DesktopDistribution distribution);
    QCoro::Task<std::optional<DesktopUpdate>> checkNow(bool allowDowngrade, QString targetVersion);
    QCoro::Task<> downloadNow(DesktopUpdate update, std::function<void(int)> onProgress, CancellationToken cancel);

    std::shared_ptr<UpdateFramework> _framework;
    QString _feedAddress;
    UpdateOperationLogger _logger;
    QString _runtime;
    std::optional<DesktopUpdate> _lastFound;
    bool _allowDowngrade = false;
};

// Asks the host program, over its update channel, whether it can restart and to close.
class MacosPilotShutdownCoordinator final : public UpdateShutdownCoordinator {
public:
    explicit MacosPilotShutdownCoordinator(MethodChannel& channel) : _channel(channel) {}
    QCoro::Task<> prepare() override;
    QCoro::Task<> terminate() override;

private:
    MethodChannel& _channel;
};

}  // namespace marvo
