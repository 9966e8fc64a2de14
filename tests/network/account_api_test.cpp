/*
 * Runs the account-side API clients against a fake back office and checks both directions: what a
 * client sends and what it makes of the answer. A test scripts the server's answers or uses the
 * fake's own, drives the client's coroutine to its end with runSync, then reads the recorded
 * requests. The scripting has to come before the call it answers. The tests of records and numbers
 * at the end use no server and call the JSON conversions directly.
 */
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/network/clients/auth/auth_api_client.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/company/company_api_client.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/clients/logs/logs_api_client.h"
#include "core/network/clients/shops/shops_api_client.h"
#include "core/network/clients/system/system_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "support/back_office_api.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The base class is constructed before this member, so `urls` is ready when `base` is resolved
// from it.
struct Api : BackOfficeApi {
    QString base = urls.baseUrlFor();
};

}  // namespace

TEST(AccountApi, signInReadsTokensAndKeepsThePasswordOutOfTheLog) {
    Log::init();
    Api api;
    auto publicClient = api.factory.createApi();
    AuthApiClient auth(*publicClient, api.base);
    auth::LoginRequest request{QStringLiteral("c-1"), QStringLiteral("s3cret-pass"), QStringLiteral("+998901112233"),
                               api.device.deviceGuid(), QStringLiteral("till-1")};
    auto answer = runSync(auth.signIn(request));
    // An assertion that stops the test, because the next lines dereference both `data` and
    // `token`.
    ASSERT_TRUE(answer.data && answer.data->token);
    EXPECT_EQ(answer.data->token->accessToken, QStringLiteral("access-1"));
    EXPECT_EQ(answer.data->deviceId, 12) << "12.0 reads as 12";
    // The password did travel in the request body, so its absence from the log below is not
    // because it was never used.
    EXPECT_EQ(api.server.requests(QStringLiteral("/v2/auth/standard/login")).at(0).json()["password"], "s3cret-pass");
    for (const auto& entry : Log::viewer().history()) {
        EXPECT_FALSE(entry.message.contains(QStringLiteral("s3cret-pass")));
        EXPECT_FALSE(entry.error.value_or(QString()).contains(QStringLiteral("s3cret-pass")));
    }
    Log::shutdown();
}

TEST(AccountApi, answerRecordsDecodeAsTheServerSendsThem) {
    Api api;
    ShopsApiClient shops(*api.client, api.base);
    auto answer = runSync(shops.getShops(true, 1000));
    const auto seen = api.server.requests(QStringLiteral("/v1/shop")).at(0);
    // Comparing the whole query text pins the names, the values and their order together.
    EXPECT_EQ(seen.query.toString(), QStringLiteral("only_allowed=true&limit=1000"));
    const auto& shop = answer.shops->at(0);
    EXPECT_EQ(shop.cashBoxes->at(0).ePos, 1) << "1.0 reads as the integer 1";
    // A Num remembers whether the number arrived as an integer or a real, so a whole-looking value
    // can still answer false here.
    EXPECT_FALSE(shop.quadrature->isInt());
    const Json written = toJson(shop);
    EXPECT_FALSE(written.contains("working_hours")) << "a null nested list is left out";
    EXPECT_TRUE(written["facebook"].is_null()) << "other null fields are written";

    CompanyApiClient company(*api.client, api.base);
    auto record = runSync(company.getCompany());
    EXPECT_EQ(record.shopsCount->toInt(), 1);

    SystemApiClient system(*api.client, api.base);
    EXPECT_EQ(runSync(system.getServerUtcTime()).currentUtcTime, QStringLiteral("2024-05-01 10:00:00"));
}

// One malformed answer. `path` does double duty: it is the route to script and it picks the client
// to call; `name` labels a failure.
struct BadAnswer {
    const char* name;
    QString path;
    Json body;
};

