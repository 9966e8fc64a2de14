/*
 * Drives the quick sale through a QuickSaleWorld and checks the open cheques, their lines and the
 * orders stored behind them. Events go to the world's bloc, lines or discounts; settle() lets them
 * run before the state is read, while addProduct can be followed by a read at once. Refusals do
 * not show in the state alone: they arrive as effects, which pile up until a test clears them, and
 * errors() reads the errors among them. A cheque is tied to its order by chequeId, the key into
 * w.orders.rows.
 */
#include <gtest/gtest.h>

#include "quick_sale/quick_sale_fixture.h"

namespace marvo::test {
namespace {

// Takes the cheque by value, so the caller's copy stays without a customer.
GroceryChequeEntity withCustomer(GroceryChequeEntity cheque) {
    cheque.customer.id = QStringLiteral("c-1");
    return cheque;
}

// Opening the world already makes one cheque and one order. Creating while that cheque is empty
// adds neither, so the order count keeps step with the cheques: 1 at first, 3 at the end.
TEST(QuickSaleCheques, anEmptyLastChequeIsReusedAndAnyContentMakesANewOne) {
    QuickSaleWorld w;
    w.open();
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    EXPECT_EQ(w.state().cheques.size(), 1U);
    EXPECT_EQ(w.orders.created, 1);

    // Only a customer, or only a cheque discount, is content.
    const auto first = w.active();
    // The create event is queued before the replacement has settled. It yields a second cheque
    // because events run in the order they were added, so the customer is already in place.
    w.bloc->add(GroceryReplaceChequeEvent{first.chequeId, withCustomer(first)});
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    EXPECT_EQ(w.state().cheques.size(), 2U);
    EXPECT_EQ(w.state().activeChequeIndex, 1);
    // The discount event names no cheque; it lands on the active one, which is the cheque just
    // created.
    w.discounts->add(GroceryChequeDiscountEvent{5, DiscountType::percent});
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    EXPECT_EQ(w.state().cheques.size(), 3U);
    EXPECT_EQ(w.orders.created, 3);
}

TEST(QuickSaleCheques, deletingNamesItsChequeAndTakesItsOpenOrderAlong) {
    QuickSaleWorld w;
    w.open();
    // Each round puts a product in the active cheque first, otherwise the create event would reuse
    // the empty one. The result is two filled cheques and an empty third.
    for (int i = 0; i < 2; ++i) {
        w.addProduct(goods(QStringLiteral("p%1").arg(i), 10));
        w.bloc->add(GroceryCreateChequeEvent{});
        w.settle();
    }
    ASSERT_EQ(w.state().cheques.size(), 3U);
    // The ids are copied up front because positions shift with each deletion, while an id keeps
    // naming the same cheque.
    const auto ids = std::vector{w.state().cheques[0].chequeId, w.state().cheques[1].chequeId, w.state().cheques[2].chequeId};
    ASSERT_EQ(w.state().activeChequeIndex, 2);

    // The third is active; deleting the first leaves the third active, now at 1.
    w.bloc->add(GroceryDeleteChequeEvent{ids[0], false});
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 2U);
    EXPECT_EQ(w.active().chequeId, ids[2]);
    EXPECT_FALSE(w.orders.rows.contains(ids[0]));

    // A paid order stays with its deleted cheque; deleting the active last one activates the one before.
    w.orders.rows[ids[2]].paid = true;
    w.bloc->add(GroceryDeleteChequeEvent{ids[2], true});
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 1U);
    EXPECT_EQ(w.active().chequeId, ids[1]);
    EXPECT_TRUE(w.orders.rows.contains(ids[2]));

    // The only cheque is replaced by a fresh one with a new order.
    w.bloc->add(GroceryDeleteChequeEvent{ids[1], false});
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 1U);
    EXPECT_TRUE(w.active().isEmptyCart());
    EXPECT_NE(w.active().chequeId, ids[1]);
    EXPECT_FALSE(w.orders.rows.contains(ids[1]));

    // A cheque that is not open changes nothing.
    const auto before = w.state();
    w.bloc->add(GroceryDeleteChequeEvent{QStringLiteral("nope"), false});
    w.settle();
    EXPECT_EQ(w.state(), before);
}

