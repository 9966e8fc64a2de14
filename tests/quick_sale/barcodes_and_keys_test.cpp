/*
 * Drives a quick sale with scanned codes, key presses and typed searches, and checks the cart, the
 * errors and the effects that come out. Each test fills the fake lookups of a QuickSaleWorld,
 * opens it, adds events to a controller and calls settle() before looking at the result, since
 * events are not finished when add() returns. The search tests also move a virtual clock, because
 * a search starts only after a pause in typing.
 */
#include <gtest/gtest.h>

#include <Qt>

#include "quick_sale/quick_sale_fixture.h"
#include "support/virtual_time.h"

namespace marvo::test {
namespace {

// Goods sold by the kilogram to three decimals, so a label's whole grams, such as 1250, fit the
// quantity exactly as 1.25.
SaleProductEntity weighed(const char* id, double stock) {
    auto p = goods(QString::fromLatin1(id), stock, 60000);
    p.isScalable = true;
    p.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("кг"), QStringLiteral("0.001")};
    return p;
}

TEST(QuickSaleBarcodes, scaleCodesByTheirLayout) {
    struct Case {
        const char* code;
        bool scalesOn;
        double quantity;  // -1: the weighed product is not added
    };
    // The first code reads as 20, then 00123 for the scale code, 01250 for the grams and 6 as the
    // check digit. With 21 in front the value is a count, so 00003 is 3 pieces. The check digit is
    // that of EAN-13: for the first code 12 + 3 × 4 = 24, which needs 6 to reach 30. The code with
    // scale code 0 has a correct check digit, so it is refused for the zero alone.
    const std::vector<Case> cases{
        {"2000123012506", true, 1.25},  // grams
        {"2100123000036", true, 3},     // pieces
        {"2000123012507", true, -1},    // a wrong check digit: a misread, not a scale code
        {"2000000012506", true, -1},    // scale code 0
        {"200012301250", true, -1},     // 12 digits
        {"20001230125A6", true, -1},    // a letter
        {"2000123012506", false, -1},   // the scales integration is off
    };
    for (const auto& c : cases) {
        QuickSaleWorld w;
        w.lookups.scales = c.scalesOn;
        w.lookups.byScaleCode[123] = weighed("cheese", 10);
        w.open();
        w.lines->add(GroceryAddByBarcodeEvent{QString::fromLatin1(c.code)});
        w.settle();
        // quantityOf gives -1 for a product that is not in the cart, so one comparison covers both
        // accepted and refused codes.
        EXPECT_DOUBLE_EQ(quantityOf(w.active(), "cheese"), c.quantity) << c.code;
        if (c.quantity < 0) {
            // A refused scale code ends like any barcode nobody knows, with exactly one error.
            EXPECT_EQ(w.errors(), std::vector{GroceryError::notExistingProduct}) << c.code;
        }
    }
}

TEST(QuickSaleBarcodes, aWeighedCodeBeyondTheStockIsRefused) {
    QuickSaleWorld w;
    w.lookups.byScaleCode[123] = weighed("cheese", 1.2);
    w.open();
    // The grams are 05000, against 1.2 kg in stock. The line is refused as a whole and not cut
    // down to what is left.
    w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("2000123050003")});  // 5 kg
    w.settle();
    EXPECT_TRUE(w.active().items.empty());
    EXPECT_EQ(w.errors(), std::vector{GroceryError::quantityExceeded});
}

TEST(QuickSaleBarcodes, hitsByStockAndChoice) {
    QuickSaleWorld w;
    // Five scans for five outcomes: one product, two in stock, one out of stock, two out of stock,
    // and a mix in which only "a" has stock.
    w.lookups.byBarcode["111"] = {goods("a", 5)};
    w.lookups.byBarcode["222"] = {goods("a", 5), goods("b", 5)};
    w.lookups.byBarcode["333"] = {goods("empty", 0)};
    w.lookups.byBarcode["444"] = {goods("e1", 0), goods("e2", 0)};
    w.lookups.byBarcode["555"] = {goods("a", 5), goods("e1", 0)};
    w.open();
    w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("111")});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "a"), 1);
    w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("555")});  // only one may be sold
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "a"), 2);
    w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("222")});
    w.settle();
    // Both products can be sold, so nothing is added and the cashier gets the list to choose from.
    EXPECT_EQ(w.state().productsWithSameBarcode->size(), 2U);
    w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("333")});  // the cart tells the stock
    w.settle();
    // With no stock on either side there is nothing to prefer, so the choice is offered again.
    w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("444")});
    w.settle();
    EXPECT_EQ(w.state().productsWithSameBarcode->size(), 2U);
    // The list gathers the errors of the whole test in order. The scans of 111 and 555 add none,
    // as each came down to one product that could be sold.
    EXPECT_EQ(w.errors(), (std::vector{GroceryError::duplicateProducts, GroceryError::quantityExceeded,
                                       GroceryError::duplicateProducts}));
}

TEST(QuickSaleBarcodes, aBlankCodeLooksNothingUp) {
    QuickSaleWorld w;
    w.open();
    // Spaces alone count as blank too. The code is dropped before any lookup, and no error is
    // shown.
    for (const char* code : {"", "   "}) w.lines->add(GroceryAddByBarcodeEvent{QString::fromLatin1(code)});
    w.settle();
    EXPECT_EQ(w.lookups.barcodeLookups, 0);
    EXPECT_TRUE(w.effects.empty());
}

