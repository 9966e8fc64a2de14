#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include "core/services/localization/localization.h"
#include "shared/domain/payment_type_ids.h"
#include "payment/payment_store_fixture.h"

using namespace marvo;
using namespace marvo::test;

namespace {

struct PaymentWorld {
    PaymentStore store{QString(), 1500};
    FakeTypes types;
    FakeCashboxes cashboxes;
    std::unique_ptr<MakePaymentBloc> bloc;

    PaymentWorld() {
        store.put(stockedProduct("p-1", 10));
        store.put(openOrder("o-1", {orderLine("p-1", 2, 100)}));
        MakePaymentInputs in;
        in.totalPrice = 200;
        in.retailPrecision = 2;
        in.financesEnabled = true;
        in.companyName = QStringLiteral("Shop One");
        bloc = std::make_unique<MakePaymentBloc>(in, MakePaymentServices{*store.repo, types, cashboxes, nullptr});
        bloc->add(SelectPaymentEvent{cardType()});
        bloc->add(UpdatePaymentEvent{cardType(), 50});
        bloc->add(SelectPaymentEvent{cashType()});
    }
    DoMakePaymentEvent pay(bool sendEpos = true) {
        DoMakePaymentEvent e;
        e.order.orderId = QStringLiteral("o-1");
        e.order.orderNumber = QStringLiteral("N-o-1");
        e.order.items = {fiscalSaleLine(QStringLiteral("p-1"), 2, 100)};
        e.orderType = QStringLiteral("SALE");
        e.sendEpos = sendEpos;
        e.cashierName = QStringLiteral("Anna Karimova");
        e.nds = 12;
        e.inn = QStringLiteral("123456789");
        return e;
    }
    Progress settle(const DoMakePaymentEvent& e) {
        bloc->add(PaymentStatusEvent{Progress::initial, std::nullopt, std::nullopt});
        bloc->add(e);
        EXPECT_TRUE(waitUntil([&] {
            const auto s = bloc->state().makePaymentStatus;
            return s == Progress::success || s == Progress::failure;
        }, 10000));
        return bloc->state().makePaymentStatus;
    }
    // Exactly one of everything after the retries.
    void expectPaidOnce() {
        EXPECT_EQ(store.fiscal.receipts.size(), 1u);
        const auto paid = store.order("o-1");
        EXPECT_EQ(paid.isPaid, true);
        ASSERT_TRUE(paid.eposInfo);
        EXPECT_EQ(paid.eposInfo->receiptSeq, "45");
        EXPECT_EQ(paid.eposLogQty, 1.0);
        EXPECT_EQ(store.count("SELECT count(*) FROM outbound_operations WHERE deduplication_key = 'order:create:o-1'"), 1);
        EXPECT_EQ(store.count("SELECT count(*) FROM outbound_operations WHERE deduplication_key = 'epos:log:o-1'"), 1);
        EXPECT_EQ(store.active("p-1"), 8);
        EXPECT_FALSE(store.journal->find("o-1").has_value());
    }
};

struct Completion : ::testing::Test, PaymentWorld {};

// A sale's fiscal block as the fiscal module answered it.
EposInfoEntity fiscalisedSale() {
    EposInfoEntity fiscalised;
    fiscalised.terminalId = QStringLiteral("UZ170703100352");
    fiscalised.receiptSeq = QStringLiteral("45");
    fiscalised.fiscalSign = QStringLiteral("308472661524");
    fiscalised.dateTime = QStringLiteral("2026-12-17 14:00:00");
    return fiscalised;
}

MakePaymentInputs refundInputs(double total) {
    MakePaymentInputs in;
    in.totalPrice = total;
    in.retailPrecision = 2;
    in.isRefund = true;
    in.financesEnabled = true;
    return in;
}

// Stores the unpaid return "r-1" of `units` of p-1 at 100 from the sale "s-1".
void putReturnR1(PaymentStore& store, double units) {
    OrderSnapshot back = openOrder("r-1", {orderLine("p-1", 0, 100, units)}, QStringLiteral("RETURN"));
    back.parentId = QStringLiteral("s-1");
    back.orderDetail->totalPrice = -100 * units;
    store.put(back);
}

// The payment of the return "r-1" of `units` of p-1 at 100, fiscalised, of a sale whose fiscal
// block is `sale`.
DoMakePaymentEvent refundOfR1(double units, std::optional<EposInfoEntity> sale) {
    DoMakePaymentEvent e;
    e.order.orderId = QStringLiteral("r-1");
    e.order.orderNumber = QStringLiteral("N-r-1");
    e.orderType = QStringLiteral("RETURN");
    e.isRefund = true;
    e.sendEpos = true;
    e.eposInfo = std::move(sale);
    SaleOrderItemEntity line = fiscalSaleLine(QStringLiteral("p-1"), 0, 100);
    line.returnedMeasurementValue = Num(units);
    line.totalPrice = Num(100 * units);
    e.returnItems = {line};
    return e;
}

}  // namespace

