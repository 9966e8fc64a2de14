#include <QUrl>

#include <gtest/gtest.h>

#include "capture_fixtures.h"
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

using namespace marvo;
using namespace marvo::test;

namespace {

// A session's HTTP client and websocket, both wired to one capture as the composition wires them.
struct CapturedSession {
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

    CapturedSession() {
        factory.setCaptureInterceptor([this] { return std::make_shared<HttpLoggingInterceptor>(&capture); });
        client = factory.createApi(&credentials);
        service.setConnectionObserver(
            [this](const QUrl& url) { return std::make_unique<WebSocketLoggingInterceptor>(&capture, url); });
    }

    std::vector<std::string> events(const char* transport) const {
        std::vector<std::string> out;
        for (const Json& r : recorder.records)
            if (r["transport"] == transport) out.push_back(r["event"]);
        return out;
    }
};

}  // namespace

TEST(SessionTrafficCapture, httpAndWebsocketTrafficIsCapturedWithoutItsToken) {
    CapturedSession s;
    s.server.accessToken = QStringLiteral("ACCESS-secret-77");
    s.credentials.access = s.server.accessToken;
    s.service.connect();
    ASSERT_TRUE(waitUntil([&] { return s.service.isConnected(); }));

    HttpRequest request;
    request.method = "POST";
    request.baseUrl = s.urls.baseUrlFor();
    request.path = QStringLiteral("/v1/cashbox-history-device");
    request.body = QByteArray(R"({"cashbox_id":"cb-1","is_closable":false,"device_name":null})");
    request.contentType = "application/json";
    runSync(s.client->send(request));
    ASSERT_TRUE(waitUntil([&] {
        const auto ws = s.events("websocket");
        return std::find(ws.begin(), ws.end(), "received") != ws.end();
    }));
    runSync(s.service.dispose());

    EXPECT_EQ(s.events("http"), (std::vector<std::string>{"request", "response"}));
    const auto ws = s.events("websocket");
    ASSERT_GE(ws.size(), 4u);
    EXPECT_EQ(ws[0], "connecting");
    EXPECT_EQ(ws[1], "connected");
    EXPECT_EQ(ws.back(), "closed");

    std::string everything;
    for (const Json& r : s.recorder.records) everything += r.dump();
    EXPECT_EQ(everything.find("ACCESS-secret-77"), std::string::npos) << everything;
    EXPECT_NE(everything.find("cb-1"), std::string::npos);
}
