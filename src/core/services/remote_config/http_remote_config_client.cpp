/*
 * Fetches a JSON object of parameters over HTTP, holds it as the active values and mirrors those
 * in a cache file. A fetch passes through three stores: the parsed answer lands in _fetched,
 * activate() moves it to _active and writes the file if it differs, and getString() reads _active
 * before _defaults. The constructor fills _active from the file, so reads work before a fetch has
 * ended. The fetch is a coroutine that can outlive the object, so it checks the shared _alive flag
 * after each wait before it touches a member.
 */
#include "core/services/remote_config/http_remote_config_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include "core/async/clock.h"
#include "core/network/http/bounded_answer.h"
#include "core/network/http/request_deadlines.h"
#include "core/network/json_record.h"
#include "core/network/json_worker.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"

namespace marvo {
namespace {

using Json = nlohmann::ordered_json;

// The caller must pass an object. Texts are taken bare, because dump() would put quotes around
// them; other values become their JSON text: {"a":"1%","b":2,"c":[true]} gives a = 1%, b = 2 and c
// = [true].
std::map<QString, QString> valuesOf(const Json& json) {
    std::map<QString, QString> values;
    for (const auto& [key, value] : json.items()) {
        values[QString::fromStdString(key)] =
            value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    }
    return values;
}

}  // namespace

bool HttpRemoteConfigClient::isAcceptedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

HttpRemoteConfigClient::HttpRemoteConfigClient(QString address, QString cacheFile, const Clock* clock)
    : _address(std::move(address)),
      _cacheFile(std::move(cacheFile)),
      _clock(clock ? clock : &Clock::instance()),
      _network(std::make_unique<QNetworkAccessManager>()) {
    // The fetch time is not part of the file, so the first fetch after a start is not held back by
    // the minimum interval.
    loadCache();
}

// A suspended fetch holds its own reference to this flag, so it can still read it when the members
// are gone.
HttpRemoteConfigClient::~HttpRemoteConfigClient() { *_alive = false; }

void HttpRemoteConfigClient::setConfigSettings(std::chrono::seconds fetchTimeout,
                                               std::chrono::seconds minimumFetchInterval) {
    _fetchTimeout = fetchTimeout;
    _minimumFetchInterval = minimumFetchInterval;
}

void HttpRemoteConfigClient::setDefaults(std::map<QString, QString> defaults) {
    // Merges into the earlier defaults: a key named again is replaced, the others stay.
    for (auto& [key, value] : defaults) _defaults[key] = std::move(value);
}

QCoro::Task<bool> HttpRemoteConfigClient::fetchAndActivate() {
    const qint64 now = _clock->nowMs();
    // With an interval of 300 s the limit is 300000 ms: after a fetch begun at 1000000, a call at
    // 1299999 is throttled and one at 1300000 goes through.
    if (_lastFetchMs && now - *_lastFetchMs < std::chrono::milliseconds(_minimumFetchInterval).count()) {
        co_return false;  // throttled: the values fetched last are still in force
    }
    const QUrl url(_address);
    if (_address.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        throw RemoteConfigClientException(QString::fromLatin1(plugin), QStringLiteral("no-address"),
                                          QStringLiteral("No remote configuration address is configured"));
    }
    // The configuration steers the self-update: like the update feed, it comes over https only
    // (plain http to this machine serves the demo back office).
    if (!isAcceptedAddress(url)) {
        throw RemoteConfigClientException(QString::fromLatin1(plugin), QStringLiteral("insecure-address"),
                                          QStringLiteral("The remote configuration address must be https: ") +
                                              url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::shared_ptr<bool> alive = _alive;
    QPointer<QNetworkReply> reply = _network->get(request);
    // Read as every answer is; the whole fetch ends within its time-out (at most a page's deadline).
    AnswerLimits limits;
    limits.maxBytes = maxRemoteConfigBytes;
    limits.deadline = std::min<std::chrono::milliseconds>(_fetchTimeout, pageRequestDeadline);
    limits.connectTimeout = limits.deadline;
    limits.receiveTimeout = limits.deadline;
    BoundedAnswer answer(reply.data(), limits);
    auto finished = qCoro(reply.data()).waitForFinished();
    co_await finished;
    // The flag comes first, then the QPointer, which turns null if the reply was deleted during
    // the wait.
    if (!*alive || !reply) co_return false;
    reply->deleteLater();
    // Error, text and status are copied out before the next wait, since deleteLater() frees the
    // reply once control is back in the event loop.
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    auto taking = answer.takeBody();  // the reply is gone once this waited
    QByteArray body = co_await std::move(taking);
    if (!*alive) co_return false;
    // Time-out and size are tested before the network error, so that they are reported as
    // themselves whatever error the reply carries.
    if (answer.timedOut()) {
        throw RemoteConfigTimeoutException(QStringLiteral("Remote configuration fetch timed out after %1 s")
                                               .arg(_fetchTimeout.count()));
    }
    if (answer.tooLarge()) {
        throw RemoteConfigClientException(QString::fromLatin1(plugin), QStringLiteral("too-large"),
                                          QStringLiteral("The remote configuration is larger than %1 bytes").arg(maxRemoteConfigBytes));
    }
    if (error != QNetworkReply::NoError) {
        throw RemoteConfigClientException(QString::fromLatin1(plugin),
                                          status > 0 ? QString::number(status) : QStringLiteral("fetch-failed"),
                                          errorText);
    }
    // Read in the JSON worker, counted before it is built as every answer is.
    auto reading = JsonWorker::execute([body = std::move(body)] {
        std::optional<std::map<QString, QString>> values;
        std::optional<Json> json;
        try {
            json = parseJsonBodyIfJson(body);
        } catch (const FormatException&) {
            json.reset();
        }
        if (json && json->is_object()) values = valuesOf(*json);
        return values;
    });
    std::optional<std::map<QString, QString>> values = co_await std::move(reading);
    if (!*alive) co_return false;
    if (!values) {
        throw RemoteConfigClientException(QString::fromLatin1(plugin), QStringLiteral("bad-response"),
                                          QStringLiteral("The remote configuration is not a JSON object"));
    }
    // Set only after a readable answer, so a failed fetch does not throttle the next try. The time
    // is that of the fetch's start.
    _lastFetchMs = now;
    _fetched = std::move(*values);
    co_return co_await activate();
}

// Fetched values are used up here: a second call without a new fetch returns false. The comparison
// must come before the move, which empties _fetched's map. Equal values return false as well and
// leave the file untouched.
QCoro::Task<bool> HttpRemoteConfigClient::activate() {
    if (!_fetched) co_return false;
    const bool changed = *_fetched != _active;
    _active = std::move(*_fetched);
    _fetched.reset();
    if (changed) saveCache();
    co_return changed;
}

QString HttpRemoteConfigClient::getString(const QString& key) const {
    // An active value wins even when it is the empty text; the default serves only keys that the
    // active configuration lacks.
    if (auto found = _active.find(key); found != _active.end()) return found->second;
    if (auto found = _defaults.find(key); found != _defaults.end()) return found->second;
    return {};
}

void HttpRemoteConfigClient::loadCache() {
    if (_cacheFile.isEmpty()) return;
    QFile file(_cacheFile);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.readAll();
    // With exceptions switched off, parse() returns a discarded value for broken text, so a
    // damaged file leaves _active empty and construction goes on. A file that cannot be opened, as
    // on a first start, is passed over without a log line.
    const Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::w(QStringLiteral("RemoteConfig: the kept configuration is unreadable; starting from the defaults"));
        return;
    }
    _active = valuesOf(json);
}

void HttpRemoteConfigClient::saveCache() const {
    if (_cacheFile.isEmpty()) return;
    QDir().mkpath(QFileInfo(_cacheFile).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one on commit(), so a failed save
    // leaves the previous configuration in place. commit() also fails if an earlier write did,
    // which is why write() is not checked.
    QSaveFile file(_cacheFile);
    if (!file.open(QIODevice::WriteOnly)) return;
    Json json = Json::object();
    // Each value is stored as a JSON string, also one that arrived as a number: 2 is kept as "2"
    // and loads as the same text.
    for (const auto& [key, value] : _active) json[key.toStdString()] = value.toStdString();
    const std::string text = json.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) Log::w(QStringLiteral("RemoteConfig: keeping the configuration failed: ") + _cacheFile);
}

}  // namespace marvo
