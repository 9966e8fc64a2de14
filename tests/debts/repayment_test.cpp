#include <gtest/gtest.h>

#include "repayment_fixture.h"

namespace marvo::test {
namespace {

using debts::ClientDebtRepository;
using debts::PaymentForClientDebtBloc;

TEST(Repayment, twoPaymentTypesGoOutOnceWithExactAmountsAndTheServerCopyIsStored) {
    RepaymentFixture f;
    f.open();
    EXPECT_EQ(f.bloc->state().totalPrice, Num(1000));
    f.chooseCashAndCard(Num(600.5));
    EXPECT_EQ(f.bloc->state().selectedPaymentTypes[1].amount, Num(399.5));  // the card takes what is left
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    ASSERT_EQ(f.ledger.bookings(), 1);
    const Json body = postsTo(f.api.server, debtPath).back().json();
    EXPECT_EQ(body.at("amount"), 1000.0);
    EXPECT_EQ(body.at("shop_id"), "shop-1");
    EXPECT_EQ(body.at("finances_active"), 0);
    ASSERT_EQ(body.at("payments").size(), 2U);
    EXPECT_EQ(body.at("payments")[0], (Json{{"amount", 600.5}, {"company_payment_type_id", "cpt-cash"}}));
    EXPECT_EQ(body.at("payments")[1], (Json{{"amount", 399.5}, {"company_payment_type_id", "cpt-card"}}));
    const auto stored = f.stored(QStringLiteral("debt-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->paidAmount, 1000.0);
    EXPECT_EQ(stored->transactions.size(), 1U);  // the server's copy replaced the local one
    EXPECT_TRUE(f.notices.empty());
}

TEST(Repayment, offersNeitherSystemNorHiddenNorQrTypes) {
    RepaymentFixture f;
    f.open();
    QStringList names;
    for (const auto& p : f.bloc->state().paymentTypes) names << p.name.value_or(QString());
    EXPECT_EQ(names, (QStringList{"Cash", "Card"}));
}

TEST(Repayment, refusesNegativeAmountsAndSendsNeitherZeroPaymentsNorAZeroTotal) {
    RepaymentFixture f;
    f.open();
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-cash")});
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(1000); }));
    // Cash took everything, so the card got nothing; a minus is refused and the limit holds.
    EXPECT_EQ(f.bloc->state().selectedPaymentTypes.size(), 1U);
    f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(-500), QStringLiteral("cpt-cash")});
    f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(5000), QStringLiteral("cpt-cash")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(1000); }));
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});  // nothing left for it
    f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(0), QStringLiteral("cpt-cash")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(0); }));
    EXPECT_FALSE(f.bloc->state().canPay());
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(1000); }));
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    EXPECT_EQ(f.ledger.bookings(), 1);
    const Json payments = postsTo(f.api.server, debtPath).back().json().at("payments");
    EXPECT_EQ(payments, (Json::array({{{"amount", 1000}, {"company_payment_type_id", "cpt-card"}}})));
}

TEST(Repayment, aRefusalLeavesTheChoiceForAnotherTry) {
    for (int status : {422, 500}) {
        SCOPED_TRACE(status);
        RepaymentFixture f;
        f.open();
        f.chooseCashAndCard(Num(400));
        f.api.server.failNextOf("POST", debtPath, status);
        f.bloc->add(debts::MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().status == Progress::failure; }));
        EXPECT_EQ(f.notices, (std::vector<QString>{"DEBT_PAYMENT_FAILED"}));
        EXPECT_EQ(f.closed, 0);
        EXPECT_TRUE(f.bloc->state().canPay());
        f.bloc->add(debts::MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
        EXPECT_EQ(f.ledger.bookings(), 1);
    }
}

// How the answer of a repayment goes missing: the back office booked it (or not), and then
// nothing came back within the time limit, the connection dropped, a gateway or a proxy answered
// in its place, or an answer came that does not read.
enum class Loss { timeOut, dropped, gateway504, proxyPage413, unreadable2xx };