// Deleting the only cheque needs a new order for its replacement, so it fails just as creating
// does. The old order must still be there afterwards, which means it may not be removed before the
// new one exists. Two equal errors in a row are both reported, not merged.
TEST(QuickSaleCheques, aFailedOrderCreationKeepsTheChequesAndSaysSoEachTime) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));
    const auto before = w.state().cheques;
    w.orders.failCreate = true;
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    w.bloc->add(GroceryDeleteChequeEvent{before[0].chequeId, false});
    w.settle();
    EXPECT_EQ(w.state().cheques, before);
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::orderCannotCreate, GroceryError::orderCannotCreate}));
    EXPECT_TRUE(w.orders.rows.contains(before[0].chequeId));
}

TEST(QuickSaleCheques, switchingOutOfRangeDoesNothing) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    const auto before = w.state();
    // With two cheques open the valid positions are 0 and 1, so 2 is the first one past the end.
    for (int index : {-1, 2, 7}) w.bloc->add(GrocerySwitchChequeEvent{index});
    w.settle();
    EXPECT_EQ(w.state(), before);
    w.bloc->add(GrocerySwitchChequeEvent{0});
    w.settle();
    EXPECT_EQ(w.state().activeChequeIndex, 0);
}

TEST(QuickSaleCheques, theSalePagesLaterContextReplacesTheOneItOpenedWith) {
    QuickSaleWorld w;
    w.open();
    auto context = w.context;
    context.user->currentCashboxId = QStringLiteral("cashbox-B");
    context.shop.name = QStringLiteral("Second shop");
    w.contexts.add(context);
    // Without a line the create event would reuse the first cheque, and no order would be made
    // under the new cash box.
    w.addProduct(goods("milk", 10));
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    EXPECT_EQ(w.state().shop.name, QStringLiteral("Second shop"));
    EXPECT_EQ(w.orders.rows[w.active().chequeId].cashboxId, QStringLiteral("cashbox-B"));
}

// The line is built with a cart quantity of 0; what comes back sits in returnedMeasurementValue
// and the total is negative. One piece of tea at 3000 gives -3000.
SaleOrderItemEntity returnLine(const QString& id, double price, double quantity) {
    auto line = grocery_stock::toCartLine(goods(id, 0, price), quantity, 0, false);
    line.returnedMeasurementValue = Num(quantity);
    line.totalPrice = Num(-price * quantity);
    return line;
}

// The order type follows saleType, not the content: the postponed row holds the same lines and
// returns as the exchange, yet becomes POSTPONE. Sale lines and return lines end up together in
// one order row.
TEST(QuickSaleCheques, theActiveChequeBecomesAnOrderOfItsKind) {
    struct Case {
        const char* what;
        bool lines;
        bool returns;
        ChequeSaleType type;
        const char* orderType;
    };
    const std::vector<Case> cases{
        {"lines only", true, false, ChequeSaleType::sale, "SALE"},
        {"lines and returns", true, true, ChequeSaleType::exchange, "EXCHANGE"},
        {"returns only", false, true, ChequeSaleType::returnSale, "RETURN"},
        {"postponed", true, true, ChequeSaleType::postponeSale, "POSTPONE"},
    };
    for (const auto& c : cases) {
        QuickSaleWorld w;
        w.open();
        auto cheque = w.active();
        if (c.lines) {
            auto line = grocery_stock::toCartLine(goods("milk", 10, 10000), 10, 2, false);
            line.freePrice = true;
            line.freePriceValue = Num(12500);
            cheque.items = {line};
        }
        if (c.returns) cheque.returnItems = {returnLine("tea", 3000, 1)};
        cheque.saleType = c.type;
        cheque.note = QStringLiteral("note");
        w.bloc->add(GroceryReplaceChequeEvent{cheque.chequeId, cheque});
        w.settle();
        const auto order = runSync(w.bloc->currentOrder(QStringLiteral("cashbox-A"), QStringLiteral("Till 1")));
        ASSERT_TRUE(order.has_value()) << c.what;
        EXPECT_EQ(order->orderType, QString::fromLatin1(c.orderType)) << c.what;
        EXPECT_EQ(order->comment, QStringLiteral("note"));
        const auto& row = w.orders.rows[cheque.chequeId];
        EXPECT_EQ(row.lines.size(), (c.lines ? 1U : 0U) + (c.returns ? 1U : 0U)) << c.what;
        if (c.lines) {
            // The order gets the free price 12500, not the list price 10000.
            EXPECT_EQ(row.lines[0].price, Num(12500)) << c.what;
        }
        // Sale lines add 2 x 12500 = 25000 and the return takes off 3000, so the exchange comes to
        // 22000 and returns alone to -3000.
        const double expected = (c.lines ? 25000.0 : 0.0) - (c.returns ? 3000.0 : 0.0);
        EXPECT_DOUBLE_EQ(order->totalPrice->toDouble(), expected) << c.what;
    }
}

