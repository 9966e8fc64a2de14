/*
 * Checks how quick sale data becomes what the cashier sees, as tiles and as a cart panel. Small
 * builders make favourites, cheques and cart lines; the tests put them into state objects, or pass
 * them directly, and call favouriteTiles, searchTiles, productTile and cartPanelOf. The returned
 * values are then compared as finished texts, colours and flags, so a change in money formatting
 * or in a colour role shows up here too. Each test builds its own state, and most run a table of
 * cases whose label or key is printed on failure.
 */
#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/favourite_tiles.h"
#include "quick_sale_fixture.h"

namespace marvo::test::quick_sale_tiles_test {
namespace {

using namespace quick_sale_tiles;

// The type is left at its default, which the tile test relies on to mean a product; only
// categoryFavourite sets it.
GroceryFavorite productFavourite(const QString& id) {
    GroceryFavorite f;
    f.entityId = id;
    f.product = goods(id, 3);
    return f;
}

GroceryFavorite categoryFavourite(const QString& id, const QString& name) {
    GroceryFavorite f;
    f.type = GroceryFavorite::Type::category;
    f.entityId = id;
    f.category = GroceryCategoryEntity{id, name, 4, std::nullopt};
    return f;
}

TEST(QuickSaleTiles, aCategoryKeepsItsColourAndLetterEverywhere) {
    struct Case {
        QString id;
        QRgb colour;
    };
    // The colour is looked up from the id alone, so renaming a category cannot change it. The
    // exact values are pinned: a different hash or palette would recolour categories that users
    // already know.
    for (const Case& c : std::vector<Case>{{"", 0xFFF97316}, {"abc", 0xFFEC4899}})
        EXPECT_EQ(categoryColor(c.id), c.colour) << c.id.toStdString();
    // This is the 32-bit FNV-1a offset basis, which the hash returns unchanged when there are no
    // bytes to mix in.
    EXPECT_EQ(fnv1a(QString()), 0x811C9DC5u);
    struct Letter {
        QString name;
        QString letter;
    };
    // Leading spaces are skipped before the letter is taken, upper-casing works beyond Latin, a
    // digit stays as it is, and a name of spaces alone gives no letter.
    for (const Letter& c : std::vector<Letter>{{"  apples", "A"}, {"   ", ""}, {"", ""}, {"яблоки", "Я"}, {" 7up", "7"}})
        EXPECT_EQ(categoryLetter(c.name), c.letter) << c.name.toStdString();
}

// The first twelve tiles carry F1-F12; product tiles after them lose their star, category tiles
// keep it; the pen tile comes last. Search results carry no badge, and a star only when bookmarked
// among the first twelve.
TEST(QuickSaleTiles, hotKeyBadgesAndStarsFollowThePlace) {
    GroceryState s;
    GroceryFavouritesState f;
    // Thirteen products, p0 to p12, put p12 just past the last hot key; the category then lands at
    // index 13 and the pen tile at 14, which makes 15 tiles.
    for (int i = 0; i < 13; ++i) f.favorites.push_back(productFavourite(QStringLiteral("p%1").arg(i)));
    f.favorites.push_back(categoryFavourite(QStringLiteral("dairy"), QStringLiteral("Dairy")));
    f.favoritesLoaded = true;
    const auto tiles = favouriteTiles(s, f, QStringLiteral("UZS"));
    // An assertion that stops the test, because the checks below index up to tile 14.
    ASSERT_EQ(tiles.size(), 15U);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(tiles[i].hotKey, QStringLiteral("F%1").arg(i + 1));
        EXPECT_TRUE(tiles[i].star);
    }
    EXPECT_EQ(tiles[12].hotKey, QString());
    EXPECT_FALSE(tiles[12].star);
    EXPECT_EQ(tiles[13].kind, QuickSaleTile::Kind::category);
    EXPECT_EQ(tiles[13].hotKey, QString());
    EXPECT_TRUE(tiles[13].star);
    EXPECT_EQ(tiles[14].kind, QuickSaleTile::Kind::edit);

