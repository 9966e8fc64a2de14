/*
 * Drives NetworkLogService with a recorder that keeps every record in memory, and compares the two
 * outputs of the service. The recorder receives one record per event, as the log file would, while
 * requests() returns a bounded history in which a call or a connection is a single entry that
 * later events update. For HTTP, begin writes the request record and returns the call that finish
 * needs for the response. Clearing, resetting, limits and evictions affect the two outputs
 * differently, and most checks here pin that difference.
 */
#include <QUrl>

#include <gtest/gtest.h>

#include "capture_fixtures.h"
#include "core/debugging/network_log_service.h"

using namespace marvo;
using test::Json;

namespace {

struct CaptureFixture : ::testing::Test {
    // Declared before the service because members are initialised in this order and the service is
    // built on the recorder.
    test::RecordingRecorder recorder;
    NetworkLogService capture{recorder};
    const QUrl url{"https://api.example/v1/orders"};

    std::shared_ptr<NetworkLogCall> begin(std::optional<QString> requestId = std::nullopt, int attempt = 1) {
        return capture.begin("GET", url, {}, Json(), std::move(requestId), attempt);
    }
};

}  // namespace

TEST_F(CaptureFixture, requestAndResponseRecordsKeepTheirKeyOrder) {
    auto call = begin();
    // The request is recorded at once, so a call that never finishes still leaves a trace.
    ASSERT_EQ(recorder.records.size(), 1u);
    std::vector<std::string> requestKeys;
    for (const auto& [k, v] : recorder.records[0].items()) requestKeys.push_back(k);
    EXPECT_EQ(requestKeys, (std::vector<std::string>{"schemaVersion", "eventId", "sessionId", "requestId", "attempt",
                                                     "attemptId", "event", "transport", "startedAt", "method", "url",
                                                     "requestHeaders", "requestBody", "day"}));
    capture.finish(call, 200, HeaderList{{"Content-Type", "application/json"}}, Json{{"ok", true}}, std::nullopt);
    ASSERT_EQ(recorder.records.size(), 2u);
    std::vector<std::string> responseKeys;
    for (const auto& [k, v] : recorder.records[1].items()) responseKeys.push_back(k);
    // The response repeats the request's fields, so its line can be read alone. Note that day now
    // follows finishedAt.
    EXPECT_EQ(responseKeys,
              (std::vector<std::string>{"schemaVersion", "eventId", "sessionId", "requestId", "attempt", "attemptId",
                                        "event", "transport", "startedAt", "method", "url", "requestHeaders",
                                        "requestBody", "finishedAt", "day", "status", "durationMicros", "failed",
                                        "outcome", "responseHeaders", "responseBody", "errorType", "error"}));
    const auto history = capture.requests();
    // Two records were written, but the response has replaced the request in the history.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["event"], "response");
    // This key must not show in what requests() returns.
    EXPECT_FALSE(history[0].contains("_recordBytes"));
    EXPECT_EQ(capture.activeCount(), 0);
}

TEST_F(CaptureFixture, outcomeFollowsStatusAndError) {
    struct Case {
        const char* name;
        std::optional<int> status;
        std::optional<CapturedError> error;
        bool failed;
        const char* outcome;
    };
    // An error decides the outcome, with cancellation kept apart from other errors; without one
    // the status decides. With neither, the call counts as a success.
    const std::vector<Case> cases = {
        {"ok", 200, std::nullopt, false, "success"},
        {"not found", 404, std::nullopt, true, "httpError"},
        {"cancelled", std::nullopt, CapturedError{"RequestFailure", "HTTP cancelled (status none)", true}, true, "cancelled"},
        {"connection error", std::nullopt, CapturedError{"RequestFailure", "HTTP connectionError (status none)", false},
         true, "error"},
        {"neither answer nor error", std::nullopt, std::nullopt, false, "success"},
    };
    for (const Case& c : cases) {
        recorder.records.clear();
        // begin() runs first as an argument, so the last record is the response.
        capture.finish(begin(), c.status, std::nullopt, Json(), c.error);
        const Json& r = recorder.records.back();
        EXPECT_EQ(r["failed"], c.failed) << c.name;
        EXPECT_EQ(r["outcome"], c.outcome) << c.name;
        // A missing status is written as null; the key itself stays.
        EXPECT_EQ(r["status"], c.status ? Json(*c.status) : Json()) << c.name;
        EXPECT_EQ(r["errorType"], c.error ? Json("RequestFailure") : Json()) << c.name;
    }
}

