// The controller in virtual time over arranged services: returns and exchange, event modes,
// the bounded refreshes and the failure paths that end in a state the screen can show.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "sale_controller_fixture.h"

namespace sale_controller_flows_test {

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

// The case tables below use nullptr for "none" and test for it before calling this: a null pointer
// would only give a null string, so the case would no longer mean that nothing is stored or set.
QString s(const char* text) { return QString::fromUtf8(text); }

// A line as the services give it back for a return. soldTotal is what the returned units were sold
// for and is passed in, not worked out here, so callers must keep it in step with the rest: 3
// units at 100 with 10 % off are 270, one such unit is 90.
OrderItemEntity returnedLine(const char* product, double price, double returned, std::optional<double> discountPercent,
                             double soldTotal) {
    OrderItemEntity line;
    line.productId = s(product);
    line.price = Num(price);
    // The line sells nothing: its quantity stands in returnedMeasurementValue alone.
    line.measurementValue = Num(0);
    line.returnedMeasurementValue = Num(returned);
    // Without a discount both fields stay at their defaults, so the unit and the percent are set
    // together or not at all.
    if (discountPercent) {
        line.discountUnit = s("PERCENTAGE");
        line.discountPercent = Num(*discountPercent);
    }
    line.totalPrice = Num(soldTotal);
    return line;
}

// The sale that goods are returned from. Its debt is what the returnable amount is counted
// against, so a test picks it together with services.returnedDebt.
OrderEntity parentOrder(double debt) {
    OrderEntity parent;
    parent.id = s("PARENT");
    parent.orderNumber = s("N-5");
    parent.debt = DebtEntity{};
    // The line before gives the debt a value first; the amount can't be written through an empty
    // one.
    parent.debt->amount = Num(debt);
    return parent;
}

// Asks to return 3 units of P1 sold for 270, whatever the test. The lines that end up in the state
// come from services.writtenReturn, which is why a test can ask for P1 here and then find two
// returned products; arrange writtenReturn before sending this event.
ReturnOrderEvent returnOf(const OrderEntity& parent) {
    OrderItemEntity chosen;
    chosen.productId = s("P1");
    chosen.measurementValue = Num(3);
    chosen.totalPrice = Num(270);
    return ReturnOrderEvent{s("CB1"), s("S1"), {chosen}, parent, {}};
}

// The receipt the controller leaves when another takes its place (a cleared sale, the return held
// over it, a restored postponed sale, the page going): an empty sale is handed to the till to give
// its number on, and a return or an exchange, which the till gives back unless it was paid; a sale
// with lines is not.
TEST(SaleControllerReturn, anEmptySaleAndAReturnAreLeftToBeGivenBack) {
    // leave makes the controller give up the receipt O1, and left holds the ids the till must then
    // have been handed, in that order and with no others.
    struct Case {
        const char* name;
        bool withLine;
        std::function<void(FakeSale&)> leave;
        std::vector<QString> left;
    };
    // The restoring case captures this by reference, so it has to be declared before the table and
    // outlive the loop.
    OrderEntity parked;
    parked.id = s("P-9");
    parked.orderType = s("SALE");
    const Case cases[] = {
        {"cleared, empty", false, [](FakeSale& f) { f.act(ClearStateEvent{}); }, {s("O1")}},
        {"cleared with a line", true, [](FakeSale& f) { f.act(ClearStateEvent{}); }, {}},
        {"a return held over it", false,
         [](FakeSale& f) {
             // The first clearing hands over the empty O1, and the return then opens as R1 over a
             // cleared state, which adds no entry of its own. The second clearing hands over R1,
             // hence O1 before R1.
             f.services.writtenReturn = {s("R1"), s("N-8"), s("RETURN"), {returnedLine("P1", 100, 1, std::nullopt, 100)}};
             f.act(ClearStateEvent{});
             f.returnAct(returnOf(parentOrder(100)));
             // The return goes: until it is paid it holds its units from the sale's return list,
             // so it is left for the till to judge.
             f.act(ClearStateEvent{});
         },
         {s("O1"), s("R1")}},
        {"an exchange held over it", false,
         [](FakeSale& f) {
             // A return into which goods were scanned: it holds the sale's units as a return does.
             f.services.writtenReturn = {s("R1"), s("N-8"), s("EXCHANGE"), {returnedLine("P1", 100, 1, std::nullopt, 100)}};
             // The same steps as for the plain return; only the type of the written order differs,
             // so this case shows that EXCHANGE is treated as RETURN is.
             f.act(ClearStateEvent{});
             f.returnAct(returnOf(parentOrder(100)));
             f.act(ClearStateEvent{});
         },
         {s("O1"), s("R1")}},
        {"a postponed sale restored over it", false, [&](FakeSale& f) { f.returnAct(SetPostponeOrder{parked, std::nullopt, true}); },
         {s("O1")}},
        {"the page goes", false, [](FakeSale& f) { f.bloc->leave(); }, {s("O1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case: services.left adds up over a controller's life, and entries
        // from one case would spoil the comparison in the next.
        FakeSale sale;
        if (c.withLine) {
            // A draft with a line taken back into the cart.
            OrderEntity draft;
            draft.id = s("O1");
            draft.orderType = s("SALE");
            OrderDetailEntity detail;
            OrderItemEntity line;
            line.id = s("L1");
            line.productId = s("P1");
            line.measurementValue = Num(1);
            line.price = Num(100);
            line.totalPrice = Num(100);
            detail.orderItems = std::vector{line};
            draft.orderDetail = detail;
            sale.returnAct(SetPostponeOrder{draft, std::nullopt, false});
            // Guards the case itself: if the line didn't reach the cart, this would be an empty
            // sale and the empty list expected below would be wrong.
            ASSERT_FALSE(sale.state().order.items.empty());
        } else {
            // The id has to be in the arranged cart before the event, as the new order takes it
            // from there.
            sale.services.cart.orderId = s("O1");
            sale.act(CreateOrderEvent{s("CB1"), s("S1"), s("H1")});
        }
        // Both ways of opening the sale must hold O1 by now, or the ids compared below would say
        // nothing about leaving it.
        ASSERT_EQ(sale.state().order.orderId, s("O1"));
        c.leave(sale);
        EXPECT_EQ(sale.services.left, c.left);
    }
}

// Refunds are counted from the sold totals and carry a minus sign, so goods added in an exchange
// can simply be summed with them. The test goes on from a return to an exchange and then to a
// smaller return on the same controller, so each step relies on the state the one before left.
TEST(SaleControllerReturn, refundsWhatEachReturnedLineWasSoldFor) {
    FakeSale sale;
    // P1: 3 units at 100 sold with 10 % off (270 paid); P2: 1 unit at 50 without a discount.
    sale.services.writtenReturn = {s("R1"), s("N-5"), s("RETURN"),
                                   {returnedLine("P1", 100, 3, 10, 270), returnedLine("P2", 50, 1, std::nullopt, 50)}};
    sale.services.returnedDebt = 200;
    sale.returnAct(returnOf(parentOrder(500)));

    EXPECT_EQ(sale.state().order.orderId, s("R1"));
    EXPECT_EQ(sale.state().order.orderType, s("RETURN"));
    // The two sold totals with the sign turned: -(270 + 50) = -320.
    EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), -320);
    ASSERT_EQ(sale.state().returnItems.size(), 2u);
    EXPECT_DOUBLE_EQ(sale.bloc->calculatePriceReturnItems(), -320) << "not the list price 3 x 100 + 50";
    // The parent's debt of 500 less the 200 given back.
    EXPECT_DOUBLE_EQ(sale.bloc->returnableDebtAmount(), 300);
    EXPECT_EQ(sale.bloc->availableAmounts().value(s("P1")), Num(3));
    EXPECT_TRUE(sale.state().canExchange);

    // Exchange: new goods go into the return order; the payment screen gets goods less refunds.
    sale.services.cart = sale.state().order;
    // Keeps the return order's own data, R1 among it, but no goods, so the 150 checked below comes
    // from the added item alone.
    sale.services.cart.items.clear();
    sale.act(AddItemEvent{s("X"), Num(1), Num(10), std::nullopt, true, Num(150), true, std::nullopt});
    EXPECT_DOUBLE_EQ(sale.bloc->calculatePriceItems(), 150);
    // 150 for the new goods less 320 refunded: the customer is still owed 170.
    EXPECT_DOUBLE_EQ(sale.bloc->calculatePriceItems() + sale.bloc->calculatePriceReturnItems(), -170);

    // Giving back one unit of P1 only refunds one discounted unit.
    sale.services.changedReturn = {{returnedLine("P1", 100, 1, 10, 90), returnedLine("P2", 50, 1, std::nullopt, 50)},
                                   std::nullopt};
    // Takes P1 down from 3 units to 1. The total follows the lines arranged in changedReturn: -(90
    // + 50) = -140, where the list price of P1 would have made it -150.
    sale.returnAct(PutReturnItemEvent{s("P1"), s("R1-P1"), Num(1)});
    EXPECT_DOUBLE_EQ(sale.bloc->calculatePriceReturnItems(), -140);
    EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), -140);
}

