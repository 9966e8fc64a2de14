// The shift controller against the fake back office over loopback and the fake fiscal service:
// when the fiscal Z-report is opened first, what its errors do, and how early, live, refused and
// missing websocket answers settle the opening and the join.

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "shift_support.h"

using namespace marvo;
using namespace marvo::open_cashbox;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace open_cashbox_bloc_test {
using open_cashbox::JoinCashboxShift;

// Each case runs one opening until it waits for a websocket answer or fails, then counts what went
// out: calls to the fiscal service, requests to /v1/cashbox-history (opening) and to
// /v1/cashbox-history-device (joining). CB1 has a fiscal module, CB2 has none and CB9 is not in
// the loaded list. A shift that is already open is joined without the fiscal step.
TEST(ShiftOpening, fiscalStepAndChoiceBetweenOpeningAndJoining) {
    struct Case {
        const char* name;
        const char* cashbox;
        const char* lastAction;  // nullptr: the status answer has no history
        bool readBeforeOpening;
        bool statusUnreadable;
        int fiscalCalls;
        int openings;
        int joins;
    };
    const Case cases[] = {
        {"fiscal module, shift closed, status read", "CB1", "close", true, false, 1, 1, 0},
        {"fiscal module, status without history reads closed", "CB1", nullptr, true, false, 1, 1, 0},
        {"fiscal module, status not read yet: read first", "CB1", "close", false, false, 1, 1, 0},
        {"no fiscal module (e_pos 0)", "CB2", "close", true, false, 0, 1, 0},
        {"cashbox missing from the list", "CB9", "close", true, false, 0, 1, 0},
        {"fiscal module, shift open: joined, not reopened", "CB1", "open", true, false, 0, 0, 1},
        {"shift of another cashbox open, status not read yet: joined", "CB2", "open", false, false, 0, 0, 1},
        {"status unreadable: nothing opened", "CB1", "close", false, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShiftRig rig;
        rig.status(c.lastAction);
        rig.loadList();
        // Selecting a cashbox reads its status. Without this the opening has to read the status
        // itself before it can choose between opening and joining.
        if (c.readBeforeOpening) rig.select(c.cashbox);
        // Set just before the opening, so the failure falls on the status read that the opening
        // makes itself.
        if (c.statusUnreadable) rig.server.failNext(q("/v1/cashbox-current-status"), 500);
        rig.act(ShiftRig::opening(c.cashbox));
        // Waiting for one of these three ends matters for the zero counts: the controller has made
        // its choice by then, so a request that is not counted is not merely late.
        ASSERT_TRUE(waitUntil([&] {
            return rig.awaiting(ShiftRig::openId) || rig.awaiting(ShiftRig::joinId) ||
                   rig.state().openCashBoxStatus == Progress::failure;
        }));
        EXPECT_EQ(static_cast<int>(rig.fiscal.received.size()), c.fiscalCalls);
        EXPECT_EQ(rig.server.hits(q("/v1/cashbox-history")), c.openings);
        EXPECT_EQ(rig.server.hits(q("/v1/cashbox-history-device")), c.joins);
        if (c.statusUnreadable) {
            EXPECT_EQ(rig.state().openCashBoxStatus, Progress::failure);
            EXPECT_EQ(rig.state().joinCashboxShiftStatus, Progress::initial);
        }
        if (c.fiscalCalls) {
            EXPECT_EQ(rig.fiscal.received[0]["method"], "openZreport");
            EXPECT_EQ(rig.fiscal.received[0]["token"], "QWPLM85TR4073911KZVB6");
        }
    }
}

TEST(ShiftOpening, openingRequestCarriesWhatWasGiven) {
    ShiftRig rig;
    rig.loadList();
    rig.select("CB2");
    // CB2 has no fiscal module, so no fiscal call comes before the request. An amount of 0 is
    // still sent, as one debit entry of 0.0, while device_name is left out altogether rather than
    // sent empty.
    rig.act(ShiftRig::opening("CB2", 0, ""));
    ASSERT_TRUE(waitUntil([&] { return rig.awaiting(ShiftRig::openId); }));
    const Json body = rig.server.requests(q("/v1/cashbox-history")).at(0).json();
    EXPECT_EQ(body["action_type"], "open");
    EXPECT_EQ(body["amount"], (Json::array({{{"type", "debit"}, {"amount", 0.0}, {"currency_id", "UZS-ID"}}})));
    EXPECT_EQ(body["cashbox_id"], "CB2");
    EXPECT_EQ(body["company_id"], "CO1");
    EXPECT_EQ(body["user_id"], "U1");
    EXPECT_FALSE(body.contains("device_name"));
}

// Only an explicit error of false lets the shift be opened. A missing error field counts as an
// error just like true, and a service that can't be reached stops the opening too; in these cases
// no opening request reaches the back office.
TEST(ShiftOpening, fiscalErrorsStopTheOpening) {
    struct Case {
        const char* name;
        std::optional<Json> fiscalAnswer;  // none: the service is gone (transport failure)
        bool opens;
        const char* message;  // expected start of errorMessage when it fails
        // Stays null where the failure text comes from the fiscal answer itself, so that only the
        // start of the message is compared.
        const char* reason = nullptr;  // the message key the failure ends with, in the cashier's language
    };
    const Case cases[] = {
        {"error false: message and count ignored", Json{{"error", false}, {"message", "ok"}, {"leftZreportCount", 2}}, true, ""},
        {"error true", Json{{"error", true}, {"message", "Z-report limit"}}, false, "Epos error: Z-report limit"},
        {"error missing", Json{{"message", "odd answer"}}, false, "Epos error: odd answer"},
        {"transport failure", std::nullopt, false, "Epos error: ", "FISCAL_SERVICE_UNREACHABLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShiftRig rig;
        rig.loadList();
        rig.select("CB1");
        if (c.fiscalAnswer)
            rig.fiscal.nextAnswer = *c.fiscalAnswer;
        else
            rig.fiscal.stop();
        rig.act(ShiftRig::opening("CB1"));
        ASSERT_TRUE(waitUntil(
            [&] { return rig.awaiting(ShiftRig::openId) || rig.state().openCashBoxStatus == Progress::failure; }));
        EXPECT_EQ(rig.server.hits(q("/v1/cashbox-history")), c.opens ? 1 : 0);
        if (!c.opens) {
            EXPECT_EQ(rig.state().joinCashboxShiftStatus, Progress::initial);
            // The checks below dereference the message, so a missing one must end the test here.
            ASSERT_TRUE(rig.state().errorMessage);
            EXPECT_TRUE(rig.state().errorMessage->startsWith(q(c.message))) << rig.state().errorMessage->toStdString();
            if (c.reason) {
                EXPECT_TRUE(rig.state().errorMessage->endsWith(l10n(c.reason))) << rig.state().errorMessage->toStdString();
            }
        }
    }
}

namespace {

// How the websocket answer comes: early is already in the table of early answers when the HTTP
// request returns, live arrives while the controller waits, and never lets the limit of 20 seconds
// run out.
enum class When { early, live, never };

// One row of the opening test or the join test. statusCode is not sent for When::never, and
// settingsCleared tells whether the stored closingRequestedHistoryId is gone at the end.
struct AnswerCase {
    const char* name;
    When when;
    int statusCode;
    Progress outcome;
    bool settingsCleared;
};

}  // namespace

// Settles one opening in five ways. An early answer leaves no timer running; the other cases are
// held at 19 seconds, where the opening must still be inProgress, and then get either the answer
// or the last second up to the limit of 20.
TEST(ShiftOpening, openingAnswers) {
    const AnswerCase cases[] = {
        {"accepted before the request returned", When::early, 200, Progress::success, true},
        {"refused before the request returned", When::early, 403, Progress::failure, false},
        {"accepted over the live stream", When::live, 200, Progress::success, false},
        {"refused over the live stream", When::live, 500, Progress::failure, false},
        {"never answered", When::never, 0, Progress::failure, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShiftRig rig;
        // Stored beforehand so that its removal can be seen: of the cases here, only the early
        // acceptance has removed it by the time of the check.
        runSync(rig.f.storage->setClosingRequestedHistoryId(q("H-OLD")));
        rig.loadList();
        rig.select("CB2");
        if (c.when == When::early) rig.answerEarly(ShiftRig::openId, c.statusCode, {{"message", "refused"}});
        rig.act(ShiftRig::opening("CB2"));
        if (c.when == When::early) {
            ASSERT_TRUE(waitUntil([&] { return rig.state().openCashBoxStatus != Progress::inProgress; }));
            EXPECT_EQ(rig.time.activeTimers(), 0u) << "settled at once, no timer";
            if (c.outcome == Progress::failure) {
                // An early refusal passes on the message of its answer; after a live or a missing
                // answer errorMessage stays unset, as the other branch checks.
                EXPECT_EQ(rig.state().errorMessage, q("refused"));
            }
        } else {
            ASSERT_TRUE(waitUntil([&] { return rig.awaiting(ShiftRig::openId); }));
            rig.time.advance(19s);
            EXPECT_EQ(rig.state().openCashBoxStatus, Progress::inProgress);
            if (c.when == When::live) rig.answer(ShiftRig::openId, c.statusCode);
            else rig.time.advance(1s);
            ASSERT_TRUE(waitUntil([&] { return rig.state().openCashBoxStatus != Progress::inProgress; }));
            EXPECT_EQ(rig.state().errorMessage, std::nullopt);
        }
        EXPECT_EQ(rig.state().openCashBoxStatus, c.outcome);
        EXPECT_EQ(rig.state().joinCashboxShiftStatus,
                  c.outcome == Progress::success ? Progress::inProgress : Progress::initial)
            << "a successful opening is followed by the join";
        // Gives the event loop some turns before the setting is read, since the settled status
        // alone doesn't tell that the storage has been written.
        ShiftRig::spin();
        EXPECT_EQ(rig.setting("closingRequestedHistoryId").has_value(), !c.settingsCleared);
    }
}

// The controller, not the screen, goes on from an accepted opening to the join of this device to
// the shift it opened, once the screen has shown the opening (its status put back to initial);
// a refused opening joins nothing.
TEST(ShiftOpening, anAcceptedOpeningJoinsThisDevice) {
    for (const int statusCode : {200, 403}) {
        SCOPED_TRACE(statusCode);
        ShiftRig rig;
        rig.loadList();
        rig.select("CB2");
        rig.answerEarly(ShiftRig::openId, statusCode);
        rig.act(ShiftRig::opening("CB2"));
        ASSERT_TRUE(waitUntil([&] { return rig.state().openCashBoxStatus != Progress::inProgress; }));
        // Only the opening status goes back to initial, which the controller waits for before it
        // sends the join; the nullopt leaves the join status as it is.
        rig.act(ChangeStatusEvent{Progress::initial, std::nullopt});
        if (statusCode != 200) {
            // A join sent by mistake would need turns of the event loop to reach the server, so
            // the zero is checked only after them.
            ShiftRig::spin();
            EXPECT_EQ(rig.server.hits(q("/v1/cashbox-history-device")), 0);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return rig.server.hits(q("/v1/cashbox-history-device")) == 1; }));
        const Json body = rig.server.requests(q("/v1/cashbox-history-device")).at(0).json();
        EXPECT_EQ(body, (Json{{"device_name", "till-7"}, {"cashbox_id", "CB2"}, {"is_closable", false}}));
        ASSERT_TRUE(waitUntil([&] { return rig.awaiting(ShiftRig::joinId); }));
        EXPECT_EQ(rig.state().joinCashboxShiftStatus, Progress::inProgress);
    }
}

// The join needs neither the list nor a selected cashbox, so the event is sent to a fresh rig.
// Early and live acceptance both remove closingRequestedHistoryId and set cashboxReconnectRequired
// to false; a refusal or a time-out keeps both as they were stored.
TEST(ShiftOpening, joinAnswers) {
    const AnswerCase cases[] = {
        {"accepted before the request returned", When::early, 200, Progress::success, true},
        {"refused before the request returned", When::early, 500, Progress::failure, false},
        {"accepted over the live stream", When::live, 200, Progress::success, true},
        {"refused over the live stream", When::live, 403, Progress::failure, false},
        {"never answered", When::never, 0, Progress::failure, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShiftRig rig;
        runSync(rig.f.storage->setClosingRequestedHistoryId(q("H-OLD")));
        runSync(rig.f.storage->setCashboxReconnectRequired(true));
        if (c.when == When::early) rig.answerEarly(ShiftRig::joinId, c.statusCode);
        rig.act(JoinCashboxShift{q("till-7"), q("CB1")});
        if (c.when != When::early) {
            ASSERT_TRUE(waitUntil([&] { return rig.awaiting(ShiftRig::joinId); }));
            rig.time.advance(19s);
            EXPECT_EQ(rig.state().joinCashboxShiftStatus, Progress::inProgress);
            if (c.when == When::live) rig.answer(ShiftRig::joinId, c.statusCode);
            else rig.time.advance(1s);
        }
        ASSERT_TRUE(waitUntil([&] { return rig.state().joinCashboxShiftStatus != Progress::inProgress; }));
        ShiftRig::spin();
        EXPECT_EQ(rig.state().joinCashboxShiftStatus, c.outcome);
        EXPECT_EQ(rig.setting("closingRequestedHistoryId").has_value(), !c.settingsCleared);
        EXPECT_EQ(rig.setting("cashboxReconnectRequired"), c.settingsCleared ? q("false") : q("true"));
        const Json body = rig.server.requests(q("/v1/cashbox-history-device")).at(0).json();
        EXPECT_EQ(body, (Json{{"device_name", "till-7"}, {"cashbox_id", "CB1"}, {"is_closable", false}}));
        EXPECT_FALSE(rig.socket.earlyAnswers()->contains(q(ShiftRig::joinId))) << "a consumed answer leaves the table";
    }
}

// After 20 seconds the join has failed. The reset then puts its status to initial, and an answer
// of 200 that comes later must not turn that into a success.
TEST(ShiftOpening, lateAnswerAfterTheTimeOutChangesNothing) {
    ShiftRig rig;
    rig.act(JoinCashboxShift{q("till-7"), q("CB1")});
    ASSERT_TRUE(waitUntil([&] { return rig.awaiting(ShiftRig::joinId); }));
    rig.time.advance(20s);
    ASSERT_TRUE(waitUntil([&] { return rig.state().joinCashboxShiftStatus == Progress::failure; }));
    rig.act(ChangeStatusEvent{std::nullopt, Progress::initial});
    rig.answer(ShiftRig::joinId, 200);
    // With nobody waiting for it any more, the answer ends up in the table of early answers.
    // Seeing it there proves that it has arrived; without this the check for an unchanged status
    // could pass too soon.
    ASSERT_TRUE(waitUntil([&] { return rig.socket.earlyAnswers()->contains(q(ShiftRig::joinId)); }));
    ShiftRig::spin(100);
    EXPECT_EQ(rig.state().joinCashboxShiftStatus, Progress::initial);
}

TEST(ShiftOpening, statusReadsAndClearing) {
    ShiftRig rig;
    rig.loadList();
    ASSERT_EQ(rig.state().cashBoxes.size(), 2u);
    EXPECT_EQ(rig.state().cashBoxes[1].name, q("Back"));
    rig.status("open", "H-5");
    rig.select("CB1");
    ASSERT_TRUE(rig.state().cashBoxStatus);
    EXPECT_EQ(rig.state().cashBoxStatus->history.actionType, ActionType::open);
    EXPECT_EQ(rig.state().cashBoxStatus->history.id, q("H-5"));
    rig.server.failNext(q("/v1/cashbox-current-status"), 500);
    rig.select("CB2");
    EXPECT_EQ(rig.state().getCashboxStatus, Progress::failure);
    // An event without a cashbox clears the status that was read and puts getCashBoxesStatus back
    // to initial, but keeps the two cashboxes already loaded.
    rig.act(GetCashBoxStatusEvent{std::nullopt});
    EXPECT_EQ(rig.state().cashBoxStatus, std::nullopt);
    EXPECT_EQ(rig.state().getCashBoxesStatus, Progress::initial);
    EXPECT_EQ(rig.state().cashBoxes.size(), 2u) << "the list stays";
}

// The outcome of an opening or a join reaches the screen once, as an effect, whatever happens to
// the status afterwards (the screen puts it back to initial once shown).
TEST(ShiftOpening, eachOutcomeIsSentOnce) {
    using Effects = std::vector<OpenCashboxEffect>;
    struct Case {
        const char* name;
        bool join;
        int statusCode;
        Effects expected;
    };
    // The join that follows an accepted opening gets no answer here and the test doesn't advance
    // the clock, so ShiftOpened is the only outcome of its case.
    const Case cases[] = {
        {"opening accepted", false, 200, {ShiftOpened{}}},
        {"opening refused", false, 403, {OpeningFailed{}}},
        {"join accepted: the shift read for the cashbox", true, 200, {ShiftJoined{q("H-1")}}},
        {"join refused", true, 500, {JoiningFailed{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShiftRig rig;
        rig.loadList();
        rig.select("CB2");
        // Declared before the listener that writes into it, so it is destroyed after it.
        Effects seen;
        // The reads' own effects were sent before anyone listened: they arrive first and are not counted.
        auto listening = rig.bloc->listenEffects([&](const OpenCashboxEffect& effect) {
            if (!std::holds_alternative<ReadFinished>(effect)) seen.push_back(effect);
        });
        rig.answerEarly(c.join ? ShiftRig::joinId : ShiftRig::openId, c.statusCode);
        if (c.join)
            rig.act(JoinCashboxShift{q("till-7"), q("CB2")});
        else
            rig.act(ShiftRig::opening("CB2"));
        ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
        // The test goes on running the event loop after the first effect, and again after the
        // reset, so that a repeated one would land in seen. The final comparison covers the whole
        // list and fails on a duplicate.
        ShiftRig::spin();
        rig.act(ChangeStatusEvent{Progress::initial, Progress::initial});
        ShiftRig::spin();
        EXPECT_EQ(seen, c.expected);
    }
}

}  // namespace open_cashbox_bloc_test
