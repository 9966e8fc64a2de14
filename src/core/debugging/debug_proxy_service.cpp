#include "core/debugging/debug_proxy_service.h"

#include <QNetworkProxy>
#include <QWebSocket>

#include "core/network/http/http_client.h"

namespace marvo {

namespace {

struct ProxyState {
    DebugProxyConfig config;
    DebugProxyService::Resolver resolver;
};

ProxyState& proxyState() {
    static ProxyState state;
    return state;
}

DebugProxySettingsSource* resolve() {
    try {
        const auto& resolver = proxyState().resolver;
        return resolver ? resolver() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::optional<int> portNumber(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) return std::nullopt;
    return port;
}

}  // namespace

bool DebugProxyConfig::isValid() const { return enabled && !host.trimmed().isEmpty() && portNumber(port).has_value(); }

QString DebugProxyConfig::proxyRule() const {
    if (!isValid()) return QStringLiteral("DIRECT");
    return QStringLiteral("PROXY ") + host.trimmed() + ":" + port.trimmed();
}

QNetworkProxy DebugProxyConfig::networkProxy() const {
    if (!isValid()) return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, host.trimmed(), static_cast<quint16>(*portNumber(port)));
}

QCoro::Task<> DebugProxyService::initialize(Resolver resolver) {
    proxyState().resolver = std::move(resolver);
    DebugProxySettingsSource* source = resolve();
    if (!source) co_return;
    try {
        const std::optional<DebugProxyConfig> stored = co_await source->read();
        if (stored) proxyState().config = *stored;
    } catch (...) {
        // An unreadable setting leaves the direct route in force.
    }
}

QCoro::Task<> DebugProxyService::saveConfig(DebugProxyConfig config) {
    DebugProxySettingsSource* source = resolve();
    if (!source) co_return;
    const DebugProxyConfig trimmed{config.enabled, config.host.trimmed(), config.port.trimmed()};
    co_await source->write(trimmed);
    proxyState().config = trimmed;
}

HttpClient& DebugProxyService::configureHttpClient(HttpClient& client) {
    // Only the route changes; TLS settings are left exactly as they are.
    client.setProxy(proxyState().config.networkProxy());
    return client;
}

QWebSocket& DebugProxyService::configureWebSocket(QWebSocket& socket) {
    socket.setProxy(proxyState().config.networkProxy());
    return socket;
}

DebugProxyConfig DebugProxyService::current() { return proxyState().config; }

void DebugProxyService::reset() { proxyState() = ProxyState{}; }

}  // namespace marvo
