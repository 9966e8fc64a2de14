/*
 * Runs the HTTP and websocket logging interceptors against a real NetworkLogService and looks at
 * the records it hands to an in-memory recorder. HTTP traffic goes to a local server whose login
 * route fails on the first hit and succeeds afterwards, so one test can watch a retry from end to
 * end. The websocket tests push messages through a plain stream and compare what was delivered
 * with what was recorded. Two promises are checked throughout: traffic passes unchanged, whatever
 * the capture does, and credentials stay out of the records.
 */
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrl>

#include <gtest/gtest.h>

#include "capture_fixtures.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/network_log_retry.h"
#include "core/debugging/network_log_service.h"
#include "core/debugging/web_socket_logging_interceptor.h"
#include "core/network/http/http_client.h"
#include "support/run_sync.h"

using namespace marvo;
using test::Json;

namespace {

struct InterceptorFixture : ::testing::Test {
    // Declared ahead of capture, which is constructed from it; members are built in this order and
    // destroyed in reverse.
    test::RecordingRecorder recorder;
    NetworkLogService capture{recorder};
    QHttpServer server;
    quint16 port = 0;
    int loginHits = 0;

    void SetUp() override {
        server.route("/v2/auth/login", [this](const QHttpServerRequest&) {
            ++loginHits;
            // The hit is counted before the choice, so hit 1 gets the 500 and every later one the
            // 200 with tokens in its body.
            if (loginHits == 1)
                return QHttpServerResponse("application/json", R"({"error":"busy"})",
                                           QHttpServerResponse::StatusCode::InternalServerError);
            return QHttpServerResponse(
                "application/json",
                R"({"data":{"access_token":"AT-secret","refresh_token":"RT-secret","user":"cashier-7"}})",
                QHttpServerResponse::StatusCode::Ok);
        });
        // No port is named, so the system picks a free one and parallel runs do not collide. A
        // result of 0 means that listening failed.
        port = server.listen(QHostAddress::LocalHost);
        ASSERT_NE(port, 0);
    }

    std::vector<Json> events(const char* event) const {
        std::vector<Json> out;
        // Reading a key of a const Json requires that the key exists, so this relies on each
        // record having an event. The copies keep the order of recording, which lets the tests
        // index attempts as 0 and 1.
        for (const Json& r : recorder.records)
            if (r["event"] == event) out.push_back(r);
        return out;
    }
};

// Sends a request that failed with a server error once more, with the very same options.
class ResendOnce : public HttpInterceptor {
public:
    explicit ResendOnce(HttpClient& client) : _client(client) {}
    QCoro::Task<ErrorOutcome> onError(RequestFailure failure) override {
        if (_done || failure.status() != 500) co_return ErrorOutcome{std::move(failure)};
        // Set before the send, because the resent request passes through this same interceptor: a
        // second 500 would otherwise be sent again from within the first resend.
        _done = true;
        // The failed request is reused with its extras, where the logging interceptor keeps the
        // request id and attempt number. That is what ties the second send to the first.
        HttpResponse response = co_await _client.send(failure.request());
        co_return ErrorOutcome{std::move(response)};
    }

private:
    HttpClient& _client;
    bool _done = false;
};

}  // namespace