// Each row starts a return and then changes a quantity in it. Whether goods may be exchanged and
// whether the quantity may be changed are separate answers: a classified product on a fiscal
// cashbox forbids the first and allows the second, while payment through the QR service forbids
// both.
TEST(SaleControllerReturn, startsAndQuantityChangesByCase) {
    struct Case {
        const char* name;
        double parentDebt;
        double returnedDebt;
        bool marvoPaid;
        bool eposCashbox;
        const char* customField;  // value of a CLASS_CODE field on the returned product, nullptr: none
        bool writeFails;
        double returnable;
        bool canExchange;
        bool quantityChangeWritten;
        // Kept apart from an empty customField: there the field holds an empty string, here its
        // value is left unset, and neither may count as a class code.
        bool fieldWithoutValue = false;  // the CLASS_CODE field is there, given no value
    };
    // The returnable debt does not go below zero: with a debt of 500 and 600 given back the
    // expected amount is 0, not -100. In the row where writing fails, the last two columns are not
    // checked, since the loop ends that case early.
    const Case cases[] = {
        {"debt partly given back", 500, 200, false, false, nullptr, false, 300, true, true},
        {"debt fully given back", 500, 600, false, false, nullptr, false, 0, true, true},
        {"paid through the QR service", 0, 0, true, false, nullptr, false, 0, false, false},
        {"fiscal cashbox, classified product", 0, 0, false, true, "0101", false, 0, false, true},
        {"fiscal cashbox, empty class code", 0, 0, false, true, "", false, 0, true, true},
        {"fiscal cashbox, blank class code", 0, 0, false, true, "  ", false, 0, true, true},
        {"fiscal cashbox, class code given no value", 0, 0, false, true, "", false, 0, true, true, true},
        {"no fiscal module, classified product", 0, 0, false, false, "0101", false, 0, true, true},
        {"the return order cannot be written", 500, 0, false, false, nullptr, true, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSale sale;
        // The line is copied into writtenReturn further down, so the custom field has to be put on
        // it before that.
        auto line = returnedLine("P1", 100, 3, std::nullopt, 300);
        if (c.customField) {
            CustomFieldEntity field;
            field.customFieldSystemName = s("CLASS_CODE");
            if (!c.fieldWithoutValue) field.customFieldValue = s(c.customField);
            line.product.customFields = std::vector<CustomFieldEntity>{field};
        }
        sale.services.writtenReturn = {s("R1"), s("N-5"), s("RETURN"), {line}};
        sale.services.returnedDebt = c.returnedDebt;
        sale.services.marvoPaid = c.marvoPaid;
        if (c.writeFails) sale.services.failure[s("returnOrder")] = std::make_exception_ptr(DbException(s("disk full")));
        // The cashbox list and the user's current cashbox must both be arranged before the user is
        // loaded, and the user loaded before the return starts, because the exchange rule depends
        // on the cashbox in use.
        if (c.eposCashbox) {
            CashboxEntity box;
            box.id = s("CB1");
            box.ePos = Num(1);
            sale.services.cashboxes = {box};
            sale.services.user.currentCashboxId = s("CB1");
            sale.gateAct(GetUserSelfEvent{false});
        }
        // A customer is chosen first so that the failing row can show it being dropped; without
        // one, the check for an empty customer would pass whatever the controller did.
        CustomerEntity before;
        before.id = s("C1");
        sale.customerAct(SetCustomerEvent{before, false, std::nullopt, std::nullopt, std::nullopt});
        sale.returnAct(returnOf(parentOrder(c.parentDebt)));
        EXPECT_DOUBLE_EQ(sale.bloc->returnableDebtAmount(), c.returnable);
        // A return that can't be written leaves nothing half done: no lines, no customer, no
        // parent order and a total of 0. The returnable debt is 0 too, although the parent owes
        // 500. There is no return to change after that, so the case ends here.
        if (c.writeFails) {
            EXPECT_EQ(sale.state().orderActionStatus, RequestStatus::failure);
            EXPECT_TRUE(sale.state().returnItems.empty());
            EXPECT_EQ(sale.state().customer, CustomerEntity{});
            EXPECT_EQ(sale.state().returnOrder, OrderEntity{});
            EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), 0);
            continue;
        }
        EXPECT_EQ(sale.state().canExchange, c.canExchange);
        // Asks for 2 units instead of 3. Where only a full refund is allowed, the controller must
        // refuse before calling the service, so the call count is checked and not just the
        // message.
        sale.returnAct(PutReturnItemEvent{s("P1"), s("R1-P1"), Num(2)});
        EXPECT_EQ(sale.services.count("putReturnItem"), c.quantityChangeWritten ? 1 : 0);
        if (!c.quantityChangeWritten) {
            EXPECT_EQ(sale.state().orderActionStatus, RequestStatus::failure);
            EXPECT_EQ(sale.state().errorMessage, l10n("MARVO_PAY_REFUND_FULL_ONLY"));
        }
    }
}

