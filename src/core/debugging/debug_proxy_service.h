#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkProxy;
class QWebSocket;

namespace marvo {

class HttpClient;

// The proxy a support engineer routes HTTP traffic through. It only changes the route: server
// certificates are verified as always.
struct DebugProxyConfig {
    bool enabled = false;
    QString host;
    QString port;  // as entered

    [[nodiscard]] bool isValid() const;
    // "PROXY host:port" when valid, else "DIRECT".
    [[nodiscard]] QString proxyRule() const;
    [[nodiscard]] QNetworkProxy networkProxy() const;
    bool operator==(const DebugProxyConfig&) const = default;
};

// The stored proxy setting: one device-local row that survives logout.
class DebugProxySettingsSource {
public:
    virtual ~DebugProxySettingsSource() = default;
    virtual QCoro::Task<std::optional<DebugProxyConfig>> read() = 0;
    virtual QCoro::Task<> write(DebugProxyConfig config) = 0;
};

// Holds the process's proxy setting and applies it to every HTTP client made after it.
class DebugProxyService {
public:
    using Resolver = std::function<DebugProxySettingsSource*()>;

    static QCoro::Task<> initialize(Resolver resolver);
    static QCoro::Task<> saveConfig(DebugProxyConfig config);
    // Binds the client to the setting current now; later changes reach only later clients.
    static HttpClient& configureHttpClient(HttpClient& client);
    // The same for the session's websocket.
    static QWebSocket& configureWebSocket(QWebSocket& socket);

    [[nodiscard]] static DebugProxyConfig current();
    // Back to the start-up default (tests).
    static void reset();
};

}  // namespace marvo
