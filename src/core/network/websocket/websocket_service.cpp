#include "core/network/websocket/websocket_service.h"

#include <QRegularExpression>
#include <QUrl>
#include <QWebSocket>

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/json_worker.h"
#include "core/network/network_credentials.h"
#include "core/network/network_reachability.h"
#include "core/network/websocket/websocket_data.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// A frame that is only a keep-alive or greeting.
bool isControlMessage(const QString& text) {
    return text == QStringLiteral("connected") || text == QStringLiteral("null");
}

// The frame as a JSON object; anything else becomes an empty map (logged), as the senders expect.
Json decodeFrame(const QString& text) {
    try {
        // Bounded in depth and linear in keys, like every answer body.
        Json json = parseJsonBody(text.toUtf8());
        if (json.is_object()) return json;
        Log::e(QStringLiteral("Error"), QStringLiteral("websocket frame is not a JSON object"));
    } catch (const std::exception&) {
        Log::e(QStringLiteral("Error"), QStringLiteral("websocket frame is not JSON"));
    }
    return Json::object();
}

// Not a coroutine: a lambda that captures a coroutine's own variable is destroyed twice by GCC 12.
QCoro::Task<Json> decodeOnWorker(const QString& text) {
    return JsonWorker::execute([text] { return decodeFrame(text); });
}

}  // namespace

WebSocketService::WebSocketService(NetworkCredentials& credentials, const ApiUrls& urls,
                                   const NetworkReachability& reachability, std::shared_ptr<AuthInterceptor> auth,
                                   TimerSource* timers, const ApiTransportFactory* transports)
    : _credentials(credentials),
      _urls(urls),
      _reachability(reachability),
      _auth(std::move(auth)),
      _timers(timers ? *timers : TimerSource::instance()),
      _transports(transports) {}

WebSocketService::~WebSocketService() {
    *_alive = false;
    _disposed = true;
    _lifetime.cancel();
    _watchdog.reset();
    _closeConnection();
}

void WebSocketService::connect() {
    if (_disposed || _started) return;
    _started = true;
    startDetached(_start(), QStringLiteral("WebSocketService: start"));
    _watchConnection();
}

QString WebSocketService::_mask(QString text) const {
    if (!_lastToken.isEmpty()) {
        text.replace(_lastToken, QStringLiteral("***"));
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(_lastToken)), QStringLiteral("***"));
    }
    static const QRegularExpression query(QStringLiteral("(Authorization=)[^&\\s]*"));
    text.replace(query, QStringLiteral("\\1***"));
    return text;
}

QCoro::Task<bool> WebSocketService::_init() {
    auto alive = _alive;
    const QString token = co_await _credentials.accessToken();
    if (!*alive || _disposed) co_return false;
    if (token.isEmpty()) co_return false;
    _lastToken = token;
    // The token is a query value: encoded so that no character of it can change the address.
    const QUrl url(_urls.webSocketUrl() + QStringLiteral("?Authorization=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(token)));
    if (!url.isValid()) {
        Log::e(QStringLiteral("WebSocket connection failed"), QStringLiteral("invalid websocket address"));
        co_return false;
    }
    auto* channel = _transports ? _transports->createWebSocket(this)
                                : new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _channel = channel;
    ++_connectionSerial;
    _connected = false;
    if (_makeObserver) _observer = _makeObserver(url);
    else _observer = _transports ? _transports->webSocketObserver(url) : nullptr;
    if (_observer) _observer->connecting();
    QObject::connect(channel, &QWebSocket::connected, this, [this, channel] {
        if (channel != _channel) return;
        _connected = true;
        _connectedAtMs = Clock::instance().nowMs();
        if (_observer) _observer->connected();
    });
    QObject::connect(channel, &QWebSocket::textMessageReceived, this,
                     [this, channel](const QString& text) { _onTextFrame(channel, text); });
    QObject::connect(channel, &QWebSocket::binaryMessageReceived, this,
                     [this, channel](const QByteArray&) { _onBinaryFrame(channel); });
    QObject::connect(channel, &QWebSocket::disconnected, this, [this, channel] { _onEnd(channel); });
    QObject::connect(channel, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this, channel](QAbstractSocket::SocketError) { _onError(channel, channel->errorString()); });
    channel->open(url);
    co_return true;
}

QCoro::Task<> WebSocketService::_start() {
    if (_disposed) co_return;
    if (!_channel) {
        const bool opened = co_await _init();
        Q_UNUSED(opened);
    }
}

QCoro::Task<> WebSocketService::_reInstance() {
    auto work = [this]() { return _reconnect(); };
    co_await _reconnectInFlight.run(work);
}

QCoro::Task<> WebSocketService::_reconnect() {
    auto alive = _alive;
    _closeConnection();
    if (_backoff.count() > 0) {
        try {
            co_await _timers.sleepFor(_backoff, _lifetime.token());
        } catch (const CancelledException&) {
            co_return;
        }
        if (!*alive || _disposed || _channel) co_return;
    }
    co_await _start();
}

void WebSocketService::_closeConnection() {
    QWebSocket* channel = std::exchange(_channel, nullptr);
    _connected = false;
    if (!channel) return;
    if (auto observer = std::exchange(_observer, nullptr))
        observer->closed(static_cast<int>(channel->closeCode()), channel->closeReason());
    channel->disconnect(this);
    channel->abort();
    // The service may end inside one of the channel's own signals (a listener that ends the
    // session on a message): the channel must outlive that signal, and as the service's child it
    // would go with the service at once.
    channel->setParent(nullptr);
    channel->deleteLater();
}

void WebSocketService::_watchConnection() {
    if (_watchdog) return;
    _watchdog = _timers.periodic(watchdogInterval, [this] {
        if (_disposed || _channel || !_reachability.isOnline()) return;
        startDetached(_reInstance(), QStringLiteral("WebSocketService: watchdog"));
    });
}

void WebSocketService::_onTextFrame(QWebSocket* channel, QString text) {
    if (channel != _channel || _disposed) return;
    if (_observer) _observer->received(text);
    if (text.isEmpty() || isControlMessage(text)) return;
    startDetached(_decodeAndBroadcast(std::move(text)), QStringLiteral("WebSocketService: frame"));
}

void WebSocketService::_onBinaryFrame(QWebSocket* channel) {
    if (channel != _channel) return;
    Log::e(QStringLiteral("websocket error"), QStringLiteral("binary frame dropped"));
}

QCoro::Task<> WebSocketService::_decodeAndBroadcast(QString text) {
    auto alive = _alive;
    Json message = co_await decodeOnWorker(text);
    if (!*alive || _disposed) co_return;
    try {
        // A listener may end the session and destroy this service during the broadcast: the
        // broadcast runs on a copy of the stream, and nothing of the service is touched after it
        // unless the service is still there.
        const Stream<Json> messages = _messages;
        messages.add(message);
        if (!*alive || _disposed) co_return;
        const QString id = correlationIdText(message);
        if (!id.isEmpty()) _cache->put(id, WebsocketData::fromJson(message));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("websocket error"), e);
    }
}

