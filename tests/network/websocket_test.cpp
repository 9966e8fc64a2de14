/*
 * Runs WebSocketService and WsRpcClient against local fake servers and checks how answers find
 * their waiters and how the connection comes up, fails and returns. An answer is matched to its
 * waiter by correlation id; one that nobody awaits yet goes into an EarlyAnswerCache, from which a
 * later awaitResponse takes it. Other tests cover the growing pause between attempts, the token
 * refresh after a 401 handshake, and what is left after dispose or destruction. Tests of timeouts
 * and ages use virtual or fake time where real waiting would be long.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "core/async/clock.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/websocket/websocket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "support/fake_back_office.h"
#include "support/fake_clock.h"
#include "support/handshake_refusing_server.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

// A complete session: fake server, credentials, HTTP client, socket service and RPC client. The
// order of the members matters, since they are initialised from top to bottom and later ones are
// built from earlier ones: urls needs config and server, and rpc needs service.
struct WsSession {
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    FakeReachability reachability;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> client = factory.createApi(&credentials);
    WebSocketService service{credentials, urls, reachability, nullptr};
    std::unique_ptr<WsRpcClient> rpc = makeWsRpcClient(service);
    std::vector<Json> received;
    // Declared after received, so it is destroyed first and the callback cannot write into a
    // vector that is already gone.
    Subscription listening = service.stream().listen([this](const Json& m) { received.push_back(m); });

    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // without a connection and reports further failures.
    void connectNow() {
        service.connect();
        ASSERT_TRUE(waitUntil([&] { return service.isConnected(); }));
    }
    // Posts a join over HTTP and returns the "message" field of the reply. That field is the
    // correlation id under which the real answer then comes over the socket.
    QString postJoin() {
        HttpRequest request;
        request.method = "POST";
        request.baseUrl = urls.baseUrlFor();
        request.path = QStringLiteral("/v1/cashbox-history-device");
        request.body = QByteArray(R"({"cashbox_id":"cb-1","is_closable":false,"device_name":null})");
        request.contentType = "application/json";
        HttpResponse response = runSync(client->send(request));
        return QString::fromStdString(Json::parse(response.body.toStdString())["message"].get<std::string>());
    }
};

}  // namespace

TEST(WebSocketService, answerThatArrivesBeforeAnyoneWaitsGoesToTheLaterWaiter) {
    WsSession s;
    s.connectNow();
    const QString id = s.postJoin();
    // Waiting for the cache entry first guarantees that the answer really came before the waiter;
    // otherwise the test might pass by the ordinary route.
    ASSERT_TRUE(waitUntil([&] { return s.service.earlyAnswers()->contains(id); }));
    WsRpcResponse answer = runSync(s.rpc->awaitResponse(id, QStringLiteral("cashbox.join"), 20s));
    EXPECT_TRUE(answer.isSuccess());
    EXPECT_EQ(answer.data.data["joined"], true);
    EXPECT_FALSE(s.service.earlyAnswers()->contains(id)) << "a taken answer leaves the cache";
}

TEST(WebSocketService, waiterRegisteredFirstGetsTheAnswerAndNothingStaysCached) {
    WsSession s;
    s.connectNow();
    // A QCoro task starts running when it is called, so the waiter is in place before the post
    // below triggers the answer. The id is known in advance: the first join gets corr-1, which the
    // next check confirms.
    auto waiting = s.rpc->awaitResponse(QStringLiteral("corr-1"), QStringLiteral("cashbox.join"), 20s);
    EXPECT_EQ(s.postJoin(), QStringLiteral("corr-1"));
    WsRpcResponse answer = runSync(std::move(waiting));
    EXPECT_TRUE(answer.isSuccess());
    // The condition never holds, so this simply lets the event loop run for the full time. An
    // answer cached by mistake gets its chance to appear before the check.
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(s.service.earlyAnswers()->contains(QStringLiteral("corr-1")));
}

TEST(WebSocketService, controlFramesAreIgnoredAndOddFramesAreNotCached) {
    WsSession s;
    s.connectNow();
    s.server.pushText(QStringLiteral("connected"));
    s.server.pushText(QStringLiteral("null"));
    s.server.pushText(QStringLiteral("[1,2]"));
    s.server.push({{"status_code", "200"}, {"correlation_id", 42}});
    s.server.push({{"status_code", 200}, {"correlation_id", "a"}});
    s.server.push({{"status_code", 500}, {"correlation_id", "a"}});
    // Six frames go out but four are heard: "connected" and "null" are dropped, and "[1,2]" comes
    // through as an empty object ahead of the three real objects.
    ASSERT_TRUE(waitUntil([&] { return s.received.size() == 4; }));
    EXPECT_EQ(s.received[0], Json::object()) << "a frame that is not an object is broadcast empty";
    EXPECT_FALSE(s.service.earlyAnswers()->contains(QStringLiteral("42"))) << "a numeric id fails the message format";
    auto kept = s.service.earlyAnswers()->take(QStringLiteral("a"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->statusCode, StatusCode::fail) << "the later message with the same id replaces the earlier";
}

TEST(WebSocketService, tokenIsEncodedIntoTheAddress) {
    WsSession s;
    // The characters are chosen because they have a meaning in a query: a bare & would start a new
    // parameter, and a bare + is often read as a space.
    s.credentials.access = QStringLiteral("a+b/c=&x");
    s.connectNow();
    ASSERT_EQ(s.server.websocketQueries().size(), 1);
    EXPECT_EQ(s.server.websocketQueries().first(), QStringLiteral("Authorization=a%2Bb%2Fc%3D%26x"));
}

TEST(WebSocketService, noTokenMeansNoAttemptAndOfflineWaitFailsAtOnce) {
    WsSession s;
    s.credentials.access.clear();
    s.service.connect();
    // Nothing signals that an attempt was not made, so the test gives one time to show up.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(s.server.websocketConnections(), 0);
    s.reachability.online = false;
    EXPECT_FALSE(runSync(s.service.awaitConnection(5s)));
}

TEST(WebSocketService, serverThatDropsEveryConnectionGetsAGrowingPause) {
    WsSession s;
    // Far more refusals than the test can use up, so the connection never comes up during it.
    s.server.rejectWebsocket = 100;
    s.service.connect();
    ASSERT_TRUE(waitUntil([&] { return s.server.websocketConnections() >= 1; }));
    waitUntil([] { return false; }, 400);
    // Within 400 ms there is room for the first attempt and at most one more, because the pause
    // has by then grown to at least a second.
    EXPECT_LE(s.server.websocketConnections(), 2) << "no tight reconnect loop";
    EXPECT_GE(s.service.currentBackoff(), 1000ms);
}

TEST(WebSocketService, waitForTheConnectionEndsAtItsOwnDeadlineDuringABackOff) {
    WsSession s;
    s.server.rejectWebsocket = 100;
    s.service.connect();
    // The second refusal leaves the reconnect sleeping out a two-second pause.
    ASSERT_TRUE(waitUntil([&] { return s.service.currentBackoff() >= 2000ms; }, 8000));
    QElapsedTimer waited;
    waited.start();
    // The caller's limit of 300 ms must win over the two-second pause. The bound of 800 ms leaves
    // room for a slow machine yet stays well below that pause.
    EXPECT_FALSE(runSync(s.service.awaitConnection(300ms)));
    EXPECT_LT(waited.elapsed(), 800) << "the wait joined the reconnect's pause";
}

TEST(WebSocketService, listenerThatEndsTheSessionDuringTheBroadcastLeavesNothingBehind) {
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeReachability reachability;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    // Held by pointer, unlike in WsSession, so that the listener can destroy the service in the
    // middle of its own broadcast.
    auto service = std::make_unique<WebSocketService>(credentials, urls, reachability, nullptr);
    // A shared reference that outlives the service, so the cache can still be inspected after the
    // reset.
    const auto cache = service->earlyAnswers();
    int heard = 0;
    Subscription listening = service->stream().listen([&](const Json&) {
        ++heard;
        service.reset();  // the session ends on this message
    });
    service->connect();
    ASSERT_TRUE(waitUntil([&] { return service->isConnected(); }));
    server.push({{"status_code", 200}, {"correlation_id", "gone"}});
    ASSERT_TRUE(waitUntil([&] { return heard == 1; }));
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(cache->contains(QStringLiteral("gone"))) << "the ended service still stored the answer";
}

// A handshake refused with 401 gets one token refresh and the connection comes up with the new
// token at once; any other refusal is an ordinary failure with its pause and no refresh.
TEST(WebSocketService, handshakeRefusedAsUnauthorisedRefreshesTheTokenOnceAndConnects) {
    struct Case {
        int status;
        int refreshes;
    };
    for (const Case c : {Case{401, 1}, Case{403, 0}}) {
        FakeBackOffice server;
        // Refuses the first handshake with the given status and accepts the next, as the counts
        // below confirm.
        HandshakeRefusingServer socketServer(1, c.status);
        FakeServerConfig config;
        FakeCredentials credentials;
        FakeDevice device;
        FakeLanguage language;
        FakeReachability reachability;
        ApiUrls urls{config, envFor(server.apiBase(), socketServer.url())};
        ApiTransportFactory factory{device, language, urls, QStringLiteral("p")};
        std::unique_ptr<HttpClient> client = factory.createApi(&credentials);
        int expiries = 0;
        // The callback counts expired sessions. It has to stay at 0, since a successful refresh
        // must not end the session.
        auto auth = std::make_shared<AuthInterceptor>(1, *client, factory, urls, credentials,
                                                      [&](int) -> QCoro::Task<> {
                                                          ++expiries;
                                                          co_return;
                                                      });
        WebSocketService service{credentials, urls, reachability, auth};
        QElapsedTimer upAfter;
        upAfter.start();
        service.connect();
        // The limit is generous for the 403 row, which has to sit out an ordinary pause before its
        // second attempt. The 401 row is held to 800 ms below.
        ASSERT_TRUE(waitUntil([&] { return service.isConnected(); }, 8000)) << c.status;
        if (c.refreshes) {
            EXPECT_LT(upAfter.elapsed(), 800) << "the fresh token waited out a reconnect pause";
        }
        EXPECT_EQ(socketServer.refused(), 1);
        EXPECT_EQ(socketServer.accepted(), 1);
        EXPECT_EQ(server.hits(QStringLiteral("/v2/auth/refresh")), c.refreshes) << c.status;
        EXPECT_EQ(expiries, 0);
        ASSERT_EQ(socketServer.queries().size(), 2);
        EXPECT_EQ(socketServer.queries()[0], QStringLiteral("Authorization=access-1"));
        // The second attempt must use the token stored at that moment: the refreshed one after a
        // 401, the present one after a 403.
        EXPECT_EQ(socketServer.queries()[1], QStringLiteral("Authorization=") + credentials.access) << c.status;
        if (c.refreshes) {
            EXPECT_NE(credentials.access, QStringLiteral("access-1"));
            EXPECT_EQ(service.currentBackoff(), 0ms) << "the fresh token is tried without a pause";
        }
    }
}

TEST(WebSocketService, reconnectsAfterAHealthyConnectionDrops) {
    FakeClock clock;
    // Installed before the session exists, so the connection's start is timed by the fake clock.
    // It is taken out again at the end, because the global pointer would otherwise refer to a
    // destroyed local.
    Clock::setInstance(&clock);
    WsSession s;
    s.connectNow();
    clock.advanceMs(11'000);  // the connection has been healthy for a while
    s.server.dropWebsocketClients();
    // The count of 2 is essential: isConnected alone could still be true from the old connection
    // before the drop is noticed.
    EXPECT_TRUE(waitUntil([&] { return s.server.websocketConnections() == 2 && s.service.isConnected(); }));
    Clock::setInstance(nullptr);
}

TEST(WebSocketService, disposeClearsTheCacheAndStopsDelivery) {
    WsSession s;
    s.connectNow();
    s.server.push({{"status_code", 200}, {"correlation_id", "x"}});
    ASSERT_TRUE(waitUntil([&] { return s.service.earlyAnswers()->contains(QStringLiteral("x")); }));
    runSync(s.service.dispose());
    EXPECT_EQ(s.service.earlyAnswers()->size(), 0u);
    EXPECT_FALSE(runSync(s.service.awaitConnection(1s)));
    runSync(s.service.dispose());  // a second dispose does nothing
}

TEST(WsRpcClient, waitingTimesOutCleanly) {
    // Lets the 60-second limit pass without real waiting. At 59 s there must be no error yet, and
    // one second more brings it.
    VirtualTime time;
    auto cache = std::make_shared<EarlyAnswerCache>();
    Stream<Json> source;
    // Built without a server. The connection callback reports failure at once, yet the waiter is
    // still expected to hold out until its own deadline.
    WsRpcClient rpc(cache, source, [](std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; });
    std::optional<QString> error;
    auto wait = [](WsRpcClient* c, std::optional<QString>* out) -> QCoro::Task<> {
        try {
            co_await c->awaitResponse(QStringLiteral("late"), QStringLiteral("order.edit"), 60s);
        } catch (const WsRpcTimeoutException& e) {
            out->emplace(QString::fromUtf8(e.what()));
        }
    };
    auto task = wait(&rpc, &error);
    time.advance(59s);
    EXPECT_FALSE(error);
    time.advance(1s);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, QStringLiteral("WsRpcTimeoutException: no answer for order.edit in 60s [correlationId=late]"));
}

// The answer that comes over the socket after its waiter gave up is kept for whoever asks again.
TEST(WsRpcClient, answerArrivingAfterTheTimeoutIsKeptForTheNextWaiter) {
    WsSession s;
    s.connectNow();
    EXPECT_THROW(runSync(s.rpc->awaitResponse(QStringLiteral("late"), QStringLiteral("order.edit"), 150ms)),
                 WsRpcTimeoutException);
    s.server.push({{"status_code", 200}, {"data", {{"edited", true}}}, {"correlation_id", "late"}});
    // The listener has heard the message, so it has passed through the service before the second
    // wait begins.
    ASSERT_TRUE(waitUntil([&] { return s.received.size() == 1; }));
    waitUntil([] { return false; }, 50);  // whatever the timed-out wait queued has run
    WsRpcResponse answer = runSync(s.rpc->awaitResponse(QStringLiteral("late"), QStringLiteral("order.edit"), 1s));
    EXPECT_TRUE(answer.isSuccess());
    EXPECT_EQ(answer.data.data["edited"], true);
}

TEST(WsRpcClient, abortAndDisposeFailWaitersWithTheirIds) {
    auto cache = std::make_shared<EarlyAnswerCache>();
    Stream<Json> source;
    WsRpcClient rpc(cache, source, [](std::chrono::milliseconds) -> QCoro::Task<bool> { co_return true; });
    auto first = rpc.awaitResponse(QStringLiteral("one"), QStringLiteral("s"), 60s);
    // Abort fails the present waiters but leaves the client usable, as the next wait shows;
    // dispose further down is final.
    rpc.abortPendingResponses();
    EXPECT_THROW(runSync(std::move(first)), WsRpcDisposedException);
    auto again = rpc.awaitResponse(QStringLiteral("two"), QStringLiteral("s"), 60s);
    source.add({{"status_code", 200}, {"correlation_id", "two"}});
    EXPECT_TRUE(runSync(std::move(again)).isSuccess());
    EXPECT_THROW(runSync(rpc.awaitResponse(QString(), QStringLiteral("s"), 1s)), std::invalid_argument);
    // Puts an answer in the cache first, so the wait after dispose could be met from it. It must
    // throw all the same.
    cache->put(QStringLiteral("three"), WebsocketData::fromJson({{"status_code", 200}}));
    rpc.dispose();
    EXPECT_THROW(runSync(rpc.awaitResponse(QStringLiteral("three"), QStringLiteral("s"), 1s)), WsRpcDisposedException);
}

TEST(EarlyAnswerCache, isBoundedInSizeAndAge) {
    FakeClock clock;
    EarlyAnswerCache cache(&clock);
    // Runs maxEntries + 1 times because of <=, so the last put goes one over the bound and pushes
    // out entry 0.
    for (std::size_t i = 0; i <= EarlyAnswerCache::maxEntries; ++i)
        cache.put(QString::number(i), WebsocketData{});
    EXPECT_EQ(cache.size(), EarlyAnswerCache::maxEntries);
    EXPECT_FALSE(cache.contains(QStringLiteral("0"))) << "the oldest entry goes first";
    // One millisecond past the maximum age. No put follows, so size() itself must no longer count
    // expired entries.
    clock.advanceMs(std::chrono::duration_cast<std::chrono::milliseconds>(EarlyAnswerCache::maxAge).count() + 1);
    EXPECT_EQ(cache.size(), 0u);
}