// A would answer at 1000 ms; B starts at 500 ms and answers at 1500 ms. The checks fall at 1200
// ms, after A's time and before B's, and at 1700 ms, after both.
TEST(SaleControllerModes, aNewerGiftCardSearchCancelsTheEarlierOne) {
    FakeSale sale;
    sale.services.delay[s("searchGiftCard")] = 1000ms;
    // Attached before the first search, so a state added by the superseded answer would be seen
    // even if a later one replaced it.
    StateLog log(*sale.promotions);
    sale.promotions->add(SearchGiftCardEvent{s("A")});
    sale.time.advance(500ms);
    sale.promotions->add(SearchGiftCardEvent{s("B")});
    sale.time.advance(700ms);  // A's answer is due now: superseded, it adds nothing
    EXPECT_EQ(sale.promotions->state().giftCardStatus, RequestStatus::inProgress);
    sale.time.advance(500ms);  // B's answer: the card is applied (which this till refuses)
    EXPECT_EQ(sale.promotions->state().giftCardStatus, RequestStatus::failure);
    // Both searches did reach the service; what the newer one stops is the use of the earlier
    // answer.
    EXPECT_EQ(sale.services.count("searchGiftCard"), 2);
    int failures = 0;
    for (const auto& st : log.states) failures += st.giftCardStatus == RequestStatus::failure ? 1 : 0;
    EXPECT_EQ(failures, 1) << "only the latest search reaches the card step";
}

