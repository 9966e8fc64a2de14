/*
 * Runs the store's real precheckOrder against a fake back office and checks both the requests sent
 * and how the answers come back. The order is first registered at the offline path and only then
 * prechecked, so a refused registration means that no precheck is sent. An accepted order gives an
 * empty optional, a refusal with an ordinary code gives that code, and other outcomes arrive as
 * exceptions. The last test moves a virtual clock to check the time limit of the wait.
 */
#include <gtest/gtest.h>

#include "core/network/errors/api_exception.h"
#include "features/till/public/discount_limit_errors.h"
#include "payment/payment_store_fixture.h"
#include "shared/domain/order_debt_without_customer.h"
#include "support/fake_back_office.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The precheck path contains the order id, so the scripted answer serves o-1 only.
const QString kOffline = QStringLiteral("/v2/order-offline");
const QString kPrecheck = QStringLiteral("/v1/order-precheck/o-1");

// GoogleTest builds a new fixture for each test, so the hit counts and request lists start empty
// every time.
struct Precheck : ::testing::Test {
    FakeBackOffice server;
    PaymentStore store;
    Precheck() {
        server.requireAuth = false;
        store.useBackOffice(server.apiBase());
        // The total of 70000 equals the 50000 in cash plus the 20000 of debt in cashAndDebt; the
        // balance payment comes on top of it.
        auto order = openOrder("o-1", {orderLine("p-1", 1, 70000)});
        order.orderDetail->customerId = QStringLiteral("cust-1");
        store.put(order);
        // The standing answers are successes, and an empty orders list is enough for the
        // registration to count as accepted. failNext and hangNext override them for a test.
        server.json("POST", kOffline, Json{{"data", {{"orders", Json::array()}}}});
        server.json("POST", kPrecheck, Json::object());
    }
    // The two flags at the end are the ones the request carries as skip_ofd (true) and
    // without_cashback (false).
    std::optional<qint64> run(PaymentTypeMap<double> payments, bool isReturn = false) {
        return runSync(store.repo->precheckOrder(QStringLiteral("note"), isReturn, QStringLiteral("o-1"), std::move(payments),
                                                 true, false));
    }
    // One payment of each kind the request treats differently: cash is listed, debt is left out,
    // and the balance amount moves to a field of its own.
    static PaymentTypeMap<double> cashAndDebt() {
        PaymentTypeMap<double> p;
        p.insert({cashType(), 50000});
        p.insert({debtPayment(20000), 20000});
        auto balance = aPaymentType("balance", "Balance");
        p.insert({balance, 3000.5});
        return p;
    }
    // With a code such as 20080 the body has data.error_code; without one there is no data object
    // at all, which is what turns the refusal into OrderPrecheckUnavailable.
    static Json errorBody(std::optional<qint64> code) {
        if (!code) return Json{{"message", "bad"}};
        return Json{{"message", "refused"}, {"data", {{"error_code", *code}}}};
    }
};

}  // namespace

TEST_F(Precheck, registersTheOrderThenSendsTheChosenPayments) {
    EXPECT_EQ(run(cashAndDebt()), std::nullopt);
    // ASSERT rather than EXPECT, because the first element of each request list is read below.
    ASSERT_EQ(server.hits(kOffline), 1);
    ASSERT_EQ(server.hits(kPrecheck), 1);
    const Json body = server.requests(kPrecheck)[0].json();
    const Json& params = body["params"];
    ASSERT_EQ(params["payments"].size(), 1u);  // debt skipped, balance becomes with_cashback
    EXPECT_EQ(params["payments"][0]["company_payment_type_id"], "pt-cash");
    EXPECT_EQ(params["payments"][0]["paid_amount"], 50000);
    EXPECT_EQ(params["payments"][0]["returned_amount"], 0);
    EXPECT_EQ(params["with_cashback"], 3000.5);
    EXPECT_EQ(params["skip_ofd"], true);
    EXPECT_EQ(params["without_cashback"], false);
    EXPECT_EQ(params["comment"], "note");
    const Json registration = server.requests(kOffline)[0].json();
    // Looks for the id anywhere in the body, so the check does not depend on the layout of the
    // registration.
    EXPECT_EQ(registration.dump().find("o-1") != std::string::npos, true);

    // A return's amounts are negated and rounded to the retail precision.
    PaymentTypeMap<double> card;
    // At two decimals 7000.004 becomes 7000.00, and the return turns it into -7000. This is the
    // second precheck of the test, hence index 1 below.
    card.insert({cardType(), 7000.004});
    run(card, true);
    EXPECT_EQ(server.requests(kPrecheck)[1].json()["params"]["payments"][0]["paid_amount"], -7000);
}

