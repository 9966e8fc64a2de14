// The wait for the back office's websocket answer to a shift command (an opening, a join, a move
// to another cashbox), which the repositories read their typed answers from: over a real websocket
// from the fake back office, in virtual time; and the move's answer as the selling screens get it.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/async/cancellation.h"
#include "core/async/detached.h"
#include "core/network/api_urls.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/network/websocket/websocket_service.h"
#include "core/services/localization/localization.h"
#include "features/till/data/shift_answer_waiter.h"
#include "shared/data/command_answer_waiter.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace command_answer_waiter_test {

QString s(const char* text) { return QString::fromUtf8(text); }

// A connected websocket to the fake back office, with the waiter over it; the wait runs in
// virtual time, the socket on real timers.
struct Rig {
    // The order of the members is the order of construction: urls needs the server's addresses,
    // the socket needs urls, and the waiter needs the socket and the clock. They are destroyed in
    // reverse.
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeReachability reachability;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    WebSocketService socket{credentials, urls, reachability, nullptr};
    VirtualTime time{false};
    // The waiter gets both places an answer can turn up: the live stream, and the table of answers
    // that came before anybody waited.
    CommandAnswerWaiter waiter{socket.stream(), socket.earlyAnswers(), time};
    CancellationSource cancel;
    // catching fills one of these two: the answer when the wait returns, the exception when it
    // throws.
    std::optional<AwaitedAnswer> answer;
    std::exception_ptr failure;

    Rig() {
        socket.connect();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(waitUntil([&] { return socket.isConnected(); }));
    }
    // A wait still running ends here, while what it writes to is alive.
    ~Rig() { cancel.cancel(); }

    // Starts the wait and returns while it may still be running. The 20 s deadline is counted on
    // the virtual clock, so it passes only when a case calls advance.
    void wait() {
        startDetached(test::detail::catching(waiter.wait(s("c-1"), {s("open/cashBox"), 20s, s("heard")}, cancel.token()),
                                       answer, failure),
                      s("test: wait"));
    }
    [[nodiscard]] bool settled() const { return answer.has_value() || failure != nullptr; }
    // The message crosses a real socket, so its arrival is waited for in real time. The virtual
    // clock stands still meanwhile and the deadline cannot slip in first.
    void answerLive(const Json& message) {
        server.push(message);
        EXPECT_TRUE(waitUntil([&] { return settled(); }));
    }
    // The answer is in the session's table before anybody waits for it.
    void answerEarly(const Json& message) {
        server.push(message);
        EXPECT_TRUE(waitUntil([&] { return socket.earlyAnswers()->contains(s("c-1")); }));
    }
    // The condition is never true, so this simply runs the event loop for the given time and lets
    // unwanted late work show itself.
    static void spin(int ms = 50) { waitUntil([] { return false; }, ms); }
};

// The status code is Json so that a case can send it as text. A null error leaves the field out of
// the message altogether.
Json answerOf(Json statusCode, Json error = nullptr) {
    Json message{{"status_code", std::move(statusCode)}, {"correlation_id", "c-1"}, {"data", nullptr}};
    if (!error.is_null()) message["error"] = std::move(error);
    return message;
}

