// Product tiles, favourite hot keys, the cart-line sheet's answer and the screens' shared helpers.
#include <gtest/gtest.h>

#include <Qt>

#include <functional>

#include "quick_sale/quick_sale_fixture.h"

namespace marvo::test {
namespace {

using grocery_helpers::PaymentTypeIcon;
using grocery_helpers::HighlightRun;

// Starts from goods() and replaces just the measurement unit with kilograms at 0.001, so that a
// fraction such as 0.3 can be what is left in stock and what a tap adds.
SaleProductEntity weighed(const char* id, double stock) {
    auto p = goods(QString::fromLatin1(id), stock);
    p.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("кг"), QStringLiteral("0.001")};
    return p;
}

// Every case gets a world of its own, so stock, cheques and settings never leak from one row to
// the next. The first two rows tap the same product with 0.3 left: without negative balances the
// tap takes the remaining 0.3, with them it takes a whole 1.
TEST(QuickSaleTaps, aTapAddsOrRaisesByWhatIsLeft) {
    struct Case {
        const char* what;
        bool negativeAllowed;
        // May be empty, which means no preparation. The loop tests it before the call, because
        // calling an empty std::function throws std::bad_function_call.
        std::function<void(QuickSaleWorld&)> before;
        SaleProductEntity tapped;
        double expected;  // the line's quantity after the tap; -1: no line
        std::vector<GroceryError> errors;
    };
    const std::vector<Case> cases{
        {"a weighed product with 0.3 kg left adds 0.3", false, {}, weighed("fish", 0.3), 0.3, {}},
        {"with negative balances allowed it adds 1", true, {}, weighed("fish", 0.3), 1, {}},
        {"a product in the cheque is raised by 1", false, [](auto& w) { w.addProduct(goods("milk", 5)); }, goods("milk", 5), 2, {}},
        {"a product whose stock the other cheques hold is refused", false,
         [](auto& w) {
             // The first cheque takes the single milk in stock and stays open while a second one
             // becomes active. The tap then finds 1 - 1 = 0 left, so the active cheque gets no
             // line (-1) and the error is reported.
             w.addProduct(goods("milk", 1));
             w.bloc->add(GroceryCreateChequeEvent{});
             w.settle();
         },
         goods("milk", 1), -1, {GroceryError::quantityExceeded}},
    };
    for (const auto& c : cases) {
        QuickSaleWorld w;
        if (c.negativeAllowed) w.set(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));
        w.open();
        if (c.before) c.before(w);
        w.effects.clear();
        // The empty second argument is a plain tap, one that brings no marking codes with it.
        w.lines->add(GroceryTapProductEvent{c.tapped, std::nullopt});
        w.settle();
        EXPECT_NEAR(quantityOf(w.active(), *c.tapped.id), c.expected, 1e-9) << c.what;
        EXPECT_EQ(w.errors(), c.errors) << c.what;
    }
}

// Selling a marked product takes two events. A tap without codes leaves the cheque as it was and
// emits a request; the same event sent again with codes writes the line. The quantity is the
// number of codes, not an increment.
TEST(QuickSaleTaps, aMarkedProductAsksForItsCodesAndTakesAsManyAsEntered) {
    QuickSaleWorld w;
    w.open();
    w.live.epos.add(true);
    auto vodka = goods("vodka", 10);
    vodka.isMarked = true;
    // Effects pile up in the world, so they are emptied before a tap; the count of exactly one
    // below would otherwise include earlier ones.
    w.effects.clear();
    w.lines->add(GroceryTapProductEvent{vodka, std::nullopt});
    w.settle();
    // An assertion that ends the test, since effects[0] on an empty list would be undefined.
    ASSERT_EQ(w.effects.size(), 1U);
    EXPECT_EQ(w.effects[0], GroceryEffect(GroceryTapCodesRequested{vodka, {}}));
    EXPECT_TRUE(w.active().items.empty());

    w.lines->add(GroceryTapProductEvent{vodka, std::vector<QString>{"c1", "c2"}});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "vodka"), 2);
    // Compared as vectors, so the order of the codes counts as well as their values.
    EXPECT_EQ(w.active().items[0].markingCodes, (std::vector<QString>{"c1", "c2"}));

    // Tapped again: asked with the line's codes, and the quantity becomes the number entered.
    w.effects.clear();
    w.lines->add(GroceryTapProductEvent{vodka, std::nullopt});
    w.settle();
    ASSERT_EQ(w.effects.size(), 1U);
    EXPECT_EQ(w.effects[0], GroceryEffect(GroceryTapCodesRequested{vodka, {"c1", "c2"}}));
    // The answer carries the whole list, the two old codes and the new one. It replaces what the
    // line had: the quantity becomes 3, not 2 + 3 = 5.
    w.lines->add(GroceryTapProductEvent{vodka, std::vector<QString>{"c1", "c2", "c3"}});
    w.settle();
    EXPECT_DOUBLE_EQ(quantityOf(w.active(), "vodka"), 3);
    EXPECT_EQ(w.active().items[0].markingCodes, (std::vector<QString>{"c1", "c2", "c3"}));
}

