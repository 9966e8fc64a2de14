// A repayment whose answer did not come, as long as the back office may still be carrying it out
// and after: locked on every sheet that could pay the same debt, read again by itself once its
// flight is over, booked only by what only it can be, and what stays unclear answered by a person.
// Real database file, the real repository and controller, the fake back office's ledger, the
// till's timers and clock (and the back office's clock) in virtual time.

#include <gtest/gtest.h>

#include <utility>

#include "core/services/logging/log.h"
#include "debts_page_window.h"
#include "repayment_fixture.h"
#include "support/window_sizes.h"

namespace marvo::test::repayment_flight_test {
namespace {

using namespace std::chrono_literals;

const Json sameCashier = {{"id", "U1"}, {"name", "Aziz"}, {"first_name", "Aziz"}, {"last_name", nullptr}};
const Json otherCashier = {{"id", "U7"}, {"name", "Bobur"}, {"first_name", "Bobur"}, {"last_name", nullptr}};

// How the answer went missing.
enum class Loss { timeOut, gateway504, dropped };
// When the back office books the request: before the till gave up, just after it, or never.
enum class Booking { beforeTheGiveUp, justAfterIt, never };

// Sets the fake up for the next repayment. Booked before the give-up, the back office carries it
// out and its answer is lost; otherwise the request is held (nothing comes back), a gateway
// answers 504, or the connection drops, before the back office has done anything.
void loseTheAnswer(RepaymentFixture& f, const QString& path, Loss loss, Booking booking) {
    if (booking == Booking::beforeTheGiveUp) {
        switch (loss) {
        case Loss::timeOut: f.api.server.loseAnswerNext("POST", path); return;
        case Loss::gateway504: f.api.server.loseAnswerNext("POST", path, 504); return;
        case Loss::dropped: f.api.server.dropAnswerNextOf("POST", path); return;
        }
    }
    switch (loss) {
    case Loss::timeOut: f.api.server.hangNextOf("POST", path); return;
    case Loss::gateway504: f.api.server.failNextOf("POST", path, 504); return;
    case Loss::dropped: f.api.server.dropNextOf("POST", path); return;
    }
}

// The back office carries out a request it took in before the till gave up: as the repayment's own
// route books it (one debt: in the cashier's shop; bulk: on the older debt, in no shop).
void bookTheHeldRequest(RepaymentFixture& f, bool bulk, double amount) {
    f.ledger.bookElsewhere(QStringLiteral("debt-1"), amount, QStringLiteral("cpt-cash"), sameCashier,
                           bulk ? QString() : QStringLiteral("shop-1"));
}

// Pays `amount` in cash and waits until the sheet has shown that the answer is missing and has
// read the server's records once.
void payIntoDoubt(RepaymentFixture& f, bool bulk, Num amount, Loss loss, Booking booking) {
    f.openAs(bulk);
    f.chooseCash(amount);
    const QString path = f.postPath(bulk);
    loseTheAnswer(f, path, loss, booking);
    f.pay(bulk);
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = f.bloc->state();
        return !postsTo(f.api.server, path).empty() && !s.repaying && s.status != Progress::inProgress;
    }));
    ASSERT_FALSE(f.notices.empty());
    EXPECT_EQ(f.notices.front(), QStringLiteral("DEBT_PAYMENT_UNKNOWN"));
}

const char* nameOf(Loss loss) {
    switch (loss) {
    case Loss::timeOut: return "time-out";
    case Loss::gateway504: return "504";
    case Loss::dropped: return "dropped connection";
    }
    return "";
}
const char* nameOf(Booking booking) {
    switch (booking) {
    case Booking::beforeTheGiveUp: return "booked before the give-up";
    case Booking::justAfterIt: return "booked just after it";
    case Booking::never: return "never booked";
    }
    return "";
}

