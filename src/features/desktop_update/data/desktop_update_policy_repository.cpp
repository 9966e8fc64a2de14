/*
 * Turns the remote configuration's policy text into the update policy for this installation. The
 * repository picks the channel and asks the source, which reads the text, finds the single entry
 * for its platform, channel and architecture, checks the fields and applies the rollout rule. An
 * empty result means that no update policy applies; a malformed text is an exception, which the
 * repository converts to its own error kind. Only a text still awaited passes through as
 * DesktopUpdatePolicyPending. The chosen track is the one piece of state that changes after
 * construction.
 */
#include "features/desktop_update/data/desktop_update_policy_repository.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "core/services/remote_config/remote_config_service.h"
#include "core/utils/ordered_json.h"
#include "core/utils/semantic_version.h"

namespace marvo {
namespace {

using Json = nlohmann::ordered_json;

// A key of the wrong JSON type, or a missing one.
class PolicyTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that is no string, or a name outside the given list, becomes `unknown` instead of an
// error, so entries written for other targets can be passed over.
template <typename E>
E enumOf(const Json& value, std::initializer_list<E> values) {
    if (!value.is_string()) return E::unknown;
    const QString text = QString::fromStdString(value.get<std::string>());
    for (E candidate : values) {
        if (candidate != E::unknown && nameOf(candidate) == text) return candidate;
    }
    return E::unknown;
}

DesktopUpdatePlatform platformOf(const Json& value) {
    return enumOf(value, {DesktopUpdatePlatform::windows, DesktopUpdatePlatform::macos, DesktopUpdatePlatform::linuxOs});
}
DesktopUpdateChannel channelOf(const Json& value) {
    return enumOf(value, {DesktopUpdateChannel::pilot, DesktopUpdateChannel::internal, DesktopUpdateChannel::stable});
}

// Accepts one string or a list: "x64" gives {x64}, and ["x64", "other"] gives {x64, unknown}. An
// absent key, an empty list, or a list holding an empty string or a non-string breaks the format
// and throws.
std::vector<DesktopUpdateArchitecture> architecturesOf(const Json& entry) {
    const auto found = entry.find("architecture");
    const auto architectureOf = [](const Json& v) {
        return enumOf(v, {DesktopUpdateArchitecture::x64, DesktopUpdateArchitecture::arm64});
    };
    if (found != entry.end() && found->is_string()) return {architectureOf(*found)};
    const bool wellFormed = found != entry.end() && found->is_array() && !found->empty() &&
                            std::all_of(found->begin(), found->end(),
                                        [](const Json& v) { return v.is_string() && !v.get<std::string>().empty(); });
    if (!wellFormed) throw DesktopUpdatePolicyFormatException("architecture must be a non-empty list of strings");
    std::vector<DesktopUpdateArchitecture> result;
    for (const Json& v : *found) result.push_back(architectureOf(v));
    return result;
}

// No conversion is made: 1 or "true" is refused like a missing key. The PolicyTypeError leaves
// parse as a format exception.
bool requiredBool(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_boolean()) throw PolicyTypeError(std::string(key) + " must be a boolean");
    return found->get<bool>();
}

QString requiredText(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) throw PolicyTypeError(std::string(key) + " must be a string");
    return QString::fromStdString(found->get<std::string>());
}

int rolloutOf(const Json& entry) {
    const auto found = entry.find("rollout");
    // A number written as 50.0 is a float in JSON terms and is refused too.
    if (found == entry.end() || !found->is_number_integer()) throw DesktopUpdatePolicyFormatException("Invalid rollout");
    // Read as 64 bits and narrowed only after the range check; otherwise 4294967346 could shrink
    // to 50 and pass.
    const auto value = found->get<std::int64_t>();
    if (value < 0 || value > 100) throw DesktopUpdatePolicyFormatException("Invalid rollout");
    return static_cast<int>(value);
}

// Both checks must pass. The pattern wants three numeric parts with an optional suffix after a
// hyphen: "1.2.3-beta.1" fits, while "1.2" and "v1.2.3" do not.
void checkTargetVersion(const QString& version) {
    static const QRegularExpression pattern(QStringLiteral("^\\d+\\.\\d+\\.\\d+(?:-[0-9A-Za-z.-]+)?$"));
    if (!pattern.match(version).hasMatch() || !SemanticVersion::tryParse(version)) {
        throw DesktopUpdatePolicyFormatException("Invalid targetVersion");
    }
}

}  // namespace

FirebaseUpdatePolicySource::FirebaseUpdatePolicySource(std::shared_ptr<RemoteConfigService> remoteConfig,
                                                       DesktopUpdatePlatform platform,
                                                       DesktopUpdateArchitecture architecture,
                                                       DesktopUpdateChannel defaultChannel, QString installationId)
    : _remoteConfig(std::move(remoteConfig)),
      _platform(platform),
      _architecture(architecture),
      _defaultChannel(defaultChannel),
      _installationId(std::move(installationId)) {}

std::optional<DesktopUpdatePolicyDto> FirebaseUpdatePolicySource::read(DesktopUpdateChannel channel) const {
    const QString text = _remoteConfig->getStringConfigParameter(QString::fromLatin1(desktopUpdatePolicyKey));
    // Blank text means "wait" only until a fetch has completed; after that it means there is no
    // policy. Text that is already available is used without waiting for a fetch.
    if (text.trimmed().isEmpty() && !_remoteConfig->hasFetched()) throw DesktopUpdatePolicyPending();
    return parse(text, channel);
}

Stream<bool> FirebaseUpdatePolicySource::changes() const { return _remoteConfig->watchConfigUpdates(); }