// Erasing the row stands for an order that has disappeared. For a plain sale a new order is made,
// the cheque takes over its id and keeps its items. With a return line the call gives nullopt and
// an error, and the cheque stays as it was.
TEST(QuickSaleCheques, aVanishedOrderIsMadeAgainOnlyForAPlainSale) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10), 2);
    const auto cheque = w.active();
    w.orders.rows.erase(cheque.chequeId);
    const auto order = runSync(w.bloc->currentOrder(QStringLiteral("cashbox-A"), QString()));
    // The call has returned, but the cheque's switch to the new id is read from the state, so
    // pending events must run first.
    w.settle();
    ASSERT_TRUE(order.has_value());
    EXPECT_NE(order->orderId, cheque.chequeId);
    EXPECT_EQ(w.active().chequeId, *order->orderId);
    EXPECT_EQ(w.active().items, cheque.items);

    auto returning = w.active();
    returning.returnItems = {returnLine("tea", 3000, 1)};
    returning.saleType = ChequeSaleType::exchange;
    w.bloc->add(GroceryReplaceChequeEvent{returning.chequeId, returning});
    w.settle();
    w.orders.rows.erase(returning.chequeId);
    // Drops earlier effects so that the error list below holds just the refused second attempt.
    w.effects.clear();
    EXPECT_EQ(runSync(w.bloc->currentOrder(QStringLiteral("cashbox-A"), QString())), std::nullopt);
    w.settle();
    EXPECT_EQ(w.errors(), std::vector{GroceryError::orderCannotUpdate});
    EXPECT_EQ(w.active(), returning);
}

// Stock 5, shared: one cheque holds 3, another 2.
TEST(QuickSaleLines, theShopsStockIsSharedByEveryOpenCheque) {
    QuickSaleWorld w;
    w.open();
    const auto milk = goods("milk", 5);
    w.addProduct(milk, 3);
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    w.addProduct(milk, 2);
    w.effects.clear();
    w.addProduct(milk);
    ASSERT_EQ(w.effects.size(), 1U);
    // A reference into w.effects, so it has to be used before later events add to that list.
    const auto& raised = std::get<GroceryErrorRaised>(w.effects[0]);
    EXPECT_EQ(raised.error, GroceryError::quantityExceeded);
    EXPECT_EQ(raised.product, milk);
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 2);

    w.bloc->add(GrocerySwitchChequeEvent{0});
    w.lines->add(GroceryIncrementQuantityEvent{QStringLiteral("milk")});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 3);
    // Effects were not cleared after the first refusal, so the list holds both: the add on the
    // second cheque and the increment on the first.
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::quantityExceeded, GroceryError::quantityExceeded}));
    EXPECT_EQ(w.state().quantityErrorProducts, (std::map<QString, bool>{{QStringLiteral("milk"), true}}));

    // A quantity beyond the stock is cut to it; one that came with marking codes is not taken.
    const QString cheque = w.active().chequeId;
    // The limit for this cheque is 5 less the 2 held by the other, so 3. It already holds 3, which
    // is why the refused and the cut update both read 3; the final update to 1 shows that a
    // smaller quantity is taken as given.
    w.lines->add(GroceryUpdateQuantityEvent{cheque, QStringLiteral("milk"), 7, false, std::nullopt, std::vector<QString>{"c1"}});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 3);
    w.lines->add(GroceryUpdateQuantityEvent{cheque, QStringLiteral("milk"), 7, false, std::nullopt, std::nullopt});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 3);
    w.lines->add(GroceryUpdateQuantityEvent{cheque, QStringLiteral("milk"), 1, false, std::nullopt, std::nullopt});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 1);
}