TEST_F(CaptureFixture, theCallBeyondTheActiveLimitIsDropped) {
    std::vector<std::shared_ptr<NetworkLogCall>> calls;
    // None of these is finished, so all 300 stay active and fill the limit.
    for (int i = 0; i < 300; ++i) calls.push_back(begin());
    const std::size_t written = recorder.records.size();
    auto extra = begin();
    // The caller gets a real call marked as skipped, not null, and can finish it as usual; nothing
    // is recorded for it.
    EXPECT_TRUE(extra->skipped);
    EXPECT_EQ(capture.droppedCount(), 1);
    capture.finish(extra, 200, std::nullopt, Json(), std::nullopt);
    EXPECT_EQ(recorder.records.size(), written);
    capture.finish(calls[0], 200, std::nullopt, Json(), std::nullopt);
    // If this counted again, the active count would be 298 instead of 299.
    capture.finish(calls[0], 200, std::nullopt, Json(), std::nullopt);  // a second finish does nothing
    EXPECT_EQ(recorder.records.size(), written + 1);
    EXPECT_EQ(capture.activeCount(), 299);
}

TEST_F(CaptureFixture, clearAndResetDecideWhatALateFinishRecords) {
    auto beforeClear = begin();
    // Clearing empties the history but keeps the session, so the late answer reaches the recorder
    // without bringing the entry back.
    capture.clearRequests();
    capture.finish(beforeClear, 200, std::nullopt, Json(), std::nullopt);
    EXPECT_TRUE(capture.requests().empty());
    EXPECT_EQ(recorder.records.back()["event"], "response") << "the file still gets the answer";

    auto beforeReset = begin();
    const QString oldSession = capture.sessionId();
    // A reset starts a new session, and an answer to a call of the old one is recorded nowhere.
    capture.resetSession();
    EXPECT_NE(capture.sessionId(), oldSession);
    const std::size_t written = recorder.records.size();
    capture.finish(beforeReset, 200, std::nullopt, Json(), std::nullopt);
    EXPECT_EQ(recorder.records.size(), written);
    EXPECT_TRUE(capture.requests().empty());
}

TEST_F(CaptureFixture, aConnectionKeepsItsLastHundredMessages) {
    const QUrl ws("wss://api.example/ws");
    capture.webSocketEvent("connected", Json(), std::nullopt, "c1", 0, std::nullopt, 1, ws);
    for (int i = 0; i < 150; ++i)
        capture.webSocketEvent("received", Json{{"n", i}}, std::nullopt, "c1", i, std::nullopt, i + 2, ws);
    const auto history = capture.requests();
    ASSERT_EQ(history.size(), 1u);
    const Json& connection = history[0];
    EXPECT_EQ(connection["messages"].size(), 100u);
    // Of messages 0 to 149 the last hundred remain, so the first is 50. The "connected" event is
    // not among the messages, otherwise 51 would have been evicted.
    EXPECT_EQ(connection["messages"][0]["body"]["value"]["n"], 50);
    EXPECT_EQ(connection["evictedMessages"], 50);
    // Counts every message received, including those evicted.
    EXPECT_EQ(connection["receivedCount"], 150);
    EXPECT_EQ(capture.evictedCount(), 50);
    // The recorder loses nothing to eviction: one "connected" and 150 "received".
    EXPECT_EQ(recorder.records.size(), 151u);
}

TEST_F(CaptureFixture, anAbnormalCloseMarksTheConnectionFailedForGood) {
    const QUrl ws("wss://api.example/ws");
    // Close code 1001 leaves the connection unfailed; 1006 marks it failed.
    capture.webSocketEvent("closed", Json(), 1001, "normal", 0, std::nullopt, 1, ws);
    capture.webSocketEvent("closed", Json(), 1006, "abnormal", 0, std::nullopt, 1, ws);
    // A later message on the same connection must not clear the failed mark.
    capture.webSocketEvent("received", Json("after"), std::nullopt, "abnormal", 0, std::nullopt, 2, ws);
    const auto history = capture.requests();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["connectionId"], "normal");
    EXPECT_EQ(history[0]["failed"], false);
    EXPECT_EQ(history[1]["failed"], true);
    EXPECT_EQ(recorder.records.back()["failed"], false) << "the file line is the event itself";
}

TEST_F(CaptureFixture, historyStaysWithinItsByteBudget) {
    NetworkDebuggerConfig small;
    small.historyBytes = 20'000;
    NetworkLogService bounded(recorder, small);
    // A 400-character text is kept whole, so 50 bodies alone reach 20,000 bytes; with the other
    // fields eviction is certain.
    for (int i = 0; i < 50; ++i)
        bounded.begin("POST", url, {}, Json{{"text", std::string(400, 'a')}}, std::nullopt, 1);
    EXPECT_LE(bounded.historyTotalBytes(), 20'000);
    EXPECT_GT(bounded.evictedCount(), 0);
    // Each call is either still in the history or counted as evicted, so none vanishes unnoticed.
    EXPECT_EQ(bounded.requests().size() + static_cast<std::size_t>(bounded.evictedCount()), 50u);
}