// The sheet's answer is addressed by cheque id and product id rather than by row, so it must find
// its line after other lines were added and must vanish when the line is gone.
TEST(QuickSaleTaps, theLineSheetsAnswerReachesItsLineWhereverItMoved) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10, 1000));
    w.addProduct(goods("tea", 10, 500));  // milk moves down
    const QString cheque = w.active().chequeId;
    // Quantity 3 with a price of 800 turns the line into a free-price one. The tea answer further
    // down has 0 in the price's place and carries a 10 percent discount instead.
    w.controllers().applyProductSheetResult(ProductSheetResponse{3, 0, DiscountType::none, 800, false, 0}, cheque, QStringLiteral("milk"));
    w.settle();
    // The row is looked up anew by id because adding tea changed it. Dereferencing the index
    // relies on the line being there, which holds as milk was added above.
    const auto& milk = w.active().items[*w.active().lineIndexOf(QStringLiteral("milk"))];
    EXPECT_DOUBLE_EQ(valueOf(milk.measurementValue), 3);
    EXPECT_TRUE(milk.freePrice.value_or(false));
    EXPECT_DOUBLE_EQ(valueOf(milk.freePriceValue), 800);

    w.controllers().applyProductSheetResult(ProductSheetResponse{2, 10, DiscountType::percent, 0, false, 0}, cheque, QStringLiteral("tea"));
    w.settle();
    const auto& tea = w.active().items[*w.active().lineIndexOf(QStringLiteral("tea"))];
    EXPECT_DOUBLE_EQ(valueOf(tea.measurementValue), 2);
    EXPECT_EQ(discountTypeOf(tea.discountUnit), DiscountType::percent);
    EXPECT_DOUBLE_EQ(valueOf(tea.discountPercent), 10);

    // The line was deleted while the sheet was open: its answer is dropped.
    w.lines->add(GroceryDeleteLineEvent{cheque, QStringLiteral("tea")});
    w.settle();
    // A copy of the whole cheque, so the comparison after the late answer notices a change in any
    // compared field, not just a tea line coming back.
    const auto before = w.active();
    w.controllers().applyProductSheetResult(ProductSheetResponse{5, 0, DiscountType::none, 300, false, 0}, cheque, QStringLiteral("tea"));
    w.settle();
    EXPECT_EQ(w.active(), before);
    EXPECT_TRUE(w.errors().empty());
}