TEST(CommandAnswerWaiter, answersWhatCameAndWhenOrSilenceAtTheDeadline) {
    using Arrival = AwaitedAnswer::Arrival;
    const Json closing{{"message", "Shift is closing"}};
    struct Case {
        const char* name;
        std::function<void(Rig&)> run;
        bool cancelled;
        Arrival arrival;
        bool success;
        Json statusCode;
        Json error;
    };
    const Case cases[] = {
        {"accepted over the live stream",
         [](Rig& r) {
             r.wait();
             // The id is registered by the time wait returns, so no later message can slip past.
             // ASSERT leaves only this lambda; the loop below goes on to its own checks.
             ASSERT_TRUE(r.waiter.awaited().contains(s("c-1")));
             // One second short of the 20 s, so the wait must still be open when the answer comes.
             r.time.advance(19s);
             EXPECT_FALSE(r.settled());
             r.answerLive(answerOf(200));
         },
         false, Arrival::live, true, 200, nullptr},
        {"refused over the live stream, with its error",
         [closing](Rig& r) {
             r.wait();
             r.answerLive(answerOf(403, closing));
         },
         false, Arrival::live, false, 403, closing},
        {"a status code in text is a refusal",
         [](Rig& r) {
             r.wait();
             // The text "200" is passed on unchanged as the status code but does not count as
             // acceptance; a comparison that converts types would turn this into a success.
             r.answerLive(answerOf("200"));
         },
         false, Arrival::live, false, "200", nullptr},
        {"silence until the deadline; another request's answer is not this one's",
         [](Rig& r) {
             r.wait();
             r.server.push({{"status_code", 200}, {"correlation_id", "c-2"}});
             // Waiting for c-2 in the table proves that the message has arrived and was left
             // alone, before the clock moves on.
             EXPECT_TRUE(waitUntil([&] { return r.socket.earlyAnswers()->contains(s("c-2")); }));
             r.time.advance(19s);
             EXPECT_FALSE(r.settled());
             // 19 s and 1 s make exactly 20 s, the moment the wait gives up.
             r.time.advance(1s);
         },
         false, Arrival::none, false, nullptr, nullptr},
        {"accepted before the request returned",
         [](Rig& r) {
             r.answerEarly(answerOf(200));
             r.wait();
             // No clock step and no event loop between wait and this check: the table is looked at
             // first. An early answer carries no status code, so null is expected although 200 was
             // sent.
             EXPECT_TRUE(r.settled()) << "answered at once";
         },
         false, Arrival::early, true, nullptr, nullptr},
        {"refused before the request returned, with its error",
         [closing](Rig& r) {
             r.answerEarly(answerOf(500, closing));
             // The refusal and its error survive the table, but the 500 does not: the expected
             // status code is null.
             r.wait();
         },
         false, Arrival::early, false, nullptr, closing},
        {"cancelled while waiting: a later answer stays for whoever asks",
         [](Rig& r) {
             r.wait();
             r.cancel.cancel();
             EXPECT_TRUE(r.settled());
             // The wait is already over, so the answer has no listener and lands in the table. The
             // pause after it gives a wait that had not really ended time to take it.
             r.answerEarly(answerOf(200));
             Rig::spin();
             EXPECT_TRUE(r.socket.earlyAnswers()->contains(s("c-1"))) << "nobody heard it";
         },
         true, Arrival::none, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so no answer, timer or cancellation carries over to the next
        // one.
        Rig rig;
        c.run(rig);
        ASSERT_TRUE(rig.settled());
        EXPECT_TRUE(rig.waiter.awaited().isEmpty()) << "the wait leaves nothing behind";
        EXPECT_EQ(rig.time.activeTimers(), 0u) << "nor its timer";
        if (c.cancelled) {
            // A cancelled wait ends with an exception and leaves answer empty, so the checks on
            // the answer are skipped.
            EXPECT_THROW(std::rethrow_exception(rig.failure), CancelledException);
            continue;
        }
        ASSERT_FALSE(rig.failure);
        EXPECT_EQ(rig.answer->arrival, c.arrival);
        EXPECT_EQ(rig.answer->success, c.success);
        EXPECT_EQ(rig.answer->statusCode, c.statusCode);
        EXPECT_EQ(rig.answer->error, c.error);
        // Gives the socket time to put a heard answer into the table after all. Left there, it
        // could be taken for the answer to a later wait.
        Rig::spin();
        EXPECT_FALSE(rig.socket.earlyAnswers()->contains(s("c-1"))) << "a heard answer leaves the table";
    }
}

// The move to another cashbox as the selling screens get it: the back office's words for a
// refusal (none when it sent none), the timeout's text when it said nothing in time.
TEST(CommandAnswerWaiter, aMoveToAnotherCashboxIsAnsweredWithTheTextToShow) {
    // Has to come before the table of cases, because the timeout text is looked up while that
    // table is built.
    Localization::initialize(s("en"));
    struct Case {
        const char* name;
        std::optional<Json> early;  // the answer in the table before the wait
        std::optional<Json> live;   // the answer heard while waiting
        CashboxChange expected;
    };
    // Only a message that is text is shown. In the case with the number 7 the move is still
    // refused, but with an empty text.
    const Json closed{{"message", "cashbox is closed"}};
    const Case cases[] = {
        {"accepted before the request returned", answerOf(200), std::nullopt, {QString(), true}},
        {"refused before the request returned", answerOf(400, closed), std::nullopt, {s("cashbox is closed"), false}},
        {"refused with its words", std::nullopt, answerOf(400, closed), {s("cashbox is closed"), false}},
        {"refused without words", std::nullopt, answerOf(500), {QString(), false}},
        {"an error that is no text says nothing", std::nullopt, answerOf(500, Json{{"message", 7}}), {QString(), false}},
        {"nothing in time", std::nullopt, std::nullopt, {l10n("NEW_SALE_CASHBOX_CHANGE_TIMEOUT"), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualTime time{false};
        // No socket here: the stream and the table are filled by hand, so answers arrive within
        // the call and need no waiting in real time.
        Stream<Json> messages;
        auto answers = std::make_shared<EarlyAnswerCache>();
        // Must be in the table before the wait starts, since this case stands for an answer that
        // overtook the request.
        if (c.early) answers->put(s("c-1"), WebsocketData::fromJson(*c.early));
        ShiftAnswerWaiter waiter{messages, answers, time};
        CancellationSource cancel;
        std::optional<CashboxChange> change;
        std::exception_ptr failure;
        startDetached(test::detail::catching(waiter.cashboxChange(s("c-1"), 30s, cancel.token()), change, failure),
                      s("test: move"));
        // Added only after the wait has started, because it has to be heard by a listener already
        // in place.
        if (c.live) messages.add(*c.live);
        if (!c.early && !c.live) {
            // 29 s must not be enough and the thirtieth must be, which pins the deadline passed in
            // as 30 s from both sides.
            time.advance(29s);
            EXPECT_FALSE(change) << "answered before its time";
            time.advance(1s);
        }
        ASSERT_TRUE(change);
        EXPECT_EQ(*change, c.expected);
        cancel.cancel();
    }
}

}  // namespace command_answer_waiter_test