TEST(AccountApi, anAnswerOfTheWrongShapeFailsTheWholeCall) {
    // The nested braces follow the JSON library's rule: a list made up only of pairs that begin
    // with a string becomes an object, any other list an array. So {{"id", 5}} is {"id": 5}, while
    // the "shops" value is an array holding one object. Text such as "1" is not converted to a
    // number, and one bad element is not skipped.
    const std::vector<BadAnswer> cases = {
        {"number where text", QStringLiteral("/v1/user-self"), Json{{"id", 5}}},
        {"null phone number element", QStringLiteral("/v1/shop"), Json{{"shops", {{{"phone_numbers", {nullptr}}}}}}},
        {"text e_pos", QStringLiteral("/v1/shop"), Json{{"shops", {{{"cash_boxes", {{{"e_pos", "1"}}}}}}}}},
        {"count as text", QStringLiteral("/v1/company-payment-type"), Json{{"count", "5"}}},
        {"list element not an object", QStringLiteral("/v1/application"), Json{{"applications", {"x"}}}},
        {"empty body", QStringLiteral("/v1/system/current-utc-time"), nullptr},
    };
    for (const auto& c : cases) {
        // A new server for each case, so no scripted answer carries over to the next.
        Api api;
        api.server.json("GET", c.path, c.body);
        auto call = [&]() {
            // The temporary client lives until the end of the full expression, and runSync
            // finishes inside it, so the coroutine does not outlive its client. A row with a new
            // path needs its own branch, since the final else asks for payment types.
            if (c.path == QStringLiteral("/v1/user-self")) runSync(UsersApiClient(*api.client, api.base).getUserSelf());
            else if (c.path == QStringLiteral("/v1/shop")) runSync(ShopsApiClient(*api.client, api.base).getShops(true, 1000));
            else if (c.path == QStringLiteral("/v1/application")) runSync(ApplicationsApiClient(*api.client, api.base).getApplications());
            else if (c.path == QStringLiteral("/v1/system/current-utc-time")) runSync(SystemApiClient(*api.client, api.base).getServerUtcTime());
            else runSync(CompanyApiClient(*api.client, api.base).getCompanyPaymentTypes(QStringLiteral("c-1"), 1000));
        };
        EXPECT_THROW(call(), JsonDecodeError) << c.name;
    }
}

TEST(AccountApi, badJsonIsAFormatErrorThatNeverQuotesTheDocument) {
    Api api;
    // Broken syntax surfaces as FormatException, unlike well-formed JSON of the wrong shape, which
    // gives JsonDecodeError.
    api.server.badJsonNext(QStringLiteral("/v1/company"));
    try {
        runSync(CompanyApiClient(*api.client, api.base).getCompany());
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid JSON (source omitted)"));
        EXPECT_FALSE(e.source());
    }
}

TEST(AccountApi, pathParametersAreOneEncodedSegment) {
    Api api;
    // Answers the unencoded spelling with a different message; the route after it holds the
    // encoded one, where "/" is %2F and "?" is %3F.
    api.server.json("PATCH", QStringLiteral("/v1/user/set-current-shop/a/b?c"), {{"message", "wrong"}});
    api.server.route("PATCH", QStringLiteral("/v1/user/set-current-shop/a%2Fb%3Fc"),
                     [](const SeenRequest&) { return FakeReply::json({{"message", "corr-9"}}); });
    auto answer = runSync(UsersApiClient(*api.client, api.base).setCurrentShop(QStringLiteral("a/b?c")));
    const auto seen = api.server.allRequests().back();
    // Left unencoded, "a/b?c" would split at the question mark: the path would end in /a/b and "c"
    // would become the query.
    EXPECT_EQ(seen.query.toString(), QString()) << "the parameter did not add a query";
    EXPECT_NE(seen.path, QStringLiteral("/v1/user/set-current-shop/a/b"));
    Q_UNUSED(answer);
}

TEST(AccountApi, writesAnsweredOverTheWebsocketReturnTheCorrelationId) {
    Api api;
    CashboxApiClient cashbox(*api.client, api.base);
    auto answer = runSync(cashbox.joinCashboxShift({{"device_name", nullptr}, {"cashbox_id", "cb-1"}, {"is_closable", false}}));
    EXPECT_EQ(answer.message, QStringLiteral("corr-1"));
    api.server.json("GET", QStringLiteral("/v1/cash-box"), {{"cash_boxes", Json::array()}});
    runSync(cashbox.getCashBoxes());
    // Called without arguments, getCashBoxes still sends a limit of 1000.
    EXPECT_EQ(api.server.requests(QStringLiteral("/v1/cash-box")).at(0).query.toString(), QStringLiteral("limit=1000"));
    api.server.json("GET", QStringLiteral("/v1/cashbox-history/h-1/device"),
                    Json::array({{{"id", "m"}, {"device_id", 7.9}, {"is_closable", true}}}));
    auto devices = runSync(cashbox.getHistoryDevices(QStringLiteral("h-1"), 7));
    // The real 7.9 is cut to 7, not rounded to 8.
    EXPECT_EQ(devices.at(0).deviceId, 7);
    LogsApiClient logs(*api.client, api.base);
    api.server.json("POST", QStringLiteral("/v1/order/add-e-pos-log"), {{"message", "ok"}});
    runSync(logs.addEposLog({}, QStringLiteral("HTTP")));
    const auto seen = api.server.requests(QStringLiteral("/v1/order/add-e-pos-log")).at(0);
    EXPECT_EQ(seen.query.queryItemValue(QStringLiteral("Marvo-Response-Channel")), QStringLiteral("HTTP"));
    // The argument was empty, so all ten keys come from the client itself; adding or removing a
    // key changes this count.
    EXPECT_EQ(seen.json().size(), 10u) << "every key is sent, null included";
}

