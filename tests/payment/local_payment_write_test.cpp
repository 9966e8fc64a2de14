/*
 * Runs makePayment against a test store and reads back what it left there: the order, stock
 * counters, operation count, client_debts rows and, for a return, the parent sale. A test puts
 * products and orders in first, builds a request whose payments must come to the stored total, and
 * waits for the write through runSync. The rule behind the failure tests is all or nothing: a
 * refused or failed payment leaves the order unpaid and stock and operations as they were, while a
 * successful one changes them together and only once.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "shared/domain/payment_type_ids.h"
#include "payment/payment_store_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own store and ids
// such as p-1 can be reused between tests.
struct LocalWrite : ::testing::Test {
    PaymentStore store;

    // Customer and debt are left unset here; tests that sell on credit or to a named customer fill
    // them in on the returned request.
    static MakePaymentRequest request(const QString& orderId, PaymentTypeMap<double> payments, bool refund = false,
                                      const QString& type = QStringLiteral("SALE")) {
        MakePaymentRequest r;
        r.orderId = orderId;
        r.orderType = type;
        r.isRefund = refund;
        r.payments = std::move(payments);
        return r;
    }
    // The debt id is fixed, so two debts from this helper in one store would share it. The amount
    // has to match the debt payment in the same request, which callers pass separately.
    static CreatedDebtEntity debtOf(const QString& orderId, double amount) {
        CreatedDebtEntity d;
        d.orderId = orderId;
        d.amount = amount;
        d.comment = QStringLiteral("until Friday");
        d.repaymentDate = QStringLiteral("2026-12-20");
        d.createdById = QStringLiteral("user-1");
        d.createdByName = QStringLiteral("Anna Karimova");
        d.createdAt = QStringLiteral("2026-12-17 10:00:00");
        d.customerId = QStringLiteral("cust-1");
        d.customerFirstName = QStringLiteral("Ali");
        d.customerLastName = QStringLiteral("Valiyev");
        d.shopId = QStringLiteral("shop-1");
        d.shopName = QStringLiteral("Main");
        d.orderNumber = QStringLiteral("N-") + orderId;
        d.id = QStringLiteral("debt-1");
        return d;
    }
};

}  // namespace

// The lines come to 2 × 100 + 1 × 100 = 300, and the payments match it: 200 cash less 50 change,
// 70 by card and 80 on credit.
TEST_F(LocalWrite, splitSaleWithChangeAndDebtIsOneWrite) {
    store.put(stockedProduct("p-1", 10));
    store.put(stockedProduct("p-2", 5));
    store.put(openOrder("o-1", {orderLine("p-1", 2, 100), orderLine("p-2", 1, 100)}));
    auto cash = cashType();
    // The change travels on the payment type itself, which is the key of the payments map, so it
    // has to be set before the type is inserted.
    cash.returnedAmount = Num(50);
    PaymentTypeMap<double> payments;
    payments.insert({cash, 200});
    payments.insert({cardType(), 70});
    payments.insert({debtPayment(80), 80});
    auto r = request("o-1", payments);
    r.customerId = QStringLiteral("cust-1");
    r.createdDebt = debtOf("o-1", 80);
    // Read before paying, so the later comparison shows whether the payment moved the counter.
    const qint64 sequence = store.storage->orderSequence();

    runSync(store.repo->makePayment(r));

    const OrderSnapshot paid = store.order("o-1");
    EXPECT_EQ(paid.isPaid, true);
    // Stops the test here if the detail or its payments are missing, because the next line
    // dereferences both.
    ASSERT_TRUE(paid.orderDetail && paid.orderDetail->orderPayments);
    const auto& records = *paid.orderDetail->orderPayments;
    ASSERT_EQ(records.size(), 2u);  // the credit lives in the debt record only
    // Records follow the order in which the payments were inserted, cash first and card second.
    // The full 200 handed over is stored, with the change beside it rather than subtracted.
    EXPECT_EQ(records[0].companyPaymentTypeId, "pt-cash");
    EXPECT_EQ(records[0].paidAmount, 200.0);
    EXPECT_EQ(records[0].returnedAmount, 50.0);
    EXPECT_EQ(records[1].companyPaymentTypeId, "pt-card");
    EXPECT_EQ(records[1].paidAmount, 70.0);
    ASSERT_TRUE(paid.debt);
    EXPECT_EQ(paid.debt->id, "debt-1");
    EXPECT_EQ(paid.debt->amount, 80.0);
    EXPECT_EQ(paid.orderDetail->customerId, "cust-1");
    EXPECT_EQ(paid.orderDetail->customer->name, "Ali Valiyev");
    EXPECT_EQ(paid.eposLogQty, 0.0);
    EXPECT_TRUE(paid.createdOffline);
    EXPECT_EQ(paid.soldAt, "2026-12-17 20:00:00");  // the shop's +05:00 wall clock

    // Both lines move stock: 10 − 2 and 5 − 1.
    EXPECT_EQ(store.active("p-1"), 8);
    EXPECT_EQ(store.active("p-2"), 4);
    EXPECT_EQ(store.operations("o-1"), 1);
    // The debt is kept both on the order and as a row of its own, so the table is queried
    // directly; the check on the order above would pass without the row.
    EXPECT_EQ(store.count("SELECT count(*) FROM client_debts WHERE id = 'debt-1' AND status = 'unpaid' AND amount = 80"), 1);
    // The sale's number was drawn when it was opened: paying draws none.
    EXPECT_EQ(store.storage->orderSequence(), sequence);

    // Paying the paid order again writes nothing: no second operation, stock moved once.
    runSync(store.repo->makePayment(r));
    // Sending the same request again ends without an error, so a repeated call for a paid order is
    // harmless to stock, operations and numbering alike.
    EXPECT_EQ(store.active("p-1"), 8);
    EXPECT_EQ(store.operations("o-1"), 1);
    EXPECT_EQ(store.storage->orderSequence(), sequence);
}

// Whatever kind of paid document leaves part of its total on credit, the customer owes it at
// this till: an exchange that takes more than it gives back is paid on credit as a sale is.
TEST_F(LocalWrite, whatADocumentLeavesOnCreditIsTheCustomersDebtAtTheTill) {
    for (const char* type : {"SALE", "EXCHANGE"}) {
        SCOPED_TRACE(type);
        // Both passes use order o-9 and debt-1, so each needs a store of its own for the count of
        // one to mean anything.
        PaymentStore fresh;
        fresh.put(stockedProduct("p-1", 10));
        fresh.put(stockedProduct("p-2", 10));
        std::vector<OrderItemRecord> lines{orderLine("p-2", 3, 100)};
        if (QLatin1String(type) == QLatin1String("EXCHANGE")) {
            // A line handed back in an exchange has sold quantity 0 and returned quantity 1, and
            // its total is negative so that it lowers what the customer owes.
            OrderItemRecord back = orderLine("p-1", 0, 100, 1);
            back.totalPrice = -100;
            lines.push_back(back);
        }
        OrderSnapshot order = openOrder("o-9", lines, QString::fromLatin1(type));
        fresh.put(order);
        // Cash is worked out from the stored total, so the payments still match it when the
        // exchange's returned line makes that total smaller; only the 150 on credit is the same in
        // both passes.
        const double total = order.orderDetail->totalPrice.value_or(0);
        PaymentTypeMap<double> payments;
        payments.insert({cashType(), total - 150});
        payments.insert({debtPayment(150), 150});
        auto r = request("o-9", payments, false, QString::fromLatin1(type));
        r.customerId = QStringLiteral("cust-1");
        r.createdDebt = debtOf("o-9", 150);
        runSync(fresh.repo->makePayment(r));
        EXPECT_EQ(fresh.order("o-9").isPaid, true);
        EXPECT_EQ(fresh.count("SELECT count(*) FROM client_debts WHERE order_id = 'o-9' AND customer_id = 'cust-1' AND "
                              "amount = 150 AND status = 'unpaid'"),
                  1);
    }
}

// Half of the 300 is on credit, so the write covers the order, stock, an operation and a debt row.
// A failure just before the commit must undo all four.
TEST_F(LocalWrite, aFailureBeforeCommitLeavesNothingAndARetryWritesOnce) {
    store.put(stockedProduct("p-1", 10));
    store.put(openOrder("o-2", {orderLine("p-1", 3, 100)}));
    PaymentTypeMap<double> payments;
    payments.insert({cashType(), 150});
    payments.insert({debtPayment(150), 150});
    auto r = request("o-2", payments);
    r.customerId = QStringLiteral("cust-1");
    r.createdDebt = debtOf("o-2", 150);

    int failures = 1;
    // The step name is compared first, so the counter drops only at the commit step. The first
    // time 1 > 0 throws; on the retry 0 > 0 is false and the write goes through. The counter is
    // captured by reference and has to outlive the calls that reach the handler.
    store.client->setFaultPoint([&failures](const char* step) {
        if (QLatin1String(step) == QLatin1String("write:before-commit") && failures-- > 0) throw std::runtime_error("disk full");
    });
    try {
        runSync(store.repo->makePayment(r));
        FAIL() << "no error";
    } catch (const DbException& e) {
        // The injected runtime_error reaches the caller as a DbException with this prefix, so
        // callers have one type to catch.
        EXPECT_TRUE(e.message().startsWith("make payment error: ")) << e.message().toStdString();
    }
    // isPaid is optional, and comparing against true accepts both false and unset as unpaid.
    EXPECT_NE(store.order("o-2").isPaid, true);
    EXPECT_EQ(store.active("p-1"), 10);
    EXPECT_EQ(store.operations("o-2"), 0);
    EXPECT_EQ(store.count("SELECT count(*) FROM client_debts"), 0);

    // The very same request is sent, debt id included, so the single debt row below also shows
    // that the failed try left nothing to collide with.
    runSync(store.repo->makePayment(r));
    EXPECT_EQ(store.order("o-2").isPaid, true);
    EXPECT_EQ(store.active("p-1"), 7);
    EXPECT_EQ(store.operations("o-2"), 1);
    EXPECT_EQ(store.count("SELECT count(*) FROM client_debts"), 1);
}

TEST_F(LocalWrite, aFailedDebtWriteFailsThePaymentWithNothingStored) {
    store.put(stockedProduct("p-1", 10));
    store.put(openOrder("o-3", {orderLine("p-1", 1, 100)}));
    PaymentTypeMap<double> payments;
    payments.insert({debtPayment(100), 100});
    auto r = request("o-3", payments);
    r.customerId = QStringLiteral("cust-1");
    r.createdDebt = debtOf("o-3", 100);
    // With the table gone the debt insert fails inside the payment's write, while everything else
    // the payment touches is still in place.
    runSync(store.db->write({}, [](Sql& sql) { sql.execScript(QStringLiteral("DROP TABLE client_debts")); }));

    EXPECT_THROW(runSync(store.repo->makePayment(r)), DbException);
    // The debt is part of the payment: if it can't be stored, the order must not become paid, or
    // the customer's 100 would be recorded nowhere.
    EXPECT_NE(store.order("o-3").isPaid, true);
    EXPECT_EQ(store.active("p-1"), 10);
    EXPECT_EQ(store.operations("o-3"), 0);
}

TEST_F(LocalWrite, paymentsThatDoNotComeToTheStoredTotalAreRefused) {
    // The stored order comes to 150; what the payments bring in, net of the change and with the
    // part on credit, must be that.
    auto cashWithChange = [](double change) {
        auto cash = cashType();
        cash.returnedAmount = Num(change);
        return cash;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<PaymentTypeEntity, double>> payments;
        bool stored;
    };
    // Worked against 150: 200 − 50 and 100 + 50 match and are stored. A lone 100, a plain 200 and
    // 200 − 80 = 120 do not, and are refused whether they fall short or go over.
    const std::vector<Case> cases{
        {"cash with its change", {{cashWithChange(50), 200}}, true},
        {"card and credit", {{cardType(), 100}, {debtPayment(50), 50}}, true},
        {"short: a quantity added after the screen opened", {{cardType(), 100}}, false},
        {"cash over the total with no change recorded", {{cashType(), 200}}, false},
        {"change that takes the cash below the total", {{cashWithChange(80), 200}}, false},
    };
    store.put(stockedProduct("p-1", 10));
    int n = 0;
    for (const auto& c : cases) {
        // Each case pays an order of its own, o-t1 to o-t5, because a paid order would ignore a
        // second payment. The product is shared, which lets the stock check after the loop cover
        // all the cases at once.
        const QString id = QStringLiteral("o-t") + QString::number(++n);
        store.put(openOrder(id, {orderLine("p-1", 1, 150)}));
        PaymentTypeMap<double> payments;
        for (const auto& [type, amount] : c.payments) payments.insert({type, amount});
        bool failed = false;
        try {
            runSync(store.repo->makePayment(request(id, payments)));
        } catch (const DbException& e) {
            failed = true;
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("make payment error: "))) << c.name;
        }
        EXPECT_EQ(failed, !c.stored) << c.name;
        EXPECT_EQ(store.order(id).isPaid == true, c.stored) << c.name;
        // A refused payment must leave no operation behind, just as a stored one leaves exactly
        // one.
        EXPECT_EQ(store.operations(id), c.stored ? 1 : 0) << c.name;
    }
    EXPECT_EQ(store.active("p-1"), 8);  // only the two stored payments took stock
}

// The id was never put in the store. The message names it, so a failed payment can be traced to
// its order.
TEST_F(LocalWrite, missingOrderIsALocalDbError) {
    PaymentTypeMap<double> payments;
    payments.insert({cashType(), 10});
    try {
        runSync(store.repo->makePayment(request("ghost", payments)));
        FAIL() << "no error";
    } catch (const DbException& e) {
        EXPECT_EQ(e.message(), "make payment error: order ghost could not be read");
    }
}

// Paying a return also rewrites the sale it came from: returned quantities are spread over the
// sale's lines of that product, and the returned codes are marked with the return's id.
TEST_F(LocalWrite, refundUpdatesEveryParentLineAndItsMarkingCodes) {
    store.put(stockedProduct("p-1", 10));
    // The sale had two lines of p-1 (2 and 3 units); one with marking codes.
    auto sold1 = orderLine("p-1", 2, 100);
    sold1.id = QStringLiteral("s1");
    sold1.markingCodes = std::vector<QString>{"MC-1", "MC-2"};
    // MC-0 has no returning order and is gone after the payment, while MC-9 belongs to an earlier
    // return and must survive. With MC-2 added, two entries remain.
    sold1.markingCodeInfos = std::vector<OrderMarkingCodeInfoRecord>{{"MC-0", std::nullopt}, {"MC-9", QString("older-return")}};
    auto sold2 = orderLine("p-1", 3, 100);
    sold2.id = QStringLiteral("s2");
    auto parent = openOrder("sale-1", {sold1, sold2});
    parent.isPaid = true;
    store.put(parent);
    // The return gives back 4 units over two lines of the same product.
    auto back1 = orderLine("p-1", 0, 100, 1);
    back1.id = QStringLiteral("r1");
    back1.markingCodes = std::vector<QString>{"MC-2"};
    auto back2 = orderLine("p-1", 0, 100, 3);
    back2.id = QStringLiteral("r2");
    auto ret = openOrder("ret-1", {back1, back2}, QStringLiteral("RETURN"));
    // This link is how the payment finds the sale whose lines it has to update.
    ret.parentId = QStringLiteral("sale-1");
    // A return's total is negative, 4 × −100, while the payments below are given as positive 370 +
    // 30; the write flips their sign when it stores them.
    ret.orderDetail->totalPrice = -400;
    store.put(ret);

    auto balance = aPaymentType("balance", "Balance");
    PaymentTypeMap<double> payments;
    payments.insert({cashType(), 370});
    payments.insert({balance, 30});
    const qint64 sequence = store.storage->orderSequence();
    runSync(store.repo->makePayment(request("ret-1", payments, true, QStringLiteral("RETURN"))));

    const auto paid = store.order("ret-1");
    EXPECT_EQ(paid.orderDetail->orderPayments->at(0).paidAmount, -370.0);
    // The part paid to the customer's balance is kept in the order's own loyalty fields, negative
    // like the cash record.
    EXPECT_EQ(paid.orderDetail->withCashback, -30.0);
    EXPECT_EQ(paid.orderDetail->loyaltyPayment, -30.0);
    // Both returned lines go back to stock: 10 + 1 + 3.
    EXPECT_EQ(store.active("p-1"), 14);
    EXPECT_EQ(store.storage->orderSequence(), sequence);  // paying a return draws no number

    const auto lines = *store.order("sale-1").orderDetail->orderItems;
    ASSERT_EQ(lines.size(), 2u);
    // Both returned lines count: 4 units fill the first line (2) and then the second (2).
    EXPECT_EQ(lines[0].returnedMeasurementValue, 2.0);
    EXPECT_EQ(lines[1].returnedMeasurementValue, 2.0);
    ASSERT_TRUE(lines[0].markingCodeInfos);
    ASSERT_EQ(lines[0].markingCodeInfos->size(), 2u);
    EXPECT_EQ(lines[0].markingCodeInfos->at(0).markingCode, "MC-9");
    EXPECT_EQ(lines[0].markingCodeInfos->at(1).markingCode, "MC-2");
    EXPECT_EQ(lines[0].markingCodeInfos->at(1).returnedByOrderId, "ret-1");
}

// Paying a parked sale must empty only the inactive stock, because the active stock was already
// lowered when it was parked; taking it again would leave 6 instead of 8.
TEST_F(LocalWrite, postponedSaleAndKitsMoveTheRightStock) {
    // A parked sale: its quantity already sits in the inactive stock.
    store.put(stockedProduct("p-1", 8, 2));
    auto parked = openOrder("o-park", {orderLine("p-1", 2, 100)});
    parked.futureTime = QStringLiteral("2026-12-18 10:00:00");
    parked.parkStatus = QStringLiteral("parked");
    store.put(parked);
    // A kit of two: its component listed twice, the first row (3 per kit) counts.
    store.put(stockedProduct("c-1", 20));
    store.put(stockedProduct("kit", 5, 0, QStringLiteral("864c77c7-5407-45dc-8289-3162b71dc653"),
                             {ProductSetProductTableData{"kit", QString("c-1"), 3.0, std::nullopt},
                              ProductSetProductTableData{"kit", QString("c-1"), 5.0, std::nullopt}}));
    store.put(openOrder("o-kit", {orderLine("kit", 2, 100)}));

    // One map serves both requests, since each order comes to 2 × 100.
    PaymentTypeMap<double> payments;
    payments.insert({cashType(), 200});
    runSync(store.repo->makePayment(request("o-park", payments)));
    runSync(store.repo->makePayment(request("o-kit", payments)));

    EXPECT_EQ(store.order("o-park").parkStatus, "completed");
    EXPECT_EQ(store.active("p-1"), 8);
    EXPECT_EQ(store.inactive("p-1"), 0);
    EXPECT_EQ(store.active("kit"), 3);
    // Two kits use 2 × 3 components, so 20 becomes 14. Counting the second row instead would give
    // 10, and adding both rows would give 4.
    EXPECT_EQ(store.active("c-1"), 14);
}

// An order paid for a customer names that customer, as the back office's copy of it will: a
// return comes with its sale's customer id alone, and without the name the sales history would
// show the return nameless until the order came back from the server.
TEST_F(LocalWrite, anOrderPaidForACustomerNamesTheCustomer) {
    CustomerSnapshot known;
    known.id = QStringLiteral("cust-9");
    known.firstName = QStringLiteral("Dilshod");
    known.lastName = QStringLiteral("Rakhimov");
    known.phoneNumbers = QStringList{QStringLiteral("998931112233")};
    // The customer is stored on the till before any order is paid, because the name has to come
    // from there: the request carries only an id.
    runSync(store.db->dao<CustomerDao>().put(known));
    struct Case {
        const char* name;
        const char* customerId;
        std::optional<QString> storedName;  // a name the order already carries
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"a customer known only by id", "cust-9", std::nullopt, QStringLiteral("Dilshod Rakhimov")},
        {"a name the order carries stays", "cust-9", QStringLiteral("Dilshod R."), QStringLiteral("Dilshod R.")},
        {"a customer this till does not hold", "cust-404", std::nullopt, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("o-named-%1").arg(++n);
        store.put(stockedProduct(QStringLiteral("p-%1").arg(n), 10));
        OrderSnapshot open = openOrder(id, {orderLine(QStringLiteral("p-%1").arg(n), 1, 100)});
        // Only the name is filled in, so the second case can show that a name already on the order
        // wins over the stored customer's full name.
        if (c.storedName) open.orderDetail->customer = OrderCustomerRecord{std::nullopt, std::nullopt, c.storedName, {}, {}, {}};
        store.put(open);
        PaymentTypeMap<double> payments;
        payments.insert({cashType(), 100});
        auto r = request(id, payments);
        r.customerId = QString::fromLatin1(c.customerId);
        runSync(store.repo->makePayment(r));
        const OrderSnapshot paid = store.order(id);
        ASSERT_TRUE(paid.orderDetail);
        EXPECT_EQ(paid.orderDetail->customerId, QString::fromLatin1(c.customerId));
        // The order may have no customer record at all, as the unknown id allows; that counts as
        // having no name.
        const std::optional<QString> name = paid.orderDetail->customer ? paid.orderDetail->customer->name : std::nullopt;
        EXPECT_EQ(name, c.expected);
        // Phone numbers are compared only where the record was filled from the stored customer,
        // not where the order brought its own.
        if (c.expected && !c.storedName) {
            EXPECT_EQ(paid.orderDetail->customer->phoneNumbers, (std::vector<QString>{QStringLiteral("998931112233")}));
        }
    }
}
