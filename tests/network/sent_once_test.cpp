/*
 * Checks that HttpClient sends a request that changes data once, and that the RequestFailure it
 * throws tells correctly whether the server may have carried the request out. A local fake server
 * answers, drops, fails or hangs on one shared path and counts the hits, while failureOf turns the
 * thrown failure into a value to inspect. The parameterised tests run over several method and body
 * combinations; the SentOnce tests cover error answers, refused connections, reads and
 * cancellation.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "core/network/errors/server_error.h"
#include "core/network/http/back_office_answer.h"
#include "core/network/http/http_client.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

const QString path = QStringLiteral("/v1/thing");

HttpRequest requestTo(const FakeBackOffice& server, QByteArray method) {
    HttpRequest request;
    request.method = std::move(method);
    request.baseUrl = server.apiBase();
    request.path = path;
    return request;
}

// Runs the request to its end and gives back the failure, or nullopt when an answer came. Only
// RequestFailure is caught: another exception type escapes and fails the test, so callers also
// check the type of the error.
std::optional<RequestFailure> failureOf(HttpClient& client, HttpRequest request) {
    try {
        runSync(client.send(std::move(request)));
    } catch (const RequestFailure& f) {
        return f;
    }
    return std::nullopt;
}

// One row of the parameterised tests. The name becomes part of the test's name, so it must be
// unique and made of letters and digits, as GoogleTest demands.
struct BodyCase {
    const char* name;
    QByteArray method;
    enum { none, json, form } body;
};

class ChangingRequest : public ::testing::TestWithParam<BodyCase> {};

// Builds the request for a row. With BodyCase::none both body and multipart stay unset, which
// covers changing requests that carry no data at all.
HttpRequest changing(const FakeBackOffice& server, const BodyCase& c) {
    HttpRequest request = requestTo(server, c.method);
    if (c.body == BodyCase::json) {
        request.body = QByteArray(R"({"amount": 250})");
        request.contentType = "application/json";
    } else if (c.body == BodyCase::form) {
        // The length is given explicitly: byte 0x89 plus the nine characters "PNG-bytes" make 10.
        // The leading byte is not valid UTF-8 by itself, so a form part passed through text
        // conversion would not arrive intact.
        request.multipart.push_back({QStringLiteral("file"), QStringLiteral("a.png"), QStringLiteral("image/png"),
                                     QByteArray("\x89PNG-bytes", 10)});
    }
    return request;
}

}  // namespace

// The server carries the request out, then the connection drops before its answer: Qt's stack
// would send it again on a new connection (two bookings of one press). It leaves once, and the
// caller learns that it may have landed.
TEST_P(ChangingRequest, leavesOnceWhenTheAnswerIsLostAfterTheServerActed) {
    FakeBackOffice server;
    server.requireAuth = false;
    // Counts runs of the handler, that is, how often the server acted, independently of what the
    // client gets to see.
    int carriedOut = 0;
    server.route(GetParam().method, path, [&](const SeenRequest&) {
        ++carriedOut;
        return FakeReply::json({{"message", "ok"}});
    });
    // Must be set before sending: the handler still runs, but its answer is lost.
    server.dropAnswerNext(path);
    HttpClient client({});
    const auto failure = failureOf(client, changing(server, GetParam()));
    ASSERT_TRUE(failure) << "a dropped connection must fail the request";
    EXPECT_EQ(carriedOut, 1) << "the request went out again after the server had carried it out";
    EXPECT_TRUE(failure->mayHaveLanded());
    // The verdict has to survive the ways a failure travels: as the exception itself, inside an
    // exception_ptr, and wrapped in a ServerError.
    EXPECT_TRUE(answerMayHaveLanded(std::make_exception_ptr(*failure)));
    EXPECT_TRUE(ServerError(*failure).mayHaveLanded());
}

// The same request answered goes through whole: body, length and form arrive as sent.
TEST_P(ChangingRequest, anAnsweredRequestArrivesWhole) {
    FakeBackOffice server;
    server.requireAuth = false;
    server.route(GetParam().method, path, [](const SeenRequest&) { return FakeReply::json({{"message", "ok"}}); });
    HttpClient client({});
    const HttpResponse response = runSync(client.send(changing(server, GetParam())));
    EXPECT_EQ(response.status, 200);
    // Stops here on a wrong count, because front() on an empty list is undefined behaviour.
    ASSERT_EQ(server.hits(path), 1);
    const SeenRequest seen = server.requests(path).front();
    EXPECT_EQ(seen.method, GetParam().method);
    if (GetParam().body == BodyCase::json) EXPECT_EQ(seen.body, QByteArray(R"({"amount": 250})"));
    if (GetParam().body == BodyCase::none) EXPECT_TRUE(seen.body.isEmpty());
    if (GetParam().body == BodyCase::form) {
        EXPECT_TRUE(seen.header("Content-Type").startsWith("multipart/form-data; boundary="));
        EXPECT_TRUE(seen.body.contains("name=\"file\"; filename=\"a.png\""));
        EXPECT_TRUE(seen.body.contains(QByteArray("\x89PNG-bytes", 10)));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, ChangingRequest,
                         ::testing::Values(BodyCase{"postWithBody", "POST", BodyCase::json},
                                           BodyCase{"postWithoutBody", "POST", BodyCase::none},
                                           BodyCase{"postForm", "POST", BodyCase::form},
                                           BodyCase{"put", "PUT", BodyCase::json},
                                           BodyCase{"putWithoutBody", "PUT", BodyCase::none},
                                           BodyCase{"patch", "PATCH", BodyCase::none},
                                           BodyCase{"deleteWithoutBody", "DELETE", BodyCase::none}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a failed request that changes the back office says about its fate.
TEST(SentOnce, onlyTheBackOfficesOwnAnswerIsAVerdict) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QByteArray contentType;
        bool mayHaveLanded;
    };
    // Status alone does not decide. A 404 with a JSON message is the back office's own refusal, so
    // nothing landed, while a 404 with an HTML page leaves the outcome open. A JSON 500 counts as
    // a verdict too, but 408 and 504 stay open even with a JSON message, since a timeout says
    // nothing about what happened behind it.
    const Case cases[] = {
        {"theBackOfficeRefuses", 400, R"({"message": "bad amount"})", "application/json", false},
        {"theBackOfficeHasNoSuchRecord", 404, R"({"message": "not found"})", "application/json", false},
        {"theBackOfficeFails", 500, R"({"message": "oops"})", "application/json", false},
        {"aProxyRefusesTheSize", 413, "<html><body>413 Request Entity Too Large</body></html>", "text/html", true},
        {"aProxyKnowsNoSuchPath", 404, "<html><body>Not Found</body></html>", "text/html", true},
        {"aProxyRefusesInPlainText", 400, "Bad Request", "text/plain", true},
        {"anEmptyRefusal", 400, "", "text/plain", true},
        {"aGatewayWithJson", 504, R"({"message": "gateway timeout"})", "application/json", true},
        {"aBadGateway", 502, "<html>502</html>", "text/html", true},
        {"aRequestTimeout", 408, R"({"message": "timeout"})", "application/json", true},
    };
    for (const Case& c : cases) {
        // A fresh server and client for each row, so the hit count below belongs to this row
        // alone.
        FakeBackOffice server;
        server.requireAuth = false;
        server.route("POST", path, [&c](const SeenRequest&) { return FakeReply{c.status, c.body, c.contentType}; });
        HttpClient client({});
        HttpRequest request = requestTo(server, "POST");
        request.body = QByteArray("{}");
        const auto failure = failureOf(client, request);
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->mayHaveLanded(), c.mayHaveLanded) << c.name;
        EXPECT_EQ(server.hits(path), 1) << c.name;
    }
}

TEST(SentOnce, aRequestThatNeverLeftHasNotLanded) {
    QTcpServer closed;
    // Port 0 lets the system pick a free port, which has to be read before the socket is closed.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();  // nothing listens there any more: the connection is refused
    HttpClient client({});
    HttpRequest request;
    request.method = "POST";
    request.baseUrl = QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    request.path = path;
    request.body = QByteArray("{}");
    const auto refused = failureOf(client, request);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->mayHaveReachedServer());
    EXPECT_FALSE(refused->mayHaveLanded());

    // A send on a closed client must also end in a RequestFailure, and as nothing goes out, it
    // cannot have landed.
    client.close(false);
    const auto afterClose = failureOf(client, request);
    ASSERT_TRUE(afterClose);
    EXPECT_FALSE(afterClose->mayHaveLanded());
}

TEST(SentOnce, aReadingRequestNeverCountsAsLanded) {
    FakeBackOffice server;
    server.requireAuth = false;
    server.route("GET", path, [](const SeenRequest&) { return FakeReply::json({{"ok", true}}); });
    // For a POST, a 504 leaves the outcome open, as the table above shows. The same status on a
    // GET must report false, because a read changes nothing.
    server.failNext(path, 504, 1, "<html>504</html>");
    HttpClient client({});
    const auto failure = failureOf(client, requestTo(server, "GET"));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->mayHaveLanded());
}

// A request cancelled while in flight (the session ended under it) may have been carried out.
TEST(SentOnce, aRequestCancelledInFlightMayHaveLanded) {
    FakeBackOffice server;
    server.requireAuth = false;
    server.route("POST", path, [](const SeenRequest&) { return FakeReply::json({{"message", "ok"}}); });
    server.hangNext(path);
    HttpClient client({});
    HttpRequest request = requestTo(server, "POST");
    request.body = QByteArray("{}");
    std::optional<RequestFailure> failure;
    // Client, request and result are passed as parameters, which the coroutine keeps in its own
    // frame; captures would live in the lambda object instead. The failure is written through the
    // pointer, so that variable has to outlive the task.
    auto run = [](HttpClient* c, HttpRequest r, std::optional<RequestFailure>* out) -> QCoro::Task<> {
        try {
            co_await c->send(std::move(r));
        } catch (const RequestFailure& f) {
            out->emplace(f);
        }
    };
    auto task = run(&client, request, &failure);
    // Closing earlier could cancel the request before it left, and the failure would then rightly
    // say that nothing landed. The hit proves that the server has it.
    ASSERT_TRUE(waitUntil([&] { return server.hits(path) == 1; }));
    client.close(true);
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), RequestFailure::Kind::cancelled);
    EXPECT_TRUE(failure->mayHaveLanded());
}