TEST(QuickSaleBarcodes, anUnknownCodeOffersCreationOnlyWhenAllowed) {
    struct Case {
        bool flag;
        bool gs1;
        bool create;
        bool offered;
    };
    // Creation needs the setting, the GS1 switch and the right to create products all at once.
    // Each of the last three cases turns off one of them.
    for (const auto& c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, true, false},
                          Case{true, true, false, false}}) {
        QuickSaleWorld w;
        w.references.quickCreate = c.flag;
        w.open();
        w.live.gs1.add(c.gs1);
        w.live.multipleBarcodes.add(false);
        w.live.rights.add(std::map<QString, PermissionEntity>{{QStringLiteral("product-create"), PermissionEntity{"p", "create", c.create, "s"}}});
        w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("4600000000000")});
        w.settle();
        ASSERT_FALSE(w.effects.empty());
        // The unknown code is reported in every case. The cases differ only in whether the report
        // carries a barcode to create a product with.
        const auto* unknown = std::get_if<GroceryUnknownBarcode>(&w.effects.back());
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(unknown->createBarcode.has_value(), c.offered);
    }
}

TEST(QuickSaleKeys, keysActOnTheCartOnlyWhileNothingCoversIt) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));
    w.addProduct(goods("tea", 10));  // tea, milk
    // The newest line stands first and is selected, so Down moves from tea to milk, and Right then
    // raises milk from 1 to 2.
    w.lines->add(GroceryKeyEvent{Qt::Key_Down});
    w.lines->add(GroceryKeyEvent{Qt::Key_Right});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 2);
    // Something now lies over the cart. Right would make the quantity 3, Up would select index 0
    // and Delete would ask to remove the line, but none of them may act.
    w.live.layer.add(true);
    w.lines->add(GroceryKeyEvent{Qt::Key_Right});
    w.lines->add(GroceryKeyEvent{Qt::Key_Up});
    w.lines->add(GroceryKeyEvent{Qt::Key_Delete});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 2);
    EXPECT_EQ(w.state().selectedItemIndex, 1);
    w.effects.clear();
    w.live.layer.add(false);
    w.lines->add(GroceryKeyEvent{Qt::Key_Left});
    // Backspace only asks for confirmation: milk is still in the cart with the quantity of 1 that
    // Left gave it.
    w.lines->add(GroceryKeyEvent{Qt::Key_Backspace});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "milk"), 1);
    ASSERT_EQ(w.effects.size(), 1U);
    EXPECT_EQ(w.effects[0], GroceryEffect(GroceryConfirmLineDelete{w.active().chequeId, QStringLiteral("milk")}));
}

TEST(QuickSaleSearch, searchesWaitForAPauseAndOnlyTheNewestRuns) {
    VirtualTime time;
    QuickSaleWorld w;
    w.lookups.searchAnswer = {goods("tea", 3)};
    w.open();
    w.searchBloc->add(GrocerySearchProductEvent{QStringLiteral("te")});
    time.advance(std::chrono::milliseconds(100));
    w.searchBloc->add(GrocerySearchProductEvent{QStringLiteral("tea")});
    // The second text came at 100 ms and started the 300 ms pause again. At 399 ms nothing has
    // run, although "te" alone would have been due at 300, and one millisecond later only "tea" is
    // looked up.
    time.advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(w.lookups.searches.empty());
    time.advance(std::chrono::milliseconds(1));
    w.settle();
    EXPECT_EQ(w.lookups.searches, std::vector<QString>{"tea"});
    EXPECT_EQ(w.searchState().searchStatus, GroceryRequestStatus::success);
    EXPECT_EQ(w.searchState().searchItems.size(), 1U);

    // A search for nothing clears; one of spaces runs.
    w.searchBloc->add(GrocerySearchProductEvent{QString()});
    time.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_EQ(w.searchState().searchStatus, GroceryRequestStatus::initial);
    EXPECT_TRUE(w.searchState().searchItems.empty());

    // Closed while the search waits: it never runs and nothing is emitted.
    w.searchBloc->add(GrocerySearchProductEvent{QStringLiteral(" ")});
    w.searchBloc->close();
    const auto before = w.searchState();
    time.advance(std::chrono::milliseconds(1000));
    // The one lookup is still "tea": the empty query was answered without asking, and the closed
    // controller dropped its waiting one.
    EXPECT_EQ(w.lookups.searches.size(), 1U);
    EXPECT_EQ(w.searchState(), before);
}

// The product search is a controller of its own: a line the cheques' controller adds takes its
// results away, and the query stays.
TEST(QuickSaleSearch, aLineAddedClearsTheResults) {
    VirtualTime time;
    QuickSaleWorld w;
    w.lookups.searchAnswer = {goods("tea", 3)};
    w.open();
    w.searchBloc->add(GrocerySearchProductEvent{QStringLiteral("tea")});
    time.advance(std::chrono::milliseconds(300));
    w.settle();
    ASSERT_EQ(w.searchState().searchItems.size(), 1U);
    // The tap goes to the cart's controller and not to the search, so the results can only vanish
    // if the search reacts to the cart.
    w.lines->add(GroceryTapProductEvent{goods("tea", 3), std::nullopt});
    w.settle();
    ASSERT_EQ(w.active().items.size(), 1U);
    EXPECT_TRUE(w.searchState().searchItems.empty());
    EXPECT_EQ(w.searchState().searchedQuery, QStringLiteral("tea"));
}

}  // namespace
}  // namespace marvo::test