TEST_F(Completion, fiscalisedSaleStoresTheReceiptWithTheOrder) {
    EXPECT_EQ(settle(pay()), Progress::success);
    ASSERT_EQ(store.fiscal.received.size(), 1u);
    const auto& sent = store.fiscal.received[0];
    EXPECT_EQ(sent["externalID"], "o-1");
    EXPECT_EQ(sent["method"], "sale");
    EXPECT_EQ(sent["companyName"], "Shop One");
    EXPECT_EQ(sent["params"]["receivedCash"], 15000);
    EXPECT_EQ(sent["params"]["receivedCard"], 5000);
    EXPECT_EQ(sent["params"]["items"][0]["price"], 20000);
    EXPECT_EQ(sent["params"]["items"][0]["vat"], 2142);
    expectPaidOnce();
    // Success is final: a further press sends and writes nothing.
    bloc->add(pay());
    EXPECT_EQ(store.fiscal.received.size(), 1u);
}

// Each marked unit goes to the fiscal module as its code, the group separator after a field of
// variable length included: the module reads the fields by it.
TEST_F(Completion, markingCodesReachTheFiscalModuleWithTheSeparatorsBetweenTheirFields) {
    const QString first = QStringLiteral("0104600000000017" "21AB'123\x1D" "93Ab1C");
    const QString second = QStringLiteral("0104600000000017" "21AB'1239\x1D" "3Ab1C");
    auto line = orderLine("p-1", 2, 100);
    line.markingCodes = std::vector<QString>{first, second};
    store.put(openOrder("o-1", {line}));
    DoMakePaymentEvent e = pay();
    e.order.items.front().markingCodes = std::vector<QString>{first, second};
    EXPECT_EQ(settle(e), Progress::success);
    ASSERT_EQ(store.fiscal.received.size(), 1u);
    const auto& items = store.fiscal.received[0]["params"]["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["label"], "0104600000000017" "21AB'123\x1D" "93Ab1C");
    EXPECT_EQ(items[1]["label"], "0104600000000017" "21AB'1239\x1D" "3Ab1C");
}

TEST_F(Completion, paymentsEditedWhileTheFiscalServiceIsAskedStoreWhatTheReceiptGot) {
    // The cashier types into the amount tiles while the fiscal service is being asked: the
    // screen's edits arrive between the receipt and the local write.
    store.client->setFaultPoint([this](const char* step) {
        if (QLatin1String(step) != QLatin1String("fiscal:before-send")) return;
        bloc->add(UpdatePaymentEvent{cashType(), 500});
        bloc->add(UpdatePaymentEvent{cardType(), 0});
    });
    DoMakePaymentEvent e = pay();
    e.payments = bloc->state().selectedPaymentTypes;  // as the screen freezes them on Pay
    EXPECT_EQ(settle(e), Progress::success);
    ASSERT_EQ(store.fiscal.received.size(), 1u);
    const auto& sent = store.fiscal.received[0]["params"];
    const auto paid = store.order("o-1");
    ASSERT_TRUE(paid.orderDetail && paid.orderDetail->orderPayments);
    double storedCash = 0, storedCard = 0;
    for (const auto& p : *paid.orderDetail->orderPayments) {
        const double net = p.paidAmount.value_or(0) - p.returnedAmount.value_or(0);
        (p.companyPaymentTypeId == QStringLiteral("pt-cash") ? storedCash : storedCard) += net;
    }
    EXPECT_EQ(sent["receivedCash"], 15000);
    EXPECT_EQ(sent["receivedCard"], 5000);
    EXPECT_DOUBLE_EQ(storedCash, 150);
    EXPECT_DOUBLE_EQ(storedCard, 50);
    // The screen's payments did not move while the payment ran.
    EXPECT_DOUBLE_EQ(bloc->state().payAmount, 200);
}

TEST_F(Completion, failureAfterTheFiscalAnswerThenRetryUsesTheJournalledReceipt) {
    int failures = 1;
    store.client->setFaultPoint([&failures](const char* step) {
        if (QLatin1String(step) == QLatin1String("write:before-commit") && failures-- > 0) throw std::runtime_error("disk full");
    });
    EXPECT_EQ(settle(pay()), Progress::failure);
    EXPECT_TRUE(bloc->state().errorMessage.contains("make payment error")) << bloc->state().errorMessage.toStdString();
    EXPECT_NE(store.order("o-1").isPaid, true);
    EXPECT_EQ(store.active("p-1"), 10);

    EXPECT_EQ(settle(pay()), Progress::success);
    EXPECT_EQ(store.fiscal.received.size(), 1u);  // looked up, not sent again
    expectPaidOnce();
}

TEST_F(Completion, lostOrLateFiscalAnswersNeverGiveASecondReceipt) {
    // A dropped connection is asked again at once under the same external id; an answer that
    // never comes in time is the cashier's to press again. Either way one receipt exists.
    struct Case {
        const char* name;
        FakeFiscalService::Fault fault;
        bool firstPressFails;
    };
    for (const auto& c : {Case{"dropped before registering", FakeFiscalService::Fault::dropBeforeRegistering, false},
                          Case{"answer lost after registering", FakeFiscalService::Fault::dropAfterRegistering, false},
                          Case{"no answer in time", FakeFiscalService::Fault::stallAfterRegistering, true}}) {
        SCOPED_TRACE(c.name);
        PaymentWorld fresh;
        fresh.store.fiscal.nextFault = c.fault;
        const Progress first = fresh.settle(fresh.pay());
        if (!c.firstPressFails) EXPECT_EQ(first, Progress::success) << "asked again under the same external id";
        if (c.firstPressFails) {
            EXPECT_EQ(first, Progress::failure);
            EXPECT_NE(fresh.store.order("o-1").isPaid, true);
            EXPECT_EQ(fresh.store.operations("o-1"), 0);
        }
        if (first == Progress::failure) {
            // The answer was lost: the cashier is told the sale may be registered, and the next
            // press fetches the receipt.
            EXPECT_EQ(fresh.bloc->state().errorMessage, l10n("MAKE_PAYMENT_FISCAL_IN_DOUBT"));
            EXPECT_EQ(fresh.settle(fresh.pay()), Progress::success);
        }
        EXPECT_GE(fresh.store.fiscal.received.size(), 2u);
        fresh.expectPaidOnce();
    }
}

// The stored paid order and the receipt the fake fiscal module registered under it say the same
// goods and money: the units of the lines, what they come to, the cash and the card.
void expectStoredAsRegistered(PaymentStore& store, const QString& orderId) {
    const nlohmann::ordered_json* receipt = nullptr;
    for (const auto& r : store.fiscal.receipts)
        if (r.value("externalID", std::string()) == orderId.toStdString()) receipt = &r;
    ASSERT_TRUE(receipt) << "no receipt registered for " << orderId.toStdString();
    const OrderSnapshot paid = store.order(orderId);
    ASSERT_EQ(paid.isPaid, true);
    ASSERT_TRUE(paid.eposInfo && paid.orderDetail && paid.orderDetail->orderItems && paid.orderDetail->orderPayments);
    EXPECT_EQ(paid.eposInfo->receiptSeq.value_or(QString()).toStdString(), (*receipt)["receiptSeq"].get<std::string>());
    qint64 units = 0, due = 0;
    for (const auto& item : (*receipt)["params"]["items"]) {
        units += item["amount"].get<qint64>();
        due += item["price"].get<qint64>() - item["discount"].get<qint64>();
    }
    double storedUnits = 0, cash = 0, card = 0;
    for (const auto& line : *paid.orderDetail->orderItems) storedUnits += line.measurementValue.value_or(0);
    for (const auto& p : *paid.orderDetail->orderPayments)
        (p.companyPaymentTypeId == QStringLiteral("pt-cash") ? cash : card) += p.paidAmount.value_or(0) - p.returnedAmount.value_or(0);
    EXPECT_EQ(units, qRound64(storedUnits * 1000)) << "units";
    EXPECT_EQ(due, qRound64(paid.orderDetail->totalPrice.value_or(0) * 100)) << "money";
    EXPECT_EQ((*receipt)["params"]["receivedCash"].get<qint64>(), qRound64(cash * 100)) << "cash";
    EXPECT_EQ((*receipt)["params"]["receivedCard"].get<qint64>(), qRound64(card * 100)) << "card";
}

// The payment of o-1 as `units` units of p-1 at 100, all in cash.
DoMakePaymentEvent inCash(PaymentWorld& world, double units) {
    DoMakePaymentEvent e = world.pay();
    e.order.items = {fiscalSaleLine(QStringLiteral("p-1"), units, 100)};
    PaymentTypeMap<double> cash;
    cash.insert({cashType(), 100 * units});
    e.payments = cash;
    return e;
}

// Another till sells the shelf down between the fiscal receipt of three units and the local
// write. The receipt is registered: the goods left with the customer, and the module keeps that
// receipt under the order whatever is sent for it later. The sale is stored as it registered, the
// cashier is told what the shelf lacked, and no later cheque of other content can take the
// receipt.
TEST_F(Completion, aShelfSoldDownAfterTheReceiptStoresTheSaleAsTheReceiptRegisteredIt) {
    store.put(stockedProduct("p-1", 3));
    store.put(openOrder("o-1", {orderLine("p-1", 3, 100)}));
    store.client->setFaultPoint([this](const char* step) {
        if (QLatin1String(step) == QLatin1String("fiscal:answered")) store.put(stockedProduct("p-1", 2));
    });
    std::vector<QString> notices;
    auto effects = bloc->listenEffects([&](const PaymentEffect& effect) {
        if (const auto* done = std::get_if<PaymentCompleted>(&effect)) notices.push_back(done->notice);
    });
    if (settle(inCash(*this, 3)) == Progress::failure) {
        // The cashier takes the unit the shelf lacks off the cheque and pays again.
        store.put(openOrder("o-1", {orderLine("p-1", 2, 100)}));
        settle(inCash(*this, 2));
    }
    EXPECT_EQ(bloc->state().makePaymentStatus, Progress::success) << bloc->state().errorMessage.toStdString();
    ASSERT_EQ(store.fiscal.receipts.size(), 1u);
    expectStoredAsRegistered(store, QStringLiteral("o-1"));
    EXPECT_EQ(store.active("p-1"), -1) << "three left the shop; the shelf's count was one short";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], Localization::text("MAKE_PAYMENT_SOLD_BEYOND_SHELF",
                                             {{"products", Localization::text("MAKE_PAYMENT_LEFT_OF_PRODUCT",
                                                                              {{"name", "Product p-1"}, {"left", "2"}})}}));
    EXPECT_FALSE(store.journal->find("o-1").has_value());
}

