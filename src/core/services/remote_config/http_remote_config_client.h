#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>

#include "core/services/remote_config/remote_config_client.h"

class QNetworkAccessManager;
class QUrl;

namespace marvo {

class Clock;

// The largest remote configuration taken: a configuration is some tens of short texts, so this
// is it many thousand times over; a longer answer is refused while it arrives.
inline constexpr qint64 maxRemoteConfigBytes = 1024 * 1024;

// The environment-file key of the remote configuration's address.
inline constexpr const char* remoteConfigUrlKey = "MARVO_REMOTE_CONFIG_URL";

// The remote configuration over HTTP: GET <address> answers a JSON object of parameter name to
// value (a text; any other JSON value is taken as its JSON text). Activated values are kept in a
// file, so the last activated configuration is in force from the next start on, before a fetch.
// A fetch sooner than the minimum fetch interval after the last one activates nothing.
// There is no push channel: onConfigUpdated() never delivers.
class HttpRemoteConfigClient final : public RemoteConfigClient {
public:
    static constexpr const char* plugin = "remote_config";

    // An https address, or plain http to this machine (127.0.0.0/8, ::1, localhost). A fetch from
    // any other address fails with the code "insecure-address" before any request.
    [[nodiscard]] static bool isAcceptedAddress(const QUrl& url);

    // `cacheFile` empty: nothing is kept across starts.
    HttpRemoteConfigClient(QString address, QString cacheFile, const Clock* clock = nullptr);
    ~HttpRemoteConfigClient() override;

    void setConfigSettings(std::chrono::seconds fetchTimeout, std::chrono::seconds minimumFetchInterval) override;
    void setDefaults(std::map<QString, QString> defaults) override;
    QCoro::Task<bool> fetchAndActivate() override;
    QCoro::Task<bool> activate() override;
    [[nodiscard]] QString getString(const QString& key) const override;
    [[nodiscard]] Stream<RemoteConfigUpdate> onConfigUpdated() override { return _updates; }

private:
    void loadCache();
    void saveCache() const;

    QString _address;
    QString _cacheFile;
    const Clock* _clock;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::chrono::seconds _fetchTimeout{60};
    std::chrono::seconds _minimumFetchInterval{300};
    std::optional<qint64> _lastFetchMs;
    std::map<QString, QString> _defaults;
    std::map<QString, QString> _active;
    std::optional<std::map<QString, QString>> _fetched;
    Stream<RemoteConfigUpdate> _updates;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace marvo
