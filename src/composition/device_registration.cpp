#include "composition/core_registrations.h"

#include "core/async/stream.h"
#include "core/config/env_config.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/request_language.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/device_identity/device_info_service.h"
#include "core/services/device_identity/secure_storage_service.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/secure_store.h"

namespace marvo {
namespace {

// How often the back office is asked whether it answers, unless the environment file says
// otherwise (MARVO_REACHABILITY_PROBE_MS), and how long one answer may take.
constexpr int defaultReachabilityProbeMs = 15000;
constexpr int reachabilityProbeTimeoutMs = 5000;

// The user-interface language for the request headers, read from the application settings and
// kept current from them.
class SettingsRequestLanguage final : public RequestLanguage {
public:
    SettingsRequestLanguage(std::shared_ptr<AppSettingsDao> dao, QString code)
        : _dao(std::move(dao)), _code(std::move(code)), _changes(_dao->watchLocaleCode()) {
        _subscription = _changes.listen([this](const QString& value) { _code = value; });
    }
    [[nodiscard]] QString code() const override { return _code; }

private:
    std::shared_ptr<AppSettingsDao> _dao;
    QString _code;
    Stream<QString> _changes;  // a subscription does not keep its stream alive
    Subscription _subscription;
};

}  // namespace

QCoro::Task<> registerRequestLanguage(ServiceLocator& locator) {
    const std::shared_ptr<AppSettingsDao> settings = locator.get<AppSettingsDao>();
    QString code = co_await settings->readLocaleCode();
    if (code.isEmpty()) code = QStringLiteral("ru");
    locator.registerSingleton<RequestLanguage>(std::make_shared<SettingsRequestLanguage>(settings, code));
}

QCoro::Task<> registerDeviceServices(ServiceLocator& locator, QString appVersion, QString buildNumber) {
    // The device facts are stored before anything reads them (the session-start log line first).
    auto facts = DeviceInfoService::create(locator.get<LocalStorage>(), appVersion, std::move(buildNumber));
    std::shared_ptr<DeviceInfoService> info = co_await facts;
    locator.registerSingleton<DeviceInfoService>(std::move(info));
    const std::shared_ptr<SecureStore> secure = locator.get<SecureStore>();
    std::unique_ptr<SecureStorageService> made = co_await SecureStorageService::create(*secure);
    std::shared_ptr<SecureStorageService> service = std::move(made);
    locator.registerSingleton<SecureStorageService>(service);
    locator.registerSingleton<DeviceIdentity>(std::make_shared<AppDeviceIdentity>(service, std::move(appVersion)));
}

void registerConnectivity(ServiceLocator& locator) {
    locator.registerLazySingleton<ReachabilityMonitor>([](ServiceLocator& l) -> std::shared_ptr<ReachabilityMonitor> {
        // The program is online when the back office answers: a network that is up while the back
        // office is not must not hold a sale back. The system's network information, where there
        // is a backend, only makes a lost network known at once.
        std::shared_ptr<ReachabilityMonitor> system = makeSystemReachabilityMonitor();
        if (!system) Log::i(QStringLiteral("ConnectivityService: no system reachability backend; probing the back office only"));
        const std::shared_ptr<EnvConfig> env = l.get<EnvConfig>();
        bool ok = false;
        int interval = env->value(QStringLiteral("MARVO_REACHABILITY_PROBE_MS")).toInt(&ok);
        if (!ok || interval < 100) interval = defaultReachabilityProbeMs;
        ServiceLocator* scope = &l;
        auto address = [scope]() -> std::optional<QString> {
            try {
                return scope->get<ApiUrls>()->baseUrlFor();
            } catch (const InvalidCompanyNameException&) {
                return std::nullopt;  // no company chosen yet
            }
        };
        return makeProbeReachabilityMonitor(makeHttpReachabilityProbe(std::move(address), reachabilityProbeTimeoutMs),
                                            interval, std::move(system));
    });
    locator.registerLazySingleton<ConnectivityService>(
        [](ServiceLocator& l) {
            auto settings = l.get<LocalStorage>();
            return makeHolding<ConnectivityService, ConnectivityService>(settings, l.get<ReachabilityMonitor>(),
                                                                         *settings);
        });
    locator.registerLazySingleton<NetworkReachability>([](ServiceLocator& l) -> std::shared_ptr<NetworkReachability> {
        return l.get<ConnectivityService>();
    });
}

}  // namespace marvo