// No "not booked" while the back office may still book it: nothing of the repayment on the
// server right after the give-up leaves it in doubt, Pay locked (also on a sheet opened
// meanwhile), and the till reads again by itself once the request's flight is over. Booked before
// or just after the give-up, it is the one repayment of its amount made in its flight by this
// login: done, once. Never booked: only the late read says so, and the next repayment is new.
TEST(RepaymentInFlight, staysLockedWhileTheBackOfficeMayStillBookItAndIsReadAgainByItself) {
    for (bool bulk : {false, true}) {
        for (Loss loss : {Loss::timeOut, Loss::gateway504, Loss::dropped}) {
            for (Booking booking : {Booking::beforeTheGiveUp, Booking::justAfterIt, Booking::never}) {
                SCOPED_TRACE(std::string(bulk ? "bulk, " : "one debt, ") + nameOf(loss) + ", " + nameOf(booking));
                RepaymentFixture f(500);
                const double amount = bulk ? 300 : 250;
                const QString path = f.postPath(bulk);
                payIntoDoubt(f, bulk, Num(amount), loss, booking);
                if (booking == Booking::beforeTheGiveUp) {
                    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; })) << f.lastNotice().toStdString();
                    EXPECT_EQ(f.doubts(), 0);
                } else {
                    EXPECT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_IN_FLIGHT"));
                    EXPECT_FALSE(f.bloc->state().canPay());
                    ASSERT_TRUE(f.bloc->state().doubt);
                    EXPECT_TRUE(f.bloc->state().readAgainAt);
                    EXPECT_EQ(f.doubts(), 1);
                    // The till gave up a minute in; the back office finishes what it took in.
                    f.pass(61s);
                    if (booking == Booking::justAfterIt) bookTheHeldRequest(f, bulk, amount);
                    // Still inside the flight: a sheet opened now is locked, whatever is chosen.
                    f.openAs(bulk);
                    EXPECT_TRUE(f.bloc->state().awaitingServerCopy);
                    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
                    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount.toDouble() > 0; }));
                    EXPECT_FALSE(f.bloc->state().canPay());
                    f.pay(bulk);
                    QTest::qWait(0);
                    EXPECT_EQ(postsTo(f.api.server, path).size(), 1U);
                    // The flight is over: the till reads again by itself.
                    f.passTheFlight();
                    if (booking == Booking::justAfterIt) {
                        ASSERT_TRUE(waitUntil([&] { return f.closed == 1; })) << f.lastNotice().toStdString();
                    } else {
                        ASSERT_TRUE(waitUntil([&] { return f.lastNotice() == QStringLiteral("DEBT_PAYMENT_FAILED"); }))
                            << f.lastNotice().toStdString();
                        EXPECT_EQ(f.ledger.bookings(), 0);
                        f.openAs(bulk);
                        f.chooseCash(Num(amount));
                        ASSERT_TRUE(f.bloc->state().canPay());
                        f.pay(bulk);
                        ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
                        EXPECT_EQ(postsTo(f.api.server, path).size(), 2U);
                    }
                    EXPECT_EQ(f.doubts(), 0);
                }
                // The customer paid once, and the debt fell by that once.
                EXPECT_EQ(f.ledger.bookings(), 1);
                EXPECT_EQ(f.ledger.debt(QStringLiteral("debt-1")).at("paid_amount"), amount);
            }
        }
    }
}

// What the records leave unclear.
enum class Beside {
    lookalikeAfterTheFlight,  // nothing booked; the same login repays the same amount at another
                              // till after the request's flight, before the till could read again
    secondInTheFlight,        // booked, and the same login repays the same amount at another till
                              // in the same flight
};

