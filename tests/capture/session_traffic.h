#pragma once

#include <QUrl>

#include <memory>
#include <string>
#include <vector>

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

// A session's HTTP client and websocket, both wired to one capture as the composition wires them,
// against the fake back office; the session's access token is "ACCESS-secret-77".
struct SessionTraffic {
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

    SessionTraffic() {
        factory.setCaptureInterceptor([this] { return std::make_shared<HttpLoggingInterceptor>(&capture); });
        client = factory.createApi(&credentials);
        service.setConnectionObserver(
            [this](const QUrl& url) { return std::make_unique<WebSocketLoggingInterceptor>(&capture, url); });
        server.accessToken = QStringLiteral("ACCESS-secret-77");
        credentials.access = server.accessToken;
    }

    // A GET through the session's client; a refusal is still captured, so it is not thrown on.
    void get(const QString& path) {
        HttpRequest request;
        request.baseUrl = urls.baseUrlFor();
        request.path = path;
        try {
            runSync(client->send(request));
        } catch (const std::exception&) {
        }
    }

    // The captured events of one transport ("http", "websocket"), in order.
    [[nodiscard]] std::vector<std::string> events(const char* transport) const {
        std::vector<std::string> out;
        for (const Json& r : recorder.records)
            if (r["transport"] == transport) out.push_back(r["event"]);
        return out;
    }
};

}  // namespace marvo::test