// A receipt registered (or maybe registered) for the order, and the payment's write failed for
// another reason: a cheque changed since is refused before the module is asked again, whether a
// receipt is asked for or not, and the restored cheque is stored with that receipt.
TEST_F(Completion, aChequeChangedAfterItsReceiptIsNeverStoredUnderIt) {
    struct Case {
        const char* name;
        bool answered;  // the module's answer came (else it was lost: the receipt may exist)
        bool sendEpos;  // the retry asks for a receipt
    };
    for (const Case& c : {Case{"registered, a receipt asked again", true, true},
                          Case{"registered, the box unticked", true, false},
                          Case{"maybe registered, a receipt asked again", false, true}}) {
        SCOPED_TRACE(c.name);
        PaymentWorld world;
        int failures = 1;
        if (c.answered) {
            world.store.client->setFaultPoint([&failures](const char* step) {
                if (QLatin1String(step) == QLatin1String("write:before-commit") && failures-- > 0)
                    throw std::runtime_error("disk full");
            });
        } else {
            world.store.fiscal.nextFault = FakeFiscalService::Fault::stallAfterRegistering;
        }
        ASSERT_EQ(world.settle(world.pay()), Progress::failure);
        ASSERT_EQ(world.store.fiscal.receipts.size(), 1u);
        const std::size_t asked = world.store.fiscal.received.size();

        // One unit instead of two, in cash.
        world.store.put(openOrder("o-1", {orderLine("p-1", 1, 100)}));
        DoMakePaymentEvent changed = inCash(world, 1);
        changed.sendEpos = c.sendEpos;
        EXPECT_EQ(world.settle(changed), Progress::failure);
        const char* refusal = c.answered ? "MAKE_PAYMENT_RECEIPT_REGISTERED_OTHERWISE" : "MAKE_PAYMENT_RECEIPT_MAYBE_REGISTERED_OTHERWISE";
        EXPECT_TRUE(world.bloc->state().errorMessage.contains(l10n(refusal))) << world.bloc->state().errorMessage.toStdString();
        EXPECT_NE(world.store.order("o-1").isPaid, true);
        EXPECT_EQ(world.store.fiscal.received.size(), asked) << "the module is not asked again";
        EXPECT_EQ(world.store.active("p-1"), 10);

        // Back to what the receipt says.
        world.store.put(openOrder("o-1", {orderLine("p-1", 2, 100)}));
        EXPECT_EQ(world.settle(world.pay()), Progress::success) << world.bloc->state().errorMessage.toStdString();
        world.expectPaidOnce();
        expectStoredAsRegistered(world.store, QStringLiteral("o-1"));
    }
}

