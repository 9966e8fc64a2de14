/*
 * Runs a real HTTP client and websocket service against the fake back office with one shared
 * capture, then checks the order of events and that the access token appears in no record. The
 * socket is connected before the request is sent and disposed before the events are read, so that
 * its whole life is recorded.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "session_traffic.h"

using namespace marvo;
using namespace marvo::test;

TEST(SessionTrafficCapture, httpAndWebsocketTrafficIsCapturedWithoutItsToken) {
    SessionTraffic s;
    s.service.connect();
    ASSERT_TRUE(waitUntil([&] { return s.service.isConnected(); }));

    HttpRequest request;
    request.method = "POST";
    request.baseUrl = s.urls.baseUrlFor();
    request.path = QStringLiteral("/v1/cashbox-history-device");
    request.body = QByteArray(R"({"cashbox_id":"cb-1","is_closable":false,"device_name":null})");
    request.contentType = "application/json";
    runSync(s.client->send(request));
    // Disposing earlier could close the socket before any message had arrived.
    ASSERT_TRUE(waitUntil([&] {
        const auto ws = s.events("websocket");
        return std::find(ws.begin(), ws.end(), "received") != ws.end();
    }));
    runSync(s.service.dispose());

    EXPECT_EQ(s.events("http"), (std::vector<std::string>{"request", "response"}));
    const auto ws = s.events("websocket");
    // At least connecting, connected, one received and closed; more messages may lie between.
    ASSERT_GE(ws.size(), 4u);
    EXPECT_EQ(ws[0], "connecting");
    EXPECT_EQ(ws[1], "connected");
    EXPECT_EQ(ws.back(), "closed");

    std::string everything;
    for (const Json& r : s.recorder.records) everything += r.dump();
    EXPECT_EQ(everything.find("ACCESS-secret-77"), std::string::npos) << everything;
    // Shows that the body was captured, so the missing token is not due to empty records.
    EXPECT_NE(everything.find("cb-1"), std::string::npos);
}
