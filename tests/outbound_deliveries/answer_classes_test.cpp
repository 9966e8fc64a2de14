/*
 * Checks how three deliveries, for a new customer, a product batch and a goods receipt, classify
 * what the back office answers. Each test joins its own cases with the transport failures common
 * to all and runs every case in a new fixture. A case first queues its operation through the
 * intents, then arranges the fake server, then sends and compares the outcome. The class terminal
 * marks a definite refusal, while unknownOutcome covers answers after which the request may or may
 * not have been carried out.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/network/http/http_client.h"
#include "delivery_fixture.h"
#include "outbound/outbound_test_support.h"

namespace marvo::test {
namespace {

using Class = OutboundFailureClass;

const QString customerPath = QStringLiteral("/v1/customer");

// One answer of the back office and the outcome class the delivery gives it. No failure: success.
struct AnswerCase {
    const char* name;
    // Takes the path as an argument so that the shared cases can serve both the customer and the
    // import endpoint.
    std::function<void(FakeBackOffice&, const QString& path)> arrange;
    std::optional<Class> failure;
    const char* code;
};

// The Retry-After header goes out with the reply, but the case checks only class and code; the 17
// seconds are not asserted here.
void tooManyRequests(FakeBackOffice& s, const QString& path) {
    s.route("POST", path, [](const SeenRequest&) {
        FakeReply r = FakeReply::json({{"error", "slow down"}}, 429);
        r.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("17")));
        return r;
    });
}
// A 200 without a body cannot be read as a verdict, so the tests expect unknownOutcome and not
// success.
void emptyBody(FakeBackOffice& s, const QString& path) {
    s.route("POST", path, [](const SeenRequest&) { return FakeReply{200, {}}; });
}
// The request is taken and acknowledged, but its verdict never comes over the websocket.
void silentVerdict(FakeBackOffice& s, const QString& path) {
    // The message value acts as the correlation id to wait for. No push with that id follows, so
    // the delivery runs into its own wait limit after a good HTTP answer.
    s.json("POST", path, {{"message", "never-answered"}});
}

// The answers every kind meets the same way on the way there and back.
std::vector<AnswerCase> transportCases() {
    // The code is the HTTP status where the server refused by status. The word timeout covers both
    // a hung request and a missing verdict, and transport a lost connection. Only 500 and 429 are
    // retryable here: after the others the request could have taken effect, and a plain repeat
    // might carry it out twice.
    return {
        {"the back office's own server error", [](FakeBackOffice& s, const QString& p) { s.failNext(p, 500); }, Class::retryable,
         "500"},
        // Neither says what the back office did: the request may have been carried out behind them.
        {"a gateway's 503", [](FakeBackOffice& s, const QString& p) { s.failNext(p, 503); }, Class::unknownOutcome, "503"},
        {"a proxy's error page", [](FakeBackOffice& s, const QString& p) { s.failNext(p, 413, 1, "<html><h1>413</h1></html>"); },
         Class::unknownOutcome, "413"},
        {"too many requests", tooManyRequests, Class::retryable, "429"},
        {"request timeout status", [](FakeBackOffice& s, const QString& p) { s.failNext(p, 408); }, Class::unknownOutcome, "408"},
        {"hang past the time-out", [](FakeBackOffice& s, const QString& p) { s.hangNext(p); }, Class::unknownOutcome, "timeout"},
        {"connection dropped after the request was sent", [](FakeBackOffice& s, const QString& p) { s.dropNext(p, 5); },
         Class::unknownOutcome, "transport"},
        {"acknowledged, verdict never comes", silentVerdict, Class::unknownOutcome, "timeout"},
    };
}

// A client that gives up on a silent server quickly, so that a hang is a time-out here.
HttpClientOptions quickOptions() {
    HttpClientOptions quick;
    quick.connectTimeoutMs = 400;
    quick.receiveTimeoutMs = 400;
    quick.defaultHeaders = {{"Authorization", "Bearer access-1"}};
    return quick;
}

void expectOutcome(const AnswerCase& c, const OutboundSendOutcome& outcome) {
    const auto* failed = std::get_if<OutboundFailed>(&outcome.result);
    // Checks both directions: an unexpected failure prints its code, and an expected failure that
    // came back as success is caught as well.
    EXPECT_EQ(failed != nullptr, c.failure.has_value()) << c.name << (failed ? " " + failed->error.code.toStdString() : "");
    if (!failed || !c.failure) return;
    EXPECT_EQ(failed->error.failureClass, *c.failure) << c.name << " " << failed->error.code.toStdString();
    EXPECT_EQ(failed->error.code.toStdString(), std::string(c.code)) << c.name;
}

TEST(AnswerClasses, customerCreation) {
    std::vector<AnswerCase> cases = {
        {"confirmed over the websocket",
         [](FakeBackOffice& s, const QString& p) { answerOverSocket(s, "POST", p, 200, {{"id", "c-1"}}); }, std::nullopt, ""},
        {"phone conflict", [](FakeBackOffice& s, const QString& p) {
             // The conflict names c-srv, not the c-1 being created, so the creation is refused for
             // good.
             answerOverSocket(s, "POST", p, 400, {{"error_code", 1002}, {"id", "c-srv"}}, {{"message", "conflict"}});
         },
         Class::terminal, "1002"},
        {"plain refusal over HTTP", [](FakeBackOffice& s, const QString& p) { s.failNext(p, 400); }, Class::terminal, "400"},
        {"bad JSON", [](FakeBackOffice& s, const QString& p) { s.badJsonNext(p); }, Class::unknownOutcome, "transport"},
        {"empty body", emptyBody, Class::unknownOutcome, "transport"},
    };
    for (auto c : transportCases()) cases.push_back(c);
    for (const auto& c : cases) {
        // A new fixture for each case keeps the previous case's routes, stored customer and queued
        // operation from affecting this one.
        DeliveryFixture f;
        HttpClient client(quickOptions());
        CustomersApiClient api(client, f.api.urls.baseUrlFor());
        CustomerOutboundRepositoryImpl delivery(api, *f.rpc, f.customerLocal, f.time.clock());
        // This wait starts where the HTTP time-outs no longer apply: the silent verdict case gets
        // its HTTP answer at once and would otherwise sit out the repository's default wait.
        delivery.verdictWait = std::chrono::milliseconds(400);
        runSync(f.intents.createOfflineCustomer(f.session.company, aCustomer(QStringLiteral("c-1"), {QStringLiteral("1")})));
        c.arrange(f.api.server, customerPath);
        expectOutcome(c, runSync(delivery.send(*f.d.byKey(QStringLiteral("customer:create:c-1")))));
    }
}

TEST(AnswerClasses, productBatch) {
    // Builds an answer with status 200 whose only variable part is errors: a batch can succeed as
    // a whole and still refuse a single row.
    const auto verdict = [](Json errors) {
        return Json{{"data", {{"products", Json::array()}, {"service_products", Json::array()}, {"skipped", Json::array()},
                              {"errors", errors}}},
                    {"status_code", 200}};
    };
    std::vector<AnswerCase> cases = {
        {"created", [](FakeBackOffice& s, const QString&) { serveImports(s); }, std::nullopt, ""},
        {"server duplicate", [verdict](FakeBackOffice& s, const QString& p) {
             s.json("POST", p, verdict(Json::array({{{"line", 0}, {"error_code", 135}, {"message", "duplicate"}}})));
         },
         Class::terminal, "135"},
        {"refused without naming a row", [](FakeBackOffice& s, const QString& p) {
             // The error list is empty, so the refusal cannot be tied to a product and does not
             // prove that the row was rejected: unknownOutcome, not terminal.
             s.json("POST", p, {{"error", {{"code", "9"}, {"message", "broken"}, {"errors", Json::array()}}}, {"status_code", 422}});
         },
         Class::unknownOutcome, "unknown_response"},
        {"plain refusal over HTTP", [](FakeBackOffice& s, const QString& p) { s.failNext(p, 400); }, Class::terminal, "400"},
        {"bad JSON", [](FakeBackOffice& s, const QString& p) { s.badJsonNext(p); }, Class::unknownOutcome, "transport"},
        {"empty body", emptyBody, Class::unknownOutcome, "transport"},
    };
    for (auto c : transportCases()) cases.push_back(c);
    for (const auto& c : cases) {
        DeliveryFixture f;
        HttpClient client(quickOptions());
        ProductImportApiClient api(client, f.api.urls.baseUrlFor());
        auto remote = std::make_shared<ProductImportRemoteDataSource>(api, *f.rpc, &f.productsApi);
        remote->answerWait = std::chrono::milliseconds(400);
        ProductOutboundRepositoryImpl delivery(f.d.db->dao<ProductDao>(), remote);
        ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company, aProduct(QStringLiteral("p-1"), QStringLiteral("A"),
                                                                                       QStringLiteral("111")),
                                                           QStringLiteral("shop-1")))
                        .product);
        c.arrange(f.api.server, importPath);
        const auto outcomes = runSync(delivery.sendBatch({*f.d.byKey(QStringLiteral("product:create:p-1"))}));
        ASSERT_EQ(outcomes.size(), 1u) << c.name;
        expectOutcome(c, outcomes[0]);
    }
}

TEST(AnswerClasses, goodsReceipt) {
    std::vector<AnswerCase> cases = {
        {"booked", [](FakeBackOffice& s, const QString& p) {
             // No error for any line is enough for success, even though products is empty too.
             s.json("POST", p, {{"data", {{"products", Json::array()}, {"errors", Json::array()}}}, {"status_code", 200}});
         },
         std::nullopt, ""},
        {"line refused", [](FakeBackOffice& s, const QString& p) {
             // One refused line makes the whole receipt terminal, under that line's error_code.
             s.json("POST", p, {{"data", {{"errors", Json::array({{{"line", 1}, {"error_code", 152}, {"message", "differs"}}})}}},
                                {"status_code", 422}});
         },
         Class::terminal, "152"},
        {"plain refusal over HTTP", [](FakeBackOffice& s, const QString& p) { s.failNext(p, 400); }, Class::terminal, "400"},
        {"accepted without a verdict or correlation id",
         [](FakeBackOffice& s, const QString& p) { s.json("POST", p, {{"status_code", 200}}); }, Class::unknownOutcome,
         "unknown_response"},
        {"bad JSON", [](FakeBackOffice& s, const QString& p) { s.badJsonNext(p); }, Class::unknownOutcome, "transport"},
        {"empty body", emptyBody, Class::unknownOutcome, "transport"},
    };
    for (auto c : transportCases()) cases.push_back(c);
    for (const auto& c : cases) {
        DeliveryFixture f;
        HttpClient client(quickOptions());
        ProductImportApiClient api(client, f.api.urls.baseUrlFor());
        auto remote = std::make_shared<ProductImportRemoteDataSource>(api, *f.rpc, &f.productsApi);
        remote->answerWait = std::chrono::milliseconds(400);
        ProductImportOutboundRepositoryImpl delivery(f.d.db->dao<ProductImportDao>(), f.d.db->dao<ProductDao>(), remote);
        auto& imports = f.d.db->dao<ProductImportDao>();
        runSync(imports.createDraft(header(QStringLiteral("r-1"), f.session.company)));
        ASSERT_TRUE(runSync(imports.addToLine(line(QStringLiteral("r-1"), QStringLiteral("p-a"), 3, 10.0, 15.0), at(1))));
        // p-b has no prices but a quantity above 0, so it stays through acceptDraft, which drops
        // lines of quantity 0.
        ASSERT_TRUE(runSync(imports.addToLine(line(QStringLiteral("r-1"), QStringLiteral("p-b"), 2), at(1))));
        ASSERT_TRUE(runSync(imports.acceptDraft(QStringLiteral("r-1"), at(2))));
        // The receipt is accepted first and only then announced to the queue; this call creates
        // the operation that is looked up below by its key.
        runSync(f.intents.productImportAccepted(QStringLiteral("r-1")));
        c.arrange(f.api.server, importPath);
        expectOutcome(c, runSync(delivery.send(*f.d.byKey(QStringLiteral("product-import:accept:r-1")))));
    }
}

}  // namespace
}  // namespace marvo::test