// When the fiscal service cannot be asked (it is gone, it does not answer in time, or it answers
// without a verdict), the refusal the cashier reads is in the cashier's language throughout: the
// transport's own words never reach the screen. A request that went out and got no answer in
// time may have registered the sale: the cashier is told that, not that it was not registered.
TEST(FiscalFailures, reachTheCashierInTheCashiersLanguage) {
    struct Case {
        const char* name;
        std::function<void(PaymentWorld&)> arrange;
        const char* reason;  // inside "did not register"; null: the whole text is `inDoubt`
        const char* inDoubt = nullptr;
    };
    const Case cases[] = {
        {"the service is gone", [](PaymentWorld& w) { w.store.fiscal.stop(); }, "FISCAL_SERVICE_UNREACHABLE"},
        {"no answer in time", [](PaymentWorld& w) { w.store.fiscal.nextFault = FakeFiscalService::Fault::stallAfterRegistering; },
         nullptr, "MAKE_PAYMENT_FISCAL_IN_DOUBT"},
        {"an answer without its verdict", [](PaymentWorld& w) { w.store.fiscal.nextAnswer = Json{{"message", "ok?"}}; },
         "FISCAL_SERVICE_NO_VERDICT"},
    };
    const QString before = Localization::locale();
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        Localization::setLocale(locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + locale.toStdString());
            PaymentWorld w;
            c.arrange(w);
            ASSERT_EQ(w.settle(w.pay()), Progress::failure);
            const QString shown = w.bloc->state().errorMessage;
            const QString expected =
                c.inDoubt ? l10n(c.inDoubt) : Localization::text("MAKE_PAYMENT_EPOS_ERROR", {{"message", l10n(c.reason)}});
            EXPECT_EQ(shown.toStdString(), expected.toStdString());
            if (locale == QLatin1String("ru")) {
                EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << shown.toStdString();
            }
            EXPECT_NE(w.store.order("o-1").isPaid, true);
        }
    }
    Localization::setLocale(before);
}

