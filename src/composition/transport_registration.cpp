/*
 * Registers one transport factory and three HTTP clients made by it, all built lazily. The first
 * client asked for resolves the factory, which pulls in the device identity, language, URLs and
 * environment; the other two reuse that same factory. Debug capture and proxy hooks are installed
 * before the factory is handed out, so no client can be created without them.
 */
#include "composition/core_registrations.h"

#include <QUrl>
#include <QWebSocket>

#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/network_log_service.h"
#include "core/debugging/web_socket_logging_interceptor.h"
#include "core/di/service_locator.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/device_identity.h"
#include "core/network/http/http_client.h"
#include "core/network/request_language.h"
#include "core/services/logging/log.h"

namespace marvo {

void registerTransport(ServiceLocator& locator) {
    locator.registerLazySingleton<ApiTransportFactory>([](ServiceLocator& l) {
        auto device = l.get<DeviceIdentity>();
        auto language = l.get<RequestLanguage>();
        auto urls = l.get<ApiUrls>();
        auto env = l.get<EnvConfig>();
        // The factory receives plain references to device, language and urls, so their owners are
        // grouped and held with it. The environment is left out because it is only consulted here,
        // for one value.
        auto factory = makeHolding<ApiTransportFactory, ApiTransportFactory>(
            together(device, language, urls), *device, *language, *urls,
            env->value(QStringLiteral("MARVO_PLATFORM_ID")));
        // Hands out a new interceptor on each call, while all of them report to the one
        // process-wide debugger.
        factory->setCaptureInterceptor(
            []() -> std::shared_ptr<HttpInterceptor> { return std::make_shared<HttpLoggingInterceptor>(NetworkDebugger::process()); });
        factory->setClientConfigurer([](HttpClient& client) { DebugProxyService::configureHttpClient(client); });
        factory->setWebSocketConfigurer([](QWebSocket& socket) { DebugProxyService::configureWebSocket(socket); });
        factory->setWebSocketCapture(
            [](const QUrl& url) { return std::make_unique<WebSocketLoggingInterceptor>(NetworkDebugger::process(), url); });
        return factory;
    });
    // Each client keeps its factory (and what the factory reads) alive.
    locator.registerLazySingleton<HttpClient>(
        [](ServiceLocator& l) {
            auto factory = l.get<ApiTransportFactory>();
            return adoptHolding(factory, factory->createVersion());
        },
        instanceName<VersionClient>());
    // The same HttpClient type is registered three times, so the instance name is what tells the
    // clients apart.
    locator.registerLazySingleton<HttpClient>(
        [](ServiceLocator& l) {
            auto factory = l.get<ApiTransportFactory>();
            return adoptHolding(factory, factory->createApi());
        },
        instanceName<PublicClient>());
    locator.registerLazySingleton<HttpClient>(
        [](ServiceLocator& l) {
            auto factory = l.get<ApiTransportFactory>();
            return adoptHolding(factory, factory->createEpos());
        },
        instanceName<EposClient>());
}

}  // namespace marvo