void WebSocketService::_onEnd(QWebSocket* channel) {
    if (channel != _channel) return;
    if (_observer) _observer->closed(static_cast<int>(channel->closeCode()), channel->closeReason());
    _connected = false;
    startDetached(_dropOrReconnect(), QStringLiteral("WebSocketService: reconnect"));
}

void WebSocketService::_onError(QWebSocket* channel, QString error) {
    Log::e(QStringLiteral("Server error"), _mask(error));
    if (channel != _channel) return;
    if (_observer) _observer->failed(_mask(error));
    // The socket reports a refused handshake only in its error text ("... status code: 401
    // (Unauthorized)"), and only before the connection was ever up; 401 means a stale token.
    static const QRegularExpression unauthorized(QStringLiteral("status code:?\\s*401\\b|\\b401\\s+unauthori[sz]ed"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const bool staleToken = !_connected && _auth && unauthorized.match(error).hasMatch();
    _connected = false;
    if (staleToken) {
        // This connection is over: its end must not also start the usual reconnect after a pause.
        const quint64 refused = _connectionSerial;
        _closeConnection();
        startDetached(_handleRejectedHandshake(refused), QStringLiteral("WebSocketService: refresh"));
        return;
    }
    startDetached(_dropOrReconnect(), QStringLiteral("WebSocketService: reconnect"));
}

QCoro::Task<> WebSocketService::_handleRejectedHandshake(quint64 connection) {
    auto alive = _alive;
    auto auth = _auth;
    const bool refreshed = co_await auth->_refreshToken();
    // Someone else (the watchdog, a waiter) may have connected meanwhile: then that connection,
    // opened with whatever token was stored by then, stands.
    if (!*alive || _disposed || connection != _connectionSerial || _channel) co_return;
    if (refreshed) {
        _backoff = std::chrono::milliseconds(0);
        co_await _reInstance();
    }
}

QCoro::Task<> WebSocketService::_dropOrReconnect() {
    if (_disposed) co_return;
    if (!_reachability.isOnline()) {
        _closeConnection();
        co_return;
    }
    // A server that accepts and drops every connection must not get a tight reconnect loop: only
    // the drop of a connection that was healthy is retried at once; otherwise the pause doubles.
    const bool healthy = _connectedAtMs > 0 && Clock::instance().nowMs() - _connectedAtMs >= healthyAfter.count();
    _connectedAtMs = 0;
    if (healthy) {
        _backoff = std::chrono::milliseconds(0);
    } else {
        _backoff = _backoff.count() == 0 ? std::chrono::milliseconds(1000) : std::min(_backoff * 2, maxBackoff);
    }
    co_await _reInstance();
}

QCoro::Task<bool> WebSocketService::awaitConnection(std::chrono::milliseconds timeout) {
    if (_connected) co_return true;
    auto alive = _alive;
    const qint64 deadline = Clock::instance().nowMs() + timeout.count();
    while (Clock::instance().nowMs() < deadline) {
        if (!*alive) co_return false;
        if (_connected) co_return true;
        if (_disposed || !_reachability.isOnline()) co_return false;
        // The reconnect runs on its own: it may be sleeping out a back-off far longer than this
        // wait, which ends at its own deadline whatever the reconnect does.
        if (!_channel && !_reconnectInFlight.isRunning())
            startDetached(_reInstance(), QStringLiteral("WebSocketService: await connection"));
        const qint64 left = deadline - Clock::instance().nowMs();
        if (left <= 0) break;
        bool cancelled = false;
        try {
            co_await _timers.sleepFor(std::chrono::milliseconds(std::min<qint64>(100, left)), _lifetime.token());
        } catch (const CancelledException&) {
            cancelled = true;
        }
        if (cancelled) co_return false;
    }
    co_return *alive && _connected;
}

QCoro::Task<> WebSocketService::dispose() {
    if (_disposed) co_return;
    _disposed = true;
    _lifetime.cancel();
    _watchdog.reset();
    _cache->clear();
    try {
        _closeConnection();
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("WebSocketService: closing failed"), e);
    }
    co_return;
}

}  // namespace marvo