TEST_F(Completion, refusalAndMissingFiscalCodesStoreNothing) {
    store.fiscal.nextAnswer = Json{{"error", true}, {"message", "Z-report is closed"}};
    EXPECT_EQ(settle(pay()), Progress::failure);
    EXPECT_EQ(bloc->state().errorMessage,
              Localization::text("MAKE_PAYMENT_EPOS_ERROR", {{"message", "Z-report is closed"}}));
    EXPECT_FALSE(store.journal->find("o-1").has_value());

    auto e = pay();
    e.order.items = {fiscalSaleLine(QStringLiteral("p-1"), 2, 100, false)};
    EXPECT_EQ(settle(e), Progress::failure);
    EXPECT_EQ(bloc->state().errorMessage, MakePaymentBloc::fiscalCodesError(e.order.items).value_or(QString()));
    EXPECT_TRUE(bloc->state().errorMessage.contains(QStringLiteral("Product p-1 (478p-1)"))) << bloc->state().errorMessage.toStdString();
    EXPECT_EQ(store.fiscal.received.size(), 1u);
    EXPECT_NE(store.order("o-1").isPaid, true);
    EXPECT_EQ(store.operations("o-1"), 0);

    // Another order type cannot be fiscalised: a failure, not an endless "in progress".
    e = pay();
    e.orderType = QStringLiteral("EXCHANGE");
    EXPECT_EQ(settle(e), Progress::failure);
    EXPECT_EQ(store.fiscal.received.size(), 1u);

    // Without a fiscal receipt the lines need no fiscal code.
    e = pay(false);
    e.order.items = {fiscalSaleLine(QStringLiteral("p-1"), 2, 100, false)};
    EXPECT_EQ(settle(e), Progress::success);
    EXPECT_EQ(store.order("o-1").eposLogQty, 0.0);
    EXPECT_EQ(store.count("SELECT count(*) FROM outbound_operations WHERE deduplication_key = 'epos:log:o-1'"), 0);
}