// Booked only by what only it can be: a lookalike of its amount by this login made after its
// flight, or a second one beside its own, may be another till's: it stays in doubt, Pay locked,
// and the sheet says what is known and asks a person.
TEST(RepaymentInFlight, aLookalikeOutsideItsFlightOrASecondCandidateLeavesItUnclear) {
    for (bool bulk : {false, true}) {
        for (Beside beside : {Beside::lookalikeAfterTheFlight, Beside::secondInTheFlight}) {
            SCOPED_TRACE(std::string(bulk ? "bulk, " : "one debt, ") +
                         (beside == Beside::lookalikeAfterTheFlight ? "a lookalike after the flight" : "a second candidate in it"));
            RepaymentFixture f(500);
            const double amount = bulk ? 300 : 250;
            const QString path = f.postPath(bulk);
            bool besideBooked = false;
            if (beside == Beside::secondInTheFlight) {
                f.ledger.onBooked = [&] {
                    if (std::exchange(besideBooked, true)) return;
                    bookTheHeldRequest(f, bulk, amount);
                };
                payIntoDoubt(f, bulk, Num(amount), Loss::gateway504, Booking::beforeTheGiveUp);
            } else {
                payIntoDoubt(f, bulk, Num(amount), Loss::timeOut, Booking::never);
                // Away when the till reads again: it cannot tell, and waits to be asked.
                f.api.server.stopped = true;
                f.passTheFlight();
                ASSERT_TRUE(waitUntil([&] { return f.lastNotice() == QStringLiteral("DEBT_PAYMENT_IN_DOUBT"); }));
                f.pass(10min);
                f.api.server.stopped = false;
                bookTheHeldRequest(f, bulk, amount);
                f.openAs(bulk);
            }
            ASSERT_TRUE(waitUntil([&] { return f.lastNotice() == QStringLiteral("DEBT_PAYMENT_UNSETTLED_LOOKALIKE"); }))
                << f.lastNotice().toStdString();
            EXPECT_EQ(f.closed, 0);
            const auto& s = f.bloc->state();
            EXPECT_FALSE(s.canPay());
            ASSERT_TRUE(s.doubt);
            EXPECT_TRUE(s.doubtUnclear);
            EXPECT_EQ(s.doubt->total(), Num(amount));
            EXPECT_EQ(f.doubts(), 1);
            // Nothing more comes of time: only a person ends it.
            f.pass(2 * requestFlight);
            f.openAs(bulk);
            EXPECT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_UNSETTLED_LOOKALIKE"));
            EXPECT_EQ(f.doubts(), 1);
            f.chooseCash(Num(100));
            f.pay(bulk);
            QTest::qWait(0);
            EXPECT_EQ(postsTo(f.api.server, path).size(), 1U);
        }
    }
}

// Leaves the single-debt sheet locked on an unclear doubt: a 250 repayment booked beside another
// till's 250 of the same login in the same flight.
void leaveItUnclear(RepaymentFixture& f) {
    f.ledger.onBooked = [&f, booked = false]() mutable {
        if (std::exchange(booked, true)) return;
        bookTheHeldRequest(f, false, 250);
    };
    payIntoDoubt(f, false, Num(250), Loss::gateway504, Booking::beforeTheGiveUp);
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().doubtUnclear; })) << f.lastNotice().toStdString();
}

// Whether the log holds, from its `from`th entry on, the answer given by Aziz (U1) at the till's time.
bool loggedAnswer(std::size_t from, const QString& answer) {
    const auto& history = Log::viewer().history();
    for (std::size_t i = from; i < history.size(); ++i) {
        const QString& line = history[i].message;
        if (line.contains(QStringLiteral("answered \"") + answer + u'"') && line.contains(QStringLiteral("by U1 (Aziz)")) &&
            line.contains(QStringLiteral("2026-12-18T05:00:00")))
            return true;
    }
    return false;
}

// What stays unclear ends by a person who checked with the back office: "booked" or "not booked",
// given by a user with the right to take repayments, logged with the user and the time, ends it for
// good; the sheet then shows the server's figures and pays again. Without the right nothing ends.
TEST(RepaymentInFlight, whatStaysUnclearIsAnsweredByAPersonWithTheRightToTakeRepayments) {
    Log::init();
    for (bool granted : {true, false}) {
        for (bool booked : {true, false}) {
            SCOPED_TRACE(std::string(granted ? "with the right, " : "without the right, ") + (booked ? "booked" : "not booked"));
            RepaymentFixture f(500);
            debts_page::grantDebts(f, granted);
            leaveItUnclear(f);
            EXPECT_EQ(f.bloc->state().mayAnswerDoubt, granted);
            const std::size_t logged = Log::viewer().history().size();
            f.bloc->add(debts::AnswerDoubtEvent{booked});
            if (!granted) {
                ASSERT_TRUE(waitUntil([&] { return f.lastNotice() == QStringLiteral("DEBT_DOUBT_ANSWER_NOT_ALLOWED"); }));
                EXPECT_EQ(f.doubts(), 1);
                EXPECT_TRUE(f.bloc->state().awaitingServerCopy);
                EXPECT_FALSE(f.bloc->state().canPay());
                EXPECT_FALSE(loggedAnswer(logged, booked ? QStringLiteral("booked") : QStringLiteral("not booked")));
                continue;
            }
            ASSERT_TRUE(waitUntil([&] {
                const auto& s = f.bloc->state();
                return !s.doubt && s.status == Progress::success;
            }));
            EXPECT_EQ(f.doubts(), 0);
            EXPECT_TRUE(loggedAnswer(logged, booked ? QStringLiteral("booked") : QStringLiteral("not booked")));
            // The server's figures: both repayments of 250 are on the debt.
            ASSERT_TRUE(f.bloc->state().debt);
            EXPECT_EQ(f.bloc->state().totalPrice, Num(500));
            // For good: a sheet opened later finds nothing in doubt, and pays.
            f.openAs(false);
            EXPECT_FALSE(f.bloc->state().awaitingServerCopy);
            f.chooseCash(Num(100));
            ASSERT_TRUE(f.bloc->state().canPay());
            f.pay(false);
            ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
            EXPECT_EQ(f.ledger.debt(QStringLiteral("debt-1")).at("paid_amount"), 600.0);
        }
    }
}

