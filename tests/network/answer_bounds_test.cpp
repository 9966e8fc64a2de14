#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include "core/network/clients/auth/auth_api_client.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_client.h"
#include "support/back_office_api.h"
#include "support/fake_back_office.h"
#include "support/loop_gaps.h"
#include "support/run_sync.h"
#include "support/source_tree.h"

using namespace marvo;
using namespace marvo::test;

namespace {

QCoro::Task<HttpResponse> get(HttpClient& client, QString base, QString path) {
    HttpRequest request;
    request.baseUrl = std::move(base);
    request.path = std::move(path);
    HttpResponse response = co_await client.send(std::move(request));
    co_return response;
}

// A JSON text of `bytes` bytes or a little more: a list of small numbers, as a server that runs
// away with a page would send it.
QByteArray numbersOf(qint64 bytes) {
    QByteArray out = "[";
    out.reserve(bytes + 16);
    while (out.size() < bytes) out += "1234567,";
    out += "0]";
    return out;
}

}  // namespace

// The limit is the largest real answer many times over: a page of 500 products with every field.
TEST(AnswerBounds, theLimitIsTheLargestRealPageManyTimesOver) {
    QFile product(sourceDir() + QStringLiteral("/tests/catalog_api/fixtures/product.json"));
    ASSERT_TRUE(product.open(QIODevice::ReadOnly));
    const qint64 oneProduct = static_cast<qint64>(nlohmann::json::parse(product.readAll().toStdString()).dump().size());
    const qint64 fullPage = 500 * oneProduct + 64;
    EXPECT_GT(maxAnswerBytes, 10 * fullPage);
    EXPECT_GT(maxChunkFileBytes, 5 * 7'500 * oneProduct) << "a cache chunk of 7,500 such products";
}

// An answer longer than the client takes is refused with the kind "other" and a text that says
// so, and is never read whole: an announced length refuses it at its headers, a body of no
// announced length as soon as it passes the limit. Answers up to the limit pass.
TEST(AnswerBounds, anAnswerAboveTheLimitIsRefusedWhileItArrives) {
    BackOfficeApi api;
    api.server.requireAuth = false;
    const QString base = api.urls.baseUrlFor();
    const QString path = QStringLiteral("/v1/thing");

    // Announced above the limit, and nothing more ever sent: only the headers can have refused it
    // (the client's receive time-out is a minute).
    FakeReply announced{200, {}};
    announced.announcedLength = maxAnswerBytes + 1;
    api.server.route("GET", path, [&](const SeenRequest&) { return announced; });
    QElapsedTimer clock;
    clock.start();
    try {
        runSync(get(*api.client, base, path));
        ADD_FAILURE() << "an announced length above the limit was taken";
    } catch (const RequestFailure& failure) {
        EXPECT_TRUE(failure.isAnswerTooLarge());
        EXPECT_EQ(failure.kind(), RequestFailure::Kind::unknown);
        EXPECT_EQ(failure.error(), QStringLiteral("answer larger than %1 bytes").arg(maxAnswerBytes));
        EXPECT_FALSE(failure.response()) << "nothing of the answer is kept";
        EXPECT_EQ(ServerError(failure).message(), QStringLiteral("Answer too large"));
    }
    EXPECT_LT(clock.elapsed(), 30'000) << "refused at the headers, not at the receive time-out";

    // Chunked, three times the limit: refused once past the limit, while the server has sent
    // little more.
    FakeReply endless{200, {}};
    const QByteArray piece(64 * 1024, ' ');
    auto left = std::make_shared<qint64>(3 * maxAnswerBytes);
    endless.pieces = [piece, left] {
        if (*left <= 0) return QByteArray();
        *left -= piece.size();
        return piece;
    };
    api.server.route("GET", path, [&](const SeenRequest&) { return endless; });
    try {
        runSync(get(*api.client, base, path));
        ADD_FAILURE() << "an answer of three times the limit was taken";
    } catch (const RequestFailure& failure) {
        EXPECT_TRUE(failure.isAnswerTooLarge());
        EXPECT_FALSE(failure.response());
    }
    EXPECT_GE(*endless.sentBytes, maxAnswerBytes);
    ASSERT_TRUE(waitUntil([&] { return api.client->inFlight() == 0; }));
    const qint64 sentWhenRefused = *endless.sentBytes;
    EXPECT_LT(sentWhenRefused, maxAnswerBytes + 16 * 1024 * 1024) << "the connection was read far past the limit";

    // Up to the limit, with or without an announced length, the answer is taken as it came.
    const QByteArray atLimit = numbersOf(maxAnswerBytes - 16);
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with its length");
        FakeReply whole{200, atLimit};
        if (chunked) {
            auto offset = std::make_shared<qint64>(0);
            whole.body.clear();
            whole.pieces = [&atLimit, offset] {
                const QByteArray next = atLimit.mid(*offset, 256 * 1024);
                *offset += next.size();
                return next;
            };
        }
        api.server.route("GET", path, [&](const SeenRequest&) { return whole; });
        const HttpResponse response = runSync(get(*api.client, base, path));
        EXPECT_EQ(response.body.size(), atLimit.size());
    }
}

// The sign-in and the company check are decoded off the window's thread: while a large but valid
// answer is decoded, the window's event loop keeps turning.
TEST(AnswerBounds, theLoginAnswersAreDecodedOffTheWindowsThread) {
    BackOfficeApi api;
    auto publicClient = api.factory.createApi();
    AuthApiClient auth(*publicClient, api.urls.baseUrlFor());
    // A valid answer with a long list the records do not keep: what the decoding costs grows with
    // its values, while its bytes only cost the transfer.
    const std::string bulk = numbersOf(12 * 1024 * 1024).toStdString();
    const std::string signIn = R"({"code": 200, "message": "ok", "audit": )" + bulk +
                               R"(, "data": {"token": {"access_token": "access-9"}, "device_id": 3}})";
    const std::string company = R"({"id": "c-1", "subdomen": "shop1", "audit": )" + bulk + "}";
    api.server.route("POST", QStringLiteral("/v2/auth/standard/login"), [&](const SeenRequest&) {
        return FakeReply{200, QByteArray::fromStdString(signIn)};
    });
    api.server.route("GET", QStringLiteral("/v1/company-search"), [&](const SeenRequest&) {
        return FakeReply{200, QByteArray::fromStdString(company)};
    });

    {
        LoopCpuGaps loop;
        const auth::LoginResponse answer = runSync(auth.signIn(auth::LoginRequest{}));
        ASSERT_TRUE(answer.data && answer.data->token);
        EXPECT_EQ(answer.data->token->accessToken, QStringLiteral("access-9"));
        EXPECT_LT(loop.longestMs(), 100) << "the sign-in held the window's thread";
    }
    {
        LoopCpuGaps loop;
        const auto found = runSync(auth.searchCompany(QStringLiteral("shop1")));
        EXPECT_EQ(found.value("subdomen", std::string()), "shop1");
        EXPECT_LT(loop.longestMs(), 100) << "the company check held the window's thread";
    }
}