TEST_F(Completion, aDoublePressPaysOnce) {
    bloc->add(pay());
    bloc->add(pay());
    ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == Progress::success; }, 10000));
    EXPECT_EQ(store.fiscal.received.size(), 1u);
    expectPaidOnce();
}

TEST_F(Completion, debtGivenOnTheScreenIsStoredOnlyWithThePayment) {
    CustomerEntity customer;
    customer.id = QStringLiteral("cust-1");
    customer.firstName = QStringLiteral("Ali");
    bloc->add(SelectCustomerOnMakePaymentEvent{customer});
    CreatedDebtEntity debt;
    debt.orderId = QStringLiteral("o-1");
    debt.amount = 50;
    debt.customerId = QStringLiteral("cust-1");
    debt.repaymentDate = QStringLiteral("2026-12-20");
    bloc->add(AddDebtEvent{50, "", "o-1", "2026-12-20", debt});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debtActionStatus == Progress::success; }));
    ASSERT_TRUE(bloc->state().createdDebt);
    // Nothing is in the store yet: closing the screen now leaves no debt behind.
    EXPECT_FALSE(store.order("o-1").debt && store.order("o-1").debt->id);

    bloc->add(DeletePaymentEvent{cashType(), 150});
    bloc->add(SelectPaymentEvent{debtPayment(50)});
    bloc->add(SelectPaymentEvent{cashType()});
    EXPECT_EQ(settle(pay(false)), Progress::success);
    const auto paid = store.order("o-1");
    ASSERT_TRUE(paid.debt);
    EXPECT_EQ(paid.debt->id, bloc->state().createdDebt->id);
    EXPECT_EQ(paid.debt->amount, 50.0);
    EXPECT_EQ(store.count("SELECT count(*) FROM client_debts WHERE amount = 50"), 1);

    // A debt for an order that is not stored is refused.
    debt.orderId = QStringLiteral("ghost");
    bloc->add(AddDebtEvent{50, "", "ghost", "2026-12-20", debt});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debtActionStatus == Progress::failure; }));
    EXPECT_TRUE(bloc->state().errorMessage.contains("add debt error")) << bloc->state().errorMessage.toStdString();
}