TEST(AccountApi, uploadSendsOneFilePart) {
    Api api;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Photo.JPG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff");
    // Closing flushes QFile's buffer, so the bytes are on disk before the upload reads them.
    file.close();
    api.server.json("POST", QStringLiteral("/v1/upload"), {{"filename", "p.jpg"}});
    auto answer = runSync(FilesApiClient(*api.client, api.base).uploadFile(path));
    EXPECT_EQ(answer.filename, QStringLiteral("p.jpg"));
    EXPECT_FALSE(answer.fileUrl);
    const auto seen = api.server.requests(QStringLiteral("/v1/upload")).at(0);
    EXPECT_TRUE(seen.header("Content-Type").startsWith("multipart/form-data"));
    // The file name keeps its case, and the upper-case extension still yields image/jpeg.
    EXPECT_TRUE(seen.body.contains("filename=\"Photo.JPG\""));
    EXPECT_TRUE(seen.body.contains("image/jpeg"));
    EXPECT_THROW(runSync(FilesApiClient(*api.client, api.base).uploadFile(dir.filePath(QStringLiteral("none")))),
                 std::runtime_error);
}

TEST(JsonRecord, readsAndWritesAsDeclared) {
    const Json app = {{"id", "a"}, {"price", 150000.5}, {"status", 1}, {"unknown", {1, 2}}};
    auto record = fromJson<ApplicationDto>(app);
    // A list missing from the input reads as empty and is written back as [], whereas an
    // undeclared key is dropped.
    EXPECT_TRUE(record.phoneNumbers.empty());
    const Json written = toJson(record);
    EXPECT_EQ(written["phone_numbers"], Json::array());
    EXPECT_TRUE(written["price"].is_number_float());
    EXPECT_TRUE(written["status"].is_number_integer());
    EXPECT_FALSE(written.contains("unknown"));
    EXPECT_EQ(written.begin().key(), "id") << "keys in declared order";
    cashbox::HistoryDto history = fromJson<cashbox::HistoryDto>({{"id", "h"}, {"amount", Json::array()}});
    // An empty array that is present counts as a value, unlike a missing key.
    EXPECT_TRUE(history.amount);
    EXPECT_FALSE(toJson(history).contains("amount")) << "a read-only key is never written";
    try {
        (void)fromJson<users::UsersResponse>({{"users", {{{"roles", {{{"role", {{"name", 3}}}}}}}}}});
        FAIL();
    } catch (const JsonDecodeError& e) {
        // The error names the exact spot: first user, first role, then the name that holds 3
        // instead of text.
        EXPECT_EQ(e.path(), "users[0].roles[0].role.name");
    }
    // Permissions nest in themselves, here three deep: a holds b, which holds c.
    const Json tree = {{"sections", {{{"permissions", {{{"slug", "a"}, {"children", {{{"slug", "b"}, {"children", {{{"slug", "c"}}}}}}}}}}}}}};
    auto permissions = fromJson<users::UserPermissionsResponse>(tree);
    EXPECT_EQ(permissions.sections->at(0).permissions->at(0).children->at(0).children->at(0).slug, QStringLiteral("c"));
}

TEST(Num, toIntTruncatesAndPinsRealsOutsideTheIntegerRange) {
    struct Case { double value; qint64 expected; };
    // Truncation goes toward zero, so -2.5 gives -2 and not -3. 1e30 is far above the qint64
    // maximum of about 9.2e18, and converting it directly is undefined in C++, so the range has to
    // be checked before the cast. NaN gives 0.
    for (const Case& c : {Case{3.9, 3}, Case{-2.5, -2}, Case{1e30, std::numeric_limits<qint64>::max()},
                          Case{-1e30, std::numeric_limits<qint64>::min()}, Case{std::nan(""), 0}})
        EXPECT_EQ(marvo::Num(c.value).toInt(), c.expected) << c.value;
}

TEST(Num, readsJsonNumbersAsSentAndAnUnsignedBeyondTheSignedRangeAsAReal) {
    using marvo::json_detail::readValue;
    EXPECT_TRUE(readValue<marvo::Num>(Json(12), "n").isInt());
    EXPECT_FALSE(readValue<marvo::Num>(Json(12.0), "n").isInt());
    // The largest unsigned value, about 1.8e19, does not fit a signed 64-bit integer and would
    // wrap to -1, so it is kept as a real.
    const marvo::Num huge = readValue<marvo::Num>(Json(std::numeric_limits<std::uint64_t>::max()), "n");
    EXPECT_FALSE(huge.isInt());
    EXPECT_GT(huge.toDouble(), 1e19) << "not wrapped to a negative integer";
    EXPECT_EQ(marvo::json_detail::writeValue(marvo::Num(2.5)), Json(2.5));
    // Compares the text because the library treats 7 and 7.0 as equal; only the dump shows that no
    // fraction was added.
    EXPECT_EQ(marvo::json_detail::writeValue(marvo::Num(7)).dump(), "7");
}
