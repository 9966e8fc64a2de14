/*
 * Builds each HTTP client in the same order: options, fixed proxy, run-time configurer, then
 * interceptors. The private `make` does the part all clients share, and the create methods differ
 * in timeouts, headers and limits. The factory's settings are looked at while a client is being
 * made, so a later change of proxy, configurer or capture leaves existing clients as they are.
 * Websockets take their proxy and configurer in the same order.
 */
#include "core/network/api_transport_factory.h"

#include <QUrl>
#include <QWebSocket>

#include "core/network/api_timeouts.h"
#include "core/network/interceptors/api_headers_interceptor.h"

namespace marvo {

std::unique_ptr<HttpClient> ApiTransportFactory::make(HttpClientOptions options) const {
    auto client = std::make_unique<HttpClient>(std::move(options));
    if (_proxy) client->setProxy(*_proxy);
    // Runs last so that the configurer can replace the fixed proxy set just above.
    if (_configure) _configure(*client);
    return client;
}

std::unique_ptr<HttpClient> ApiTransportFactory::createApi(NetworkCredentials* credentials) const {
    HttpClientOptions options;
    options.connectTimeoutMs = apiRequestTimeoutMs;
    options.receiveTimeoutMs = apiRequestTimeoutMs;
    options.sendTimeoutMs = apiRequestTimeoutMs;
    // Only this client carries the platform id; the other create methods set no default headers.
    options.defaultHeaders = {{"platform-id", _platformId.toUtf8()}};
    auto client = make(std::move(options));
    client->addInterceptor(std::make_shared<ApiHeadersInterceptor>(_device, _language, _urls, credentials));
    if (_capture) client->addInterceptor(_capture());
    return client;
}

std::unique_ptr<HttpClient> ApiTransportFactory::createEpos() const {
    // No send timeout is set here, so the one HttpClientOptions starts with stays in force;
    // connecting and receiving may each take 120'000 ms, two minutes.
    HttpClientOptions options;
    options.connectTimeoutMs = 120'000;
    options.receiveTimeoutMs = 120'000;
    auto client = make(std::move(options));
    if (_capture) client->addInterceptor(_capture());
    return client;
}

std::unique_ptr<HttpClient> ApiTransportFactory::createVersion() const {
    HttpClientOptions options;
    options.connectTimeoutMs = 30'000;
    options.receiveTimeoutMs = 30'000;
    auto client = make(std::move(options));
    if (_capture) client->addInterceptor(_capture());
    return client;
}

std::unique_ptr<HttpClient> ApiTransportFactory::createPlain(int timeoutMs) const {
    HttpClientOptions options;
    // The caller's one value limits connecting and receiving separately, so with 5000 a slow
    // download can last longer than five seconds in all.
    options.connectTimeoutMs = timeoutMs;
    options.receiveTimeoutMs = timeoutMs;
    options.maxAnswerBytes = maxChunkFileBytes;  // its largest answers are bootstrap-cache chunks
    options.readKind = RequestKind::file;        // it reads files: cache chunks, logos, pictures
    auto client = make(std::move(options));
    if (_capture) client->addInterceptor(_capture());
    return client;
}

QWebSocket* ApiTransportFactory::createWebSocket(QObject* parent) const {
    // With a null `parent` nothing owns the socket, and the caller has to delete it.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, parent);
    if (_proxy) socket->setProxy(*_proxy);
    if (_configureWebSocket) _configureWebSocket(*socket);
    return socket;
}

std::unique_ptr<WebSocketConnectionObserver> ApiTransportFactory::webSocketObserver(const QUrl& url) const {
    return _webSocketCapture ? _webSocketCapture(url) : nullptr;
}

}  // namespace marvo
