/*
 * Checks the small helpers around the inbound sync: reading timestamps, turning request failures
 * into the sync's own exceptions, and reading page sizes from a remote document. The first three
 * tests are tables of input and expected output. The last one drives a configuration source
 * through a series of reads with a fake host and a fake clock, and its steps depend on each other
 * because the source remembers both the last sizes and the time of the last successful read.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/network/http/http_types.h"
#include "features/sync_engine/inbound_sync/data/datasources/inbound_sync_transport_mapper.h"
#include "features/sync_engine/inbound_sync/data/datasources/sync_timestamp_parser.h"
#include "features/sync_engine/inbound_sync/data/models/git_limit_config_dto.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_configuration_source.h"
#include "products/product_fixtures.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The date is fixed, so a case names only its time of day; the offsets in the table are small
// enough to stay within 1 March.
QDateTime utc(int h, int mi, int s, int ms = 0) { return {QDate(2024, 3, 1), QTime(h, mi, s, ms), QTimeZone::utc()}; }

}  // namespace

// An offset is subtracted to reach UTC: 10:15:30 at +05:00 is 05:15:30, and at -01:30 it is
// 11:45:30. Fractions are kept to the millisecond, so .123456 becomes 123 and .5 becomes 500.
// Absent, empty or unreadable text and an impossible month give no value instead of an error.
TEST(SyncTimestampParserTest, zonelessTextsAreUtcAndOffsetsApply) {
    struct Case {
        std::optional<QString> text;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"2024-03-01T10:15:30", utc(10, 15, 30)},
        {"2024-03-01T10:15:30+05:00", utc(5, 15, 30)},
        {"2024-03-01T10:15:30+0500", utc(5, 15, 30)},
        {"2024-03-01T10:15:30-01:30", utc(11, 45, 30)},
        {"2024-03-01T10:15:30Z", utc(10, 15, 30)},
        {"2024-03-01T10:15:30z", utc(10, 15, 30)},
        {"2024-03-01 10:15:30", utc(10, 15, 30)},
        {"20240301T101530Z", utc(10, 15, 30)},
        {"2024-03-01", utc(0, 0, 0)},
        {"2024-03-01T10:15:30.123456", utc(10, 15, 30, 123)},
        {"2024-03-01T10:15:30.5+01:00", utc(9, 15, 30, 500)},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2024-13-01T10:00:00", std::nullopt},
    };
    // The workstation's zone plays no part: run once in a zone far from UTC as well.
    const QByteArray savedTz = qgetenv("TZ");
    // Tashkent is five hours ahead of UTC, so a text without a zone that was read as local time
    // would come out as 05:15:30 in the second pass and fail.
    for (const char* zone : {"UTC", "Asia/Tashkent"}) {
        qputenv("TZ", zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.value_or("<absent>").toStdString() + " in " + zone);
            const auto parsed = SyncTimestampParser::parseUtc(c.text);
            EXPECT_EQ(parsed, c.expected);
            if (parsed) {
                // Equality of QDateTime compares instants, so a local time for the same moment
                // would pass the check above; the time spec is therefore checked on its own.
                EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
            }
        }
    }
    // The variable belongs to the whole process, so it is restored for the tests that follow. The
    // checks in the loop do not end the test when they fail, so a mismatch still leads here. An
    // empty saved value is treated as not set.
    if (savedTz.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", savedTz);
    }
}

TEST(InboundSyncTransportMapperTest, classifiesFailuresWithoutHttpTypes) {
    using K = RequestFailure::Kind;
    using F = InboundSyncTransportFailure;
    struct Case {
        K kind;
        std::optional<int> status;
        F failure;
        // The status survives for the rejected and server failures. Where the failure already says
        // it, as with 408, 429, 401 and 403, and also for the unexpected 302, no status is kept
        // and the text has no HTTP part.
        std::optional<int> kept;
        // A null text means the wording is not checked for that case.
        const char* text;
    };
    const Case cases[] = {
        {K::badResponse, 404, F::rejected, 404, "InboundSyncTransportException: rejected (HTTP 404)"},
        {K::badResponse, 422, F::rejected, 422, "InboundSyncTransportException: rejected (HTTP 422)"},
        {K::badResponse, 500, F::server, 500, "InboundSyncTransportException: server (HTTP 500)"},
        {K::badResponse, 503, F::server, 503, nullptr},
        {K::badResponse, 408, F::timeout, std::nullopt, "InboundSyncTransportException: timeout"},
        {K::badResponse, 429, F::rateLimited, std::nullopt, nullptr},
        {K::badResponse, 401, F::unauthorized, std::nullopt, nullptr},
        {K::badResponse, 403, F::forbidden, std::nullopt, nullptr},
        {K::badResponse, 302, F::unexpectedStatus, std::nullopt, nullptr},
        {K::connectionError, std::nullopt, F::noResponse, std::nullopt, nullptr},
        {K::unknown, std::nullopt, F::noResponse, std::nullopt, nullptr},
        {K::badCertificate, std::nullopt, F::certificate, std::nullopt, nullptr},
        {K::receiveTimeout, std::nullopt, F::timeout, std::nullopt, nullptr},
        {K::connectionTimeout, std::nullopt, F::timeout, std::nullopt, nullptr},
        {K::cancelled, 500, F::cancelled, std::nullopt, nullptr},  // cancelled even with an answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(RequestFailure::kindName(c.kind).toStdString() + " " + std::to_string(c.status.value_or(0)));
        std::optional<HttpResponse> answer;
        // A status in the table stands for an answer that arrived; without one the failure carries
        // no answer, as when the connection broke.
        if (c.status) answer = HttpResponse{*c.status, {}, {}};
        const RequestFailure failure(c.kind, HttpRequest{}, answer, "x");
        const auto e = InboundSyncTransportMapper::toInboundSyncTransportException(failure);
        EXPECT_EQ(e.failure(), c.failure);
        EXPECT_EQ(e.statusCode(), c.kept);
        if (c.text) {
            EXPECT_EQ(e.toString(), QString(c.text));
        }
        // The same through the catch-all form.
        EXPECT_EQ(InboundSyncTransportMapper::toInboundSyncTransportException(std::make_exception_ptr(failure)).failure(),
                  c.failure);
    }
    // An answer that could not be decoded is bad data whatever its status.
    const auto decode = std::make_exception_ptr(JsonDecodeError("(answer)", "an object"));
    EXPECT_EQ(InboundSyncTransportMapper::toInboundSyncTransportException(decode).failure(), F::badData);
    EXPECT_EQ(InboundSyncTransportMapper::toInboundSyncTransportException(decode).statusCode(), std::nullopt);
}

// The sizes in the document are order, product and customer, while the limits run products,
// orders, customers, categories, debts. The product size also sets the debts, so 250.9 is cut to
// 250 and gives 250 for both. Categories stay at 500 throughout, the plain "limit" key changes
// nothing, and null counts as absent.
TEST(PageSizeDocumentTest, readsOptionalSizesAndTheLimitsInForceFollow) {
    struct Case {
        const char* json;
        GitLimitConfig document;
        SyncLimits limits;
    };
    const Case cases[] = {
        {R"({"limit_order": 50, "limit_product": 250.9})", {50, 250, std::nullopt}, {250, 50, 500, 500, 250}},
        {R"({})", {}, {500, 100, 500, 500, 500}},
        {R"({"limit": null, "limit_order": null, "limit_product": null, "limit_customer": null})", {},
         {500, 100, 500, 500, 500}},
        {R"({"limit": 1000, "limit_order": 50})", {50, std::nullopt, std::nullopt}, {500, 50, 500, 500, 500}},
        {R"({"limit_product": 1000, "limit_customer": 200, "other": "x"})", {std::nullopt, 1000, 200},
         {1000, 100, 200, 500, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const GitLimitConfig document = GitLimitConfigMapper::toModel(fromJson<GitLimitConfigDto>(Json::parse(c.json)));
        EXPECT_EQ(document, c.document);
        EXPECT_EQ(SyncConfigurationSource::limitsFrom(document), c.limits);
    }
    // Absent or null is accepted, but a value of the wrong type is not converted: the text "200"
    // fails the whole document.
    EXPECT_THROW(fromJson<GitLimitConfigDto>(Json::parse(R"({"limit_customer": "200"})")), JsonDecodeError);
    EXPECT_THROW(fromJson<GitLimitConfigDto>(Json::parse(R"({"limit_order": [1]})")), JsonDecodeError);
    EXPECT_EQ(toString(SyncLimits::defaults()),
              "SyncLimits(products: 500, orders: 100, customers: 500, categories: 500, debts: 500)");
}

namespace {

struct FakeHost {
    int requests = 0;
    std::optional<QByteArray> body;  // nothing: the host cannot be reached
};

// The request is counted before the host can fail, so unsuccessful attempts show up in the count
// as well. The body is read at the time of the call, which lets the test change the answer between
// reads.
QCoro::Task<QByteArray> fetchFrom(FakeHost* host) {
    ++host->requests;
    if (!host->body) throw std::runtime_error("host unreachable");
    co_return *host->body;
}

}  // namespace

TEST(SyncConfigurationSourceTest, asksTheHostAtMostEvery600SecondsAndKeepsSizesWhenItFails) {
    Log::init();
    FakeClock clock;
    FakeHost host;
    // The source calls back through a pointer to the host and works with the fake clock, so both
    // are declared before it and outlive it.
    SyncConfigurationSource source([h = &host] { return fetchFrom(h); }, clock);

    EXPECT_EQ(runSync(source.syncConfigurations()), 0);  // unreachable at the first read: defaults
    EXPECT_EQ(source.limits(), SyncLimits::defaults());
    EXPECT_TRUE(logged("inbound sync: reading conf.json failed — keeping the page sizes already in force"));

    host.body = R"({"limit_order": 50})";
    // The clock has not moved since the failed read, yet the host is asked again: a failure does
    // not start the 600 s wait. The result is 1 when a document was taken over and 0 when nothing
    // was read or the read failed.
    EXPECT_EQ(runSync(source.syncConfigurations()), 1);
    EXPECT_EQ(source.limits().orders, 50);
    clock.advanceMs(300'000);
    EXPECT_EQ(runSync(source.syncConfigurations()), 0);
    EXPECT_EQ(host.requests, 2);  // within 600 s: not asked
    EXPECT_EQ(source.limits().orders, 50);

    // Together with the earlier step this makes exactly 600 s since the successful read, and the
    // host is asked, so the limit itself already counts as elapsed.
    clock.advanceMs(300'000);
    host.body = "[1, 2]";  // not an object
    EXPECT_EQ(runSync(source.syncConfigurations()), 0);
    EXPECT_EQ(host.requests, 3);
    EXPECT_EQ(source.limits().orders, 50);  // the last document read stays in force
    host.body.reset();
    EXPECT_EQ(runSync(source.syncConfigurations()), 0);
    EXPECT_EQ(host.requests, 4);  // a failure leaves the time of the last read: asked again
    EXPECT_EQ(source.limits().orders, 50);
}