// Unlike the gift card search, the running call wins here and later requests are dropped, not
// queued. The first ends at 1000 ms and the count is taken at 1300 ms, by which time a queued
// request would have started and made it 2.
TEST(SaleControllerModes, aPaymentServicePrefetchWhileOneRunsIsDropped) {
    FakeSale sale;
    sale.services.delay[s("prefetchMarvoPayShops")] = 1000ms;
    sale.bloc->add(PrefetchMarvoPayShopsEvent{});
    sale.time.advance(300ms);
    sale.bloc->add(PrefetchMarvoPayShopsEvent{});
    sale.bloc->add(PrefetchMarvoPayShopsEvent{});
    sale.time.advance(1000ms);
    EXPECT_EQ(sale.services.count("prefetchMarvoPayShops"), 1);
    sale.bloc->add(PrefetchMarvoPayShopsEvent{});
    sale.time.advance(1000ms);
    EXPECT_EQ(sale.services.count("prefetchMarvoPayShops"), 2) << "once the first is done, a new one runs";
}

// A type can be cash in two ways: through its system id (paymentTypeId) or through the cash flag.
// id is only the label by which the tests tell which type was chosen.
PaymentTypeEntity cashType(const char* id, const char* system, bool active = true, bool hidden = false,
                           bool cashFlag = false) {
    PaymentTypeEntity t;
    t.id = s(id);
    t.paymentTypeId = s(system);
    t.isActive = active;
    t.dontShowInMakePayment = hidden;
    t.isCashPaymentType = cashFlag;
    return t;
}

