#pragma once

#include <QNetworkProxy>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/network/http/http_client.h"
#include "core/network/websocket/websocket_connection_observer.h"

class QObject;
class QUrl;
class QWebSocket;

namespace marvo {

class ApiUrls;
class DeviceIdentity;
class NetworkCredentials;
class RequestLanguage;

// Makes every HTTP client of the program: the main-API client (public or with the session's
// credentials), the fiscal-service client, the plain version client and the download client,
// and the session's websocket, so that the proxy and the traffic capture reach all of them.
class ApiTransportFactory {
public:
    using InterceptorMaker = std::function<std::shared_ptr<HttpInterceptor>()>;

    ApiTransportFactory(const DeviceIdentity& device, const RequestLanguage& language, const ApiUrls& urls,
                        QString platformId)
        : _device(device), _language(language), _urls(urls), _platformId(std::move(platformId)) {}

    // The traffic-capture seam: each new client gets a fresh capture interceptor right after the
    // header stamp (first in the chain of clients without one), so it records the final headers.
    void setCaptureInterceptor(InterceptorMaker maker) { _capture = std::move(maker); }
    // The debug-proxy seam: applied to every client made afterwards.
    void setProxy(std::optional<QNetworkProxy> proxy) { _proxy = std::move(proxy); }
    // Runs on every new client, after the fixed proxy: how a setting that may change at run time
    // (the debug proxy) reaches the clients made after the change.
    void setClientConfigurer(std::function<void(HttpClient&)> configure) { _configure = std::move(configure); }
    // The same two seams for the websocket: each connection gets a fresh capture observer, and
    // each socket the fixed proxy and then the run-time setting.
    using WebSocketObserverMaker = std::function<std::unique_ptr<WebSocketConnectionObserver>(const QUrl&)>;
    void setWebSocketCapture(WebSocketObserverMaker maker) { _webSocketCapture = std::move(maker); }
    void setWebSocketConfigurer(std::function<void(QWebSocket&)> configure) { _configureWebSocket = std::move(configure); }

    [[nodiscard]] std::unique_ptr<HttpClient> createApi(NetworkCredentials* credentials = nullptr) const;
    [[nodiscard]] std::unique_ptr<HttpClient> createEpos() const;
    [[nodiscard]] std::unique_ptr<HttpClient> createVersion() const;
    // For downloads by full address (HttpService): no back-office headers and no token, but the
    // proxy and the traffic capture like every other client.
    [[nodiscard]] std::unique_ptr<HttpClient> createPlain(int timeoutMs) const;
    // A websocket (owned by `parent`) routed like the HTTP clients, and its connection's capture
    // observer (null when nothing captures).
    [[nodiscard]] QWebSocket* createWebSocket(QObject* parent) const;
    [[nodiscard]] std::unique_ptr<WebSocketConnectionObserver> webSocketObserver(const QUrl& url) const;

    [[nodiscard]] const ApiUrls& urls() const { return _urls; }

private:
    std::unique_ptr<HttpClient> make(HttpClientOptions options) const;

    const DeviceIdentity& _device;
    const RequestLanguage& _language;
    const ApiUrls& _urls;
    QString _platformId;
    InterceptorMaker _capture;
    std::optional<QNetworkProxy> _proxy;
    std::function<void(HttpClient&)> _configure;
    WebSocketObserverMaker _webSocketCapture;
    std::function<void(QWebSocket&)> _configureWebSocket;
};

}  // namespace marvo
