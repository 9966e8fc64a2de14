/*
 * Keeps a remote-configuration client up to date in the background and offers its values, first as
 * texts and then as typed values. initialize() sets the limits, subscribes to pushed updates,
 * starts the first fetch and arms the timer; these paths end in notify(), which tells the watchers
 * to read again. Failures go to the reporter instead of the caller. ConfigValuesService sits on
 * top: it registers defaults, parses the commissions and turns each notice into fresh values.
 * Coroutines run detached, so they test a shared _alive flag after a wait before using the
 * service.
 */
#include "core/services/remote_config/remote_config_service.h"

#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "core/services/remote_config/remote_config_client.h"
#include "core/utils/ordered_json.h"

namespace marvo {

RemoteConfigServiceImpl::RemoteConfigServiceImpl(std::shared_ptr<RemoteConfigClient> client, TimerSource* timers)
    : _client(std::move(client)), _timers(timers ? *timers : TimerSource::instance()) {}

RemoteConfigServiceImpl::~RemoteConfigServiceImpl() {
    *_alive = false;
    // The flag is cleared before this, so a coroutine that resumes later leaves the members alone.
    // The timer and subscription callbacks capture this and must end with the object.
    _periodic.reset();
    _pushed.cancel();
}

QCoro::Task<std::shared_ptr<RemoteConfigServiceImpl>> RemoteConfigServiceImpl::create(
    std::shared_ptr<RemoteConfigClient> client, TimerSource* timers) {
    auto service = std::make_shared<RemoteConfigServiceImpl>(std::move(client), timers);
    // This does not wait for the first fetch, which initialize() starts detached; a caller that
    // needs its result awaits initialFetch().
    co_await service->initialize();
    co_return service;
}

QCoro::Task<> RemoteConfigServiceImpl::initialize() {
    if (_initialized) co_return;
    // Set before any work, so a second call cannot subscribe or start a timer again. Each step
    // below has its own try block: if one fails, it is reported and the next still runs.
    _initialized = true;
    try {
        _client->setConfigSettings(fetchTimeout, fetchInterval);
    } catch (...) {
        _reporter.report(QStringLiteral("setConfigSettings"), std::current_exception());
    }
    try {
        _pushed = _client->onConfigUpdated().listen(
            [this](const RemoteConfigUpdate&) { startDetached(activatePushed(), QStringLiteral("RemoteConfig")); },
            [this](std::exception_ptr error) { _reporter.report(QStringLiteral("realtimeConfigUpdate"), error); });
    } catch (...) {
        _reporter.report(QStringLiteral("realtimeConfigUpdate"), std::current_exception());
    }
    startDetached(firstFetch(), QStringLiteral("RemoteConfig"));
    _periodic.reset();
    _periodic = _timers.periodic(fetchInterval, [this] { startDetached(periodicFetch(), QStringLiteral("RemoteConfig")); });
}

QCoro::Task<bool> RemoteConfigServiceImpl::fetchAndActivate() {
    const std::shared_ptr<bool> alive = _alive;
    try {
        auto fetch = _client->fetchAndActivate();
        // The client's bool (did the values change) is dropped: returning without an exception
        // counts as success. An unchanged or throttled fetch therefore leads to a notice as well.
        co_await fetch;
        if (!*alive) co_return false;
        _hasFetched = true;
        co_return true;
    } catch (...) {
        if (!*alive) co_return false;
        _reporter.report(QStringLiteral("fetchAndActivate"), std::current_exception());
    }
    // Reached on failure only. firstFetch() completes the same completer again, as do later
    // failures, so this relies on repeated calls having no further effect.
    _initialFetch.complete(false);
    co_return false;
}

QCoro::Task<> RemoteConfigServiceImpl::firstFetch() {
    const std::shared_ptr<bool> alive = _alive;
    const bool fetched = co_await fetchAndActivate();
    if (!*alive) co_return;
    // Completed before the notice, so a watcher that is called by notify() finds
    // initialFetchCompleted() true.
    _initialFetch.complete(fetched);
    if (fetched) notify();
}

QCoro::Task<> RemoteConfigServiceImpl::periodicFetch() {
    const std::shared_ptr<bool> alive = _alive;
    const bool fetched = co_await fetchAndActivate();
    if (*alive && fetched) notify();
}

// Makes the values that the client already holds active, without a fetch. The notice goes out even
// if activate() found nothing new. HttpRemoteConfigClient pushes no updates, so this path rests
// with other clients.
QCoro::Task<> RemoteConfigServiceImpl::activatePushed() {
    const std::shared_ptr<bool> alive = _alive;
    try {
        auto activation = _client->activate();
        co_await activation;
        if (*alive) notify();
    } catch (...) {
        if (*alive) _reporter.report(QStringLiteral("realtimeConfigUpdate"), std::current_exception());
    }
}

void RemoteConfigServiceImpl::notify() {
    // dispose() leaves _alive true, so a fetch under way at that moment still finishes and gets
    // here; this test holds back its notice. The event's value is always true and carries no
    // information.
    if (!_disposed) _notifications.add(true);
}

QString RemoteConfigServiceImpl::getStringConfigParameter(const QString& key) const { return _client->getString(key); }

void RemoteConfigServiceImpl::setDefaultConfigParameters(std::map<QString, QString> defaults) {
    _client->setDefaults(std::move(defaults));
}

void RemoteConfigServiceImpl::dispose() {
    if (_disposed) return;
    _reporter.reportSuppressedSummary();
    _pushed.cancel();
    _periodic.reset();
    _disposed = true;
}

ConfigValuesService::ConfigValuesService(std::shared_ptr<RemoteConfigService> remoteConfig)
    : _remoteConfig(std::move(remoteConfig)) {}

std::shared_ptr<ConfigValuesService> ConfigValuesService::create(std::shared_ptr<RemoteConfigService> remoteConfig) {
    auto service = std::make_shared<ConfigValuesService>(remoteConfig);
    try {
        // Parameters are texts, so the default commissions are registered as JSON, in the map's
        // key order: {"click":"1.2%","payme":"1%","uzum":"1.2%"}.
        nlohmann::ordered_json commissions = nlohmann::ordered_json::object();
        for (const auto& [provider, text] : defaultCommissions()) commissions[provider.toStdString()] = text.toStdString();
        remoteConfig->setDefaultConfigParameters(
            {{QString::fromLatin1(supportPhoneNumberKey), QString::fromLatin1(defaultSupportPhoneNumber)},
             {QString::fromLatin1(payCommissionsKey), QString::fromStdString(commissions.dump())}});
    } catch (...) {
        Log::w(QStringLiteral("ConfigValuesService: setting defaults failed"), std::current_exception());
    }
    return service;
}

std::map<QString, QString> ConfigValuesService::defaultCommissions() {
    return {{QStringLiteral("payme"), QStringLiteral("1%")},
            {QStringLiteral("click"), QStringLiteral("1.2%")},
            {QStringLiteral("uzum"), QStringLiteral("1.2%")}};
}

std::map<QString, QString> ConfigValuesService::parseCommissions(const QString& text) {
    // Starting from the defaults means that text can change or add a provider but not remove one.
    // {"payme":"2%","click":3,"other":"1%"} gives payme 2%, click 1.2% (a number is skipped), uzum
    // 1.2% and other 1%.
    std::map<QString, QString> commissions = defaultCommissions();
    const std::string utf8 = text.toStdString();
    nlohmann::ordered_json json;
    try {
        // Empty text is malformed JSON too: it logs the warning and yields the defaults.
        json = nlohmann::ordered_json::parse(utf8);
    } catch (const nlohmann::json::parse_error& error) {
        Log::w(QStringLiteral("ConfigValuesService: malformed marvo_pay_commissions"), error);
        return commissions;
    }
    if (!json.is_object()) return commissions;
    for (const auto& [provider, value] : json.items()) {
        if (value.is_string()) commissions[QString::fromStdString(provider)] = QString::fromStdString(value.get<std::string>());
    }
    return commissions;
}

ConfigValues ConfigValuesService::getConfigValues() const {
    // Parsed anew on each call from what the service holds, so a malformed text logs its warning
    // each time.
    return ConfigValues{_remoteConfig->getStringConfigParameter(QString::fromLatin1(supportPhoneNumberKey)),
                        parseCommissions(_remoteConfig->getStringConfigParameter(QString::fromLatin1(payCommissionsKey)))};
}

Subscription ConfigValuesService::watchConfigValues(std::function<void(const ConfigValues&)> onValues) const {
    // The first call happens before this method returns, so onValues must be ready to run at once.
    // The listener captures this: the subscription must not outlive the service. Later calls come
    // with each notice, even if the values are equal.
    onValues(getConfigValues());
    return _remoteConfig->watchConfigUpdates().listen(
        [this, onValues](const bool&) { onValues(getConfigValues()); });
}

}  // namespace marvo
