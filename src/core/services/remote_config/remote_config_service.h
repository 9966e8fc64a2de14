#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <memory>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/services/remote_config/remote_config_error_reporter.h"

namespace marvo {

class RemoteConfigClient;
class Timer;
class TimerSource;

// Remote-configuration parameters.
inline constexpr const char* supportPhoneNumberKey = "support_phone_number";
inline constexpr const char* payCommissionsKey = "marvo_pay_commissions";
inline constexpr const char* desktopUpdatePolicyKey = "desktop_update_policy";

// Values that the back office's operators change without a release.
class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // The active text of `key` (fetched, else default, else empty). No network access.
    [[nodiscard]] virtual QString getStringConfigParameter(const QString& key) const = 0;
    virtual void setDefaultConfigParameters(std::map<QString, QString> defaults) = 0;
    // One event each time the values may have changed.
    [[nodiscard]] virtual Stream<bool> watchConfigUpdates() const = 0;
    // True once any fetch-and-activate has succeeded.
    [[nodiscard]] virtual bool hasFetched() const = 0;
};

// Over the platform's client: fetch limits, a fetch at start and every five minutes, pushed
// updates activated; failures are reported once per kind and never reach the caller.
class RemoteConfigServiceImpl final : public RemoteConfigService {
public:
    static constexpr std::chrono::seconds fetchTimeout{60};
    static constexpr std::chrono::seconds fetchInterval{300};

    explicit RemoteConfigServiceImpl(std::shared_ptr<RemoteConfigClient> client, TimerSource* timers = nullptr);
    ~RemoteConfigServiceImpl() override;

    // A service over `client`, initialised.
    static QCoro::Task<std::shared_ptr<RemoteConfigServiceImpl>> create(std::shared_ptr<RemoteConfigClient> client,
                                                                        TimerSource* timers = nullptr);

    // Runs once per instance; later calls return at once.
    QCoro::Task<> initialize();
    // Completes once: true when the first fetch-and-activate succeeded.
    [[nodiscard]] QCoro::Task<bool> initialFetch() const { return _initialFetch.future(); }
    [[nodiscard]] bool initialFetchCompleted() const { return _initialFetch.isCompleted(); }

    [[nodiscard]] QString getStringConfigParameter(const QString& key) const override;
    void setDefaultConfigParameters(std::map<QString, QString> defaults) override;
    [[nodiscard]] Stream<bool> watchConfigUpdates() const override { return _notifications; }
    [[nodiscard]] bool hasFetched() const override { return _hasFetched; }

    // Logs the suppressed repeats, stops the timer and the pushed updates; no notice after it.
    void dispose();

    [[nodiscard]] const RemoteConfigErrorReporter& reporter() const { return _reporter; }

private:
    QCoro::Task<bool> fetchAndActivate();
    QCoro::Task<> firstFetch();
    QCoro::Task<> periodicFetch();
    QCoro::Task<> activatePushed();
    void notify();

    std::shared_ptr<RemoteConfigClient> _client;
    TimerSource& _timers;
    RemoteConfigErrorReporter _reporter;
    Stream<bool> _notifications;
    Completer<bool> _initialFetch;
    bool _hasFetched = false;
    bool _initialized = false;
    bool _disposed = false;
    Subscription _pushed;
    std::unique_ptr<Timer> _periodic;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The typed values of the support phone and the QR providers' commissions.
struct ConfigValues {
    QString supportPhoneNumber;
    std::map<QString, QString> payCommissions;
    bool operator==(const ConfigValues&) const = default;
};

class ConfigValuesService {
public:
    // The maker's support line, until the back office says otherwise.
    static constexpr const char* defaultSupportPhoneNumber = "+998 71 200 00 00";

    explicit ConfigValuesService(std::shared_ptr<RemoteConfigService> remoteConfig);
    // Sets the defaults of both parameters (a failure is logged and creation goes on).
    static std::shared_ptr<ConfigValuesService> create(std::shared_ptr<RemoteConfigService> remoteConfig);

    [[nodiscard]] ConfigValues getConfigValues() const;
    // The values now, then fresh values after every change notice. The subscription ends with it.
    [[nodiscard]] Subscription watchConfigValues(std::function<void(const ConfigValues&)> onValues) const;

    // The commissions of `text` laid over the defaults (exposed for its edge cases).
    [[nodiscard]] static std::map<QString, QString> parseCommissions(const QString& text);
    [[nodiscard]] static std::map<QString, QString> defaultCommissions();

private:
    std::shared_ptr<RemoteConfigService> _remoteConfig;
};

}  // namespace marvo