TEST_F(Precheck, serverAnswersBecomeCodesOrUnavailable) {
    struct Case {
        const char* name;
        QString failingPath;
        std::optional<qint64> code;
        std::optional<qint64> expected;  // none: OrderPrecheckUnavailable
        int prechecks;
    };
    const std::vector<Case> cases{
        {"registration refused with a code", kOffline, 20080, 20080, 0},
        {"precheck refused with a code", kPrecheck, 20081, 20081, 1},
        {"error without data", kPrecheck, std::nullopt, std::nullopt, 1},
        {"server error without data", kOffline, std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hits add up over the cases, so each case compares the difference.
        const int before = server.hits(kPrecheck);
        // The failure is used up by one request: the second case reaches the precheck only because
        // registration works again after the first.
        server.failNext(c.failingPath, 400, 1, QByteArray::fromStdString(errorBody(c.code).dump()));
        if (c.expected) {
            EXPECT_EQ(run(cashAndDebt()), c.expected);
        } else {
            EXPECT_THROW(run(cashAndDebt()), OrderPrecheckUnavailable);
        }
        EXPECT_EQ(server.hits(kPrecheck) - before, c.prechecks);
    }
    // A discount-limit code is the discount-limit refusal.
    server.failNext(kPrecheck, 400, 1, QByteArray::fromStdString(errorBody(20121).dump()));
    // Unlike 20080 and 20081, this code is thrown as an exception and not returned.
    EXPECT_THROW(run(cashAndDebt()), DiscountLimitException);
    // No connection, an order that is not stored.
    server.stopped = true;
    EXPECT_THROW(run(cashAndDebt()), OrderPrecheckUnavailable);
    // The server must answer again here, or the unknown order would fail for lack of a connection
    // and the check would prove nothing about it.
    server.stopped = false;
    EXPECT_THROW(runSync(store.repo->precheckOrder("", false, "ghost", cashAndDebt(), true, false)), OrderPrecheckUnavailable);
}

TEST_F(Precheck, aDebtWithoutCustomerIsItsOwnRefusal) {
    auto order = openOrder("o-2", {orderLine("p-1", 1, 100)});
    OrderDebtRecord debt;
    debt.id = QStringLiteral("d-1");
    debt.amount = 100;
    order.debt = debt;
    store.put(order);
    EXPECT_THROW(runSync(store.repo->precheckOrder("", false, "o-2", cashAndDebt(), true, false)), OrderDebtWithoutCustomer);
    // No registration was sent: the refusal comes from the stored order, which has a debt and no
    // customer, before the network is used.
    EXPECT_EQ(server.hits(kOffline), 0);
}

TEST(PrecheckWait, noAnswerWithinEightSecondsIsUnavailable) {
    VirtualTime time;
    FakeBackOffice server;
    server.requireAuth = false;
    PaymentStore store;
    store.useBackOffice(server.apiBase());
    store.put(openOrder("o-1", {orderLine("p-1", 1, 100)}));
    // The registration hangs, not the precheck, so this shows that the limit already covers the
    // first request.
    server.hangNext(kOffline);
    std::exception_ptr failure;
    bool done = false;
    // The closure is kept in a named variable because the coroutine uses its captures after it
    // suspends; a temporary closure would be gone by then.
    auto task = [&]() -> QCoro::Task<> {
        try {
            PaymentTypeMap<double> p;
            p.insert({cashType(), 100});
            auto call = store.repo->precheckOrder("", false, "o-1", p, true, false);
            co_await call;
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = task();
    // Time moves only once the request has arrived, so the call is surely in flight when the clock
    // advances.
    ASSERT_TRUE(waitUntil([&] { return server.hits(kOffline) == 1; }));
    // 7999 ms is still inside the limit and one more makes 8000, which pins the boundary to the
    // millisecond.
    time.advance(std::chrono::milliseconds(7999));
    EXPECT_FALSE(done);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_THROW(std::rethrow_exception(failure), OrderPrecheckUnavailable);
    // The hung call is not cancelled by the wait; end it so that nothing is left in flight.
    store.backOfficeHttp->close(true);
    (void)waitUntil([] { return false; }, 200);
}