// A refund goes through the fiscal module exactly when the sale it gives back did: a sale taken
// with "fiscalise" unticked leaves nothing for the module to refund against, whatever the
// payment screen's box says.
TEST(RefundFiscalisation, followsTheSaleItGivesBack) {
    const EposInfoEntity fiscalised = fiscalisedSale();
    struct Case {
        const char* name;
        std::optional<EposInfoEntity> sale;
        std::size_t refundsSent;
    };
    const Case cases[] = {
        {"the sale has a fiscal receipt", fiscalised, 1},
        {"the sale was paid unticked: its fiscal block is empty", EposInfoEntity{}, 0},
        {"the sale has no fiscal block", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentStore store{QString(), 1500};
        store.put(stockedProduct("p-1", 10));
        putReturnR1(store, 1);
        FakeTypes types;
        FakeCashboxes cashboxes;
        MakePaymentBloc bloc(refundInputs(100), MakePaymentServices{*store.repo, types, cashboxes, nullptr});
        bloc.add(SelectPaymentEvent{cashType()});
        bloc.add(refundOfR1(1, c.sale));  // the screen's box ticked as it was left
        ASSERT_TRUE(waitUntil([&] {
            const auto s = bloc.state().makePaymentStatus;
            return s == Progress::success || s == Progress::failure;
        }, 10000));
        EXPECT_EQ(bloc.state().makePaymentStatus, Progress::success) << bloc.state().errorMessage.toStdString();
        std::size_t refunds = 0;
        for (const auto& sent : store.fiscal.received)
            if (sent.value("method", std::string()) == "refund") ++refunds;
        EXPECT_EQ(refunds, c.refundsSent);
        EXPECT_EQ(store.fiscal.received.size(), c.refundsSent);
        const OrderSnapshot paid = store.order("r-1");
        EXPECT_EQ(paid.isPaid, true);
        EXPECT_EQ(paid.eposLogQty, c.refundsSent == 1 ? 1.0 : 0.0);
    }
}

// A registered fiscal receipt cannot be taken back: a refund the store's write would refuse (more
// than its sale has left, another return having been paid meanwhile) is refused before the fiscal
// service hears of it, and nothing is stored.
TEST(RefundFiscalisation, aRefundPastWhatItsSaleHasLeftRegistersNoReceipt) {
    const EposInfoEntity fiscalised = fiscalisedSale();
    PaymentStore store{QString(), 1500};
    store.put(stockedProduct("p-1", 10));
    OrderSnapshot sale = openOrder("s-1", {orderLine("p-1", 1, 100)});
    sale.isPaid = true;
    store.put(sale);
    putReturnR1(store, 2);
    FakeTypes types;
    FakeCashboxes cashboxes;
    MakePaymentBloc bloc(refundInputs(200), MakePaymentServices{*store.repo, types, cashboxes, nullptr});
    bloc.add(SelectPaymentEvent{cashType()});
    bloc.add(refundOfR1(2, fiscalised));
    ASSERT_TRUE(waitUntil([&] {
        const auto s = bloc.state().makePaymentStatus;
        return s == Progress::success || s == Progress::failure;
    }, 10000));
    EXPECT_EQ(bloc.state().makePaymentStatus, Progress::failure);
    EXPECT_TRUE(store.fiscal.received.empty()) << "a receipt was registered for a refund the store refuses";
    EXPECT_NE(store.order("r-1").isPaid, true);
    EXPECT_TRUE(bloc.state().errorMessage.contains(
        Localization::text(QStringLiteral("MAKE_PAYMENT_RETURN_EXCEEDS_SALE"), {}).left(12)))
        << bloc.state().errorMessage.toStdString();
}

// Whether a product has a fiscal code is one question for the sale, the refund and the receipt's
// lines: a field given no value, an empty or a blank one is no code and the payment is refused
// before the fiscal module hears of it; a code the receipt carries is the one that let it pass.
TEST(FiscalCodes, theSaleTheRefundAndTheReceiptAgreeOnWhatIsACode) {
    const auto fieldOf = [](const char* system, std::optional<QString> value) {
        CustomFieldEntity f;
        f.customFieldSystemName = QString::fromLatin1(system);
        f.customFieldValue = std::move(value);
        return f;
    };
    const QString code = QStringLiteral("10202001001000000");
    struct Case {
        const char* name;
        std::vector<CustomFieldEntity> fields;
        bool passes;
        std::optional<QString> classCode, packageCode;  // as the receipt's line carries them
    };
    const std::vector<Case> cases{
        {"no code field", {fieldOf("COLOUR", QStringLiteral("red"))}, false, {}, {}},
        {"a code field given no value", {fieldOf("CLASS_CODE", std::nullopt)}, false, {}, {}},
        {"an empty code", {fieldOf("CLASS_CODE", QString())}, false, {}, {}},
        {"a blank code", {fieldOf("CLASS_CODE", QStringLiteral("  "))}, false, {}, {}},
        {"a blank package code", {fieldOf("PACKAGE_CODE_OFD", QStringLiteral(" "))}, false, {}, {}},
        {"a code", {fieldOf("CLASS_CODE", code)}, true, code, {}},
        {"a code typed with blanks around it", {fieldOf("CLASS_CODE", QStringLiteral(" %1 ").arg(code))}, true, code, {}},
        {"an empty code before the code", {fieldOf("CLASS_CODE", QString()), fieldOf("CLASS_CODE", code)}, true, code, {}},
        {"a package code only", {fieldOf("PACKAGE_CODE_OFD", QStringLiteral("1509"))}, true, {}, QStringLiteral("1509")},
    };
    const auto sentItem = [](const PaymentStore& store) -> nlohmann::ordered_json {
        if (store.fiscal.received.size() != 1u) return {};
        return store.fiscal.received[0]["params"]["items"][0];
    };
    const auto codeOf = [](const nlohmann::ordered_json& item, const char* key) -> std::optional<QString> {
        if (!item.contains(key) || item[key].is_null()) return std::nullopt;
        return QString::fromStdString(item[key].get<std::string>());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sale, as the payment screen of either till completes it.
        PaymentWorld sale;
        auto e = sale.pay();
        e.order.items[0].product->customFields = c.fields;
        const Progress sold = sale.settle(e);
        EXPECT_EQ(sold, c.passes ? Progress::success : Progress::failure) << sale.bloc->state().errorMessage.toStdString();
        if (sold != Progress::failure) {
            const auto item = sentItem(sale.store);
            EXPECT_EQ(codeOf(item, "classCode"), c.classCode);
            EXPECT_EQ(codeOf(item, "packageCode"), c.packageCode);
        } else {
            EXPECT_EQ(sale.bloc->state().paymentFailure, PaymentFailure::missingFiscalCodes);
            EXPECT_TRUE(sale.bloc->state().errorMessage.contains(QStringLiteral("Product p-1 (478p-1)")))
                << sale.bloc->state().errorMessage.toStdString();
            EXPECT_TRUE(sale.store.fiscal.received.empty());
            EXPECT_NE(sale.store.order("o-1").isPaid, true);
        }

        // The refund of a fiscalised sale of the same product.
        PaymentStore store{QString(), 1500};
        store.put(stockedProduct("p-1", 10));
        putReturnR1(store, 1);
        FakeTypes types;
        FakeCashboxes cashboxes;
        MakePaymentBloc bloc(refundInputs(100), MakePaymentServices{*store.repo, types, cashboxes, nullptr});
        bloc.add(SelectPaymentEvent{cashType()});
        auto refund = refundOfR1(1, fiscalisedSale());
        refund.returnItems[0].product->customFields = c.fields;
        bloc.add(refund);
        ASSERT_TRUE(waitUntil([&] {
            const auto s = bloc.state().makePaymentStatus;
            return s == Progress::success || s == Progress::failure;
        }, 10000));
        EXPECT_EQ(bloc.state().makePaymentStatus, c.passes ? Progress::success : Progress::failure);
        EXPECT_EQ(store.fiscal.received.size(), c.passes ? 1u : 0u);
        if (store.fiscal.received.size() == 1u) EXPECT_EQ(codeOf(sentItem(store), "classCode"), c.classCode);
        EXPECT_EQ(store.order("r-1").isPaid == true, c.passes);
    }
}