TEST_F(InterceptorFixture, aRetriedLoginIsTwoAttemptsOfOneRequestWithItsCredentialsMasked) {
    HttpClient client(HttpClientOptions{QStringLiteral("http://127.0.0.1:%1").arg(port)});
    client.addInterceptor(std::make_shared<HttpLoggingInterceptor>(&capture, client.options().baseUrl));
    client.addInterceptor(std::make_shared<ResendOnce>(client));

    HttpRequest request;
    request.method = "POST";
    request.path = "/v2/auth/login";
    request.setHeader("Authorization", "Bearer OLD-secret");
    // One credential goes out in a header and one in the body, and two more come back in the
    // answer. All four are searched for at the end.
    request.body = R"({"login":"cashier-7","password":"hunter2"})";
    request.contentType = "application/json";
    const HttpResponse response = test::runSync(client.send(request));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.contains("AT-secret")) << "the caller gets the answer untouched";

    const auto requests = events("request");
    const auto responses = events("response");
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(requests[0]["requestId"], requests[1]["requestId"]);
    EXPECT_EQ(requests[0]["attempt"], 1);
    EXPECT_EQ(requests[1]["attempt"], 2);
    EXPECT_EQ(responses[0]["outcome"], "error");
    EXPECT_EQ(responses[0]["status"], 500);
    EXPECT_EQ(responses[1]["outcome"], "success");
    EXPECT_EQ(responses[1]["responseBody"]["value"]["data"]["user"], "cashier-7");
    // Both attempts were closed, the failed one included; a call left unfinished would still count
    // as active.
    EXPECT_EQ(capture.activeCount(), 0);

    // The recorder's records and the service's own request list are both searched, since masking
    // has to hold in each place the data is kept.
    std::string everything;
    for (const Json& r : recorder.records) everything += r.dump();
    for (const Json& r : capture.requests()) everything += r.dump();
    for (const char* secret : {"hunter2", "AT-secret", "RT-secret", "OLD-secret"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret << " leaked";
}

TEST_F(InterceptorFixture, aRetryScopeCorrelatesOnlyItsFirstRequest) {
    HttpLoggingInterceptor interceptor(&capture);
    // Each call builds a fresh request, so what links the attempts is the scope attached to it and
    // not leftovers in a reused request.
    auto attempt = [&](std::shared_ptr<NetworkLogRetry> scope, QByteArray method, QString path) {
        HttpRequest request;
        request.method = method;
        request.baseUrl = "https://api.example";
        request.path = path;
        NetworkLogRetry::attach(scope, request);
        return test::runSync(interceptor.onRequest(request));
    };
    const auto scope = std::make_shared<NetworkLogRetry>();
    std::vector<HttpRequest> sent;
    for (int i = 0; i < 3; ++i) sent.push_back(attempt(scope, "GET", "/v1/bootstrap"));
    // The scope was already claimed by GET /v1/bootstrap. A request with another method and path
    // gets its own id and starts again at attempt 1, even though it carries the same scope.
    const HttpRequest other = attempt(scope, "POST", "/v1/other");

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].extras.value(HttpLoggingInterceptor::requestIdKey).toString(), scope->requestId());
        EXPECT_EQ(sent[i].extras.value(HttpLoggingInterceptor::attemptKey).toInt(), i + 1);
    }
    EXPECT_NE(other.extras.value(HttpLoggingInterceptor::requestIdKey).toString(), scope->requestId());
    EXPECT_EQ(other.extras.value(HttpLoggingInterceptor::attemptKey).toInt(), 1);

    // run hands the operation a scope and returns the operation's result. The 7 comes back only if
    // that scope already has a request id; an empty id would give 0.
    const int result = test::runSync(NetworkLogRetry::run<int>([](std::shared_ptr<NetworkLogRetry> s) -> QCoro::Task<int> {
        co_return s->requestId().isEmpty() ? 0 : 7;
    }));
    EXPECT_EQ(result, 7);
}