// A function key stands for a place, counted from F1. With the tiles showing, the place is a tile;
// once a category is open, the same keys count that category's products.
TEST(QuickSaleTaps, favouriteHotKeysActOnTheirPosition) {
    QuickSaleWorld w;
    // Four product tiles come first, which makes the category tile the fifth and gives it F5.
    for (const char* id : {"a", "b", "c", "d"}) {
        GroceryFavorite tile;
        tile.entityId = QString::fromLatin1(id);
        tile.product = goods(QString::fromLatin1(id), 5);
        w.favourites.stored.push_back(tile);
    }
    GroceryFavorite dairy;
    dairy.type = GroceryFavorite::Type::category;
    dairy.entityId = QStringLiteral("dairy");
    dairy.category = GroceryCategoryEntity{QStringLiteral("dairy"), QStringLiteral("Dairy"), 1, std::nullopt};
    w.favourites.stored.push_back(dairy);
    // The stored and the server list are made equal, so loading ends with the same five tiles
    // whichever of them is shown last.
    w.favourites.server = w.favourites.stored;
    w.favourites.productsOf[QStringLiteral("dairy")] = {weighed("kefir", 0.4)};
    w.open();
    w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    w.settle();
    // The keys below depend on these positions, so the test stops here if a tile is missing.
    ASSERT_EQ(w.favouritesState().favorites.size(), 5U);

    w.favouritesBloc->add(GroceryFavouriteKeyEvent{Qt::Key_F3});
    w.favouritesBloc->add(GroceryFavouriteKeyEvent{Qt::Key_F12});  // nothing at the twelfth place
    w.settle();
    // Both keys have been handled by now. F3 added the third tile's product and F12 added nothing,
    // hence exactly one line.
    ASSERT_EQ(w.active().items.size(), 1U);
    EXPECT_EQ(w.active().items[0].id, QStringLiteral("c"));

    w.favouritesBloc->add(GroceryFavouriteKeyEvent{Qt::Key_F5});  // the category tile opens
    w.settle();
    // The category has to be open before F1 is sent; otherwise F1 would mean the first tile,
    // product "a", and not kefir.
    ASSERT_TRUE(w.favouritesState().selectedFavoriteCategory.has_value());
    w.favouritesBloc->add(GroceryFavouriteKeyEvent{Qt::Key_F1});  // the category's first product: what is left of it
    w.settle();
    EXPECT_NEAR(quantityOf(w.active(), "kefir"), 0.4, 1e-9);

    // From here the key arrives through the live sources instead of being added by hand. The layer
    // is raised before the press, so the press falls while the cart is covered and kefir stays at
    // 0.4.
    w.favouritesBloc->follow(w.live);
    w.live.layer.add(true);
    w.live.keyPresses.add(Qt::Key_F1);
    w.settle();
    EXPECT_NEAR(quantityOf(w.active(), "kefir"), 0.4, 1e-9) << "a sheet covers the cart: the key is not the cart's";
}

// The flag in the delete event tells a completed sale (true) from a cheque merely closed (false).
// Only the former may count as an invalidation, so the counter goes 0, then 1.
TEST(QuickSaleTaps, aCompletedSaleMakesTheNextCategoryOrderFresh) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 5));
    w.bloc->add(GroceryDeleteChequeEvent{w.active().chequeId, false});
    w.settle();
    EXPECT_EQ(w.favourites.invalidations, 0) << "a cheque closed without a sale";
    w.addProduct(goods("milk", 5));
    // The active cheque's id is read again, because the one used above belongs to the cheque
    // already closed.
    w.bloc->add(GroceryDeleteChequeEvent{w.active().chequeId, true});
    w.settle();
    EXPECT_EQ(w.favourites.invalidations, 1);
}

// The favourites are a controller of their own: each cheque the cheques' controller closes has
// them read again through the server, so a tile added meanwhile elsewhere shows.
TEST(QuickSaleTaps, eachClosedChequeReloadsTheFavourites) {
    QuickSaleWorld w;
    GroceryFavorite tea;
    tea.entityId = QStringLiteral("tea");
    tea.product = goods("tea", 5);
    w.favourites.server = {tea};
    w.open();
    w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    w.settle();
    ASSERT_EQ(w.favouritesState().favorites.size(), 1U);

    GroceryFavorite salt = tea;
    salt.entityId = QStringLiteral("salt");
    salt.product = goods("salt", 5);
    // Only the server's list grows. The screen keeps its one tile until something makes it read
    // the server again, which here is the closing of the cheque.
    w.favourites.server.push_back(salt);
    w.addProduct(goods("milk", 5));
    EXPECT_EQ(w.favouritesState().favorites.size(), 1U) << "a line changes no tile";
    w.bloc->add(GroceryDeleteChequeEvent{w.active().chequeId, true});
    w.settle();
    ASSERT_EQ(w.favouritesState().favorites.size(), 2U);
    EXPECT_EQ(w.favouritesState().favorites[1].entityId, QStringLiteral("salt"));
}

