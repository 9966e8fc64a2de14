// Repayments whose answer was lost, as the till keeps and settles them: kept in the database
// through a session's end and a company change, settled by what the back office always sends,
// and matched to exactly their own request among the repayments the same cashier makes beside
// them. Real database file, the real repository and controller, the fake back office's ledger.

#include <gtest/gtest.h>

#include "core/services/session/local_data_wiper.h"
#include "database/app_db/app_db.h"
#include "features/debts/domain/debt_repayment_run.h"
#include "repayment_fixture.h"

namespace marvo::test {
namespace {

using debts::DebtRepaymentRun;

const Json otherCashier = {{"id", "U7"}, {"name", "Bobur"}, {"first_name", "Bobur"}, {"last_name", nullptr}};
const Json sameCashier = {{"id", "U1"}, {"name", "Aziz"}, {"first_name", "Aziz"}, {"last_name", nullptr}};

// The end of a session as the program wipes it: the settings store, then both local stores.
struct SessionEnd {
    std::shared_ptr<LegacyStore> legacy;
    std::unique_ptr<AppDB> appDb;
    std::unique_ptr<LocalDataWiper> wiper;
    explicit SessionEnd(RepaymentFixture& f) {
        legacy = AppDB::getInstance(f.t.folders.documents());
        appDb = std::make_unique<AppDB>(legacy, *f.t.db, *f.storage);
        LocalStorage* settings = f.storage.get();
        AppDB* stores = appDb.get();
        wiper = std::make_unique<LocalDataWiper>(LocalDataWiper::makeSteps(
            [settings](OutboundRetentionPolicy) { return settings->clear(); },
            [stores](OutboundRetentionPolicy policy) { return stores->clear(policy); },
            [](OutboundRetentionPolicy) -> QCoro::Task<> { co_return; }, [](OutboundRetentionPolicy) -> QCoro::Task<> { co_return; }));
    }
    void wipe(OutboundRetentionPolicy policy) { EXPECT_TRUE(runSync(wiper->wipe(policy)).isEmpty()); }
};

// 250 in cash (bulk: on the customer's debts), whose request never comes back, and which the
// back office never booked; the back office is gone before the till can ask: the repayment stays
// in doubt.
void payIntoDoubt(RepaymentFixture& f, bool bulk) {
    f.openAs(bulk);
    f.chooseCash(Num(250));
    f.api.server.hangNextOf("POST", f.postPath(bulk));
    f.pay(bulk);
    ASSERT_TRUE(waitUntil([&] { return !postsTo(f.api.server, f.postPath(bulk)).empty(); }));
    f.api.server.stopped = true;
    ASSERT_TRUE(waitUntil([&] { return f.lastNotice() == QStringLiteral("DEBT_PAYMENT_IN_DOUBT"); }));
    ASSERT_EQ(f.ledger.bookings(), 0);
}

QCoro::Task<int> settleAtSessionStart(RepaymentFixture& f) {
    auto settling = DebtRepaymentRun::settleAll({f.repository, f.clock});
    const int left = co_await std::move(settling);
    co_return left;
}

// The repayment in doubt outlives the session's end, whichever way it ends, and another
// company's session between; it is settled when its own company signs in again: at the session's
// start or when its sheet opens, before anything can be paid. The server never booked it: the
// sheet says so, and the next repayment goes out as new.
TEST(RepaymentInDoubt, outlivesTheSessionsEndAndIsSettledWhenItsCompanySignsInAgain) {
    struct Case {
        const char* name;
        OutboundRetentionPolicy end;
        bool anotherCompanyBetween;
        bool settledAtSessionStart;
        bool bulk;
    };
    using P = OutboundRetentionPolicy;
    const Case cases[] = {
        {"logout, settled when the sheet opens", P::discardEverything, false, false, false},
        {"logout, bulk, settled at the session's start", P::discardEverything, false, true, true},
        {"refresh token expired, settled at the session's start", P::keepUnresolved, false, true, false},
        {"another company signed in between, settled at the session's start", P::discardEverything, true, true, false},
        {"another company signed in between, bulk, settled when the sheet opens", P::discardEverything, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepaymentFixture f(500);
        payIntoDoubt(f, c.bulk);
        ASSERT_EQ(f.doubts(), 1);
        // The session ends long after the request's flight.
        f.passTheFlight();
        SessionEnd session(f);
        session.wipe(c.end);
        EXPECT_TRUE(f.storage->companyId().isEmpty()) << "the settings were emptied";
        for (const auto& key : f.kv->getKeys()) EXPECT_FALSE(key.contains(QStringLiteral("InDoubt"))) << key.toStdString();
        EXPECT_FALSE(f.stored(QStringLiteral("debt-1"))) << "the debts were wiped";
        EXPECT_EQ(f.doubts(), 1) << "the doubt was not";
        f.api.server.stopped = false;
        if (c.anotherCompanyBetween) {
            f.signIn(QStringLiteral("C2"), QStringLiteral("U2"));
            const std::size_t asked = f.api.server.allRequests().size();
            EXPECT_EQ(runSync(settleAtSessionStart(f)), 0) << "the other company has nothing in doubt";
            EXPECT_EQ(f.api.server.allRequests().size(), asked) << "nobody asked about C1's repayment";
            session.wipe(OutboundRetentionPolicy::discardEverything);
            EXPECT_EQ(f.doubts(), 1);
        }
        f.signIn(QStringLiteral("C1"), QStringLiteral("U1"));
        if (c.settledAtSessionStart) {
            EXPECT_EQ(runSync(settleAtSessionStart(f)), 0);
            EXPECT_EQ(f.doubts(), 0);
            f.openAs(c.bulk);
            EXPECT_EQ(f.closed, 0) << "nothing in doubt any more: the sheet opens as usual";
            EXPECT_TRUE(f.notices.empty());
        } else {
            f.openAs(c.bulk);
            EXPECT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_FAILED")) << "the sheet says it was not booked";
            EXPECT_EQ(f.closed, 0);
            EXPECT_EQ(f.doubts(), 0);
        }
        EXPECT_EQ(f.ledger.bookings(), 0);
        EXPECT_EQ(postsTo(f.api.server, f.postPath(c.bulk)).size(), 1U);
        if (!c.bulk) {
            const auto stored = f.stored(QStringLiteral("debt-1"));
            ASSERT_TRUE(stored) << "the server's copy is stored";
            EXPECT_EQ(stored->paidAmount, 0.0);
        }
        // Settled: the next repayment is a new one.
        f.openAs(c.bulk);
        f.chooseCash(Num(100));
        EXPECT_TRUE(f.bloc->state().canPay());
    }
}

// The back office may send a transaction's payments empty: a lost answer is read by the open
// amount and the transactions new since the repayment went out, by amount and time, with the
// payments listed or not. Nothing new of its amount once its flight is over: not booked. The one
// of its amount made in its flight by this login in this shop: booked.
TEST(RepaymentInDoubt, isSettledByTheFiguresTheServerAlwaysSendsWithThePaymentsListedOrEmpty) {
    struct Case {
        const char* name;
        bool bulk;
        bool listsPayments;
        bool booked;
    };
    const Case cases[] = {
        {"booked, payments listed", false, true, true},       {"booked, payments empty", false, false, true},
        {"not booked, payments empty", false, false, false},  {"bulk: booked, payments listed", true, true, true},
        {"bulk: booked, payments empty", true, false, true},  {"bulk: not booked, payments empty", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepaymentFixture f(500);
        f.ledger.listsPayments = c.listsPayments;
        f.openAs(c.bulk);
        f.chooseCash(Num(400));
        const QString path = f.postPath(c.bulk);
        if (c.booked) f.api.server.loseAnswerNext("POST", path, 504);
        else f.api.server.hangNextOf("POST", path);
        f.pay(c.bulk);
        ASSERT_TRUE(waitUntil([&] { return !postsTo(f.api.server, path).empty() && !f.bloc->state().repaying; }));
        if (c.booked) {
            ASSERT_TRUE(waitUntil([&] { return f.closed == 1; })) << f.lastNotice().toStdString();
            EXPECT_EQ(f.doubts(), 0);
        } else {
            EXPECT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_IN_FLIGHT"));
            EXPECT_FALSE(f.bloc->state().canPay());
            f.passTheFlight();
            ASSERT_TRUE(waitUntil([&] { return f.lastNotice() == QStringLiteral("DEBT_PAYMENT_FAILED"); }));
            ASSERT_TRUE(f.bloc->state().canPay());
            f.pay(c.bulk);
            ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
            EXPECT_EQ(f.doubts(), 0);
        }
        EXPECT_EQ(f.ledger.bookings(), 1);
        EXPECT_EQ(f.ledger.debt(QStringLiteral("debt-1")).at("paid_amount"), 400.0);
    }
}

// What happens beside a repayment whose answer is lost.
enum class Beside {
    sameCashierRepaysDebt2,         // this till repays 300 of the other debt on another sheet
    otherCashierRepaysDebt2,        // another user repays 300 of the other debt
    sameCashierRepaysCustomer,      // this till repays 250 of the customer's debts on another sheet
    otherCashierRepaysDebt1,        // another user repays 250 of the same debt
    sameLoginRepaysDebt1,           // the same login, at another till of the shop, repays 250 of the debt
    sameLoginElsewhereRepaysDebt1,  // the same login, in another shop, repays 250 of the debt
    sameLoginRepaysCustomer,        // the same login, at another till, repays 300 of the customer's debts
};
enum class When { afterTheSheetWasRead, whileInDoubt };
// settledBeside: the other sheet of this till pays the same debt, so it settles the doubt first
// (one debt, one lock) and only then pays.
enum class Reading { booked, notBooked, unclear, settledBeside };

// A repayment in doubt is never matched to another request: another repayment of this till (on
// another debt of the customer, or a bulk one that reached the same debt), or of the same amount
// by somebody else or in another shop, is neither taken for it nor taken as proof that it was not
// booked. Nor is a repayment of the same amount by the same login in the same shop made after its
// flight, which may be another till's (a shop's tills share one login), nor two of them: the
// records fit both readings, so nothing is guessed, Pay stays locked and the sheet says why.
// What happens "while in doubt" happens after the request's flight.
TEST(RepaymentInDoubt, isNeverTakenForAnotherRequest) {
    struct Case {
        const char* name;
        bool bulk;  // bulk: 300 of the customer's debts (the server takes it from debt-1); else 250 of debt-1
        bool booked;
        Beside beside;
        When when;
        Reading reading;
    };
    using B = Beside;
    using W = When;
    using R = Reading;
    const Case cases[] = {
        {"one debt not booked; the same login repaid the same amount at another till", false, false, B::sameLoginRepaysDebt1,
         W::whileInDoubt, R::unclear},
        {"bulk not booked; the same login repaid the same amount of her debts at another till", true, false,
         B::sameLoginRepaysCustomer, W::whileInDoubt, R::unclear},
        {"bulk booked; the same cashier repaid the other debt after the summary was read", true, true, B::sameCashierRepaysDebt2,
         W::afterTheSheetWasRead, R::booked},
        {"bulk not booked; the same cashier repaid the other debt after the summary was read", true, false,
         B::sameCashierRepaysDebt2, W::afterTheSheetWasRead, R::notBooked},
        {"bulk booked; the same cashier repaid the other debt while it was in doubt", true, true, B::sameCashierRepaysDebt2,
         W::whileInDoubt, R::settledBeside},
        {"bulk not booked; the same cashier repaid the other debt while it was in doubt", true, false, B::sameCashierRepaysDebt2,
         W::whileInDoubt, R::settledBeside},
        {"bulk booked; another cashier repaid the other debt", true, true, B::otherCashierRepaysDebt2, W::whileInDoubt, R::booked},
        {"one debt not booked; a bulk repayment of the same cashier booked the same amount on it", false, false,
         B::sameCashierRepaysCustomer, W::whileInDoubt, R::settledBeside},
        {"one debt booked; a bulk repayment of the same cashier booked the same amount on it", false, true,
         B::sameCashierRepaysCustomer, W::whileInDoubt, R::settledBeside},
        {"one debt not booked; another cashier repaid the same amount", false, false, B::otherCashierRepaysDebt1, W::whileInDoubt,
         R::notBooked},
        {"one debt booked; the same login repaid the same amount in another shop", false, true, B::sameLoginElsewhereRepaysDebt1,
         W::whileInDoubt, R::booked},
        {"one debt booked; the same login repaid the same amount at another till", false, true, B::sameLoginRepaysDebt1,
         W::whileInDoubt, R::unclear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepaymentFixture f(500);
        const auto besides = [&] {
            switch (c.beside) {
            case B::sameCashierRepaysDebt2: f.repayOnAnotherSheet(QStringLiteral("debt-2"), Num(300)); break;
            case B::otherCashierRepaysDebt2: f.ledger.bookElsewhere(QStringLiteral("debt-2"), 300, QStringLiteral("cpt-cash"), otherCashier); break;
            case B::sameCashierRepaysCustomer: f.repayOnAnotherSheet(QString(), Num(250)); break;
            case B::otherCashierRepaysDebt1: f.ledger.bookElsewhere(QStringLiteral("debt-1"), 250, QStringLiteral("cpt-cash"), otherCashier); break;
            case B::sameLoginRepaysDebt1: f.ledger.bookElsewhere(QStringLiteral("debt-1"), 250, QStringLiteral("cpt-cash"), sameCashier); break;
            case B::sameLoginElsewhereRepaysDebt1:
                f.ledger.bookElsewhere(QStringLiteral("debt-1"), 250, QStringLiteral("cpt-cash"), sameCashier, QStringLiteral("shop-9"));
                break;
            // The back office takes it from the older debt, as it took this till's, without a shop.
            case B::sameLoginRepaysCustomer: f.ledger.bookElsewhere(QStringLiteral("debt-1"), 300, QStringLiteral("cpt-cash"), sameCashier, QString()); break;
            }
        };
        const Num amount(c.bulk ? 300 : 250);
        const QString path = f.postPath(c.bulk);
        f.openAs(c.bulk);
        f.chooseCash(amount);
        if (c.when == W::afterTheSheetWasRead) besides();
        if (c.booked) {
            f.api.server.loseAnswerNext("POST", path);
            if (c.when == W::whileInDoubt) f.ledger.onBooked = [&f] { f.api.server.stopped = true; };
        } else {
            f.api.server.hangNextOf("POST", path);
        }
        f.pay(c.bulk);
        ASSERT_TRUE(waitUntil([&] { return !postsTo(f.api.server, path).empty(); }));
        if (c.when == W::whileInDoubt) {
            // The back office is away until the till has given up asking.
            f.api.server.stopped = true;
            ASSERT_TRUE(waitUntil([&] { return !f.bloc->state().repaying; }));
            ASSERT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_IN_DOUBT"));
            f.ledger.onBooked = {};
            f.passTheFlight();
            f.api.server.stopped = false;
            besides();
            f.openAs(c.bulk);
        } else {
            ASSERT_TRUE(waitUntil([&] { return !f.bloc->state().repaying && f.bloc->state().status != Progress::inProgress; }));
            f.passTheFlight();
        }
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = f.bloc->state();
            return !s.repaying && s.status != Progress::inProgress && !s.readAgainAt;
        }));
        const int ownBookings = c.booked ? 1 : 0;
        const int besideBookings = 1;
        switch (c.reading) {
        case R::settledBeside:
            EXPECT_EQ(f.closed, 0);
            EXPECT_EQ(f.doubts(), 0) << "the other sheet settled it before it paid";
            EXPECT_FALSE(f.bloc->state().awaitingServerCopy);
            EXPECT_EQ(postsTo(f.api.server, path).size(), 1U);
            break;
        case R::booked:
            ASSERT_TRUE(waitUntil([&] { return f.closed == 1; })) << f.lastNotice().toStdString();
            EXPECT_EQ(f.doubts(), 0);
            EXPECT_EQ(postsTo(f.api.server, path).size(), 1U);
            break;
        case R::notBooked: {
            EXPECT_EQ(f.closed, 0);
            EXPECT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_FAILED"));
            EXPECT_EQ(f.doubts(), 0);
            // The cashier takes the money again, and this time it is booked.
            if (f.bloc->state().payAmount == Num(0)) f.chooseCash(amount);
            ASSERT_TRUE(f.bloc->state().canPay());
            f.pay(c.bulk);
            ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
            EXPECT_EQ(postsTo(f.api.server, path).size(), 2U);
            break;
        }
        case R::unclear:
            EXPECT_EQ(f.closed, 0) << "never said done on a repayment that may be another till's";
            EXPECT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_UNSETTLED_LOOKALIKE"));
            EXPECT_FALSE(f.bloc->state().canPay());
            EXPECT_EQ(f.doubts(), 1) << "it stays for the back office to look at";
            // A sheet opened later is locked as well, whatever is chosen.
            f.openAs(c.bulk);
            EXPECT_EQ(f.lastNotice(), QStringLiteral("DEBT_PAYMENT_UNSETTLED_LOOKALIKE"));
            f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
            ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount.toDouble() > 0; }));
            EXPECT_FALSE(f.bloc->state().canPay());
            f.pay(c.bulk);
            QTest::qWait(0);
            EXPECT_EQ(postsTo(f.api.server, path).size(), 1U);
            break;
        }
        // Booked exactly once, whatever the reading: the lost one (now or on the second press)
        // and the one beside it.
        EXPECT_EQ(f.ledger.bookings(), (c.reading == R::notBooked ? 1 : ownBookings) + besideBookings);
    }
}

