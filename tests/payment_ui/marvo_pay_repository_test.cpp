/*
 * Exercises the payment repository against the fake back office and the local store: creating
 * invoices, reading their status, paying by a scanned wallet code, and keeping one pending row for
 * each order. Results come back as values, while failures arrive as exception types that tell a
 * refusal from an undecided payment. The later tests run reconcile, which goes through rows left
 * by an earlier run, compares order and invoice, and drops the rows that are settled. They fill
 * the store and the fake first, then check which rows and orders remain.
 */
#include <gtest/gtest.h>

#include "payment_ui_support.h"

namespace marvo::test {
namespace {

struct QrRepository : ::testing::Test, QrFixture {};

TEST_F(QrRepository, createInvoiceSendsTheRequestAndReturnsUuidAndAddress) {
    const auto invoice = runSync(repository->createInvoice(125000.5, QStringLiteral("o1"), QStringLiteral("s1"), true));
    EXPECT_EQ(invoice.uuid, QStringLiteral("inv-1"));
    EXPECT_EQ(invoice.checkoutUrl, QStringLiteral("https://pay.example/inv-1"));
    // The creation answer carries no status, so the field stays empty instead of taking a default.
    EXPECT_FALSE(invoice.status);
    const Json body = server.requests(QStringLiteral("/v1/marvo-pay/invoice")).at(0).json();
    EXPECT_EQ(body["order_id"], "o1");
    EXPECT_EQ(body["shop_id"], "s1");
    // Creation sends the amount in whole units with a fraction, whereas the status answer counts
    // coins: the same 125000.5 would be read back as 12500050.
    EXPECT_EQ(body["amount"], 125000.5);
    EXPECT_EQ(body["with_ofd"], true);
    EXPECT_EQ(body["skip_order_existance"], true);
}

TEST_F(QrRepository, anInvoiceAnswerWithoutUuidOrAddressIsAnError) {
    struct Case {
        const char* name;
        Json answer;
        const char* message;
    };
    // The uuid and the address must both be non-empty. A message from the server is preferred as
    // the error text, and "empty data" is used where there is none.
    const std::vector<Case> cases{
        {"empty uuid, server message", {{"data", {{"checkout_url", "u"}, {"uuid", ""}}}, {"error", {{"message", "shop blocked"}}}},
         "shop blocked"},
        {"empty address", {{"data", {{"checkout_url", ""}, {"uuid", "x"}}}}, "empty data"},
        {"no data", {{"status_code", 500}}, "empty data"},
    };
    for (const auto& c : cases) {
        // The handler stays installed after this round of the loop, so it keeps its own copy of
        // the answer.
        marvoPay.createInvoice = [answer = c.answer](const SeenRequest&) { return FakeReply::json(answer); };
        try {
            runSync(repository->createInvoice(5000, QStringLiteral("o"), QStringLiteral("s"), false));
            // Reached only when the call returned normally. ADD_FAILURE records the problem and
            // lets the remaining cases run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MarvoPayException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.name;
        }
    }
}

TEST_F(QrRepository, statusIsMappedFieldByFieldAndUnknownTextsAreUnknown) {
    // The status text is matched regardless of case, and "frozen" below, which has no mapping,
    // gives unknown instead of an error.
    marvoPay.addInvoice({QStringLiteral("a"), QStringLiteral("o1"), QStringLiteral("SUCCESS"), 12500050, true,
                         QStringLiteral("https://r")});
    marvoPay.addInvoice({QStringLiteral("b"), QStringLiteral("o2"), QStringLiteral("frozen"), 0, false, {}});
    const auto a = runSync(repository->getInvoiceStatus(QStringLiteral("a")));
    EXPECT_EQ(a.status, MarvoPayInvoiceStatus::success);
    EXPECT_EQ(a.amountCoins, 12500050);
    EXPECT_EQ(a.orderId, QStringLiteral("o1"));
    EXPECT_EQ(a.receiptUrl, QStringLiteral("https://r"));
    EXPECT_EQ(a.paymentSystem, QStringLiteral("payme"));
    EXPECT_EQ(a.withOfd, true);
    EXPECT_EQ(runSync(repository->getInvoiceStatus(QStringLiteral("b"))).status, MarvoPayInvoiceStatus::unknown);
}

// How a wallet-code payment ends, by the answer of the scan-pay call and the invoice re-check.
TEST_F(QrRepository, scanPayOutcomes) {
    // One value for each way scanPay can end: a normal return, or one of three exception types.
    enum class Expect { paid, refused, undecided, refusedWithDetails };
    struct Case {
        const char* name;
        FakeReply answer;
        const char* invoiceStatus;  // what the re-check reads
        Expect expect;
        const char* details = "";
    };
    // The timeout code sits inside data, not at the top level, and must be found there. A timeout
    // says nothing about the debit, so the invoice decides.
    const Json timeoutBody = {{"error", "x"}, {"data", {{"code", "ERROR_CALLBACK_TIMEOUT"}, {"details", "late"}}}};
    // Carries two different codes, an outer and an inner one, with details only inside: the outer
    // code classifies the refusal, and the inner details supply the text.
    const Json refusedBody = {{"code", "ERROR_CARD_BLOCKED"},
                              {"data", {{"code", "ERROR_OTHER"}, {"details", "card is blocked"}}}};
    // A clear refusal is final: the case with FAILED ends as refused although its invoice reads
    // success. Unclear answers lead to the re-check, where success means paid and progress means
    // undecided, so the cashier is not told that a payment failed when it may have gone through.
    const std::vector<Case> cases{
        {"success", FakeReply::json({{"status", "success"}}), "billing", Expect::paid},
        {"FAILED in capitals", FakeReply::json({{"status", "FAILED"}}), "success", Expect::refused},
        {"unknown text, invoice paid", FakeReply::json({{"status", "pending"}}), "success", Expect::paid},
        {"no status, invoice in progress", FakeReply::json(Json::object()), "progress", Expect::undecided},
        {"timeout nested in data, invoice in progress", FakeReply::json(timeoutBody, 502), "progress", Expect::undecided},
        {"timeout nested in data, invoice paid", FakeReply::json(timeoutBody, 502), "success", Expect::paid},
        {"other refusal: the outer code wins, details from inside", FakeReply::json(refusedBody, 400), "success",
         Expect::refusedWithDetails, "card is blocked"},
        // An empty refusal may be a proxy's, not the service's: the debit may have happened.
        {"refusal without a body is no verdict: the invoice is read", FakeReply{400, "", "text/plain", {}}, "success",
         Expect::paid},
    };
    for (const auto& c : cases) {
        marvoPay.addInvoice({QStringLiteral("i"), QStringLiteral("o"), QString::fromLatin1(c.invoiceStatus), 100, false, {}});
        marvoPay.scanPay = [answer = c.answer](const SeenRequest&) { return answer; };
        // Stays at paid when scanPay returns without throwing.
        Expect got = Expect::paid;
        QString details;
        // The two specific exceptions are caught before the general MarvoPayException, which
        // stands for a refusal with a text to show. Keep this order, so that the general handler
        // cannot take over the other outcomes.
        try {
            runSync(repository->scanPay(QStringLiteral("123456"), QStringLiteral("i")));
        } catch (const MarvoPayUndecidedException& e) {
            got = Expect::undecided;
            EXPECT_EQ(e.message(), QStringLiteral("MARVO_PAY_SCAN_ERROR_UNDECIDED"));
        } catch (const MarvoPayScanRefusedException&) {
            got = Expect::refused;
        } catch (const MarvoPayException& e) {
            got = Expect::refusedWithDetails;
            details = e.message();
        }
        EXPECT_EQ(got, c.expect) << c.name;
        EXPECT_EQ(details, QString::fromLatin1(c.details)) << c.name;
    }
    // The request of the first case. scanPay takes the code first and the invoice id second, and
    // this comparison would expose the two being swapped.
    const Json sent = server.requests(QStringLiteral("/v1/marvo-pay/invoice/scanpay")).at(0).json();
    EXPECT_EQ(sent, (Json{{"invoice_id", "i"}, {"code", "123456"}}));
}

TEST(ShopUnknownToProvider, onlyTheExactNestedShapeCounts) {
    const Json known = {{"data",
                         {{"error_code", 8007},
                          {"data", {{"status_code", 404}, {"error", {{"code", "ERROR_NOT_FOUND"}}}}}}}};
    EXPECT_TRUE(isShopUnknownToProvider(known));
    // Copies of the accepted body with one number changed: each level is checked, so neither a
    // matching outer code nor a matching inner status is enough.
    Json other = known;
    other["data"]["error_code"] = 8006;
    EXPECT_FALSE(isShopUnknownToProvider(other));
    // Holds the same three values without the nesting, which must not match.
    EXPECT_FALSE(isShopUnknownToProvider(
        {{"error_code", 8007}, {"status_code", 404}, {"error", {{"code", "ERROR_NOT_FOUND"}}}}));
    Json wrongInner = known;
    wrongInner["data"]["data"]["status_code"] = 500;
    EXPECT_FALSE(isShopUnknownToProvider(wrongInner));
    // An array around the right body and a null body both give false; the check must cope with any
    // kind of JSON value without throwing.
    EXPECT_FALSE(isShopUnknownToProvider(Json::array({known})));
    EXPECT_FALSE(isShopUnknownToProvider(nullptr));
}

TEST_F(QrRepository, registeringTwiceKeepsTheInvoiceOfTheFirstRow) {
    runSync(repository->registerPending(QStringLiteral("o1")));
    runSync(repository->attachInvoice(QStringLiteral("inv-9"), QStringLiteral("o1")));
    // The second registration finds the row and leaves it as it is. Overwriting it would lose
    // inv-9, and with it the way to learn whether that invoice was paid.
    runSync(repository->registerPending(QStringLiteral("o1")));
    EXPECT_EQ(runSync(repository->findPending(QStringLiteral("o1"))),
              (MarvoPayPendingPayment{QStringLiteral("o1"), QStringLiteral("inv-9")}));
    runSync(repository->unregisterPending(QStringLiteral("o1")));
    EXPECT_FALSE(runSync(repository->findPending(QStringLiteral("o1"))));
}

// Pending payments left by an earlier run, in each state, settled at start over the real store.
TEST_F(QrRepository, reconcileSettlesEachPendingStateAndNeverDeletesAnOrder) {
    // The flag marks the order as finalised. The fake is given no inv-paid, because the local
    // order alone settles this row.
    storeOrder(QStringLiteral("paid"), true);
    runSync(pending.upsert(QStringLiteral("inv-paid"), QStringLiteral("paid"), QStringLiteral("C1")));
    storeOrder(QStringLiteral("noinv"), false);  // the sheet opened, no invoice was ever made
    runSync(pending.insertIfAbsent(QStringLiteral("noinv"), QStringLiteral("C1")));
    storeOrder(QStringLiteral("prog"), false);
    marvoPay.addInvoice({QStringLiteral("inv-prog"), QStringLiteral("prog"), QStringLiteral("progress"), 100, false, {}});
    runSync(pending.upsert(QStringLiteral("inv-prog"), QStringLiteral("prog"), QStringLiteral("C1")));
    storeOrder(QStringLiteral("gone"), false);  // the back office never heard of the invoice (404)
    runSync(pending.upsert(QStringLiteral("inv-gone"), QStringLiteral("gone"), QStringLiteral("C1")));
    storeOrder(QStringLiteral("rev"), false);
    marvoPay.addInvoice({QStringLiteral("inv-rev"), QStringLiteral("rev"), QStringLiteral("revert"), 100, false, {}});
    runSync(pending.upsert(QStringLiteral("inv-rev"), QStringLiteral("rev"), QStringLiteral("C1")));
    // A row of another company is not this session's to settle.
    runSync(pending.insertIfAbsent(QStringLiteral("other"), QStringLiteral("C2")));

    // A payment in progress is a normal state and not a problem to report, so reconcile ends
    // without throwing even though one row stays.
    EXPECT_NO_THROW(runSync(repository->reconcile()));

    EXPECT_FALSE(hasPending(QStringLiteral("paid")));
    EXPECT_EQ(marvoPay.statusReads(QStringLiteral("inv-paid")), 0) << "a finalised order needs no server call";
    EXPECT_FALSE(hasPending(QStringLiteral("noinv")));
    // This invoice can still be paid, so its row is kept for a later run.
    EXPECT_TRUE(hasPending(QStringLiteral("prog")));
    EXPECT_FALSE(hasPending(QStringLiteral("gone")));
    EXPECT_FALSE(hasPending(QStringLiteral("rev")));
    EXPECT_TRUE(hasPending(QStringLiteral("other")));
    // A failed attempt leaves the cashier's sale in place: it is open (or parked) and can be paid
    // by other means.
    for (const char* id : {"paid", "noinv", "prog", "gone", "rev"})
        EXPECT_TRUE(orderStored(QString::fromLatin1(id))) << id;
}

TEST_F(QrRepository, reconcileOfflineKeepsEveryRowWithAnInvoiceWithoutAsking) {
    runSync(storage->setInternetConnection(false));
    storeOrder(QStringLiteral("a"), false);
    // The invoice is reverted on purpose: had the server been asked, the row would have been
    // removed, so its survival shows that the status was not read.
    marvoPay.addInvoice({QStringLiteral("inv-a"), QStringLiteral("a"), QStringLiteral("revert"), 100, false, {}});
    runSync(pending.upsert(QStringLiteral("inv-a"), QStringLiteral("a"), QStringLiteral("C1")));
    storeOrder(QStringLiteral("b"), false);
    runSync(pending.insertIfAbsent(QStringLiteral("b"), QStringLiteral("C1")));

    runSync(repository->reconcile());

    EXPECT_TRUE(hasPending(QStringLiteral("a")));
    EXPECT_EQ(marvoPay.statusReads(QStringLiteral("inv-a")), 0);
    // A row without an invoice needs no server to be settled, so it is removed offline too.
    EXPECT_FALSE(hasPending(QStringLiteral("b")));
    EXPECT_TRUE(orderStored(QStringLiteral("a")));
    EXPECT_TRUE(orderStored(QStringLiteral("b")));
}

TEST_F(QrRepository, reconcileFinishesEveryRowAndThrowsTheFirstProblem) {
    for (const char* id : {"x1", "x2"}) {
        const QString order = QString::fromLatin1(id);
        storeOrder(order, false);
        // The invoice is paid while the local order is not finalised. Reconcile cannot settle this
        // by itself and has to report it.
        marvoPay.addInvoice({QStringLiteral("inv-") + order, order, QStringLiteral("success"), 100, false, {}});
        runSync(pending.upsert(QStringLiteral("inv-") + order, order, QStringLiteral("C1")));
    }
    storeOrder(QStringLiteral("y"), false);
    // Added after the two problem rows, to show that an error does not end the run early.
    runSync(pending.insertIfAbsent(QStringLiteral("y"), QStringLiteral("C1")));
    try {
        runSync(repository->reconcile());
        ADD_FAILURE() << "a paid but unfinalised order must be reported";
    } catch (const MarvoPayException& e) {
        // The exception names x1, the first of the two problems, and is thrown only after all rows
        // have been handled.
        EXPECT_EQ(e.message(), QStringLiteral("reconcile: order x1 was paid but never finalised"));
    }
    // Both paid orders keep their rows. Dropping them would lose the only link between the
    // unfinished order and the money received.
    EXPECT_TRUE(hasPending(QStringLiteral("x1")));
    EXPECT_TRUE(hasPending(QStringLiteral("x2")));
    EXPECT_FALSE(hasPending(QStringLiteral("y"))) << "later rows are still settled";
}

}  // namespace
}  // namespace marvo::test