// Fills in the id and the cash flag and nothing else, so an icon and its label have to come from
// these two.
PaymentTypeEntity paymentType(const char* typeId, bool cash = false) {
    PaymentTypeEntity t;
    t.paymentTypeId = QString::fromLatin1(typeId);
    t.isCashPaymentType = cash;
    return t;
}

// The lit entry follows the index within the list passed in, whatever kind stands there. Cash is
// known by its flag and the two card types by their ids; a type that is neither still gets an
// entry, with no icon and an empty label, so positions stay aligned.
TEST(QuickSaleHelpers, theChosenPaymentPositionIsLit) {
    const auto humo = paymentType("f0ed9cff-9576-432f-849b-7bbcc2fed646");
    const auto cash = paymentType("cash-1", true);
    const auto uzcard = paymentType("a0ed9cff-9576-432f-849b-7bbcc2fed641");
    const auto other = paymentType("transfer");
    using K = PaymentTypeIcon::Kind;
    // Humo first: choosing position 0 lights Humo, not the cash icon.
    EXPECT_EQ(grocery_helpers::paymentTypeIcons({humo, cash, uzcard, other}, 0),
              (std::vector<PaymentTypeIcon>{{K::humo, "Humo", true}, {K::cash, "PAYMENT_CASH", false},
                                            {K::uzcard, "Uzcard", false}, {K::none, "", false}}));
    EXPECT_EQ(grocery_helpers::paymentTypeIcons({humo, cash, uzcard}, 2),
              (std::vector<PaymentTypeIcon>{{K::humo, "Humo", false}, {K::cash, "PAYMENT_CASH", false}, {K::uzcard, "Uzcard", true}}));
}

TEST(QuickSaleHelpers, actionMenuSubtitle) {
    UserEntity user;
    user.firstName = QStringLiteral("Anna");
    user.lastName = QStringLiteral("Karimova");
    // The current till is the second in the list, so taking the first one instead of matching by
    // id would show.
    user.currentCashboxId = QStringLiteral("cb-2");
    ShopEntity shop;
    shop.name = QStringLiteral("Chilonzor");
    CashboxEntity one;
    one.id = QStringLiteral("cb-1");
    one.name = QStringLiteral("Till 1");
    CashboxEntity two = one;
    two.id = QStringLiteral("cb-2");
    two.name = QStringLiteral("Till 2");
    EXPECT_EQ(grocery_helpers::actionMenuSubtitle(user, {one, two}, shop), QStringLiteral("Till 2 • Chilonzor • Anna Karimova"));
    EXPECT_EQ(grocery_helpers::actionMenuSubtitle(user, {}, shop), QStringLiteral("Chilonzor • Anna Karimova"));
    // A list that lacks the current till leaves its name empty but keeps the separator, hence the
    // leading dot. An empty list, as in the check above, drops the separator too.
    EXPECT_EQ(grocery_helpers::actionMenuSubtitle(user, {one}, shop), QStringLiteral(" • Chilonzor • Anna Karimova"));
}

// The runs joined together give back the source text in its own letter case. Matches do not
// overlap: "aaaa" searched for "aa" gives two runs, at 0 and 2, and neighbouring matches are not
// merged. An empty query lights nothing.
TEST(QuickSaleHelpers, searchHighlighting) {
    EXPECT_EQ(grocery_helpers::highlightSearchText(QStringLiteral("Milk and milk"), QStringLiteral("MILK")),
              (std::vector<HighlightRun>{{"Milk", true}, {" and ", false}, {"milk", true}}));
    EXPECT_EQ(grocery_helpers::highlightSearchText(QStringLiteral("Milk"), QString()), (std::vector<HighlightRun>{{"Milk", false}}));
    EXPECT_EQ(grocery_helpers::highlightSearchText(QStringLiteral("aaaa"), QStringLiteral("aa")),
              (std::vector<HighlightRun>{{"aa", true}, {"aa", true}}));
    EXPECT_EQ(grocery_helpers::highlightSearchText(QStringLiteral("Tea"), QStringLiteral("milk")), (std::vector<HighlightRun>{{"Tea", false}}));
}

}  // namespace
}  // namespace marvo::test