// A debt the back office shows as paid off, or no longer has, ends the doubt of a repayment of it:
// nothing more can be paid on it.
TEST(RepaymentInFlight, endsWhenTheBackOfficeShowsTheDebtPaidOffOrNoLongerHasIt) {
    enum class Then { paidOffElsewhere, deleted, bulkPaidOffElsewhere };
    for (Then then : {Then::paidOffElsewhere, Then::deleted, Then::bulkPaidOffElsewhere}) {
        const bool bulk = then == Then::bulkPaidOffElsewhere;
        SCOPED_TRACE(then == Then::deleted ? "deleted" : bulk ? "bulk, paid off" : "paid off");
        RepaymentFixture f(500);
        payIntoDoubt(f, bulk, Num(bulk ? 300 : 250), Loss::timeOut, Booking::never);
        ASSERT_TRUE(f.bloc->state().awaitingServerCopy);
        f.api.server.stopped = true;
        f.passTheFlight();
        ASSERT_TRUE(waitUntil([&] { return f.lastNotice() == QStringLiteral("DEBT_PAYMENT_IN_DOUBT"); }));
        f.api.server.stopped = false;
        switch (then) {
        case Then::paidOffElsewhere: f.ledger.bookElsewhere(QStringLiteral("debt-1"), 1000, QStringLiteral("cpt-cash"), otherCashier); break;
        case Then::deleted: f.ledger.remove(QStringLiteral("debt-1")); break;
        case Then::bulkPaidOffElsewhere:
            f.ledger.bookElsewhere(QStringLiteral("debt-1"), 1000, QStringLiteral("cpt-cash"), otherCashier);
            f.ledger.bookElsewhere(QStringLiteral("debt-2"), 400, QStringLiteral("cpt-cash"), otherCashier);
            break;
        }
        f.reopen(bulk);
        if (bulk) f.bloc->add(debts::FetchCustomerDebtStatisticsEvent{QStringLiteral("cu-1")});
        else f.bloc->add(debts::FetchDebtDetailsEvent{QStringLiteral("debt-1")});
        ASSERT_TRUE(waitUntil([&] { return f.doubts() == 0; }));
        ASSERT_TRUE(waitUntil([&] { return !f.notices.empty(); }));
        EXPECT_EQ(f.notices.front(), QStringLiteral("DEBT_PAYMENT_DEBT_CLOSED"));
        EXPECT_FALSE(f.bloc->state().doubt);
        EXPECT_EQ(f.closed, 0);
    }
}

