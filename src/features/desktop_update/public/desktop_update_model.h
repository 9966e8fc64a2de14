#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/async/cancellation.h"

namespace marvo {

// Operating system that a policy entry targets; the program presents itself by its build's
// runtime identifier ("linux" for this build; the value is not called `linux`, a macro of the
// GNU dialect that moc reads with).
enum class DesktopUpdatePlatform { windows, macos, linuxOs, unknown };
enum class DesktopUpdateArchitecture { x64, arm64, unknown };
// Release channel that a policy entry targets; the program's own is `pilot`, the internal track `internal`.
enum class DesktopUpdateChannel { pilot, internal, stable, unknown };
enum class DesktopUpdatePhase { idle, checking, available, downloading, ready, applying, failed };
// Kind of an update failure. A value of this type may itself be thrown (as `noSelection` is).
enum class DesktopUpdateFailure {
    unsupported,
    invalidPolicy,
    noSelection,
    incompleteDownload,
    nativeOperation,
    shutdownNotReady,
    trackStorage,
    unknown
};

// The value names ("linux", "ready", ...) and the enumerations' text forms ("DesktopUpdatePhase.ready").
[[nodiscard]] QString nameOf(DesktopUpdatePlatform value);
[[nodiscard]] QString nameOf(DesktopUpdateArchitecture value);
[[nodiscard]] QString nameOf(DesktopUpdateChannel value);
[[nodiscard]] QString nameOf(DesktopUpdatePhase value);
[[nodiscard]] QString nameOf(DesktopUpdateFailure value);
[[nodiscard]] QString toText(DesktopUpdatePhase value);
[[nodiscard]] QString toText(DesktopUpdateFailure value);

// One release found on the update feed.
struct DesktopUpdate {
    QString version;
    QString notes;
    std::int64_t fullBytes = 0;
    // Total size of the delta packages from the installed release; none when there is no delta path.
    std::optional<std::int64_t> deltaBytes;
    bool operator==(const DesktopUpdate&) const = default;
};
[[nodiscard]] QString toText(const DesktopUpdate& update);

// The one error that the update feature raises and stores.
class DesktopUpdateError : public std::runtime_error {
public:
    DesktopUpdateError(DesktopUpdateFailure kind, std::exception_ptr cause = {}, QString stackTrace = {});

    // Classifies `error`: a DesktopUpdateError stays as it is; a thrown DesktopUpdateFailure value
    // becomes an error of that kind; anything else an error of `kind` (unknown when none).
    [[nodiscard]] static DesktopUpdateError from(const std::exception_ptr& error, QString stackTrace = {},
                                                 std::optional<DesktopUpdateFailure> kind = std::nullopt);

    [[nodiscard]] DesktopUpdateFailure kind() const { return _kind; }
    [[nodiscard]] const std::exception_ptr& cause() const { return _cause; }
    // The cause's text (empty without one).
    [[nodiscard]] const QString& causeText() const { return _causeText; }
    [[nodiscard]] const QString& stackTrace() const { return _stackTrace; }
    [[nodiscard]] QString toText() const;

    // Equal kinds, equal causes (by their text) and the same stack trace.
    bool operator==(const DesktopUpdateError& other) const {
        return _kind == other._kind && _causeText == other._causeText && _stackTrace == other._stackTrace;
    }

private:
    DesktopUpdateFailure _kind;
    std::exception_ptr _cause;
    QString _causeText;
    QString _stackTrace;
};

// The policy that the back office publishes for this installation (see the policy repository).
struct DesktopUpdatePolicy {
    QString targetVersion;
    bool isAutoDownload = false;
    bool isForceUpdate = false;
    bool allowDowngrade = false;
    bool operator==(const DesktopUpdatePolicy&) const = default;
};
[[nodiscard]] QString toText(const DesktopUpdatePolicy& policy);

// The state of the update controller; replaced as a whole on every change.
struct DesktopUpdateState {
    DesktopUpdatePhase phase = DesktopUpdatePhase::idle;
    std::optional<DesktopUpdate> update;
    int progress = 0;
    std::optional<DesktopUpdateError> error;
    bool internalUpdates = false;
    std::optional<DesktopUpdatePolicy> selectedPolicy;
    bool policyChanged = false;
    bool busy = false;
    bool started = false;
    bool startupChecked = false;
    std::optional<QString> startupRequiredVersion;
    int failureCount = 0;

    bool operator==(const DesktopUpdateState&) const = default;

    // Phase idle, no update, progress 0, no error; every other field kept.
    [[nodiscard]] DesktopUpdateState empty() const {
        DesktopUpdateState next = *this;
        next.phase = DesktopUpdatePhase::idle;
        next.update.reset();
        next.progress = 0;
        next.error.reset();
        return next;
    }
};
[[nodiscard]] QString toText(const DesktopUpdateState& state);

// "2.3.0-build.12" shows as "2.3.0+12"; any other text unchanged.
[[nodiscard]] QString desktopUpdateDisplayVersion(const QString& version);

// The update framework: finds, downloads and applies releases.
class DesktopUpdateRepository {
public:
    virtual ~DesktopUpdateRepository() = default;
    // The release of `targetVersion` to install, or none.
    virtual QCoro::Task<std::optional<DesktopUpdate>> check(bool allowDowngrade, QString targetVersion) = 0;
    // Downloads `update`, reporting integer percentages; returns when the progress reporting ends
    // (a complete download reports 100 last). `cancel` stops it early.
    virtual QCoro::Task<> download(DesktopUpdate update, std::function<void(int)> onProgress,
                                   CancellationToken cancel) = 0;
    // Completes once the update is set to be applied after the program exits.
    virtual QCoro::Task<> scheduleRestart() = 0;
    virtual QCoro::Task<QString> installedVersion() = 0;
};

class StartupDesktopUpdateRepository {
public:
    virtual ~StartupDesktopUpdateRepository() = default;
    // Applies a download that an earlier run completed, when its version is `targetVersion`.
    virtual QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> targetVersion) = 0;
};

class UpdateShutdownCoordinator {
public:
    virtual ~UpdateShutdownCoordinator() = default;
    // Completes when the host program can restart for an update; fails otherwise.
    virtual QCoro::Task<> prepare() = 0;
    // Asks the host program to close for the update.
    virtual QCoro::Task<> terminate() = 0;
};

class DesktopUpdateTrackStore {
public:
    virtual ~DesktopUpdateTrackStore() = default;
    virtual QCoro::Task<bool> read() = 0;
    virtual QCoro::Task<> write(bool internalUpdates) = 0;
};

}  // namespace marvo