struct LostAnswer {
    const char* name;
    bool bulk;
    Loss loss;
    bool booked;
};

void loseTheAnswer(RepaymentFixture& f, const QString& path, Loss loss, bool booked) {
    const QByteArray proxyPage = "<html><body><h1>413 Request Entity Too Large</h1></body></html>";
    if (booked) {
        switch (loss) {
        case Loss::timeOut: f.api.server.loseAnswerNext("POST", path); return;
        case Loss::dropped: f.api.server.dropAnswerNextOf("POST", path); return;
        case Loss::gateway504: f.api.server.loseAnswerNext("POST", path, 504); return;
        case Loss::proxyPage413: f.ledger.nextBookingAnswer = FakeReply{413, proxyPage, "text/html"}; return;
        case Loss::unreadable2xx: f.ledger.nextBookingAnswer = FakeReply{200, "{\"message\": \"Payment ma", "application/json"}; return;
        }
    }
    switch (loss) {
    case Loss::timeOut: f.api.server.hangNextOf("POST", path); return;
    case Loss::gateway504: f.api.server.failNextOf("POST", path, 504); return;
    case Loss::proxyPage413: f.api.server.failNextOf("POST", path, 413, proxyPage); return;
    case Loss::dropped:
    case Loss::unreadable2xx: ADD_FAILURE() << "no such case"; return;
    }
}

TEST(Repayment, aRepaymentWhoseAnswerWasLostIsBookedOnceHoweverOftenPayIsPressed) {
    const LostAnswer cases[] = {
        {"time-out after booking", false, Loss::timeOut, true},
        {"dropped connection after booking", false, Loss::dropped, true},
        {"504 after booking", false, Loss::gateway504, true},
        {"a proxy's page under 413 after booking", false, Loss::proxyPage413, true},
        {"an unreadable 200 after booking", false, Loss::unreadable2xx, true},
        {"time-out before booking", false, Loss::timeOut, false},
        {"504 before booking", false, Loss::gateway504, false},
        {"a proxy's page under 413 before booking", false, Loss::proxyPage413, false},
        {"bulk: time-out after booking", true, Loss::timeOut, true},
        {"bulk: dropped connection after booking", true, Loss::dropped, true},
        {"bulk: 504 after booking", true, Loss::gateway504, true},
        {"bulk: a proxy's page under 413 after booking", true, Loss::proxyPage413, true},
        {"bulk: an unreadable 200 after booking", true, Loss::unreadable2xx, true},
        {"bulk: time-out before booking", true, Loss::timeOut, false},
        {"bulk: a proxy's page under 413 before booking", true, Loss::proxyPage413, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepaymentFixture f(500);
        f.openAs(c.bulk);
        // One debt: 300 in cash and 100 by card of the 1000. Bulk: 1100 in cash and 100 by card of
        // the 1400 the customer owes, which the server spreads over both debts, oldest first.
        f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-cash")});
        f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(c.bulk ? 1100 : 300), QStringLiteral("cpt-cash")});
        f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
        f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(100), QStringLiteral("cpt-card")});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(c.bulk ? 1200 : 400); }));
        const QString path = f.postPath(c.bulk);
        loseTheAnswer(f, path, c.loss, c.booked);
        for (int i = 0; i < 3; ++i) f.pay(c.bulk);
        ASSERT_TRUE(waitUntil([&] { return !postsTo(f.api.server, path).empty(); }));
        // However often Pay is pressed while the outcome is open, nothing more goes out.
        ASSERT_TRUE(waitUntil([&] {
            if (f.bloc->state().repaying)
                for (int i = 0; i < 3; ++i) f.pay(c.bulk);
            return f.bloc->state().status != Progress::inProgress && !f.bloc->state().repaying;
        }));
        ASSERT_EQ(postsTo(f.api.server, path).size(), 1U);
        ASSERT_EQ(f.notices.empty() ? QString() : f.notices.front(), QStringLiteral("DEBT_PAYMENT_UNKNOWN"));
        if (c.booked) {
            // The one repayment of its amount made in its flight by this login in this shop.
            ASSERT_TRUE(waitUntil([&] { return f.closed == 1; })) << f.notices.back().toStdString();
        } else {
            // Nothing of it yet: the back office may still be booking it, and Pay stays locked
            // until the till has read again after its flight.
            EXPECT_EQ(f.notices.back(), QStringLiteral("DEBT_PAYMENT_IN_FLIGHT"));
            for (int i = 0; i < 3; ++i) f.pay(c.bulk);
            QTest::qWait(0);
            EXPECT_EQ(postsTo(f.api.server, path).size(), 1U);
            f.passTheFlight();
            ASSERT_TRUE(waitUntil([&] { return f.notices.back() == QStringLiteral("DEBT_PAYMENT_FAILED"); }));
            // Not booked: the cashier may pay again, and that one is booked.
            EXPECT_EQ(f.closed, 0);
            ASSERT_TRUE(f.bloc->state().canPay());
            EXPECT_EQ(f.ledger.bookings(), 0);
            for (int i = 0; i < 3; ++i) f.pay(c.bulk);
            ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
            EXPECT_EQ(postsTo(f.api.server, path).size(), 2U);
        }
        EXPECT_EQ(f.ledger.bookings(), 1);
        EXPECT_EQ(f.ledger.debt(QStringLiteral("debt-1")).at("paid_amount"), c.bulk ? 1000.0 : 400.0);
        // Recorded locally once: the server's copy, with the one repayment it holds.
        const auto stored = f.stored(QStringLiteral("debt-1"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->paidAmount, c.bulk ? 1000.0 : 400.0);
        ASSERT_EQ(stored->transactions.size(), 1U);
        if (c.bulk) {
            const auto second = f.stored(QStringLiteral("debt-2"));
            ASSERT_TRUE(second);
            EXPECT_EQ(second->paidAmount, 200.0);
        }
        // Settled either way, nothing is left in doubt, so a sheet opened later may take a new
        // repayment.
        EXPECT_EQ(f.doubts(), 0);
        f.openAs(c.bulk);
        f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-cash")});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().canPay(); }));
    }
}