std::optional<DesktopUpdatePolicyDto> FirebaseUpdatePolicySource::parse(const QString& text,
                                                                        DesktopUpdateChannel channel) const {
    if (text.trimmed().isEmpty()) return std::nullopt;
    Json json;
    try {
        json = Json::parse(text.toStdString());
    } catch (const nlohmann::json::parse_error& error) {
        throw DesktopUpdatePolicyFormatException(error.what());
    }
    if (!json.is_array()) throw DesktopUpdatePolicyFormatException("desktop_update_policy must be a JSON array");
    const Json* match = nullptr;
    // The loop runs to the end instead of stopping at the first match, so that a second matching
    // entry is noticed.
    for (const Json& entry : json) {
        if (!entry.is_object()) continue;
        // Platform and channel are compared before the architecture is read, so a malformed
        // architecture in another target's entry does not spoil this one. A missing key is read as
        // null and becomes `unknown`.
        if (platformOf(entry.value("platform", Json())) != _platform) continue;
        if (channelOf(entry.value("channel", Json())) != channel) continue;
        const auto architectures = architecturesOf(entry);
        if (std::find(architectures.begin(), architectures.end(), _architecture) == architectures.end()) continue;
        // Checked before updatesEnabled is looked at, so even a switched-off twin counts as a
        // duplicate.
        if (match) throw DesktopUpdatePolicyFormatException("Duplicate desktop update policy");
        // Points into `json`, which must stay alive and unchanged until the fields are read below.
        match = &entry;
    }
    if (!match) return std::nullopt;
    try {
        const Json& entry = *match;
        // A switched-off entry ends here, before its other fields are required or checked.
        if (!requiredBool(entry, "updatesEnabled")) return std::nullopt;
        DesktopUpdatePolicyDto dto;
        dto.targetVersion = requiredText(entry, "targetVersion");
        dto.isAutoDownload = requiredBool(entry, "isAutoDownload");
        dto.isForceUpdate = requiredBool(entry, "isForceUpdate");
        dto.allowDowngrade = requiredBool(entry, "allowDowngrade");
        dto.rollout = rolloutOf(entry);
        checkTargetVersion(dto.targetVersion);
        // Comes after the field checks, so a malformed entry fails on each installation it
        // matches, not just on those inside the rollout.
        if (!insideRollout(dto.rollout, dto.targetVersion, channel)) return std::nullopt;
        return dto;
    } catch (const DesktopUpdatePolicyFormatException&) {
        // Format errors keep their own message; the handler below would also catch them and add
        // its prefix.
        throw;
    } catch (const std::exception& error) {
        throw DesktopUpdatePolicyFormatException(std::string("Invalid desktop update policy: ") + error.what());
    }
}

// Takes the first four digest bytes as one big-endian number: 00 00 01 2D is 301, which gives
// bucket 1. The step through quint8 keeps a byte of 0x80 or more from being sign-extended over the
// higher bits. Changing the byte order or the key's layout would deal the installations out anew.
int FirebaseUpdatePolicySource::rolloutBucket(const QString& key) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    const auto byte = [&digest](int i) { return static_cast<quint32>(static_cast<quint8>(digest[i])); };
    const quint32 head = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    return static_cast<int>(head % 100);
}

// A rollout of 25 admits buckets 0 to 24. Raising the percentage for the same version keeps those
// already inside and adds others, while a new target version changes the key and so deals the
// buckets again.
bool FirebaseUpdatePolicySource::insideRollout(int percent, const QString& targetVersion,
                                               DesktopUpdateChannel channel) const {
    if (percent <= 0) return false;
    if (percent >= 100) return true;
    // Without an id the key would be the same for all such installations of a target, and they
    // would enter together; they wait for 100 percent instead.
    if (_installationId.isEmpty()) return false;
    const QString key = nameOf(_platform) + QLatin1Char('/') + nameOf(_architecture) + QLatin1Char('/') +
                        nameOf(channel) + QLatin1Char('/') + targetVersion + QLatin1Char('/') + _installationId;
    return rolloutBucket(key) < percent;
}

DesktopUpdatePolicyRepositoryImpl::DesktopUpdatePolicyRepositoryImpl(std::shared_ptr<FirebaseUpdatePolicySource> source,
                                                                     std::shared_ptr<DesktopUpdateTrackStore> trackStore,
                                                                     bool internalUpdates)
    : _source(std::move(source)), _trackStore(std::move(trackStore)), _internalUpdates(internalUpdates) {}

// Empty when no entry matches, when the entry is switched off, or when this installation is
// outside the rollout; the caller cannot tell these apart.
std::optional<DesktopUpdatePolicy> DesktopUpdatePolicyRepositoryImpl::read() const {
    const DesktopUpdateChannel channel = _internalUpdates ? DesktopUpdateChannel::internal : _source->defaultChannel();
    try {
        const auto dto = _source->read(channel);
        if (!dto) return std::nullopt;
        return dto->toEntity();
    } catch (const DesktopUpdatePolicyPending&) {
        // Has to stand before the catch-all, which would report waiting as an invalid policy.
        throw;
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), {}, DesktopUpdateFailure::invalidPolicy);
    }
}

QCoro::Task<> DesktopUpdatePolicyRepositoryImpl::setInternalUpdates(bool internalUpdates) {
    try {
        // Thrown inside the try so that a missing store is reported as trackStorage, like a failed
        // write. Reading the policy does not need the store.
        if (!_trackStore) throw std::runtime_error("Update track persistence is unavailable");
        auto write = _trackStore->write(internalUpdates);
        co_await write;
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), {}, DesktopUpdateFailure::trackStorage);
    }
    // Set only after the awaited write, so a read() made while it is pending still uses the
    // previous track.
    _internalUpdates = internalUpdates;
}

}  // namespace marvo
