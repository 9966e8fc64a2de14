// The shift page's requests: the shift opening, the fiscal Z-report and the join of this device.

#include "boundary/lost_answer_row.h"
#include "shifts_returns/shift_support.h"

namespace marvo::test {
namespace shift_rows {

using namespace marvo::open_cashbox;

// The shift page's controller as ShiftRig builds it, the effects it sends the page in order, and
// a back office whose cashbox CB2 opens when an opening is booked.
struct ShiftWorld {
    ShiftRig rig;
    std::vector<QString> told;
    Subscription listening;
    int openings = 0;
    int joins = 0;
    bool open = false;

    ShiftWorld() {
        rig.server.route("GET", q("/v1/cashbox-current-status"), [this](const SeenRequest&) {
            return FakeReply::json({{"history", {{"id", open ? "H-2" : "H-1"}, {"action_type", open ? "open" : "close"}}},
                                    {"balances", {{{"currency_id", "UZS-ID"}, {"currency_name", "UZS"}, {"cash_amount", 0}}}}});
        });
        rig.server.route("POST", q("/v1/cashbox-history"), [this](const SeenRequest&) {
            ++openings;
            open = true;
            return FakeReply::json({{"message", ShiftRig::openId}});
        });
        rig.server.route("POST", q("/v1/cashbox-history-device"), [this](const SeenRequest&) {
            ++joins;
            return FakeReply::json({{"message", ShiftRig::joinId}});
        });
        listening = rig.bloc->listenEffects([this](const OpenCashboxEffect& effect) { told.push_back(nameOf(effect)); });
        rig.loadList();
    }

    static QString nameOf(const OpenCashboxEffect& effect) {
        if (std::holds_alternative<ShiftOpened>(effect)) return q("opened");
        if (const auto* failed = std::get_if<OpeningFailed>(&effect)) return q("opening failed ") + failed->messageKey.value_or(q("-"));
        if (std::holds_alternative<OpeningInDoubt>(effect)) return q("checking");
        if (std::holds_alternative<ShiftJoined>(effect)) return q("joined");
        if (const auto* failed = std::get_if<JoiningFailed>(&effect)) return q("joining failed ") + failed->messageKey.value_or(q("-"));
        return q("read");
    }
    // What the page was told, the reads left out.
    [[nodiscard]] QString shown() const {
        QStringList out;
        for (const auto& t : told)
            if (t != u"read") out << t;
        return out.join(q(", "));
    }
    void press(const char* cashbox) {
        rig.select(cashbox);
        rig.bloc->add(ShiftRig::opening(cashbox));
    }
    [[nodiscard]] bool toldAny(std::initializer_list<const char*> prefixes) const {
        for (const auto& t : told)
            for (const char* p : prefixes)
                if (t.startsWith(QLatin1String(p))) return true;
        return false;
    }
};

}  // namespace shift_rows

std::vector<LostAnswerRow> shiftRows() {
    using shift_rows::ShiftWorld;
    using open_cashbox::ChangeStatusEvent;
    return {
        lostAnswerRow<ShiftWorld>(
            "shiftOpening",
            [](ShiftWorld& w) { w.rig.server.dropAnswerNext(q("/v1/cashbox-history")); },
            [](ShiftWorld& w) {
                w.press("CB2");
                // Settled as opened, the page is told so, and puts the status back: the join follows.
                ASSERT_TRUE(waitUntil([&] { return w.toldAny({"opened", "opening failed"}); }));
                w.rig.bloc->add(ChangeStatusEvent{Progress::initial, std::nullopt});
                ASSERT_TRUE(waitUntil([&] { return w.rig.awaiting(ShiftRig::joinId); }));
                w.rig.answer(ShiftRig::joinId, 200);
                ASSERT_TRUE(waitUntil([&] { return w.toldAny({"joined", "joining failed"}); }));
            },
            [](ShiftWorld& w) { return w.openings; }, [](ShiftWorld& w) { return w.shown(); },
            q("checking, opened, joined")),
        lostAnswerRow<ShiftWorld>(
            "fiscalZReportOpening",
            [](ShiftWorld& w) { w.rig.fiscal.nextZreportFault = FakeFiscalService::Fault::dropAfterRegistering; },
            [](ShiftWorld& w) {
                w.press("CB1");
                ASSERT_TRUE(waitUntil([&] { return w.toldAny({"opened", "opening failed"}); }, 10000));
            },
            [](ShiftWorld& w) { return w.rig.fiscal.zreportsOpened; }, [](ShiftWorld& w) { return w.shown(); },
            q("opening failed OPEN_CASHBOX_ZREPORT_IN_DOUBT")),
        lostAnswerRow<ShiftWorld>(
            "shiftJoinFromTheShiftPage",
            [](ShiftWorld& w) {
                w.open = true;
                w.rig.server.dropAnswerNext(q("/v1/cashbox-history-device"));
            },
            [](ShiftWorld& w) {
                w.press("CB2");
                ASSERT_TRUE(waitUntil([&] { return w.toldAny({"joined", "joining failed"}); }));
            },
            [](ShiftWorld& w) { return w.joins; }, [](ShiftWorld& w) { return w.shown(); },
            q("joining failed OPEN_CASHBOX_JOIN_IN_DOUBT")),
    };
}

}  // namespace marvo::test

namespace marvo::test {
namespace shift_rows {

// The opening's answer is lost and the back office cannot be read meanwhile: the page is told the
// outcome is not known, and the next press reads the shift again first. It finds the shift open
// and joins it: one shift, opened once.
TEST(LostOpeningAnswer, aPressAfterAnUnsettledOpeningNeverOpensASecondShift) {
    ShiftWorld w;
    const QString status = q("/v1/cashbox-current-status");
    w.rig.select("CB2");
    w.rig.server.dropAnswerNext(q("/v1/cashbox-history"));
    // Every look of the settling window fails; between looks the controller waits in virtual time.
    w.rig.server.failNext(status, 500, 5, R"({"message":"unavailable"})");
    w.rig.bloc->add(ShiftRig::opening("CB2"));
    while (!w.toldAny({"opening failed", "opened"})) {
        ASSERT_TRUE(waitUntil([&] { return w.rig.time.nextDueIn().has_value() || w.toldAny({"opening failed", "opened"}); }));
        w.rig.time.advanceToNext();
    }
    EXPECT_EQ(w.shown(), q("checking, opening failed OPEN_CASHBOX_OPEN_UNKNOWN"));
    w.rig.bloc->add(ChangeStatusEvent{Progress::initial, std::nullopt});

    w.rig.bloc->add(ShiftRig::opening("CB2"));
    ASSERT_TRUE(waitUntil([&] { return w.joins == 1 || w.openings == 2; }));
    EXPECT_EQ(w.openings, 1) << "the shift was opened a second time";
    EXPECT_EQ(w.joins, 1);
    // The join's answer is in before the world goes: nothing of this test is left in flight.
    ASSERT_TRUE(waitUntil([&] { return w.rig.awaiting(ShiftRig::joinId); }));
}

}  // namespace shift_rows
}  // namespace marvo::test
