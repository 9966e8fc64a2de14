#pragma once

#include <QUrl>

#include <memory>

#include "capture/capture_fixtures.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/network_log_service.h"
#include "core/debugging/web_socket_logging_interceptor.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/websocket_service.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"

namespace marvo::test {

// A session's HTTP client and websocket feeding one capture, against the fake back office.
struct CapturedTraffic {
    RecordingRecorder recorder;
    NetworkLogService capture{recorder};
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    FakeReachability reachability;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> client;
    WebSocketService service{credentials, urls, reachability, nullptr};

    CapturedTraffic() {
        factory.setCaptureInterceptor([this] { return std::make_shared<HttpLoggingInterceptor>(&capture); });
        client = factory.createApi(&credentials);
        service.setConnectionObserver(
            [this](const QUrl& url) { return std::make_unique<WebSocketLoggingInterceptor>(&capture, url); });
        server.accessToken = QStringLiteral("ACCESS-secret-77");
        credentials.access = server.accessToken;
        server.route("GET", QStringLiteral("/v1/inspector/items"),
                     [](const SeenRequest&) { return FakeReply::json({{"items", {1, 2}}, {"name", "shelf"}}); });
        server.route("GET", QStringLiteral("/v1/inspector/missing"),
                     [](const SeenRequest&) { return FakeReply::json({{"message", "NOT_FOUND"}}, 404); });
    }
    void get(const QString& path) {
        HttpRequest request;
        request.baseUrl = urls.baseUrlFor();
        request.path = path;
        try {
            runSync(client->send(request));
        } catch (const std::exception&) {
            // A refusal is still captured; that is what the inspector shows.
        }
    }
};


}  // namespace marvo::test
