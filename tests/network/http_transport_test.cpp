/*
 * Tests the HTTP transport as the program assembles it: the factory's clients, their interceptors,
 * the session's token refresh, redirects, shutdown, the addresses, and the hooks for proxy and
 * capture. A typical case sends a request to a fake back office and then compares what the caller
 * got with what the server counted, because a retry or a stray header shows only on the server's
 * side. Interceptors work in a chain: headers are stamped, the capture records, and
 * AuthInterceptor, added last, turns a 401 into a refresh and a second attempt. Tasks need the Qt
 * event loop, which runSync and waitUntil keep turning.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QWebSocket>

#include "core/async/completer.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/shops/shops_api_client.h"
#include "core/network/errors/server_error.h"
#include "core/network/http_service.h"
#include "core/network/interceptors/api_headers_interceptor.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/websocket/websocket_service.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// One session's transport against the fake back office.
struct Session {
    // The server must be built first, since urls takes its addresses from it; the later members
    // refer to the earlier ones in the same way.
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> client = factory.createApi(&credentials);
    int expiries = 0;
    // The callback captures this, so a Session must not be copied or moved. The 7 is an arbitrary
    // generation that has to come back unchanged when the session expires.
    std::shared_ptr<AuthInterceptor> auth = std::make_shared<AuthInterceptor>(
        7, *client, factory, urls, credentials, [this](int generation) -> QCoro::Task<> {
            EXPECT_EQ(generation, 7);
            ++expiries;
            co_return;
        });
    // auth joins the chain after whatever the factory installed, so the others see a failure
    // before it does.
    Session() { client->addInterceptor(auth); }

    // path is taken by value because a coroutine can outlive the expression that started it, and a
    // reference would then dangle.
    QCoro::Task<HttpResponse> get(QString path) {
        HttpRequest request;
        request.baseUrl = urls.baseUrlFor();
        request.path = path;
        HttpResponse response = co_await client->send(std::move(request));
        co_return response;
    }
};

// Turns an expected failure into a value. If the request succeeds, ADD_FAILURE marks the test
// failed without stopping it, and the returned failure of kind unknown lets the caller's checks
// run on.
RequestFailure failureOf(QCoro::Task<HttpResponse> task) {
    try {
        runSync(std::move(task));
    } catch (const RequestFailure& f) {
        return f;
    }
    ADD_FAILURE() << "the request did not fail";
    return RequestFailure(RequestFailure::Kind::unknown, {}, std::nullopt, {});
}

}  // namespace

TEST(HttpTransport, sessionRequestCarriesEveryHeader) {
    Session s;
    runSync(s.get(QStringLiteral("/v1/shop")));
    const auto seen = s.server.requests(QStringLiteral("/v1/shop")).at(0);
    EXPECT_EQ(seen.header("platform-id"), "7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7");
    EXPECT_EQ(seen.header("device-guid"), "3f2b8c1e-0a4d-4e8f-9b2a-7c6d5e4f3a21");
    EXPECT_EQ(seen.header("Accept-Language"), "ru");
    EXPECT_EQ(seen.header("User-Agent"),
              QByteArray("MARVO DESKTOP/2.4.0 (") + ApiHeadersInterceptor::platformName() + "; ru)");
    EXPECT_EQ(seen.header("referer"), "https://shop1.staging.example.com");
    EXPECT_EQ(seen.header("Authorization"), "Bearer access-1");
}

TEST(HttpTransport, publicClientSendsNoAuthorizationAndFollowsLanguage) {
    Session s;
    auto publicClient = s.factory.createApi();
    // The language changes after the client was made, so the new value can reach the header only
    // if it is read for each request.
    s.language.current = QStringLiteral("uz");
    HttpRequest request;
    request.baseUrl = s.urls.baseUrlFor();
    request.path = QStringLiteral("/v1/api/string");
    runSync(publicClient->send(request));
    const auto seen = s.server.requests(QStringLiteral("/v1/api/string")).at(0);
    EXPECT_FALSE(seen.header("Authorization").size());
    EXPECT_EQ(seen.header("Accept-Language"), "uz");
    EXPECT_TRUE(seen.header("User-Agent").endsWith("; uz)"));
}

TEST(HttpTransport, versionAndFiscalClientsSendNoApiHeaders) {
    Session s;
    // Both clients are pointed at the back office, whose request log then shows whether its
    // headers were added to them.
    std::vector<std::unique_ptr<HttpClient>> clients;
    clients.push_back(s.factory.createVersion());
    clients.push_back(s.factory.createEpos());
    for (auto& client : clients) {
        HttpRequest request;
        request.baseUrl = s.server.apiBase();
        request.path = QStringLiteral("/v1/api/string");
        runSync(client->send(request));
    }
    for (const auto& seen : s.server.requests(QStringLiteral("/v1/api/string"))) {
        EXPECT_TRUE(seen.header("platform-id").isEmpty());
        EXPECT_TRUE(seen.header("device-guid").isEmpty());
    }
}

TEST(HttpTransport, threeConcurrentUnauthorisedRequestsShareOneRefresh) {
    Session s;
    s.server.accessToken = QStringLiteral("rotated-on-server");  // the stored token is now stale
    s.server.refreshToken = QStringLiteral("refresh-1");
    ShopsApiClient api(*s.client, s.urls.baseUrlFor());
    // QCoro tasks start running when called, so all three requests are under way before the first
    // co_await. A co_await directly on each call would run them one after another, and a shared
    // refresh would not be tested.
    auto all = [](ShopsApiClient& a) -> QCoro::Task<int> {
        auto t1 = a.getShops(true, 1000);
        auto t2 = a.getShops(true, 1000);
        auto t3 = a.getShops(true, 1000);
        auto r1 = co_await std::move(t1);
        auto r2 = co_await std::move(t2);
        auto r3 = co_await std::move(t3);
        co_return static_cast<int>(r1.shops->size() + r2.shops->size() + r3.shops->size());
    };
    // One shop per answer adds up to 1 + 1 + 1 = 3, so all three callers got a real result after
    // the refresh.
    EXPECT_EQ(runSync(all(api)), 3);
    EXPECT_EQ(s.server.hits(QStringLiteral("/v2/auth/refresh")), 1);
    EXPECT_EQ(s.server.hits(QStringLiteral("/v1/shop")), 6) << "three first attempts and three retries";
    EXPECT_EQ(s.credentials.access, s.server.accessToken);
    EXPECT_EQ(s.credentials.refresh, s.server.refreshToken);
    EXPECT_EQ(s.expiries, 0);
}

// A write refused with 401 goes out again after the refresh only when the refusal is the back
// office's own: a 401 page of a proxy may stand in front of a write the back office carried out.
TEST(HttpTransport, aWriteIsSentAgainAfterARefreshOnlyOnTheBackOfficesOwnRefusal) {
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        int sendings;
    };
    const Case cases[] = {
        {"the back office's refusal", R"({"message": "Unauthorized"})", "application/json", 2},
        {"a proxy's page", "<html><body>401 Authorization Required</body></html>", "text/html", 1},
    };
    for (const Case& c : cases) {
        Session s;
        const QString path = QStringLiteral("/v1/thing");
        int sent = 0;
        s.server.route("POST", path, [&](const SeenRequest&) {
            ++sent;
            if (sent == 1) return FakeReply{401, c.body, c.contentType};
            return FakeReply::json({{"message", "ok"}});
        });
        HttpRequest request;
        request.method = "POST";
        request.baseUrl = s.urls.baseUrlFor();
        request.path = path;
        request.body = QByteArray("{}");
        try {
            // The proxy row ends in a RequestFailure and the other in an answer; both are accepted
            // here, since the number of sendings decides.
            runSync(s.client->send(request));
        } catch (const RequestFailure&) {
        }
        EXPECT_EQ(sent, c.sendings) << c.name;
    }
}

// The caller sees 401, the answer to its own request, and not the 400 with which the refresh was
// refused. The second request fails the same way, but the session is still reported as expired
// once.
TEST(HttpTransport, refusedRefreshEndsTheSessionOnceAndPassesTheFirstFailure) {
    Session s;
    s.server.accessToken = QStringLiteral("rotated-on-server");
    s.server.refreshStatus = 400;
    auto first = failureOf(s.get(QStringLiteral("/v1/shop")));
    auto second = failureOf(s.get(QStringLiteral("/v1/shop")));
    EXPECT_EQ(first.status(), 401);
    EXPECT_EQ(second.status(), 401);
    // The expiry callback may run after the failure has reached the caller, so its counter needs
    // time to change.
    waitUntil([&] { return s.expiries > 0; }, 1000);
    EXPECT_EQ(s.expiries, 1);
}

// Tokens arrive from the network, so their text lives on the heap and is shared by every copy. A
// refresh, refused or not, must let go of exactly the copies it took: one release too many frees
// the text while the credentials still hold it, and the next request reads freed memory.
TEST(HttpTransport, aRefreshLeavesTheStoredRefreshTokensTextIntact) {
    struct Case {
        const char* name;
        int refreshStatus;
        bool issuesRefreshToken;
        bool succeeds;
    };
    const Case cases[] = {
        {"refused with 401", 401, true, false},
        {"refused with 400", 400, true, false},
        {"answered without a new refresh token", 200, false, true},
    };
    for (const Case& c : cases) {
        Session s;
        const QString stored = QStringLiteral("refresh-") + QString::number(41 + 1);  // built at run time: on the heap
        s.credentials.refresh = stored;
        s.server.refreshToken = stored;
        s.server.accessToken = QStringLiteral("rotated-on-server");
        s.server.refreshStatus = c.refreshStatus;
        // With this false the refresh gives a new access token only; the stored refresh token then
        // has to stay in use.
        s.server.refreshIssuesRefreshToken = c.issuesRefreshToken;
        bool ok = true;
        try {
            runSync(s.get(QStringLiteral("/v1/shop")));
        } catch (const RequestFailure&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.succeeds) << c.name;
        ASSERT_EQ(s.credentials.refresh, stored) << c.name;
        // `stored` and the credentials share the text: released once too often, it would now
        // count one holder only, and go with `stored` while the credentials still read it.
        EXPECT_FALSE(s.credentials.refresh.isDetached()) << c.name;
    }
}

TEST(HttpTransport, secondUnauthorisedAnswerAfterRetryExpiresTheSession) {
    Session s;
    // The 2 refuses both the first attempt and the retry. The refresh between them succeeds, yet
    // the repeated 401 ends the session instead of starting another refresh, which could go round
    // for ever.
    s.server.failNext(QStringLiteral("/v1/shop"), 401, 2);
    auto failure = failureOf(s.get(QStringLiteral("/v1/shop")));
    EXPECT_EQ(failure.status(), 401);
    waitUntil([&] { return s.expiries > 0; }, 1000);
    EXPECT_EQ(s.expiries, 1);
    EXPECT_EQ(s.server.hits(QStringLiteral("/v2/auth/refresh")), 1);
}

TEST(HttpTransport, forbiddenIsNeverRefreshedAndClosedInterceptorDoesNothing) {
    Session s;
    s.server.failNext(QStringLiteral("/v1/shop"), 403);
    EXPECT_EQ(failureOf(s.get(QStringLiteral("/v1/shop"))).status(), 403);
    // After close the interceptor lets a 401 through as it came, with no refresh and no expiry.
    // The counters at the end cover the 403 before this line as well.
    s.auth->close();
    s.server.failNext(QStringLiteral("/v1/shop"), 401);
    EXPECT_EQ(failureOf(s.get(QStringLiteral("/v1/shop"))).status(), 401);
    EXPECT_EQ(s.server.hits(QStringLiteral("/v2/auth/refresh")), 0);
    EXPECT_EQ(s.expiries, 0);
}

TEST(HttpTransport, hangingAnswerTimesOut) {
    Session s;
    HttpClientOptions options;
    options.connectTimeoutMs = 200;
    options.receiveTimeoutMs = 200;
    // A bare client without the session's interceptors keeps the timing simple: only its own 200
    // ms limits can end the request.
    HttpClient quick(options);
    HttpRequest request;
    request.baseUrl = s.server.apiBase();
    request.path = QStringLiteral("/v1/api/string");
    s.server.hangNext(QStringLiteral("/v1/api/string"));
    auto hung = failureOf(quick.send(request));
    EXPECT_EQ(hung.kind(), RequestFailure::Kind::connectionTimeout);
}

TEST(HttpTransport, forcedCloseFailsRequestsInFlightAndLater) {
    Session s;
    s.server.hangNext(QStringLiteral("/v1/shop"));
    std::optional<RequestFailure> failure;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine, so everything
    // this one needs after a suspension is passed as a parameter.
    auto run = [](Session* session, std::optional<RequestFailure>* out) -> QCoro::Task<> {
        try {
            co_await session->get(QStringLiteral("/v1/shop"));
        } catch (const RequestFailure& f) {
            out->emplace(f);
        }
    };
    auto task = run(&s, &failure);
    // Closing before the request reached the server would test a different case, a request that
    // never left.
    ASSERT_TRUE(waitUntil([&] { return s.server.hits(QStringLiteral("/v1/shop")) == 1; }));
    closeTransportForcefully(s.client.get());
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), RequestFailure::Kind::cancelled);
    // A request made on the closed client fails with the same kind, so callers can handle both
    // alike.
    EXPECT_EQ(failureOf(s.get(QStringLiteral("/v1/shop"))).kind(), RequestFailure::Kind::cancelled);
    closeTransportForcefully(s.client.get());  // a second close is harmless
}

namespace {

// A reply whose answer the network thread has already taken: abort() no longer finishes it, and
// its finished signal would come only later.
class LateReply final : public QNetworkReply {
public:
    explicit LateReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly);
    }
    // QNetworkReply leaves abort to its subclasses; doing nothing here means no finished signal,
    // so a client that waits for one after aborting waits for ever.
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class LateReplies final : public QNetworkAccessManager {
protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override {
        // The manager is the parent, so it deletes the reply. Nothing is sent, and the address
        // used in the test is never contacted.
        return new LateReply(request, this);
    }
};

}  // namespace

TEST(HttpTransport, aRequestWhoseReplyCannotBeAbortedFailsAsCancelledWhenTheClientCloses) {
    for (const bool destroy : {false, true}) {
        auto client = std::make_unique<HttpClient>(HttpClientOptions{}, new LateReplies);
        std::optional<RequestFailure> failure;
        auto run = [](HttpClient* c, std::optional<RequestFailure>* out) -> QCoro::Task<> {
            HttpRequest request;
            request.baseUrl = QStringLiteral("http://127.0.0.1:9");
            request.path = QStringLiteral("/v1/shop");
            try {
                co_await c->send(std::move(request));
            } catch (const RequestFailure& f) {
                out->emplace(f);
            }
        };
        auto task = run(client.get(), &failure);
        // The coroutine has run as far as its first suspension by now, so the request is already
        // registered.
        ASSERT_EQ(client->inFlight(), 1u);
        if (destroy) {
            // After this the pointer held by the coroutine dangles; its handler writes to out
            // alone and does not touch the client again.
            client.reset();
        } else {
            client->close(true);
            EXPECT_EQ(client->inFlight(), 0u);
        }
        // No event loop turns between the close and this check, so the client has to resume the
        // waiter itself, in close(true) or in its destructor.
        ASSERT_TRUE(failure.has_value()) << (destroy ? "destroyed" : "closed") << ": the waiter was never resumed";
        EXPECT_EQ(failure->kind(), RequestFailure::Kind::cancelled);
    }
}

TEST(HttpTransport, redirectIsAnErrorAnswerAndCarriesTheTokenNowhere) {
    struct Case {
        int status;
        bool otherHost;
    };
    // A redirect within the same host is an error answer too: following is left out altogether,
    // not just for other origins.
    for (const Case c : {Case{302, true}, Case{301, true}, Case{303, true}, Case{307, true}, Case{308, true},
                         Case{302, false}, Case{307, false}}) {
        Session s;
        FakeBackOffice elsewhere;
        // Were the redirect followed, this server would answer it even without a token, so its
        // empty request log is the proof.
        elsewhere.requireAuth = false;
        const QString target = (c.otherHost ? elsewhere.apiBase() : s.server.apiBase()) + QStringLiteral("/v1/shop");
        s.server.route("GET", QStringLiteral("/v1/moved"), [&](const SeenRequest&) {
            FakeReply reply{c.status, QByteArray(R"({"moved":true})")};
            reply.headers = {{"Location", target.toUtf8()}};
            return reply;
        });
        const RequestFailure failure = failureOf(s.get(QStringLiteral("/v1/moved")));
        EXPECT_EQ(failure.kind(), RequestFailure::Kind::badResponse) << c.status;
        EXPECT_EQ(failure.status(), c.status);
        EXPECT_TRUE(elsewhere.allRequests().empty()) << c.status << ": the bearer went to another origin";
        EXPECT_EQ(s.server.hits(QStringLiteral("/v1/shop")), 0) << c.status << ": the redirect was followed";
    }
}

namespace {
// Credentials whose saving of a new access token waits until the test lets it go on.
struct GatedCredentials : FakeCredentials {
    Completer<> gate;
    bool saving = false;
    QCoro::Task<> saveAccessToken(QString token) override {
        // Set before the wait, so the test can tell that the refresh has answered and the saving
        // has begun.
        saving = true;
        co_await gate.future();
        access = token;
        ++accessSaves;
    }
};
}  // namespace

TEST(HttpTransport, sessionThatEndsWhileTheRefreshedTokenIsSavedGetsNoRetry) {
    FakeBackOffice server;
    FakeServerConfig config;
    GatedCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> client = factory.createApi(&credentials);
    auto auth = std::make_shared<AuthInterceptor>(7, *client, factory, urls, credentials,
                                                  [](int) -> QCoro::Task<> { co_return; });
    client->addInterceptor(auth);
    server.accessToken = QStringLiteral("access-stale");  // the first attempt is refused with 401

    std::optional<RequestFailure> failure;
    bool answered = false;
    auto run = [](HttpClient* c, QString base, std::optional<RequestFailure>* out, bool* ok) -> QCoro::Task<> {
        HttpRequest request;
        request.baseUrl = base;
        request.path = QStringLiteral("/v1/shop");
        try {
            co_await c->send(std::move(request));
            *ok = true;
        } catch (const RequestFailure& f) {
            out->emplace(f);
        }
    };
    auto task = run(client.get(), urls.baseUrlFor(), &failure, &answered);
    // At this point the first attempt has been refused and the refresh answered, and only the
    // saving of the token holds the retry back.
    ASSERT_TRUE(waitUntil([&] { return credentials.saving; }));
    // The session ends: its interceptor is closed and its client destroyed.
    auth->close();
    // The interceptor was built on a reference to this client, so it is closed first. The test's
    // own shared pointer keeps it alive while the suspended refresh finishes.
    client.reset();
    credentials.gate.complete();
    ASSERT_TRUE(waitUntil([&] { return failure.has_value() || answered; }));
    EXPECT_FALSE(answered);
    EXPECT_EQ(failure->status(), 401);
    EXPECT_EQ(server.hits(QStringLiteral("/v1/shop")), 1) << "the retry ran on the ended session";
}

TEST(ApiUrls, productionAddressesUseTheCompanyAsAValidatedHost) {
    FakeServerConfig config;
    config.env = ServerEnvironment::production;
    // One ApiUrls serves the whole test while config changes beneath it, so addresses have to be
    // worked out at each call.
    ApiUrls urls(config, envFor(QStringLiteral("http://unused"), QStringLiteral("ws://unused")));
    EXPECT_EQ(urls.baseUrlFor(QStringLiteral("other")), QStringLiteral("https://other.api.example.com/api/"));
    EXPECT_EQ(urls.baseUrlFor(), QStringLiteral("https://shop1.api.example.com/api/"));
    EXPECT_EQ(urls.eposBaseUrl(), QStringLiteral("http://127.0.0.1:8092/v1/send-epos"));
    // A slash would end the host, an @ or a colon would split it, and a label may not begin with a
    // hyphen; such names throw and yield no address.
    for (const char* bad : {"evil.com/", "a b", "", "x@attacker", "-lead", "host:81"})
        EXPECT_THROW((void)urls.baseUrlFor(QString::fromLatin1(bad)), InvalidCompanyNameException) << bad;
    config.env = ServerEnvironment::development;
    // The development address is fixed, so the company name is ignored.
    EXPECT_EQ(urls.baseUrlFor(QStringLiteral("whatever")), QStringLiteral("https://dev.example.com/api"));
    EXPECT_EQ(urls.eposBaseUrl(), QStringLiteral("https://dev.example.com/epos/uzpos"));
    config.subdomain.clear();
    EXPECT_EQ(urls.refererUrl(), QStringLiteral("https://"));
}

namespace {
// Stands in for the traffic capture: records the headers as they leave.
struct RecordingInterceptor : HttpInterceptor {
    std::vector<QByteArray> authorizations;
    // A failure without an answer is recorded as 0, so the list has one entry per failure.
    std::vector<int> failures;
    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override {
        authorizations.push_back(request.header("Authorization"));
        co_return request;
    }
    QCoro::Task<ErrorOutcome> onError(RequestFailure failure) override {
        failures.push_back(failure.status().value_or(0));
        // Handing the failure on unresolved leaves the decision to the next interceptor in the
        // chain.
        co_return ErrorOutcome{std::move(failure)};
    }
};
}  // namespace

// A factory over a fake back office whose clients record their requests in `capture`.
struct CapturingFactory : ::testing::Test {
    FakeBackOffice server;
    FakeServerConfig config;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("p")};
    std::shared_ptr<RecordingInterceptor> capture = std::make_shared<RecordingInterceptor>();

    CapturingFactory() {
        // The hook is set before a test makes its clients, and each client it is asked for gets
        // the same recorder, so entries from different clients land in one list in order of
        // sending.
        factory.setCaptureInterceptor([c = capture] { return c; });
    }
};

TEST_F(CapturingFactory, captureSitsAfterTheHeaderStampAndBeforeTheRefresh) {
    FakeCredentials credentials;
    auto client = factory.createApi(&credentials);
    client->addInterceptor(std::make_shared<AuthInterceptor>(1, *client, factory, urls, credentials,
                                                             [](int) -> QCoro::Task<> { co_return; }));
    // One refusal sets off the whole chain: the first attempt with access-1, the refresh through a
    // client of its own, and the retry with access-2, each of which adds an entry to
    // authorizations.
    server.failNext(QStringLiteral("/v1/shop"), 401);
    HttpRequest request;
    request.baseUrl = urls.baseUrlFor();
    request.path = QStringLiteral("/v1/shop");
    runSync(client->send(request));
    ASSERT_EQ(capture->authorizations.size(), 3u) << "first attempt, refresh client, retry";
    EXPECT_EQ(capture->authorizations[0], "Bearer access-1");
    EXPECT_EQ(capture->authorizations[2], "Bearer access-2") << "the retry carries the new token";
    EXPECT_EQ(capture->failures, std::vector<int>{401}) << "capture saw the failure before the refresh resolved it";
}

TEST_F(CapturingFactory, downloadsByFullAddressAreCapturedWithoutBackOfficeHeaders) {
    server.requireAuth = false;
    server.json("GET", QStringLiteral("/chunks/1.json"), Json::array({1}));
    HttpService http(factory.createPlain(HttpService::downloadTimeoutMs));
    runSync(http.downloadJson(server.apiBase() + QStringLiteral("/chunks/1.json")));
    ASSERT_EQ(capture->authorizations.size(), 1u) << "the download went through the capture";
    EXPECT_TRUE(capture->authorizations[0].isEmpty()) << "no token on a plain download";
}

namespace {
// Only successful connections are counted. The counter belongs to the test because the observer
// itself is handed over to the socket's side as a unique_ptr.
struct CountingObserver : WebSocketConnectionObserver {
    explicit CountingObserver(int* connected) : _connected(connected) {}
    void connecting() override {}
    void connected() override { ++*_connected; }
    void received(const QString&) override {}
    void failed(const QString&) override {}
    void closed(std::optional<int>, std::optional<QString>) override {}
    int* _connected;
};
}  // namespace

// Downloads and the websocket are made by the factory: the proxy and the capture reach them too.
TEST_F(CapturingFactory, downloadsAndTheWebsocketTakeTheProxyAndTheCapture) {
    server.requireAuth = false;
    server.json("GET", QStringLiteral("/chunks/1.json"), Json::array({1}));
    int httpConfigured = 0, socketsConfigured = 0, observed = 0, connected = 0;
    // The hooks are set before the service and the socket are made, so that they are in place when
    // the factory creates the objects.
    factory.setClientConfigurer([&](HttpClient&) { ++httpConfigured; });
    factory.setWebSocketConfigurer([&](QWebSocket&) { ++socketsConfigured; });
    factory.setWebSocketCapture([&](const QUrl& url) {
        EXPECT_TRUE(url.toString().startsWith(server.wsUrl()));
        ++observed;
        return std::make_unique<CountingObserver>(&connected);
    });
    HttpService http(factory);
    runSync(http.downloadJson(server.apiBase() + QStringLiteral("/chunks/1.json")));
    EXPECT_EQ(httpConfigured, 1);
    EXPECT_EQ(capture->authorizations.size(), 1u) << "the download went past the capture";

    FakeCredentials credentials;
    FakeReachability reachability;
    WebSocketService socket{credentials, urls, reachability, nullptr, nullptr, &factory};
    socket.connect();
    ASSERT_TRUE(waitUntil([&] { return socket.isConnected(); }));
    EXPECT_EQ(socketsConfigured, 1);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(connected, 1);

    // The route really changes: through a proxy that is not there, neither gets through.
    ApiTransportFactory proxied{device, language, urls, QStringLiteral("p")};
    // Nothing is expected to listen on port 1, so traffic that honours the proxy must fail, while
    // a direct connection would succeed.
    proxied.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    HttpService blocked(proxied, 2000);
    EXPECT_THROW(runSync(blocked.downloadJson(server.apiBase() + QStringLiteral("/chunks/1.json"))),
                 HttpJsonConnectionException);
    const int before = server.websocketConnections();
    WebSocketService blockedSocket{credentials, urls, reachability, nullptr, nullptr, &proxied};
    blockedSocket.connect();
    // The predicate never holds, so this simply turns the event loop for 300 ms and gives a socket
    // that ignored the proxy time to connect.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(blockedSocket.isConnected());
    EXPECT_EQ(server.websocketConnections(), before);
}