// Adding more than the stock puts no line in the cheque at all, where a quantity update is cut to
// the limit. The limit itself is allowed: exactly 1.2 of 1.2 goes in.
TEST(QuickSaleLines, aWeighedQuantityIsHeldToTheStockToo) {
    QuickSaleWorld w;
    w.open();
    auto cheese = goods("cheese", 1.2);
    cheese.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("кг"), QStringLiteral("0.001")};
    w.addProduct(cheese, 5);  // a scale code of 5 kg
    EXPECT_TRUE(w.active().items.empty());
    EXPECT_EQ(w.errors(), std::vector{GroceryError::quantityExceeded});
    w.addProduct(cheese, 1.2);
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "cheese"), 1.2);
}

// The second addition is the one under test. Weight adds as given, 1.2 + 0.35 = 1.55, while a
// service and a kit go up by 1 and ignore the value. For the oil 2 + 1 would pass the stock of
// 2.5, so the line stops at 2.5 without an error.
TEST(QuickSaleLines, additionsOntoALineByKind) {
    struct Case {
        const char* what;
        SaleProductEntity product;
        double first;
        std::optional<double> byValue;
        bool negativeAllowed;
        double expected;
    };
    auto service = goods("cut", 0);
    service.productTypeId = QString::fromLatin1(kServiceProductTypeId);
    auto kit = goods("box", 0);
    kit.productTypeId = QString::fromLatin1(kSetProductTypeId);
    const std::vector<Case> cases{
        {"weighed goods add their weight", goods("rice", 10), 1.2, 0.35, false, 1.55},
        {"pieces add one", goods("soap", 10), 2, std::nullopt, false, 3},
        {"a service adds one whatever the weight", service, 1, 0.35, false, 2},
        {"a kit adds one", kit, 1, 3, false, 2},
        {"negative balances let stock 0 sell", goods("air", 0), 1, std::nullopt, true, 2},
        {"less than one unit left fills up to the stock", goods("oil", 2.5), 2, std::nullopt, false, 2.5},
    };
    for (const auto& c : cases) {
        QuickSaleWorld w;
        // Set before open(), so the setting is in place when the sale starts.
        if (c.negativeAllowed) w.set(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));
        w.open();
        w.addProduct(c.product, c.first);
        // Pushes the tested line off the top, so that finding it first again proves it moved.
        w.addProduct(goods("other", 10));
        w.addProduct(c.product, c.byValue);
        EXPECT_DOUBLE_EQ(quantityOf(w.active(), *c.product.id), c.expected) << c.what;
        EXPECT_EQ(w.active().items[0].id, c.product.id) << c.what << ": the line moves to the top";
        EXPECT_EQ(w.state().selectedItemIndex, 0);
        EXPECT_TRUE(w.errors().empty()) << c.what;
    }
}

// One is taken off only if something remains: 1.5 becomes 0.5, but 0.4 and 1 stay as they are.
// Removing a line is left to the delete event.
TEST(QuickSaleLines, loweringNeverReachesZero) {
    const std::vector<std::pair<double, double>> cases{{0.4, 0.4}, {1.5, 0.5}, {3, 2}, {1, 1}};
    for (const auto& [from, to] : cases) {
        QuickSaleWorld w;
        w.open();
        w.addProduct(goods("rice", 10), from);
        w.lines->add(GroceryDecrementQuantityEvent{QStringLiteral("rice")});
        w.settle();
        EXPECT_DOUBLE_EQ(quantityOf(w.active(), "rice"), to) << from;
    }
}

