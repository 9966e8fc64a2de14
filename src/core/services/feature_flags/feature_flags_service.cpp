/*
 * Fetches the feature flags over HTTP and keeps the last good answer in memory for isEnabled.
 * start launches init in the background; init reads the settings, waits a moment, runs the first
 * fetch and then starts the timer that repeats it. Every coroutine here can outlive the object, so
 * after a wait it checks a shared alive flag first and the disposed member second. Both dispose
 * and the destructor abort the request under way.
 */
#include "core/services/feature_flags/feature_flags_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <stdexcept>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include "core/async/detached.h"
#include "core/config/env_config.h"
#include "core/local_source/local_storage.h"
#include "core/network/json_worker.h"
#include "core/services/logging/log.h"

namespace marvo {

FeatureFlagsService::FeatureFlagsService(LocalStorage& settings, const EnvConfig& env, QObject* parent)
    : QObject(parent), _settings(settings), _env(env) {
    _refresh.setInterval(15000);
    // The timer is only wired here; init starts it.
    QObject::connect(&_refresh, &QTimer::timeout, this,
                     [this] { startDetached(fetch(), QStringLiteral("FeatureFlagsService: refresh")); });
}

FeatureFlagsService::~FeatureFlagsService() {
    *_alive = false;
    // The alive flag is already false, so the fetch that this abort resumes returns without
    // touching the flags.
    if (_inFlight) _inFlight->abort();
}

void FeatureFlagsService::setTimings(std::chrono::milliseconds startDelay, std::chrono::milliseconds refresh) {
    _startDelay = startDelay;
    _refresh.setInterval(refresh);
}

void FeatureFlagsService::start() {
    if (_started) return;
    _started = true;
    // Captures nothing on purpose: parameters are copied into the coroutine's frame, while
    // captures would die with the lambda when start returns.
    auto run = [](FeatureFlagsService* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        try {
            co_await self->init();
        } catch (...) {
            if (*alive) Log::e(QStringLiteral("UnleashService: the flags could not be loaded"), std::current_exception());
        }
    };
    startDetached(run(this, _alive), QStringLiteral("FeatureFlagsService: start"));
}

// Settings are read once, so a changed company or server type needs a new service.
QCoro::Task<> FeatureFlagsService::init() {
    const std::shared_ptr<bool> alive = _alive;
    QString serverType = _settings.serverType();
    if (serverType.isEmpty()) serverType = QStringLiteral("PROD");
    _clientKey = _env.value(serverType == QLatin1String("PROD") ? QStringLiteral("VITE_APP_UNLEASH_TOKEN")
                                                                 : QStringLiteral("VITE_APP_UNLEASH_DEV_TOKEN"));
    // An empty key does not stop the client; the requests go out with an empty Authorization
    // header.
    if (_clientKey.isEmpty()) {
        Log::e(QStringLiteral("Unleash client key is empty for serverType=") + serverType +
               QStringLiteral("; all flags will be disabled"));
    }
    _url = _env.value(QStringLiteral("VITE_APP_UNLEASH_URL"));
    const QUrl url(_url, QUrl::StrictMode);
    // An empty address is invalid too. The throw ends in start's handler, and the timer never
    // runs.
    if (!url.isValid()) throw std::runtime_error("malformed feature-flag address");
    _companyId = _settings.companyId();
    _network = std::make_unique<QNetworkAccessManager>();
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(_startDelay);
    co_await pause;
    if (!*alive || _disposed) co_return;
    co_await fetch();
    if (!*alive || _disposed) co_return;
    // A failed request returns normally from fetch, so polling begins even when the first attempt
    // got no answer.
    _refresh.start();
}

QCoro::Task<> FeatureFlagsService::fetch() {
    if (_disposed || !_network || _url.isEmpty()) co_return;
    const std::shared_ptr<bool> alive = _alive;
    QUrl url(_url);
    // Starting from the address's own query keeps parameters it already has.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("appName"), QString::fromLatin1(appName));
    query.addQueryItem(QStringLiteral("company_id"), _companyId);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", _clientKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // Ends a stalled request after 10 s without data; it then shows up as an error below.
    request.setTransferTimeout(10000);
    // Deleted later: an abort resumes this fetch from inside the reply's own signal.
    const auto later = [](QNetworkReply* r) { r->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(_network->get(request), later);
    _inFlight = reply.get();
    _fetching = true;
    co_await reply.get();
    // (An abort from the destructor resumes the fetch while the object still stands.)
    _inFlight = nullptr;
    _fetching = false;
    if (!*alive || _disposed) co_return;
    if (reply->error() != QNetworkReply::NoError) {
        Log::w(QStringLiteral("UnleashService: fetching the flags failed: ") + reply->errorString());
        co_return;  // what was fetched before stays; nothing fetched means off
    }
    // Read in the JSON worker: the answer's size is the service's to choose.
    auto reading = JsonWorker::execute([body = reply->readAll()] {
        // A body that is not a JSON object yields an empty table; a toggle without a boolean
        // "enabled" counts as off, and of two with one name the last wins.
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        QHash<QString, bool> flags;
        for (const QJsonValue& toggle : object.value(QStringLiteral("toggles")).toArray()) {
            const QJsonObject entry = toggle.toObject();
            flags.insert(entry.value(QStringLiteral("name")).toString(), entry.value(QStringLiteral("enabled")).toBool());
        }
        return flags;
    });
    QHash<QString, bool> flags = co_await std::move(reading);
    // Checked again, as the object may have gone while the worker was reading.
    if (!*alive || _disposed) co_return;
    // Replaces the whole table, so a flag absent from the new answer reads false.
    _flags = std::move(flags);
    Q_EMIT fetched();
}

void FeatureFlagsService::dispose() {
    // Set before the abort, which resumes the fetch at once; the fetch must already see it.
    _disposed = true;
    _refresh.stop();
    if (_inFlight) _inFlight->abort();
}

}  // namespace marvo