    for (int i = 0; i < 14; ++i) f.bookmarkedProducts.push_back(goods(QStringLiteral("p%1").arg(i), 3));
    GroceryProductSearchState search;
    // With p0 to p13 bookmarked, p1 is the second bookmark and gets a star, p12 is the thirteenth
    // and gets none, and "other" is not bookmarked at all.
    search.searchItems = {goods("p1", 3), goods("p12", 3), goods("other", 3)};
    const auto found = searchTiles(s, f, search, QStringLiteral("UZS"));
    ASSERT_EQ(found.size(), 3U);
    for (const auto& t : found) EXPECT_TRUE(t.hotKey.isEmpty());
    EXPECT_TRUE(found[0].star);
    EXPECT_FALSE(found[1].star) << "the thirteenth bookmark has no hot key";
    EXPECT_FALSE(found[2].star);
}

TEST(QuickSaleTiles, priceColourAndStockBadgeFollowTheProduct) {
    struct Case {
        const char* what;
        bool freePrice;
        double wholesale;
        bool wholesaleOn;
        QString type;
        double stock;
        QString price;
        QRgb role;
        QString badge;
        bool red;
    };
    const QString kit = QStringLiteral("864c77c7-5407-45dc-8289-3162b71dc653");
    const QString service = QStringLiteral("5a0e556a-15f8-47ac-ae07-46972f3c6ab4");
    // The wholesale price applies only when it is switched on and above zero. A free price changes
    // the colour but not the amount: with wholesale 800 switched on the tile still reads 800, in
    // orange instead of violet. Stock of -2 is shown in red for ordinary goods, becomes a plain 0
    // for a kit, and a service has no badge even with stock 5.
    const std::vector<Case> cases{
        {"retail in blue", false, 0, false, "goods", 4, "1 000 UZS", AppColors::primary, "4", false},
        {"wholesale 0 stays retail", false, 0, true, "goods", 4, "1 000 UZS", AppColors::primary, "4", false},
        {"wholesale in violet", false, 800, true, "goods", 4, "800 UZS", AppColors::wholesale, "4", false},
        {"free price in orange", true, 800, true, "goods", 4, "800 UZS", AppColors::freePrice, "4", false},
        {"negative stock in red", false, 0, false, "goods", -2, "1 000 UZS", AppColors::primary, "-2", true},
        {"a kit shows no negative", false, 0, false, kit, -2, "1 000 UZS", AppColors::primary, "0", false},
        {"a service has no stock badge", false, 0, false, service, 5, "1 000 UZS", AppColors::primary, "", false},
    };
    for (const auto& c : cases) {
        // No price is passed, so the "1 000 UZS" in the table comes from the default retail price
        // of goods().
        SaleProductEntity p = goods("x", c.stock);
        p.freePrice = c.freePrice;
        p.wholesalePrice = Num(c.wholesale);
        p.productTypeId = c.type;
        const QuickSaleTile t = productTile(p, 0, c.stock, c.wholesaleOn, {}, QStringLiteral("UZS"));
        EXPECT_EQ(t.price, c.price) << c.what;
        EXPECT_EQ(t.priceRole, c.role) << c.what;
        EXPECT_EQ(t.stock, c.badge) << c.what;
        EXPECT_EQ(t.stockNegative, c.red) << c.what;
    }
}

// The sale type stays at its default, an ordinary sale; tests that need a return set it
// themselves.
GroceryChequeEntity cheque(const QString& id, std::vector<SaleOrderItemEntity> lines = {}) {
    GroceryChequeEntity c;
    c.chequeId = id;
    c.chequeNumber = id;
    c.items = std::move(lines);
    return c;
}

// The total is set by hand to quantity times price, so line("a", 2, 1000) carries 2000. A return
// line is built with quantity 0 and gets its returned amount separately.
SaleOrderItemEntity line(const QString& id, double quantity, double price) {
    auto l = grocery_stock::toCartLine(goods(id, 10, price), 10, quantity, false);
    l.totalPrice = Num(quantity * price);
    return l;
}

TEST(QuickSaleCart, whatTheCartShowsInEachState) {
    struct Case {
        const char* what;
        std::vector<GroceryChequeEntity> cheques;
        bool loading, clear, tabs, canPay;
        int tabCount;
        bool returnTitles;
        std::size_t returnLines, lines;
        QString total;
        QString customer;
        bool paymentSwitch;  // the cart offers the payment types to preselect
    };
    GroceryChequeEntity withClient = cheque("1");
    withClient.customer.id = QStringLiteral("c1");
    withClient.customer.firstName = QStringLiteral("Aziza");
    // Two units returned at 500 each make the cart total -1 000: money owed to the customer is
    // negative.
    GroceryChequeEntity returning = cheque("3");
    returning.saleType = ChequeSaleType::returnSale;
    auto back = line("r", 0, 500);
    back.returnedMeasurementValue = Num(2);
    returning.returnItems = {back};
    // Copied from the return, so it keeps the returned line and adds 3 new units at 1000: 3000 -
    // 1000 = 2 000 to pay.
    GroceryChequeEntity exchange = returning;
    exchange.items = {line("n", 3, 1000)};
    // A single empty cheque hides both the clear button and the tabs, though its tab is still
    // counted; a customer, a second cheque or a return brings them out. In "two cheques" the first
    // one is active, so the total is 0 and payment is off even though the second holds goods.
    // Returns and exchanges can be paid but offer no payment types to preselect.
    const std::vector<Case> cases{
        {"none", {}, true, false, false, false, 0, false, 0, 0, {}, {}, false},
        {"empty", {cheque("1")}, false, false, false, false, 1, false, 0, 0, "0 UZS", {}, true},
        {"customer only", {withClient}, false, true, true, false, 1, false, 0, 0, "0 UZS", "Aziza", true},
        {"two cheques", {cheque("1"), cheque("2", {line("a", 2, 1000)})}, false, true, true, false, 2, false, 0, 0, "0 UZS", {}, true},
        {"return", {returning}, false, true, true, true, 1, true, 1, 0, "-1 000 UZS", {}, false},
        {"exchange", {exchange}, false, true, true, true, 1, true, 1, 1, "2 000 UZS", {}, false},
    };
    // One payment type is always available, so an empty list in the panel means the cart held it
    // back.
    PaymentTypeEntity cash;
    cash.id = QStringLiteral("cash");
    cash.name = QStringLiteral("Cash");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GroceryState s;
        s.cheques = c.cheques;
        s.optionalPaymentTypes = {cash};
        const CartPanelSlice v = cartPanelOf(s, QStringLiteral("UZS"));
        EXPECT_EQ(v.loading, c.loading);
        // While loading, nothing else is compared, so the remaining columns of the "none" row have
        // no effect.
        if (c.loading) continue;
        EXPECT_EQ(v.showClear, c.clear);
        EXPECT_EQ(v.showTabs, c.tabs);
        EXPECT_EQ(v.canPay, c.canPay);
        EXPECT_EQ(v.tabs.size(), c.tabCount);
        EXPECT_EQ(!v.returnTitle.isEmpty() && !v.issueTitle.isEmpty(), c.returnTitles);
        EXPECT_EQ(v.returnLines.size(), c.returnLines);
        EXPECT_EQ(v.lines.size(), c.lines);
        EXPECT_EQ(v.total, c.total);
        EXPECT_EQ(v.customer, c.customer);
        EXPECT_EQ(!v.paymentTypes.isEmpty(), c.paymentSwitch);
    }
}

