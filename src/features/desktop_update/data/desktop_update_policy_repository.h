#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/async/stream.h"
#include "features/desktop_update/public/desktop_update_model.h"

namespace marvo {

class RemoteConfigService;

// There is no policy text yet and no fetch has completed: wait for the configuration's changes.
class DesktopUpdatePolicyPending : public std::runtime_error {
public:
    DesktopUpdatePolicyPending() : std::runtime_error("DesktopUpdatePolicyPending") {}
};

// The policy text breaks a rule of its format.
class DesktopUpdatePolicyFormatException : public std::runtime_error {
public:
    explicit DesktopUpdatePolicyFormatException(const std::string& what) : std::runtime_error(what) {}
};

// One entry of the published policy as read, before the rollout rule drops it.
struct DesktopUpdatePolicyDto {
    QString targetVersion;
    bool isAutoDownload = false;
    bool isForceUpdate = false;
    bool allowDowngrade = false;
    int rollout = 0;
    bool operator==(const DesktopUpdatePolicyDto&) const = default;
    [[nodiscard]] DesktopUpdatePolicy toEntity() const {
        return DesktopUpdatePolicy{targetVersion, isAutoDownload, isForceUpdate, allowDowngrade};
    }
};

// Reads the one entry of "desktop_update_policy" that applies to this installation (platform,
// channel, architecture), checks it, and applies the rollout rule: a stable bucket from the
// SHA-256 of platform/architecture/channel/target version/installation id.
class FirebaseUpdatePolicySource {
public:
    FirebaseUpdatePolicySource(std::shared_ptr<RemoteConfigService> remoteConfig, DesktopUpdatePlatform platform,
                               DesktopUpdateArchitecture architecture, DesktopUpdateChannel defaultChannel,
                               QString installationId);

    // The applying entry, or none; throws DesktopUpdatePolicyPending or a format error.
    [[nodiscard]] std::optional<DesktopUpdatePolicyDto> read(DesktopUpdateChannel channel) const;
    [[nodiscard]] Stream<bool> changes() const;
    [[nodiscard]] DesktopUpdateChannel defaultChannel() const { return _defaultChannel; }

    // Parses a policy text for this installation (the part of read after the pending rule).
    [[nodiscard]] std::optional<DesktopUpdatePolicyDto> parse(const QString& text, DesktopUpdateChannel channel) const;
    // Whether this installation falls inside a rollout of `percent`.
    [[nodiscard]] bool insideRollout(int percent, const QString& targetVersion, DesktopUpdateChannel channel) const;
    // The bucket 0..99 of a rollout key (exposed for the rollout table).
    [[nodiscard]] static int rolloutBucket(const QString& key);

private:
    std::shared_ptr<RemoteConfigService> _remoteConfig;
    DesktopUpdatePlatform _platform;
    DesktopUpdateArchitecture _architecture;
    DesktopUpdateChannel _defaultChannel;
    QString _installationId;
};

// The policy for the chosen track (internal when the user switched it on), as a domain value.
class DesktopUpdatePolicyRepository {
public:
    virtual ~DesktopUpdatePolicyRepository() = default;
    // Throws DesktopUpdatePolicyPending unchanged, every other failure as kind invalidPolicy.
    [[nodiscard]] virtual std::optional<DesktopUpdatePolicy> read() const = 0;
    [[nodiscard]] virtual Stream<bool> changes() const = 0;
    // Stores the track, then uses it; failures as kind trackStorage, the track then unchanged.
    virtual QCoro::Task<> setInternalUpdates(bool internalUpdates) = 0;
    [[nodiscard]] virtual bool internalUpdates() const = 0;
};

class DesktopUpdatePolicyRepositoryImpl final : public DesktopUpdatePolicyRepository {
public:
    DesktopUpdatePolicyRepositoryImpl(std::shared_ptr<FirebaseUpdatePolicySource> source,
                                      std::shared_ptr<DesktopUpdateTrackStore> trackStore, bool internalUpdates);

    [[nodiscard]] std::optional<DesktopUpdatePolicy> read() const override;
    [[nodiscard]] Stream<bool> changes() const override { return _source->changes(); }
    QCoro::Task<> setInternalUpdates(bool internalUpdates) override;
    [[nodiscard]] bool internalUpdates() const override { return _internalUpdates; }

private:
    std::shared_ptr<FirebaseUpdatePolicySource> _source;
    std::shared_ptr<DesktopUpdateTrackStore> _trackStore;
    bool _internalUpdates;
};

}  // namespace marvo