TEST(QuickSaleLines, countsKeepSixDecimalsAndSumsAsEntered) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("rice", 10));
    const QString cheque = w.active().chequeId;
    w.lines->add(GroceryUpdateQuantityEvent{cheque, QStringLiteral("rice"), 0.3333333333, false, std::nullopt, std::nullopt});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "rice"), 0.333333);
    // With the flag true and a sum given, the quantity keeps its full digits instead of being
    // rounded to 0.333333, and the sum is stored unrounded beside it.
    w.lines->add(GroceryUpdateQuantityEvent{cheque, QStringLiteral("rice"), 0.3333333333, true, 333.3333333, std::nullopt});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "rice"), 0.3333333333);
    EXPECT_EQ(w.active().items[0].enteredSum, Num(333.3333333));
}

// Updates name the cheque and the product id, not a position, so one that arrives after the line
// moved still finds it. If the line has been deleted, both an update and an increment leave the
// whole state unchanged instead of bringing it back.
TEST(QuickSaleLines, aResultForALineIsAppliedToThatLineWhereverItMoved) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));
    const QString cheque = w.active().chequeId;
    w.addProduct(goods("tea", 10));  // milk is now second
    w.lines->add(GroceryUpdateQuantityEvent{cheque, QStringLiteral("milk"), 4, false, std::nullopt, std::nullopt});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 4);
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "tea"), 1);

    // A result for a line that has gone is dropped.
    w.lines->add(GroceryDeleteLineEvent{cheque, QStringLiteral("milk")});
    w.settle();
    const auto before = w.state();
    w.lines->add(GroceryUpdateQuantityEvent{cheque, QStringLiteral("milk"), 2, false, std::nullopt, std::nullopt});
    w.lines->add(GroceryIncrementQuantityEvent{QStringLiteral("milk")});
    w.settle();
    EXPECT_EQ(w.state(), before);
}

TEST(QuickSaleLines, removingALineMovesTheSelectionUp) {
    QuickSaleWorld w;
    w.open();
    // New lines go on top, so adding c, b, a gives a, b, c with a selected.
    for (const char* id : {"c", "b", "a"}) w.addProduct(goods(id, 10));  // a, b, c
    const QString cheque = w.active().chequeId;
    w.lines->add(GroceryDeleteLineEvent{cheque, QStringLiteral("a")});
    w.settle();
    EXPECT_EQ(w.active().items[0].id, QStringLiteral("b"));
    EXPECT_EQ(w.state().selectedItemIndex, 0);
    w.lines->add(GrocerySelectNextLineEvent{});
    w.lines->add(GrocerySelectNextLineEvent{});  // no wrap-around
    w.settle();
    EXPECT_EQ(w.state().selectedItemIndex, 1);
    // The selected line is the last one here, so position 1 no longer exists and the selection
    // drops to 0.
    w.lines->add(GroceryDeleteLineEvent{cheque, QStringLiteral("c")});
    w.settle();
    EXPECT_EQ(w.state().selectedItemIndex, 0);
    w.lines->add(GrocerySelectPreviousLineEvent{});
    w.settle();
    EXPECT_EQ(w.state().selectedItemIndex, 0);
}