// The server booked it and went down before it could be asked: Pay stays locked in this sheet and
// in every sheet opened later. Back again, the server's copy shows the one repayment of its amount
// made in its flight by this login: done.
TEST(Repayment, aRepaymentInDoubtLocksPayInSheetsOpenedLaterEvenOnceTheServerIsBack) {
    for (bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "bulk" : "one debt");
        RepaymentFixture f(500);
        f.openAs(bulk);
        f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-cash")});
        f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(250), QStringLiteral("cpt-cash")});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(250); }));
        f.api.server.loseAnswerNext("POST", f.postPath(bulk));
        f.ledger.onBooked = [&] { f.api.server.stopped = true; };
        f.pay(bulk);
        ASSERT_TRUE(waitUntil([&] { return !f.notices.empty() && f.notices.back() == QStringLiteral("DEBT_PAYMENT_IN_DOUBT"); }));
        EXPECT_TRUE(f.bloc->state().awaitingServerCopy);
        EXPECT_FALSE(f.bloc->state().canPay());
        // Opened again while the server is still away: locked, whatever is chosen.
        f.openAs(bulk);
        EXPECT_TRUE(f.bloc->state().awaitingServerCopy);
        f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount.toDouble() > 0; }));
        EXPECT_FALSE(f.bloc->state().canPay());
        f.pay(bulk);
        QTest::qWait(0);
        // Back again: the next sheet reads the server's copy, and cannot tell.
        f.api.server.stopped = false;
        f.openAs(bulk);
        ASSERT_TRUE(waitUntil([&] { return f.closed == 1; })) << f.lastNotice().toStdString();
        EXPECT_EQ(f.doubts(), 0);
        EXPECT_EQ(f.ledger.bookings(), 1);
        EXPECT_EQ(postsTo(f.api.server, f.postPath(bulk)).size(), 1U);
        const auto stored = f.stored(QStringLiteral("debt-1"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->paidAmount, 250.0);
        EXPECT_EQ(stored->transactions.size(), 1U);
    }
}

