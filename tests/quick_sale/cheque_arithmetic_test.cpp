/*
 * Checks cheque arithmetic on hand-built values, without events or storage. The discount tests
 * hand a cheque and a ChequeChange to applyChequeChange and read the cheque it returns: a cheque
 * discount is spread over the sale lines, and a discount on one line ends it. The totals tests
 * feed lines and cheques to grocery_totals. The stock tests give grocery_stock a list of open
 * cheques whose lines draw on the same product.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/quick_sale/domain/grocery_cheque.h"
#include "features/quick_sale/domain/grocery_totals.h"

namespace marvo {
namespace {

// totalPrice starts as price times quantity, and the discount, free-price and return fields stay
// untouched. Changing a field afterwards does not recompute the total, so tests that need another
// one write it themselves.
SaleOrderItemEntity line(const QString& id, double price, double quantity) {
    SaleOrderItemEntity l;
    l.id = id;
    l.price = Num(price);
    l.measurementValue = Num(quantity);
    l.totalPrice = Num(price * quantity);
    return l;
}

GroceryChequeEntity chequeOf(std::vector<SaleOrderItemEntity> items) {
    GroceryChequeEntity c;
    c.chequeId = QStringLiteral("order-1");
    c.items = std::move(items);
    return c;
}

double total(const SaleOrderItemEntity& l) { return valueOf(l.totalPrice); }
// What the number means depends on discountUnit: a percentage for percent, the unit price to
// charge for amount.
double discount(const SaleOrderItemEntity& l) { return valueOf(l.discountPercent); }

struct SpreadCase {
    DiscountType type;
    double value;
    double unitA, unitB;    // discountPercent of each line afterwards
    double totalA, totalB;  // totalPrice of each line afterwards
};

class ChequeDiscountSpread : public testing::TestWithParam<SpreadCase> {};

// Lines of 10 x 2 and 5 x 4: a base of 40.
TEST_P(ChequeDiscountSpread, spreadsOverTheLines) {
    const auto c = GetParam();
    ChequeChange change;
    change.discountType = c.type;
    change.discountValue = c.value;
    const auto out = applyChequeChange(chequeOf({line("a", 10, 2), line("b", 5, 4)}), change);
    EXPECT_EQ(out.discountType, c.type);
    EXPECT_DOUBLE_EQ(out.discountValue.toDouble(), c.value);
    EXPECT_DOUBLE_EQ(discount(out.items[0]), c.unitA);
    EXPECT_DOUBLE_EQ(discount(out.items[1]), c.unitB);
    EXPECT_DOUBLE_EQ(total(out.items[0]), c.totalA);
    EXPECT_DOUBLE_EQ(total(out.items[1]), c.totalB);
    EXPECT_EQ(out.items[0].discountUnit, discountTypeName(c.type));
    // The cheque total is the sum of the rounded lines, not the entered amount: for 26.666666 it
    // is 13.33334 + 13.33332 = 26.66666.
    EXPECT_DOUBLE_EQ(grocery_totals::chequeTotal(out), c.totalA + c.totalB);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChequeDiscountSpread,
    testing::Values(
        // The amount is the sum to charge: 30 of 40 is 25 % off.
        SpreadCase{DiscountType::amount, 30, 7.5, 3.75, 15, 15},
        SpreadCase{DiscountType::amount, 0, 0, 0, 0, 0},
        // Above the base total nothing comes off.
        SpreadCase{DiscountType::amount, 50, 10, 5, 20, 20},
        SpreadCase{DiscountType::percent, 25, 25, 25, 15, 15},
        // A third off: unit prices keep 5 decimals.
        SpreadCase{DiscountType::amount, 26.666666, 6.66667, 3.33333, 13.33334, 13.33332}));

// A return line passes through whole, its negative total included. On the other line the discount
// starts from the price 10, not from the free price 12: 10 % off leaves 9, where 12 would have
// left 10.8.
TEST(ChequeDiscount, leavesReturnLinesAndClearsFreePrices) {
    auto returned = line("r", 8, 1);
    returned.returnedMeasurementValue = Num(1);
    returned.totalPrice = Num(-8);
    auto free = line("f", 10, 1);
    free.freePrice = true;
    free.freePriceValue = Num(12);
    ChequeChange change;
    change.discountType = DiscountType::percent;
    change.discountValue = 10;
    const auto out = applyChequeChange(chequeOf({returned, free}), change);
    EXPECT_EQ(out.items[0], returned);
    EXPECT_EQ(out.items[1].freePrice, false);
    EXPECT_DOUBLE_EQ(valueOf(out.items[1].freePriceValue), 0);
    EXPECT_DOUBLE_EQ(total(out.items[1]), 9);
}

// Setting the type to none is itself a change, unlike leaving discountType unset, and it wipes the
// 50 % the first line carried. The line entered by sum gets its quantity back from that sum: 5000
// / 12500 = 0.4 replaces 0.5, so the total is 5000 and not 6250.
TEST(ChequeDiscount, removingItEndsLineDiscountsAndRestoresSumLines) {
    auto discounted = line("a", 10, 2);
    discounted.discountUnit = QStringLiteral("percent");
    discounted.discountPercent = Num(50);
    discounted.totalPrice = Num(10);
    auto bySum = line("s", 12500, 0.5);
    bySum.isSumInput = true;
    bySum.enteredSum = Num(5000);
    auto cheque = chequeOf({discounted, bySum});
    cheque.discountType = DiscountType::percent;
    cheque.discountValue = 10;
    ChequeChange change;
    change.discountType = DiscountType::none;
    change.discountValue = 0;
    const auto out = applyChequeChange(cheque, change);
    EXPECT_EQ(out.items[0].discountUnit, QStringLiteral("none"));
    EXPECT_DOUBLE_EQ(discount(out.items[0]), 0);
    EXPECT_DOUBLE_EQ(valueOf(out.items[1].measurementValue), 0.4);
    EXPECT_DOUBLE_EQ(total(out.items[1]), 5000);
}

// The 20 % first brings both lines to 16. A discount on the second line then resets the cheque's
// own to none and 0, and the first line returns to 10 x 2 = 20 with an empty unit text, not the
// text none that an explicit removal leaves.
TEST(ChequeDiscount, aLineDiscountEndsTheChequeDiscount) {
    auto cheque = chequeOf({line("a", 10, 2), line("b", 5, 4)});
    ChequeChange percent;
    percent.discountType = DiscountType::percent;
    percent.discountValue = 20;
    cheque = applyChequeChange(cheque, percent);
    auto changed = cheque.items[1];
    changed.discountUnit = QStringLiteral("amount");
    changed.discountPercent = Num(4);  // the unit price to charge
    ChequeChange lineChange;
    lineChange.discountChangedItem = changed;
    const auto out = applyChequeChange(cheque, lineChange);
    EXPECT_EQ(out.discountType, DiscountType::none);
    EXPECT_DOUBLE_EQ(out.discountValue.toDouble(), 0);
    EXPECT_DOUBLE_EQ(total(out.items[0]), 20);
    EXPECT_EQ(out.items[0].discountUnit, QString());
    // 4 x 4 = 16 equals what the 20 % gave (5 x 0.8 x 4), so the unit check below is what shows
    // that the line's own discount took over.
    EXPECT_DOUBLE_EQ(total(out.items[1]), 16);
    EXPECT_EQ(out.items[1].discountUnit, QStringLiteral("amount"));
}

// With no cheque discount to undo, the changed line alone is recomputed, 10 x 2 less 50 % = 10.
// The other comes back identical, its discountUnit still unset rather than empty.
TEST(ChequeDiscount, lineDiscountsWithoutAChequeDiscountCountEachLineOnItsOwn) {
    auto a = line("a", 10, 2);
    a.discountUnit = QStringLiteral("percent");
    a.discountPercent = Num(10);
    const auto plain = line("b", 5, 4);
    auto changed = a;
    changed.discountPercent = Num(50);
    ChequeChange change;
    change.discountChangedItem = changed;
    const auto out = applyChequeChange(chequeOf({a, plain}), change);
    EXPECT_DOUBLE_EQ(total(out.items[0]), 10);
    EXPECT_EQ(out.items[1], plain);
}

TEST(ChequeDiscount, withoutDiscountAChangeOfLinesKeepsThemAsGiven) {
    const auto cheque = chequeOf({line("a", 10, 2)});
    ChequeChange change;
    change.items = std::vector{line("a", 10, 3)};
    change.note = QStringLiteral("to the door");
    const auto out = applyChequeChange(cheque, change);
    EXPECT_DOUBLE_EQ(total(out.items[0]), 30);
    EXPECT_EQ(out.items[0].discountUnit, std::nullopt);
    EXPECT_EQ(out.note, QStringLiteral("to the door"));
}

// Two vocabularies, in upper and lower case, map to the same kinds. An unknown text such as fixed
// counts as none, just like a missing one, instead of failing.
TEST(ChequeDiscount, kindsReadFromTheirTexts) {
    const std::vector<std::pair<std::optional<QString>, DiscountType>> cases{
        {QStringLiteral("PERCENTAGE"), DiscountType::percent}, {QStringLiteral("percent"), DiscountType::percent},
        {QStringLiteral("CURRENCY"), DiscountType::amount},    {QStringLiteral("currency"), DiscountType::amount},
        {QStringLiteral("amount"), DiscountType::amount},      {QStringLiteral("none"), DiscountType::none},
        {QStringLiteral("fixed"), DiscountType::none},         {std::nullopt, DiscountType::none},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(discountTypeOf(text), kind) << text.value_or("(none)").toStdString();
}

// isEmptyCart looks beyond the lines: a customer id alone makes it false, and so does a discount
// type with no value set.
TEST(ChequeDiscount, aChequeWithOnlyAClientIsNotEmpty) {
    GroceryChequeEntity cheque;
    EXPECT_TRUE(cheque.isEmptyCart());
    cheque.customer.id = QStringLiteral("c-1");
    EXPECT_FALSE(cheque.isEmptyCart());
    GroceryChequeEntity discounted;
    discounted.discountType = DiscountType::percent;
    EXPECT_FALSE(discounted.isEmptyCart());
}

struct LineTotalCase {
    const char* what;
    SaleOrderItemEntity line;
    double total;
};

// Order decides when several rules fit: a discount beats an entered sum, so 12500 x 3 less 10 % =
// 33750 wins over 5000. Without the discount the sum wins over price times quantity, which would
// be 37500.
TEST(ChequeTotals, lineTotalsByTheFirstRuleThatApplies) {
    auto amount = line("a", 100, 2);
    amount.discountUnit = QStringLiteral("amount");
    amount.discountPercent = Num(80);
    auto percent = line("p", 100, 2);
    percent.discountUnit = QStringLiteral("PERCENTAGE");
    percent.discountPercent = Num(20);
    auto sum = line("s", 12500, 3);
    sum.isSumInput = true;
    sum.enteredSum = Num(5000);
    auto sumDiscounted = sum;
    sumDiscounted.discountUnit = QStringLiteral("percent");
    sumDiscounted.discountPercent = Num(10);
    auto free = line("f", 10000, 2);
    free.freePrice = true;
    free.freePriceValue = Num(12500);
    // freePrice stays true with no value behind it; the line then falls back to 10000 x 2 = 20000
    // instead of counting as 0.
    auto freeWithout = free;
    freeWithout.freePriceValue = std::nullopt;
    SaleOrderItemEntity empty;
    const std::vector<LineTotalCase> cases{
        {"amount is the unit price to charge", amount, 160},
        {"percent off the price", percent, 160},
        {"an entered sum without discount", sum, 5000},
        {"an entered sum with a discount counts by the discount", sumDiscounted, 33750},
        {"a free price", free, 25000},
        {"a free price without value", freeWithout, 20000},
        {"nothing given", empty, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(grocery_totals::lineTotal(c.line), c.total) << c.what;
}

// Return lines carry negative totals, yet returnItemsTotal reports a positive 6000.
// totalWithoutDiscount leaves them out: 20 + 20 = 40.
TEST(ChequeTotals, returnsDebtAndPercentages) {
    auto cheque = chequeOf({line("a", 10, 2), line("b", 5, 4)});
    auto returned = line("r", 3000, 2);
    returned.returnedMeasurementValue = Num(2);
    returned.totalPrice = Num(-6000);
    cheque.returnItems = {returned};
    EXPECT_DOUBLE_EQ(grocery_totals::returnItemsTotal(cheque), 6000);
    EXPECT_DOUBLE_EQ(grocery_totals::returnedQuantity(cheque), 2);
    EXPECT_DOUBLE_EQ(grocery_totals::totalWithoutDiscount(cheque), 40);
    EXPECT_FALSE(grocery_totals::hasDiscount(cheque));
    EXPECT_DOUBLE_EQ(grocery_totals::returnItemsTotal(chequeOf({})), 0);

    // A base of zero or less yields 0, so there is no division by zero; 200 down to 150 is 50 /
    // 200 = 25 %.
    EXPECT_DOUBLE_EQ(grocery_totals::percentageOff(0, 5), 0);
    EXPECT_DOUBLE_EQ(grocery_totals::percentageOff(-5, 5), 0);
    EXPECT_DOUBLE_EQ(grocery_totals::percentageOff(200, 150), 25);

    cheque.debtAmount = Num(300000);
    // A negative second argument counts by its size, here 120000 of a 300000 debt. Zero or a
    // positive one gives the whole debt, even when it is larger, as 450000 is.
    EXPECT_DOUBLE_EQ(grocery_totals::debtAmountForCheque(cheque, -120000), 120000);
    EXPECT_DOUBLE_EQ(grocery_totals::debtAmountForCheque(cheque, 450000), 300000);
    EXPECT_DOUBLE_EQ(grocery_totals::debtAmountForCheque(cheque, 0), 300000);
}

SaleProductEntity product(const QString& id, double stock, const char* type = "goods") {
    SaleProductEntity p;
    p.id = id;
    p.totalActiveMeasurementValue = Num(stock);
    p.productTypeId = QString::fromLatin1(type);
    p.retailPrice = Num(1000);
    return p;
}

// Stock 5 less the 3 and 2 in the two carts leaves 0, which already counts as exceeded unless the
// last argument is true. maxQuantityOf subtracts the other cheque's 2 but not the line's own 3, so
// that line may hold up to 5 - 2 = 3.
TEST(SharedStock, everyOpenChequeCountsAgainstTheShopsStock) {
    const auto milk = product("milk", 5);
    auto first = chequeOf({grocery_stock::toCartLine(milk, 5, 3, false)});
    auto second = chequeOf({grocery_stock::toCartLine(milk, 2, 2, false)});
    const std::vector cheques{first, second};
    EXPECT_DOUBLE_EQ(grocery_stock::availableAfterCart(cheques, milk), 0);
    EXPECT_TRUE(grocery_stock::isStockExceeded(cheques, milk, false));
    EXPECT_FALSE(grocery_stock::isStockExceeded(cheques, milk, true));
    EXPECT_DOUBLE_EQ(*grocery_stock::maxQuantityOf(cheques, first.items[0], false), 3);

    // Return lines hold no stock.
    auto withReturn = chequeOf({});
    withReturn.returnItems = {grocery_stock::toCartLine(milk, 5, 4, false)};
    EXPECT_DOUBLE_EQ(grocery_stock::availableAfterCart({withReturn}, milk), 5);

    const auto service = product("cut", 0, kServiceProductTypeId);
    const auto kit = product("kit", 0, kSetProductTypeId);
    // For a service -1 stands for no stock limit and must not be read as a quantity. For a kit
    // maxQuantityOf returns nullopt, so a caller has to test the result before dereferencing it.
    EXPECT_DOUBLE_EQ(grocery_stock::availableAfterCart({}, service), -1);
    EXPECT_FALSE(grocery_stock::isStockExceeded({}, service, false));
    EXPECT_FALSE(grocery_stock::isStockExceeded({}, kit, false));
    EXPECT_EQ(grocery_stock::maxQuantityOf({}, grocery_stock::toCartLine(kit, 0, 1, false), false), std::nullopt);
}

// Asking for the wholesale price is not enough: a price of 0 counts as not set, so the line falls
// back to retail 1000 and usedWholesalePrice says false.
TEST(SharedStock, cartLinesTakeTheWholesalePriceOnlyWhenSet) {
    auto p = product("tea", 10);
    p.wholesalePrice = Num(800);
    const auto wholesale = grocery_stock::toCartLine(p, 10, 1, true);
    EXPECT_EQ(wholesale.price, Num(800));
    EXPECT_EQ(wholesale.usedWholesalePrice, true);
    EXPECT_EQ(wholesale.id, p.id);
    p.wholesalePrice = Num(0);
    const auto retail = grocery_stock::toCartLine(p, 10, 1, true);
    EXPECT_EQ(retail.price, Num(1000));
    EXPECT_EQ(retail.usedWholesalePrice, false);
    EXPECT_EQ(retail.freePriceValue, Num(1000));
}

}  // namespace
}  // namespace marvo