// One debt, one lock: while a repayment that may have paid a debt is in doubt, no sheet of this
// till pays that debt again, the debt's own sheet and the customer's bulk sheet alike; a bulk
// repayment in doubt locks each debt it may have paid. Once the late read says it was not booked,
// both sheets pay again.
TEST(RepaymentInFlight, oneDebtOneLockOnTheDebtsSheetAndTheCustomersBulkSheet) {
    struct Case {
        const char* name;
        bool doubtIsBulk;
        bool otherIsBulk;
        const char* otherDebt;
    };
    const Case cases[] = {
        {"the debt's repayment in doubt locks the customer's bulk sheet", false, true, ""},
        {"a bulk repayment in doubt locks the older debt's sheet", true, false, "debt-1"},
        {"a bulk repayment in doubt locks the newer debt's sheet", true, false, "debt-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepaymentFixture f(500);
        payIntoDoubt(f, c.doubtIsBulk, Num(250), Loss::timeOut, Booking::never);
        ASSERT_TRUE(f.bloc->state().awaitingServerCopy);
        // The other sheet of the same customer, opened meanwhile.
        f.reopen(c.otherIsBulk);
        if (c.otherIsBulk) f.bloc->add(debts::FetchCustomerDebtStatisticsEvent{QStringLiteral("cu-1")});
        else f.bloc->add(debts::FetchDebtDetailsEvent{QString::fromLatin1(c.otherDebt)});
        f.bloc->add(debts::FetchCurrentUserDetailsEvent{});
        f.bloc->add(debts::FetchPaymentTypesEvent{});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().paymentTypes.size() == 2 && f.bloc->state().awaitingServerCopy; }));
        ASSERT_TRUE(f.bloc->state().doubt);
        EXPECT_EQ(f.bloc->state().doubt->key(), c.doubtIsBulk ? QStringLiteral("customer:cu-1") : QStringLiteral("debt:debt-1"));
        f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-cash")});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount.toDouble() > 0; }));
        EXPECT_FALSE(f.bloc->state().canPay());
        f.pay(c.otherIsBulk);
        QTest::qWait(0);
        const QString otherPath = c.otherIsBulk ? bulkPath : QStringLiteral("/v1/debt/") + QString::fromLatin1(c.otherDebt);
        EXPECT_TRUE(postsTo(f.api.server, otherPath).empty()) << "nothing paid the same debt again";
        // The late read: it was not booked. The other sheet, still open, may pay now.
        f.passTheFlight();
        ASSERT_TRUE(waitUntil([&] { return !f.bloc->state().awaitingServerCopy && f.bloc->state().status == Progress::success; }));
        EXPECT_FALSE(f.bloc->state().doubt);
        EXPECT_EQ(f.doubts(), 0);
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().canPay(); }));
        f.pay(c.otherIsBulk);
        ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
        EXPECT_EQ(f.ledger.bookings(), 1);
    }
}

// The sheet locked by an unclear doubt shows it (its amount, when it went out, the debt) and the
// two answers; a user with the right answers on the sheet itself, and the box goes.
TEST(RepaymentInFlightScreens, theSheetShowsTheDoubtWithItsTwoAnswers) {
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        RepaymentFixture f(500);
        debts_page::grantDebts(f, true);
        leaveItUnclear(f);
        QWidget window;
        window.resize(size);
        auto* sheet = new debts::PaymentForDebtSheet(f.bloc, f.bloc->state().debt, std::nullopt, QStringLiteral("UZS"));
        layout::Column{sheet}.attachTo(&window);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return sheet->doubtBox()->isVisible() && sheet->answerBooked()->isVisible(); }));
        EXPECT_TRUE(sheet->doubtText()->text().contains(QStringLiteral("250"))) << sheet->doubtText()->text().toStdString();
        EXPECT_TRUE(sheet->doubtText()->text().contains(QStringLiteral("#1001"))) << sheet->doubtText()->text().toStdString();
        EXPECT_TRUE(sheet->doubtText()->text().contains(f.clock.nowLocal().toString(QStringLiteral("dd.MM.yyyy"))));
        EXPECT_FALSE(sheet->answerBooked()->params().isDisabled);
        EXPECT_TRUE(sheet->payButton()->params().isDisabled);
        waitUntil([&] {
            bool shown = false;
            for (auto* bar : window.findChildren<AppFlashBar*>()) {
                bar->dismiss();
                shown = shown || bar->isVisible();
            }
            return !shown;
        });
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        expectReadableAt(window, size);
        saveScreen(window, QStringLiteral("debt_repayment_doubt_") + tail);
        debts_page::press(sheet->answerNotBooked());
        ASSERT_TRUE(waitUntil([&] { return !sheet->doubtBox()->isVisible() && f.bloc->state().status == Progress::success; }));
        EXPECT_EQ(f.doubts(), 0);
    });
}

}  // namespace
}  // namespace marvo::test::repayment_flight_test