// The local store refuses every write: the server's acceptance still closes the sheet.
class LocalWritesFail final : public ForwardingDebtRepository {
public:
    using ForwardingDebtRepository::ForwardingDebtRepository;
    QCoro::Task<bool> updateCurrentDebt(debts::ClientDebtEntity) override {
        ++writes;
        throw std::runtime_error("disk full");
        co_return false;
    }
    QCoro::Task<bool> updateLastDebtChanges(std::vector<debts::ClientDebtEntity>) override { co_return false; }
    int writes = 0;
};

TEST(Repayment, aLocalFailureAfterTheServerTookItStillClosesTheSheetWithOnePost) {
    std::shared_ptr<LocalWritesFail> failing;
    RepaymentFixture f(5000, [&](std::shared_ptr<ClientDebtRepository> inner) {
        failing = std::make_shared<LocalWritesFail>(std::move(inner));
        return failing;
    });
    f.open();
    f.chooseCashAndCard(Num(250));
    // The reload after the repayment fails as well.
    f.ledger.onBooked = [&] { f.api.server.failNext(debtPath, 503); };
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    EXPECT_EQ(f.ledger.bookings(), 1);
    EXPECT_GE(failing->writes, 1);
    EXPECT_TRUE(f.notices.empty());
    EXPECT_EQ(f.bloc->state().status, Progress::success);
}

TEST(Repayment, bulkRepaymentGoesOutOnceAndStoresTheNewestDebts) {
    RepaymentFixture f;
    int bulkPosts = 0;
    f.api.server.json("GET", QStringLiteral("/v1/customer-debt/cu-1"),
                      {{"total_unpaid_debts_count", 2.0}, {"total_active_debt_amount", 1500}, {"last_debt_amount", 500},
                       {"last_repayment_date", "2026-12-01"}});
    f.api.server.route("POST", QStringLiteral("/v1/bulk-repay-debts"), [&](const SeenRequest&) {
        ++bulkPosts;
        return FakeReply::json({{"message", "ok"}});
    });
    f.api.server.json("GET", QStringLiteral("/v1/debt"), {{"data", Json::array({apiDebt("debt-7", 1500, 1500)})}, {"count", 1}});
    auto bulk = std::make_shared<PaymentForClientDebtBloc>(f.repo, Num(0), f.clock);
    int closed = 0;
    auto listening = bulk->listenEffects([&](const debts::PaymentForDebtEffect& e) { closed += std::holds_alternative<debts::DebtRepaid>(e); });
    bulk->add(debts::FetchCustomerDebtStatisticsEvent{QStringLiteral("cu-1")});
    bulk->add(debts::FetchPaymentTypesEvent{});
    ASSERT_TRUE(waitUntil([&] { return bulk->state().customerDebtStatistics && bulk->state().paymentTypes.size() == 2; }));
    EXPECT_EQ(bulk->state().customerDebtStatistics->totalUnpaidDebtsCount, 2);
    EXPECT_EQ(bulk->state().totalPrice, Num(1500));
    bulk->add(debts::SelectPaymentTypeForDebtEvent{bulk->state().paymentTypes.front()});
    ASSERT_TRUE(waitUntil([&] { return bulk->state().payAmount == Num(1500); }));
    bulk->add(debts::BulkRepaymentEvent{QStringLiteral("cu-1")});
    bulk->add(debts::BulkRepaymentEvent{QStringLiteral("cu-1")});  // a double tap
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(bulkPosts, 1);
    EXPECT_EQ(f.api.server.requests(QStringLiteral("/v1/bulk-repay-debts")).front().json(),
              (Json{{"customer_id", "cu-1"}, {"payments", Json::array({{{"amount", 1500}, {"company_payment_type_id", "cpt-cash"}}})}}));
    const auto last = f.api.server.requests(QStringLiteral("/v1/debt")).front();
    EXPECT_EQ(last.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    EXPECT_TRUE(f.stored(QStringLiteral("debt-7")));
}

}  // namespace
}  // namespace marvo::test
