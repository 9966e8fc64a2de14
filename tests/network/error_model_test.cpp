/*
 * Checks how a failed request becomes something the program can report. Hand-built RequestFailure
 * values, with or without an HTTP answer, go through ServerError, ApiException and
 * ParseToErrorObject, and the tests compare the message, code, status or exception type that comes
 * out. One test also sends oversized error bodies through a repository over the fake back office,
 * to show that the typed error survives the whole path. The display texts depend on the language
 * set beforehand through Localization.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/db_exception.h"
#include "core/network/errors/api_exception.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/network/errors/server_error.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "features/auth/data/auth_repositories.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"

using namespace marvo;
using Kind = RequestFailure::Kind;

namespace {

// A status and a body make a failure with an answer; the tests for transport failures pass
// std::nullopt in place of the HttpResponse, which is what leaves a ServerError without a status.
RequestFailure answered(int status, QByteArray body) {
    return RequestFailure(Kind::badResponse, {}, HttpResponse{status, std::move(body), {}}, QStringLiteral("status"));
}

}  // namespace

struct ErrorBodyCase {
    const char* name;
    int status;
    QByteArray body;
    QString message;
    QString code;
};

// The rows cover the places a message can come from: an error object, an error text, a top-level
// message and, failing those, the raw body. A numeric code comes out as text, 17 as "17", and an
// error of an unusable type, such as 5, is passed over in favour of the message.
TEST(ServerError, readsTheServersMessageAndCode) {
    const std::vector<ErrorBodyCase> cases = {
        {"error object", 422, R"({"error":{"message":"Not enough stock","code":17}})", "Not enough stock", "17"},
        {"error text", 400, R"({"error":"Bad phone"})", "Bad phone", ""},
        {"top-level message kept", 400, R"({"message":"Shift is closed"})", "Shift is closed", ""},
        {"plain text page", 502, "<html>Bad gateway</html>", "<html>Bad gateway</html>", ""},
        {"error of another type", 400, R"({"error":5,"message":"why"})", "why", ""},
        {"empty body", 500, "", "null", ""},
    };
    for (const auto& c : cases) {
        const ServerError error(answered(c.status, c.body));
        EXPECT_EQ(error.statusCode(), c.status) << c.name;
        EXPECT_EQ(error.message(), c.message) << c.name;
        EXPECT_EQ(error.errorCode(), c.code) << c.name;
    }
    const ServerError detail(answered(400, R"({"data":{"error_code":5,"message":"limit"},"error":null})"));
    ASSERT_TRUE(detail.errorData());
    EXPECT_EQ(detail.errorData()->code, 5);
    EXPECT_EQ(detail.errorData()->message, QStringLiteral("limit"));
    // The constructor itself decodes the detail, so a wrong type there throws while the
    // ServerError is being built; code that makes one must expect that.
    EXPECT_THROW(ServerError(answered(400, R"({"data":{"error_code":"x"}})")), JsonDecodeError);
}

// An error body past the answer parser's bounds is the typed format error, read directly or
// through a repository over the fake back office: it neither runs the stack out nor escapes
// untyped.
TEST(ServerError, errorBodiesPastTheParsersBoundsAreAFormatError) {
    QByteArray nestedError = R"({"error":)";
    for (int i = 0; i < 40000; ++i) nestedError += R"({"a":)";
    // The closing braces balance the opening ones, 40000 plus the outer object, so the text is
    // well-formed JSON and only its depth can get it refused.
    nestedError += "1" + QByteArray(40000, '}') + "}";
    const std::vector<ErrorBodyCase> cases = {
        {"200 KB of nested lists", 500, QByteArray(100000, '[') + QByteArray(100000, ']'), {}, {}},
        {"nested error object", 400, nestedError, {}, {}},
        {"number out of range in the message", 400, R"({"error":{"message":1e400,"code":"x"}})", {}, {}},
        {"number out of range in the detail", 422, R"({"data":{"error_code":1,"data":[-1e400]}})", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(ServerError(answered(c.status, c.body)), FormatException) << c.name;

        test::BackOfficeApi api;
        const std::unique_ptr<HttpClient> publicClient = api.factory.createApi();
        // A fresh fake serves this body to a single search, so the exception checked below has
        // passed through the client and the repository and still has its type.
        api.server.failNext(QStringLiteral("/v1/company-search"), c.status, 1, c.body);
        AuthDomainRepositoryImpl search(*publicClient, api.urls);
        EXPECT_THROW(test::runSync(search.searchCompany(QStringLiteral("shop1"))), FormatException) << c.name;
    }
}

TEST(ServerError, transportFailuresKeepTheirCauseAndNoInventedStatus) {
    const ServerError timeout(RequestFailure(Kind::connectionTimeout, {}, std::nullopt, {}));
    EXPECT_EQ(timeout.message(), QStringLiteral("Connection timeout"));
    EXPECT_FALSE(timeout.statusCode());
    EXPECT_EQ(timeout.failureKind(), Kind::connectionTimeout);
    EXPECT_EQ(timeout.toServerException().message(), QStringLiteral("Connection timeout"));
    EXPECT_EQ(ServerError(RequestFailure(Kind::badCertificate, {}, std::nullopt, {})).message(), QStringLiteral("Bad certificate"));
    EXPECT_EQ(ServerError(RequestFailure(Kind::cancelled, {}, std::nullopt, {})).message(), QStringLiteral("Canceled"));
}

TEST(ApiException, classifiesByStatus) {
    auto kindOf = [](std::optional<int> status) -> std::string {
        const RequestFailure failure = status ? answered(*status, "{}") : RequestFailure(Kind::connectionError, {}, std::nullopt, {});
        try {
            // fromTransportError hands back an exception_ptr, so rethrowing is the way to learn
            // its type. The first handler that fits wins: a class derived from another in this
            // list has to stay above its base.
            std::rethrow_exception(ApiException::fromTransportError(failure));
        } catch (const UnauthorizedException&) {
            return "unauthorized";
        } catch (const ClientException&) {
            return "client";
        } catch (const ServerApiException&) {
            return "server";
        } catch (const UnknownException&) {
            return "unknown";
        }
        return "none";
    };
    EXPECT_EQ(kindOf(403), "unauthorized");
    EXPECT_EQ(kindOf(404), "client");
    EXPECT_EQ(kindOf(302), "unknown");
    EXPECT_EQ(kindOf(503), "server");
    // No answer at all counts as a client error, not as unknown.
    EXPECT_EQ(kindOf(std::nullopt), "client");
}

TEST(ParseToErrorObject, givesTheTextToShow) {
    // The expected texts are English, so the language has to be set before the first lookup.
    Localization::initialize(QStringLiteral("en"));
    EXPECT_EQ(ParseToErrorObject::errorMessage(std::make_exception_ptr(RequestFailure(Kind::connectionTimeout, {}, std::nullopt, {}))),
              l10n("NO_INTERNET_CONNECTION"));
    EXPECT_EQ(ParseToErrorObject::errorMessage(std::make_exception_ptr(ServerException(QStringLiteral("Shift is closed")))),
              QStringLiteral("Shift is closed"));
    EXPECT_EQ(ParseToErrorObject::errorMessage(std::make_exception_ptr(ClientException(QStringLiteral("x")))),
              QStringLiteral("Request error: x"));
    EXPECT_TRUE(ParseToErrorObject::errorMessage(QStringLiteral("boom")).startsWith(QStringLiteral("Unknown error: boom")));
    EXPECT_TRUE(ParseToErrorObject::errorMessage(std::make_exception_ptr(DbException(QStringLiteral("create customer error: x"))))
                    .contains(QStringLiteral("DbException{message: create customer error: x}")));
}
