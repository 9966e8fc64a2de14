/*
 * Turns errors and resource results into failure reasons and compares them with the reasons
 * expected for the cashier. Errors reach classifyError as exception pointers, while classifyResult
 * gets a result pointer and a function that names the blocker. The last test checks the progress
 * value apart from the classifier: its ratio and the exact text forms. No engine, clock or
 * repository takes part, so the cases do not depend on each other.
 */
#include <gtest/gtest.h>

#include "core/record/json_codec.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_failure_classifier.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_transport_exception.h"

using namespace marvo;

namespace classifier_test {

namespace {
using F = InboundSyncTransportFailure;
using K = InboundSyncFailureKind;
constexpr SyncResource products = SyncResource::productsBootstrap;

// The exception is stored with the static type E, so the caller has to pass the concrete class.
// Through a base-class parameter a derived exception would be sliced, and the case would test the
// wrong type.
template <typename E>
std::exception_ptr err(E e) {
    return std::make_exception_ptr(std::move(e));
}
// Lets the JSON library throw its own parse error instead of building one by hand. If the text
// were ever accepted, the result would be a null pointer and not an error.
std::exception_ptr badJson() {
    try {
        auto parsed = nlohmann::json::parse("{oops");
        (void)parsed;
    } catch (...) {
        return std::current_exception();
    }
    return {};
}
}  // namespace

TEST(InboundSyncFailureClassifier, errorsMapToTheReasonsShownToTheCashier) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        InboundSyncFailureReasonEntity reason;
    };
    // The status code matters as much as the failure type. A server failure with 503 keeps its
    // code, but the same failure without a code becomes internal. Chunk errors are sorted by
    // status: 408 is a timeout, 429 is rate limited, 502 a server error, 404 a rejection, and no
    // status at all means no response.
    const Case cases[] = {
        {"server 503", err(InboundSyncTransportException(F::server, 503)), InboundSyncServerErrorReason{503}},
        {"rejected 422", err(InboundSyncTransportException(F::rejected, 422)), InboundSyncRejectedReason{422}},
        {"server without status", err(InboundSyncTransportException(F::server, std::nullopt)), kindReason(K::internal)},
        {"rejected without status", err(InboundSyncTransportException(F::rejected, std::nullopt)), kindReason(K::internal)},
        {"no response", err(InboundSyncTransportException(F::noResponse, std::nullopt)), kindReason(K::noResponse)},
        {"transport timeout", err(InboundSyncTransportException(F::timeout, std::nullopt)), kindReason(K::timeout)},
        {"unauthorized", err(InboundSyncTransportException(F::unauthorized, std::nullopt)), kindReason(K::unauthorized)},
        {"forbidden", err(InboundSyncTransportException(F::forbidden, std::nullopt)), kindReason(K::forbidden)},
        {"rate limited", err(InboundSyncTransportException(F::rateLimited, std::nullopt)), kindReason(K::rateLimited)},
        {"certificate", err(InboundSyncTransportException(F::certificate, std::nullopt)), kindReason(K::internal)},
        {"chunk 404", err(InboundSyncCacheChunkGoneException(products, "http://h/c1.json", 404)), InboundSyncRejectedReason{404}},
        {"chunk 408", err(InboundSyncCacheChunkException(products, "u", 408)), kindReason(K::timeout)},
        {"chunk 429", err(InboundSyncCacheChunkException(products, "u", 429)), kindReason(K::rateLimited)},
        {"chunk 502", err(InboundSyncCacheChunkException(products, "u", 502)), InboundSyncServerErrorReason{502}},
        {"chunk without status", err(InboundSyncCacheChunkException(products, "u", std::nullopt)), kindReason(K::noResponse)},
        {"chunk shape", err(InboundSyncCacheChunkFormatException(products, std::nullopt)), kindReason(K::badData)},
        {"cache timeout", err(InboundSyncCacheTimeoutException(products)), kindReason(K::timeout)},
        {"cache empty", err(InboundSyncCacheEmptyException(products)), kindReason(K::internal)},
        {"bad answer", err(InboundSyncBadAnswerException(products, "no id")), kindReason(K::badData)},
        {"json parse error", badJson(), kindReason(K::badData)},
        {"decode error", err(JsonDecodeError("id", "a text")), kindReason(K::badData)},
        {"local write", err(InboundSyncWriteException(products)), kindReason(K::localWrite)},
        {"attempt time-out", err(SyncTimeoutException(std::chrono::seconds(300), "late")), kindReason(K::timeout)},
        {"ceiling", err(InboundSyncPaginationCeilingException(SyncResource::ordersDelta, 200, 20000)), kindReason(K::internal)},
        {"anything else", err(std::runtime_error("boom")), kindReason(K::internal)},
    };
    // Both reasons are compared as text, and the case name tells which row of the table failed.
    for (const auto& c : cases) {
        EXPECT_EQ(reasonText(InboundSyncFailureClassifier::classifyError(c.error)), reasonText(c.reason)) << c.name;
    }
}

TEST(InboundSyncFailureClassifier, blockedResultsNameTheBlockerOrSayStillRunning) {
    // The caller supplies the naming of resources, so the blocked reason must carry exactly what
    // this function returns, here KEY_company.
    auto key = [](SyncResource r) { return QStringLiteral("KEY_") + QString::fromLatin1(enumName(r)); };
    const InboundSyncResult byOther = InboundSyncBlocked{SyncResource::shops, SyncResource::company};
    // A resource blocked by itself is waiting for its own earlier run. Naming it as its own
    // blocker would tell the cashier nothing, so the reason is stillRunning.
    const InboundSyncResult bySelf = InboundSyncBlocked{SyncResource::shops, SyncResource::shops};
    const InboundSyncResult skipped = InboundSyncSkipped{SyncResource::shops, SyncSkipReason::noPermission};
    EXPECT_EQ(InboundSyncFailureClassifier::classifyResult(&byOther, key),
              InboundSyncFailureReasonEntity(InboundSyncBlockedReason{"KEY_company"}));
    EXPECT_EQ(InboundSyncFailureClassifier::classifyResult(&bySelf, key), kindReason(K::stillRunning));
    EXPECT_EQ(InboundSyncFailureClassifier::classifyResult(&skipped, key), kindReason(K::internal));
    // A missing result is accepted input and gives the same internal reason as a skipped one.
    EXPECT_EQ(InboundSyncFailureClassifier::classifyResult(nullptr, key), kindReason(K::internal));
}

TEST(InboundSyncProgressValue, progressIsClampedAndTextFormsAreStable) {
    InboundSyncProgress p;
    // With no requests counted yet the ratio is 0.0, not the outcome of a division by zero.
    EXPECT_EQ(p.progress(), 0.0);
    p.totalRequests = 4;
    // More completed than total: 6 / 4 would be 1.5, and the clamp holds it at 1.0.
    p.completedRequests = 6;
    EXPECT_EQ(p.progress(), 1.0);
    p.completedRequests = 1;
    EXPECT_EQ(p.progress(), 0.25);
    p.failureReason = InboundSyncRejectedReason{403};
    // hasFailed is true through the failure reason alone, as no error message was set.
    EXPECT_EQ(p.toString(), "InboundSyncProgress(1/4, current: , hasFailed: true, reason: "
                            "InboundSyncFailureReasonEntity.rejected(statusCode: 403), awaitingServer: false, isCompleted: false)");
    EXPECT_EQ(InboundSyncCacheChunkException(products, std::nullopt, 503).toString(),
              "InboundSyncCacheChunkException: a cache chunk of productsBootstrap could not be downloaded (HTTP 503, no url)");
}

}  // namespace classifier_test