// Four line events, a cheque discount and an added product make six attempts, and each one raises
// postponeCannotEdit while the cheque stays equal to the copy.
TEST(QuickSaleLines, aPostponedChequeTakesNoLineChanges) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));
    auto cheque = w.active();
    cheque.saleType = ChequeSaleType::postponeSale;
    w.bloc->add(GroceryReplaceChequeEvent{cheque.chequeId, cheque});
    w.settle();
    w.effects.clear();
    w.lines->add(GroceryIncrementQuantityEvent{QStringLiteral("milk")});
    w.lines->add(GroceryDecrementQuantityEvent{QStringLiteral("milk")});
    w.lines->add(GroceryUpdateQuantityEvent{cheque.chequeId, QStringLiteral("milk"), 3, false, std::nullopt, std::nullopt});
    w.lines->add(GroceryDeleteLineEvent{cheque.chequeId, QStringLiteral("milk")});
    w.discounts->add(GroceryChequeDiscountEvent{10, DiscountType::percent});
    w.settle();
    w.addProduct(goods("tea", 10));
    EXPECT_EQ(w.active(), cheque);
    EXPECT_EQ(w.errors(), std::vector<GroceryError>(6, GroceryError::postponeCannotEdit));
    // Each refusal is told, numbered.
    std::vector<int> sequences;
    // The six errors are alike, so the sequence number is what tells them apart; a set of size 6
    // proves that no number repeats.
    for (const auto& e : w.effects) sequences.push_back(std::get<GroceryErrorRaised>(e).sequence);
    EXPECT_EQ(std::set<int>(sequences.begin(), sequences.end()).size(), 6U);
}

// The refusals have an order: while the parent counts as fully paid that error comes first,
// although canExchange is not set either. Clearing the first flag brings out cannotExchange, and
// setting canExchange lets the milk in.
TEST(QuickSaleLines, aReturnChequeTakesNewGoodsOnlyWhenItMayBecomeAnExchange) {
    QuickSaleWorld w;
    w.open();
    auto cheque = w.active();
    cheque.saleType = ChequeSaleType::returnSale;
    cheque.returnItems = {returnLine("tea", 3000, 1)};
    cheque.parentFullyPaidByMarvoPay = true;
    w.bloc->add(GroceryReplaceChequeEvent{cheque.chequeId, cheque});
    w.addProduct(goods("milk", 10));
    cheque.parentFullyPaidByMarvoPay = false;
    w.bloc->add(GroceryReplaceChequeEvent{cheque.chequeId, cheque});
    w.addProduct(goods("milk", 10));
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::marvoPayExchangeNotAllowed, GroceryError::cannotExchange}));
    cheque.canExchange = true;
    w.bloc->add(GroceryReplaceChequeEvent{cheque.chequeId, cheque});
    w.addProduct(goods("milk", 10));
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 1);
}

TEST(QuickSaleLines, markedGoodsAskForTheirCodesWhileTheFiscalModuleIsOn) {
    QuickSaleWorld w;
    w.open();
    auto vodka = goods("vodka", 10);
    vodka.isMarked = true;
    w.addProduct(vodka);  // fiscal module off, no earlier codes: at once
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "vodka"), 1);

    w.live.epos.add(true);
    w.effects.clear();
    w.addProduct(vodka);
    ASSERT_EQ(w.effects.size(), 1U);
    // Points into w.effects, so it must be read before the next clear().
    const auto* asked = std::get_if<GroceryMarkingRequested>(&w.effects[0]);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->chequeId, w.active().chequeId);
    // Asking for codes adds nothing yet: the quantity stays at 1 until an add event brings them.
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "vodka"), 1);

    auto weighed = goods("fish", 10);
    weighed.isMarked = true;
    weighed.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("кг"), QStringLiteral("0.001")};
    w.effects.clear();
    w.addProduct(weighed);
    EXPECT_EQ(w.errors(), std::vector{GroceryError::markingNotSupportedForScalable});

    // With the codes the line is added and carries them.
    w.lines->add(GroceryAddProductEvent{grocery_stock::toCartLine(vodka, 0, 1, false), false, std::nullopt,
                                       std::vector<QString>{"code-1"}});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "vodka"), 2);
    EXPECT_EQ(w.active().items[0].markingCodes, (std::vector<QString>{"code-1"}));
    // A line with codes is not raised by a key: each unit needs its own code.
    w.lines->add(GroceryIncrementQuantityEvent{QStringLiteral("vodka")});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "vodka"), 2);
}

}  // namespace
}  // namespace marvo::test