// A return cheque's pay button says whether the customer takes goods in exchange or money back.
TEST(QuickSaleCart, thePayButtonNamesWhatTheChequeDoes) {
    GroceryChequeEntity returning = cheque("3");
    returning.saleType = ChequeSaleType::returnSale;
    auto back = line("r", 0, 500);
    back.returnedMeasurementValue = Num(2);
    returning.returnItems = {back};
    GroceryChequeEntity exchange = returning;
    exchange.items = {line("n", 3, 1000)};
    const std::vector<std::pair<GroceryChequeEntity, const char*>> cases{
        {cheque("1", {line("a", 2, 1000)}), "GROCERY_PAY"},
        {returning, "GROCERY_PAY_BUTTON_RETURN"},
        {exchange, "GROCERY_PAY_BUTTON_EXCHANGE"},
    };
    for (const auto& [c, key] : cases) {
        GroceryState s;
        s.cheques = {c};
        // The expected text is looked up through the same localization key, so the check does not
        // depend on the wording of a language.
        EXPECT_EQ(cartPanelOf(s, QStringLiteral("UZS")).payLabel.toStdString(), l10n(key).toStdString()) << key;
    }
}

TEST(QuickSaleCart, aChequeDiscountShowsItsShareAndTheSumBefore) {
    GroceryState s;
    GroceryChequeEntity c = cheque("1", {line("a", 2, 1000)});
    c.discountType = DiscountType::percent;
    c.discountValue = Num(10);
    // The discount is spread over the lines before the cheque enters the state: 10% off 2 x 1000
    // leaves 1 800, the subtotal keeps 2 000, and the single line shows the same -10% as the
    // cheque.
    s.cheques = {spreadChequeDiscount(c)};
    const CartPanelSlice v = cartPanelOf(s, QStringLiteral("UZS"));
    EXPECT_EQ(v.chequeDiscount, QStringLiteral("-10%"));
    EXPECT_EQ(v.total, QStringLiteral("1 800 UZS"));
    EXPECT_EQ(v.subtotal, QStringLiteral("2 000 UZS"));
    ASSERT_EQ(v.lines.size(), 1U);
    EXPECT_EQ(v.lines[0].discount, QStringLiteral("-10%"));
}

}  // namespace
}  // namespace marvo::test::quick_sale_tiles_test