// A repayment kept in doubt by an earlier build (moved out of its settings by the upgrade) carries
// the transactions the sheet had read, or for a bulk repayment the server's time of the summary,
// and no figures, nor when it went out: nothing new of its amount cannot say that the back office
// is done with it, and a transaction of its amount by this login may be another till's. It stays
// locked for a person to answer.
TEST(RepaymentInDoubt, oneKeptByAnEarlierBuildIsReadByItsTransactions) {
    for (bool booked : {true, false}) {
        SCOPED_TRACE(booked ? "booked" : "not booked");
        RepaymentFixture f;
        if (booked) f.ledger.bookElsewhere(QStringLiteral("debt-1"), 250, QStringLiteral("cpt-cash"), sameCashier);
        RequestInDoubtTableData row;
        row.companyId = QStringLiteral("C1");
        row.requestKey = QStringLiteral("debt:debt-1");
        row.kind = QLatin1String(RequestInDoubtKind::debtRepayment);
        row.userId = QStringLiteral("U1");
        row.record = QStringLiteral(R"({"debt_id":"debt-1","customer_id":"","user_id":"U1",)"
                                    R"("payments":[{"amount":250,"company_payment_type_id":"cpt-cash"}],"known_transactions":[],"since":null})");
        runSync(f.t.db->dao<RequestInDoubtDao>().keep(row));
        f.openAs(false);
        EXPECT_EQ(f.closed, 0);
        EXPECT_EQ(f.lastNotice(), booked ? QStringLiteral("DEBT_PAYMENT_UNSETTLED_LOOKALIKE") : QStringLiteral("DEBT_PAYMENT_UNSETTLED"));
        EXPECT_FALSE(f.bloc->state().canPay());
        EXPECT_TRUE(f.bloc->state().doubtUnclear) << "a person answers";
        EXPECT_EQ(f.doubts(), 1);
        EXPECT_TRUE(postsTo(f.api.server, debtPath).empty());
    }
}

}  // namespace
}  // namespace marvo::test