TEST_F(InterceptorFixture, websocketMessagesAreRecordedWithoutKeepAlives) {
    WebSocketLoggingInterceptor ws(&capture, QUrl("wss://api.example/ws?token=WS-secret"));
    ws.connecting();
    ws.connected();
    Stream<QString> incoming;
    std::vector<QString> delivered;
    const Stream<QString> recorded = ws.intercept(incoming);
    auto subscription = recorded.listen([&](const QString& m) { delivered.push_back(m); });
    // Four messages come in: a keep-alive, valid JSON, a short broken body and a long broken one.
    // The short one is kept as text, the long one is replaced by a placeholder.
    incoming.add("PING");
    incoming.add(R"({"type":"auth","token":"T-secret"})");
    incoming.add("{not json");
    incoming.add("{" + QString(9000, 'a'));
    ws.sent("PONG");
    ws.closed(1006, QStringLiteral("gone"));
    // A connection closes once in the log: this second close adds no record, and the code kept is
    // 1006 from the first.
    ws.closed(1000, QStringLiteral("again"));

    EXPECT_EQ(delivered.size(), 4u) << "every message goes on, keep-alives included";
    // The incoming PING and the outgoing PONG are counted here in place of being recorded.
    EXPECT_EQ(capture.filteredCount(), 2);
    std::vector<std::string> kinds;
    for (const Json& r : recorder.records) kinds.push_back(r["event"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"connecting", "connected", "received", "received", "received", "closed"}));
    EXPECT_EQ(recorder.records[2]["body"]["value"]["type"], "auth");
    EXPECT_EQ(recorder.records[3]["body"]["value"], "{not json");
    EXPECT_EQ(recorder.records[4]["body"]["value"], "[text omitted]");
    EXPECT_EQ(recorder.records[5]["closeCode"], 1006);
    // Two connection events, three messages and one close make six. Neither the keep-alives nor
    // the repeated close used up a sequence number.
    EXPECT_EQ(recorder.records.back()["sequence"], 6);
    std::string everything;
    for (const Json& r : recorder.records) everything += r.dump();
    EXPECT_EQ(everything.find("T-secret"), std::string::npos);
    EXPECT_EQ(everything.find("WS-secret"), std::string::npos);
}

TEST_F(InterceptorFixture, aConnectionOfAnEndedSessionRecordsNothing) {
    WebSocketLoggingInterceptor ws(&capture, QUrl("wss://api.example/ws"));
    ws.connected();
    capture.resetSession();
    // Taken after the reset, so the comparison covers just what the old connection adds from here
    // on.
    const std::size_t written = recorder.records.size();
    ws.received("{}");
    ws.closed(1000, std::nullopt);
    EXPECT_EQ(recorder.records.size(), written);
}

namespace {

// A capture whose every operation fails.
class BrokenCapture final : public NetworkCapture {
public:
    // Every override throws at the call itself, so an interceptor that lets one capture error
    // through would break the traffic it watches.
    [[nodiscard]] QString sessionId() const override { throw std::runtime_error("broken"); }
    std::shared_ptr<NetworkLogCall> begin(const QByteArray&, const QUrl&, const HeaderList&, const CaptureBody&,
                                          std::optional<QString>, int) override {
        throw std::runtime_error("broken");
    }
    void finish(const std::shared_ptr<NetworkLogCall>&, std::optional<int>, const std::optional<HeaderList>&,
                const CaptureBody&, const std::optional<CapturedError>&) override {
        throw std::runtime_error("broken");
    }
    void webSocketEvent(const QString&, const CaptureBody&, std::optional<int>, const QString&, qint64,
                        const std::optional<CapturedError>&, int, const QUrl&) override {
        throw std::runtime_error("broken");
    }
    void countFiltered() override { throw std::runtime_error("broken"); }
};

}  // namespace

TEST_F(InterceptorFixture, aFailingCaptureLeavesTrafficUntouched) {
    BrokenCapture broken;
    HttpClient client(HttpClientOptions{QStringLiteral("http://127.0.0.1:%1").arg(port)});
    client.addInterceptor(std::make_shared<HttpLoggingInterceptor>(&broken));
    HttpRequest request;
    request.method = "POST";
    request.path = "/v2/auth/login";
    // The type matters: the caller must see the server's failure, not the runtime_error thrown by
    // the capture.
    EXPECT_THROW(test::runSync(client.send(request)), RequestFailure) << "the first answer is a 500";
    EXPECT_EQ(test::runSync(client.send(request)).status, 200);

    WebSocketLoggingInterceptor ws(&broken, QUrl("wss://api.example/ws"));
    Stream<QString> incoming;
    const Stream<QString> recorded = ws.intercept(incoming);
    std::vector<QString> delivered;
    auto subscription = recorded.listen([&](const QString& m) { delivered.push_back(m); });
    // The keep-alive leads to the filtered count and the other message to a recorded event, so
    // both kinds of failing call are met on the way to the listener.
    incoming.add("PING");
    incoming.add("{}");
    ws.closed(1000, std::nullopt);
    EXPECT_EQ(delivered, (std::vector<QString>{"PING", "{}"}));
}