// The request for CB1 is due at 1000 ms and the one for CB2 at 1500 ms. At 1100 ms there must be
// no cash type yet, as the type of the cashbox just left would otherwise show for a while; at 1600
// ms it is B.
TEST(SaleControllerModes, onlyTheLatestPaymentTypeRequestSetsTheCashType) {
    FakeSale sale;
    sale.services.delay[s("getCompanyPaymentTypes")] = 1000ms;
    sale.services.paymentTypes[s("CB1")] = {cashType("A", "00ed9cff-9576-432f-849b-7bbcc2fed640")};
    sale.services.paymentTypes[s("CB2")] = {cashType("B", "00ed9cff-9576-432f-849b-7bbcc2fed640")};
    sale.bloc->add(GetSalePaymentTypesEvent{s("CB1")});
    sale.time.advance(500ms);
    sale.bloc->add(GetSalePaymentTypesEvent{s("CB2")});
    sale.time.advance(600ms);
    EXPECT_FALSE(sale.state().cashPaymentType) << "the older answer lands nowhere";
    sale.time.advance(500ms);
    ASSERT_TRUE(sale.state().cashPaymentType);
    EXPECT_EQ(sale.state().cashPaymentType->id, s("B"));
}

// The choice is a static function of the list, so it needs no controller or services.
TEST(SaleControllerPayments, cashTypeChoice) {
    const char* system = "00ed9cff-9576-432f-849b-7bbcc2fed640";
    struct Case {
        const char* name;
        std::vector<PaymentTypeEntity> types;
        const char* chosen;
    };
    // An active, visible system cash type comes first wherever it stands in the list; failing
    // that, a cash-flagged type is taken. An excluded system type is passed over even when it is
    // active, visible and flagged as cash.
    const Case cases[] = {
        {"system cash wins over an earlier cash-flagged type",
         {cashType("F", "other", true, false, true), cashType("S", system)}, "S"},
        {"inactive system cash is passed over",
         {cashType("S", system, false), cashType("F", "other", true, false, true)}, "F"},
        {"hidden system cash is passed over",
         {cashType("S", system, true, true), cashType("F", "other", true, false, true)}, "F"},
        {"excluded system types never count",
         {cashType("E", "86eb2a13-0a4e-410f-8bfd-759427b11a80", true, false, true)}, nullptr},
        {"nothing eligible", {cashType("C", "card")}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = SaleBloc::resolveCashPaymentType(c.types);
        if (c.chosen) {
            ASSERT_TRUE(chosen);
            EXPECT_EQ(chosen->id, s(c.chosen));
        } else {
            EXPECT_FALSE(chosen);
        }
    }
}

// The synchronisation is made to take an hour, so only the refresh's own limit can end it. The
// checks stand one second before that limit and one second after it, and move with the constant if
// it changes.
TEST(SaleControllerRefresh, productSettingsRefreshIsBoundedAndKeepsTheLastSettings) {
    FakeSale sale;
    const DiscountLimitSettings held{true, 15, false, false, {}};
    sale.tell(TillSwitches{.discountLimitSettings = held});
    ErrorLog errors(*sale.bloc);
    sale.services.delay[s("runInboundSync")] = std::chrono::hours(1);  // the synchronisation never answers
    bool done = false;
    // The coroutine reaches its captures through this lambda object, so the lambda must have a
    // name and live until the coroutine ends; a temporary would be gone at its first suspension.
    auto refresh = [&]() -> QCoro::Task<> {
        auto running = sale.bloc->refreshProductSettings();
        co_await std::move(running);
        done = true;
    };
    startDetached(refresh(), s("test refresh"));
    sale.time.advance(SaleBloc::kProductSettingsRefreshLimit - 1s);
    EXPECT_FALSE(done);
    sale.time.advance(2s);
    EXPECT_TRUE(done) << "the refresh gives up at the transport's limit";
    // Giving up is reported once, under this label, and the limits held before stay in the state.
    EXPECT_EQ(errors.where, std::vector<QString>{s("product settings refresh")});
    EXPECT_EQ(sale.state().discountLimitSettings, held);
    sale.time.advance(std::chrono::hours(1));  // the abandoned synchronisation ends too
}

TEST(SaleControllerRefresh, refreshesDoNothingOfflineAndTheCompanyRefreshGivesUpAfterThreeSeconds) {
    FakeSale sale;
    runSync(sale.f.storage->setInternetConnection(false));
    // The outer optional tells whether the run has finished, the inner one is the answer of
    // refreshFinancesEnabled. So ASSERT_TRUE(finances) checks that it ended, and
    // EXPECT_FALSE(*finances) that it brought no answer: an answer of false would be a value and
    // fail the check.
    std::optional<std::optional<bool>> finances;
    // One refresh after the other: finances is set only if the product refresh ended as well.
    auto run = [&]() -> QCoro::Task<> {
        auto product = sale.bloc->refreshProductSettings();
        co_await std::move(product);
        auto company = sale.bloc->refreshFinancesEnabled();
        finances = co_await std::move(company);
    };
    startDetached(run(), s("offline refresh"));
    // No virtual time passes here, so offline both refreshes must end without waiting for any
    // limit.
    sale.time.flush();
    ASSERT_TRUE(finances);
    EXPECT_FALSE(*finances);
    EXPECT_EQ(sale.services.count("runInboundSync"), 0);

    runSync(sale.f.storage->setInternetConnection(true));
    sale.services.delay[s("runInboundSync")] = 5s;
    // Emptied so that the next ASSERT_TRUE can't pass on the offline result.
    finances.reset();
    auto slow = [&]() -> QCoro::Task<> {
        auto company = sale.bloc->refreshFinancesEnabled();
        finances = co_await std::move(company);
    };
    startDetached(slow(), s("slow refresh"));
    // Just past the three seconds and well short of the five the synchronisation takes, so the
    // refresh can have ended only by giving up.
    sale.time.advance(3100ms);
    ASSERT_TRUE(finances);
    EXPECT_FALSE(*finances);
    sale.time.advance(5s);  // the abandoned synchronisation ends too
}

// With discount limits on, a discount on the whole receipt is checked against price bases read
// from the database. The 5 % asked for is under the limit of 10, so the failed read is what stops
// it.
TEST(SaleControllerDiscounts, aFailedReceiptCheckBecomesAMessage) {
    FakeSale sale;
    SaleOrderItemEntity line;
    line.productId = s("P1");
    line.price = Num(100);
    line.measurementValue = Num(1);
    sale.services.cart.orderId = s("O1");
    sale.act(CreateOrderEvent{s("CB1"), s("S1"), s("H1")});  // the sale's order, as the page opens it
    sale.services.cart.items = {line};
    sale.act(AddItemEvent{s("P1"), Num(1), Num(5), std::nullopt, std::nullopt, std::nullopt, true, std::nullopt});
    sale.tell(TillSwitches{.discountLimitSettings = DiscountLimitSettings{true, 10, false, false, {}}});
    sale.services.failure[s("getPriceBases")] = std::make_exception_ptr(DbException(s("database is locked")));
    sale.act(SetTotalDiscountEvent{s("PERCENTAGE"), Num(5), true, ChequeDiscountTrigger::manual});
    EXPECT_EQ(sale.state().orderActionStatus, RequestStatus::failure);
    // Checked with contains, as the message may hold more than the database's own text.
    EXPECT_TRUE(sale.state().errorMessage.contains(s("database is locked"))) << sale.state().errorMessage.toStdString();
    EXPECT_FALSE(sale.state().hasTotalDiscount);
    // The check comes before the write: when it fails, the discount must neither reach the order
    // nor show in the state.
    EXPECT_EQ(sale.services.count("setTotalDiscount"), 0);
}

// The settings are read while the controller is built, so they must be stored before that.
// FakeSale builds its controller in its own constructor and leaves no moment for it, so the parts
// are put together by hand here.
TEST(SaleControllerState, initialStateFollowsTheStoredSettings) {
    struct Case {
        const char* wholesale;  // nullptr: not stored
        const char* unit;
        bool expectedWholesale;
        const char* expectedUnit;
    };
    // Only the text "true" switches wholesale on; "yes" counts as off. With no unit stored,
    // discounts start in percent.
    const Case cases[] = {
        {nullptr, nullptr, false, "PERCENTAGE"},
        {"true", "CURRENCY", true, "CURRENCY"},
        {"yes", nullptr, false, "PERCENTAGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wholesale ? c.wholesale : "absent");
        SaleFixture f;
        if (c.wholesale) runSync(f.kv->put(s("wholesale"), s(c.wholesale)));
        if (c.unit) runSync(f.kv->put(s("discountUnit"), s(c.unit)));
        VirtualTime time;
        FakeSaleServices services(time);
        SaleBloc bloc(SaleBloc::Inputs{services.lookups, services.orders, services.references, services.shift, *f.storage,
                                       *f.kv, false, false, &time});
        EXPECT_EQ(bloc.state().wholesaleSwitch, c.expectedWholesale);
        EXPECT_EQ(bloc.state().discountUnit, s(c.expectedUnit));
        // Known from the stored settings at once, while the user itself is still being loaded, as
        // the next check shows.
        EXPECT_EQ(bloc.state().userId, s("U1"));
        EXPECT_EQ(bloc.state().getUserSelfStatus, RequestStatus::inProgress);
    }
}

// The state takes the shop that is the loaded user's current one, and only those users who belong
// to it: U7 has S1 and is kept, U8 has just S2 and is left out.
TEST(SaleControllerState, shopsAndUsersFollowTheLoadedUser) {
    FakeSale sale;
    ShopEntity s1;
    s1.id = s("S1");
    s1.name = s("Main");
    ShopEntity s2;
    s2.id = s("S2");
    UserEntity here;
    here.id = s("U7");
    here.shops = {s1};
    UserEntity elsewhere;
    elsewhere.id = s("U8");
    elsewhere.shops = {s2};

    // Before the user is loaded nothing matches.
    sale.services.shopsStream.add({s1, s2});
    sale.services.usersStream.add({here, elsewhere});
    sale.time.flush();
    FakeSale::spin();
    EXPECT_EQ(sale.state().shop, ShopEntity{});
    EXPECT_TRUE(sale.state().users.empty());

    sale.services.user.currentShopId = s("S1");
    // The current shop must be arranged before this event. The shops and users are then sent
    // again, so that they arrive with a user to match them against.
    sale.gateAct(GetUserSelfEvent{true});
    sale.services.shopsStream.add({s1, s2});
    sale.services.usersStream.add({here, elsewhere});
    sale.time.flush();
    // A longer pause than the default, since the shop's name also has to reach the real settings
    // database before it is read below.
    FakeSale::spin(150);
    EXPECT_EQ(sale.state().shop, s1);
    EXPECT_EQ(sale.state().users, std::vector<UserEntity>{here});
    EXPECT_EQ(sale.f.kv->get(s("currentShopName")), s("Main"));
}

// Starts with finances off, so that the first company value is a change; the reload hangs on the
// change and not on the value arriving.
TEST(SaleControllerState, financesSwitchedOnReloadTheUserOnce) {
    FakeSale sale(false);
    CompanyEntity on;
    on.financesEnabled = true;
    sale.services.companyStream.add(on);
    sale.time.flush();
    FakeSale::spin();
    EXPECT_TRUE(sale.state().financesEnabled);
    EXPECT_EQ(sale.services.count("getUserSelf"), 1);
    sale.services.companyStream.add(on);
    sale.time.flush();
    FakeSale::spin();
    EXPECT_EQ(sale.services.count("getUserSelf"), 1) << "the same value again reloads nothing";
}

}  // namespace

namespace {

TEST(SaleControllerState, statusResetsCommentWholesaleAndClearing) {
    FakeSale sale;
    // A failed cart action leaves its status and message in the state.
    sale.services.failure[s("clearItems")] = std::make_exception_ptr(std::runtime_error("the store refused"));
    sale.act(ClearItemsEvent{s("O1")});
    // Removed at once, or later steps that clear the cart would fail as well.
    sale.services.failure.erase(s("clearItems"));
    EXPECT_EQ(sale.state().orderActionStatus, RequestStatus::failure);
    EXPECT_FALSE(sale.state().errorMessage.isEmpty());
    // Attached after the failure, so it records only what the next step adds, which must be
    // nothing.
    StateLog log(*sale.bloc);
    sale.tell(sale.state().cheques);
    EXPECT_TRUE(log.states.empty()) << "an equal state reaches nobody";

    sale.act(SetCommentEvent{s("gift wrap")});
    EXPECT_EQ(sale.state().order.comment, s("gift wrap"));
    sale.act(ChangeWholesaleSwitchEvent{true});
    EXPECT_TRUE(sale.state().wholesaleSwitch);
    // The write of "true" has to land before "false" is stored further down; if it came later,
    // clearing the sale could read the old value back.
    ASSERT_TRUE(waitUntil([&] { return sale.f.kv->get(s("wholesale")) == s("true"); }));

    // Clearing the sale keeps the user, reference data and flags, drops everything of this sale.
    UserEntity seller;
    seller.id = s("U2");
    sale.customerAct(SelectSellerEvent{seller, 1});
    // One of the flags that must outlive the clearing, set beside a seller and a discount that
    // must not.
    sale.tell(TillSwitches{.eposEnabled = true});
    sale.act(SetTotalDiscountEvent{s("PERCENTAGE"), Num(5), true, ChequeDiscountTrigger::manual});
    runSync(sale.f.storage->setWholesale(false));
    sale.act(ClearStateEvent{});
    // Compared with a default order, so the comment set above has to be gone too, along with
    // anything else the order held.
    EXPECT_EQ(sale.state().order, SaleOrderEntity{});
    EXPECT_TRUE(sale.state().sellers.empty());
    EXPECT_FALSE(sale.state().hasTotalDiscount);
    EXPECT_EQ(sale.state().orderActionStatus, RequestStatus::initial);
    EXPECT_EQ(sale.state().errorMessage, QString());
    EXPECT_FALSE(sale.state().wholesaleSwitch) << "read again from the settings";
    EXPECT_TRUE(sale.state().eposEnabled);
    EXPECT_TRUE(sale.state().canExchange);
    EXPECT_EQ(sale.state().userId, s("U1"));
}

}  // namespace

// The program's services derive the permission stream for each call (a map over the stored
// tree); the controller must keep it, or the permissions never arrive and the sale page stays
// on its loading view.
TEST(SaleControllerLocalData, permissionsFromADerivedStreamReachTheState) {
    FakeSale sale;
    PermissionEntity newSale;
    newSale.slug = QStringLiteral("order-new");
    newSale.isActive = true;
    sale.services.permissionsSource.add({{newSale.slug, newSale}});
    FakeSale::spin();
    // Stops the test on an empty map, where at() below would throw instead of reporting a plain
    // failure.
    ASSERT_EQ(sale.state().permissions.size(), 1u);
    EXPECT_TRUE(sale.state().permissions.at(QStringLiteral("order-new")).isActive);
}

// The settings arrive one stream value at a time in one kind of event: what it leaves empty stays
// as the state holds it, and limits given as none are none.
TEST(SaleControllerLocalData, aSettingsEventChangesOnlyWhatItCarries) {
    // Each tell names only some fields, and those left out stay empty, which means "no change" and
    // not "off". The second one carries gs1Enabled alone, and the first one's switch and limits
    // must both survive it.
    FakeSale sale;
    const DiscountLimitSettings limits{true, 10, false, false, {}};
    sale.tell(TillSwitches{.eposEnabled = true, .discountLimitSettings = limits});
    sale.tell(TillSwitches{.gs1Enabled = true});
    EXPECT_TRUE(sale.state().eposEnabled);
    EXPECT_TRUE(sale.state().gs1Enabled);
    EXPECT_EQ(sale.state().discountLimitSettings, limits);
    // An optional inside an optional: the field is present and its content is none, which removes
    // the limits. Leaving the field out, as the step before does, would keep them.
    sale.tell(TillSwitches{.discountLimitSettings = std::optional<DiscountLimitSettings>()});
    EXPECT_FALSE(sale.state().discountLimitSettings);
    EXPECT_TRUE(sale.state().eposEnabled);
}

}  // namespace sale_controller_flows_test
