/*
 * Puts line discounts, free prices and cheque discounts against the discount limit settings and
 * checks what the cheque keeps and what the cashier is told. The tests give the lookups a price
 * and supply price for a product, send settings down the live limits stream, add products and
 * discount events, and settle before they read the cheque. A discount over the cap is cut to it
 * when it is asked for, while one that breaks the supply price, or a cheque discount that later
 * stops fitting, is dropped whole. Notices gather among the world's effects, so tests clear those
 * before the step they judge.
 */
#include <gtest/gtest.h>

#include "quick_sale/quick_sale_fixture.h"

namespace marvo::test {
namespace {

// With the defaults only the percentage cap works: limit(20) is a 20 % cap, without the supply
// price rule and without a check of free prices. The cap number is filled in even when enabled is
// false, so a switched-off policy still carries it.
DiscountLimitSettings limit(double percent, bool belowCost = false, bool enabled = true, bool freePrices = false) {
    DiscountLimitSettings s;
    s.discountLimitEnabled = enabled;
    s.productDiscountLimit = percent;
    s.noDiscountBelowCost = belowCost;
    s.freePriceLimit = freePrices;
    return s;
}

// Picks the limit notices out of the mixed effects, in the order they were told. It copies and
// clears nothing, so calling it twice gives the same notices again.
std::vector<GroceryDiscountLimitNotice> notices(const QuickSaleWorld& w) {
    std::vector<GroceryDiscountLimitNotice> out;
    for (const auto& e : w.effects)
        if (const auto* n = std::get_if<GroceryDiscountLimitNotice>(&e)) out.push_back(*n);
    return out;
}

// One discount asked for on a line of two pieces, and what must be left of it. A null unit stands
// for a line without a discount, and then the stored value is not compared.
struct LineCase {
    const char* what;
    std::optional<DiscountLimitSettings> settings;
    bool bypass;
    double supply;
    // Decides only whether a price basis is known for the product; the line is put in the cheque
    // either way.
    bool inCatalogue;
    DiscountType type;
    double asked;
    // Expected afterwards:
    const char* unit;  // the line's discountUnit
    // Read by the unit: a percentage for percent, the price of one piece for amount. A stored
    // amount of 800 therefore gives a total of 1600, not 400.
    double stored;     // its discountPercent
    double total;      // its totalPrice (price 1000 x 2)
    std::optional<DiscountLimitViolation> notice;
};

TEST(QuickSaleDiscountLimits, aLineDiscountAgainstThePolicy) {
    // With a price of 1000 the 20 % cap puts the floor at 800: 30 % is cut to 20 % and a target of
    // 700 is raised to 800. The supply price works differently: 15 % off gives 850, within the cap
    // but under a supply price of 900, and that is refused instead of cut.
    const std::vector<LineCase> cases{
        {"no settings: as asked", std::nullopt, false, 700, true, DiscountType::percent, 50, "percent", 50, 1000, std::nullopt},
        {"limits off: as asked", limit(20, false, false), false, 700, true, DiscountType::percent, 50, "percent", 50, 1000, std::nullopt},
        {"within the cap", limit(20), false, 700, true, DiscountType::percent, 10, "percent", 10, 1800, std::nullopt},
        {"over the cap: cut to it", limit(20), false, 700, true, DiscountType::percent, 30, "percent", 20, 1600,
         DiscountLimitViolation::maxDiscountExceeded},
        {"a target price under the cap's floor: the floor", limit(20), false, 700, true, DiscountType::amount, 700, "amount", 800,
         1600, DiscountLimitViolation::maxDiscountExceeded},
        // Refused: the new line stays as it was built, without discount or total.
        {"below the supply price: refused", limit(20, true), false, 900, true, DiscountType::percent, 15, nullptr, 0, 0,
         DiscountLimitViolation::belowSupplyPrice},
        {"the permission lifts the limits", limit(20, true), true, 900, true, DiscountType::percent, 30, "percent", 30, 1400,
         std::nullopt},
        {"a product not in the catalogue is not checked", limit(20), false, 700, false, DiscountType::percent, 30, "percent", 30,
         1400, std::nullopt},
    };
    for (const auto& c : cases) {
        QuickSaleWorld w;
        if (c.inCatalogue) w.lookups.bases.insert("milk", DiscountPriceBasis{"milk", "Milk", 1000, c.supply});
        w.open();
        // The case without settings sends an empty optional through the same stream, so it also
        // passes through the settings handler.
        w.live.limits.add(std::optional<DiscountLimitSettings>(c.settings));
        // The rights travel as one whole map, so the extra permission is added to the cashier's
        // usual ones instead of being sent alone.
        if (c.bypass) {
            auto rights = cashierRights();
            rights[QStringLiteral("discount-limit")] = PermissionEntity{"p", "limit", true, "s"};
            w.live.rights.add(rights);
        }
        w.addProduct(goods("milk", 10, 1000), 2);
        // Anything told while the product was added must not count as an answer to the discount.
        w.effects.clear();
        w.discounts->add(GroceryLineDiscountEvent{w.active().chequeId, QStringLiteral("milk"), c.asked, c.type});
        w.settle();
        const auto& line = w.active().items[0];
        EXPECT_EQ(line.discountUnit, c.unit ? std::optional(QString::fromLatin1(c.unit)) : std::nullopt) << c.what;
        if (c.unit) {
            EXPECT_DOUBLE_EQ(valueOf(line.discountPercent), c.stored) << c.what;
        }
        EXPECT_DOUBLE_EQ(valueOf(line.totalPrice), c.total) << c.what;
        const auto told = notices(w);
        if (c.notice) {
            // One notice per refusal or cut, carrying the name Milk as the price basis spells it,
            // not the id milk.
            ASSERT_EQ(told.size(), 1U) << c.what;
            EXPECT_EQ(told[0].violation, *c.notice) << c.what;
            EXPECT_EQ(told[0].productNames, QStringList{"Milk"}) << c.what;
        } else {
            EXPECT_TRUE(told.empty()) << c.what;
        }
    }
}

TEST(QuickSaleDiscountLimits, aTargetPriceOnAWholesaleLineIsJudgedAsAPercentage) {
    QuickSaleWorld w;
    // The basis of 1000 is ten times the wholesale price set below. Measured against it, a target
    // of 80 would lie far under the 25 % floor of 750 and would be raised.
    w.lookups.bases.insert("milk", DiscountPriceBasis{"milk", "Milk", 1000, 0});
    w.open();
    w.live.limits.add(std::optional<DiscountLimitSettings>(limit(25)));
    auto line = grocery_stock::toCartLine(goods("milk", 10, 1000), 0, 1, false);
    // The line enters the cheque already at its wholesale price. A target of 80 is then 20 % off
    // 100, inside the cap of 25, and it is stored as that percentage, without a notice.
    line.price = Num(100);
    line.usedWholesalePrice = true;
    w.lines->add(GroceryAddProductEvent{line, false, std::nullopt, std::nullopt});
    w.discounts->add(GroceryLineDiscountEvent{w.active().chequeId, QStringLiteral("milk"), 80, DiscountType::amount});
    w.settle();
    EXPECT_EQ(w.active().items[0].discountUnit, QStringLiteral("percent"));
    EXPECT_DOUBLE_EQ(valueOf(w.active().items[0].discountPercent), 20);
    EXPECT_TRUE(notices(w).empty());
}

TEST(QuickSaleDiscountLimits, theSameLineDiscountTwiceChangesNothingAndAFreePriceEndsIt) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10, 1000), 2);
    const QString cheque = w.active().chequeId;
    // No limits are sent in this test, so a free price above the product's own 1000 stands as
    // typed: 1200 x 2 is 2400.
    w.discounts->add(GroceryFreePriceEvent{cheque, QStringLiteral("milk"), 1200});
    w.settle();
    EXPECT_DOUBLE_EQ(valueOf(w.active().items[0].totalPrice), 2400);
    // A discount of 0 % keeps the free price; a real one ends it.
    w.discounts->add(GroceryLineDiscountEvent{cheque, QStringLiteral("milk"), 0, DiscountType::percent});
    w.settle();
    EXPECT_EQ(w.active().items[0].freePrice, true);
    w.discounts->add(GroceryLineDiscountEvent{cheque, QStringLiteral("milk"), 10, DiscountType::percent});
    w.settle();
    EXPECT_EQ(w.active().items[0].freePrice, false);
    // Taken after settling, so the writes of the earlier events are already in the count.
    const int writes = w.bloc->savedStateWrites();
    // Off by 0.0004 from the 10 % the line has, which still counts as the same discount: the event
    // ends without another write of the saved state.
    w.discounts->add(GroceryLineDiscountEvent{cheque, QStringLiteral("milk"), 10.0004, DiscountType::percent});
    w.settle();
    EXPECT_EQ(w.bloc->savedStateWrites(), writes);
}

TEST(QuickSaleDiscountLimits, freePricesAreCheckedByTheirOwnSwitch) {
    QuickSaleWorld w;
    w.lookups.bases.insert("milk", DiscountPriceBasis{"milk", "Milk", 1000, 0});
    w.open();
    // The general switch is off and only the one for free prices is on, yet both use the same 20 %
    // cap. The asked 500 is raised to the floor of 800, so two pieces cost 1600.
    w.live.limits.add(std::optional<DiscountLimitSettings>(limit(20, false, false, true)));
    w.addProduct(goods("milk", 10, 1000), 2);
    w.effects.clear();
    w.discounts->add(GroceryFreePriceEvent{w.active().chequeId, QStringLiteral("milk"), 500});
    w.settle();
    EXPECT_EQ(w.active().items[0].freePriceValue, Num(800));
    EXPECT_DOUBLE_EQ(valueOf(w.active().items[0].totalPrice), 1600);
    ASSERT_EQ(notices(w).size(), 1U);
    EXPECT_EQ(notices(w)[0].violation, DiscountLimitViolation::maxDiscountExceeded);
}

// Lines of 10 x 2 and 5 x 4 (a sum of 40); the cap 20 % allows a sum of 32 at least.
TEST(QuickSaleDiscountLimits, aChequeDiscountIsCutToTheCap) {
    // For an amount, asked and stored are the sum to pay, not the sum taken off: 30 lies under the
    // floor of 32 and becomes 32. For a percentage, 30 becomes 20, and 10 passes unchanged with a
    // total of 36.
    struct Case {
        DiscountType type;
        double asked;
        double stored;
        double total;
    };
    for (const auto& c : {Case{DiscountType::percent, 30, 20, 32}, Case{DiscountType::amount, 30, 32, 32},
                          Case{DiscountType::percent, 10, 10, 36}}) {
        QuickSaleWorld w;
        w.lookups.bases.insert("a", DiscountPriceBasis{"a", "A", 10, 0});
        w.lookups.bases.insert("b", DiscountPriceBasis{"b", "B", 5, 0});
        w.open();
        w.live.limits.add(std::optional<DiscountLimitSettings>(limit(20)));
        w.addProduct(goods("a", 10, 10), 2);
        w.addProduct(goods("b", 10, 5), 4);
        w.discounts->add(GroceryChequeDiscountEvent{c.asked, c.type});
        w.settle();
        EXPECT_EQ(w.active().discountType, c.type);
        EXPECT_DOUBLE_EQ(w.active().discountValue.toDouble(), c.stored);
        EXPECT_NEAR(grocery_totals::chequeTotal(w.active()), c.total, 1e-6);
        // A notice belongs to a cut only; a discount kept as asked is silent.
        EXPECT_EQ(notices(w).size(), c.stored != c.asked ? 1U : 0U);
    }
}

TEST(QuickSaleDiscountLimits, tighterSettingsTakeOffACheckedChequeDiscountWhole) {
    QuickSaleWorld w;
    w.lookups.bases.insert("a", DiscountPriceBasis{"a", "A", 10, 0});
    w.open();
    w.addProduct(goods("a", 10, 10), 2);
    w.discounts->add(GroceryChequeDiscountEvent{15, DiscountType::percent});
    // The new cheque becomes the active one, so the next product and the 5 % go to it, and the
    // first cheque with its 15 % waits in the background.
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    w.addProduct(goods("a", 10, 10), 1);
    w.discounts->add(GroceryChequeDiscountEvent{5, DiscountType::percent});
    w.settle();
    w.effects.clear();

    w.live.limits.add(std::optional<DiscountLimitSettings>(limit(10)));
    w.settle();
    // The cheque in the background is checked as well. Its 15 % is over the new cap of 10 and is
    // removed, not cut: the total is the full 20, where a cut would have left 18. The 5 % of the
    // other cheque fits and stays.
    EXPECT_EQ(w.state().cheques[0].discountType, DiscountType::none);
    EXPECT_DOUBLE_EQ(grocery_totals::chequeTotal(w.state().cheques[0]), 20);
    EXPECT_EQ(w.state().cheques[1].discountType, DiscountType::percent);
    ASSERT_EQ(notices(w).size(), 1U);
    EXPECT_EQ(notices(w)[0].violation, DiscountLimitViolation::chequeDiscountReset);

    // The same settings again are no change: nothing is checked.
    const int loads = w.lookups.priceBaseLoads;
    w.live.limits.add(std::optional<DiscountLimitSettings>(limit(10)));
    w.settle();
    // A check reads the price bases, so an unmoved load counter shows that none was made.
    EXPECT_EQ(w.lookups.priceBaseLoads, loads);

    // A later addition re-checks the discount of its cheque.
    w.live.limits.add(std::optional<DiscountLimitSettings>(limit(3)));
    w.settle();
    EXPECT_EQ(w.state().cheques[1].discountType, DiscountType::none);
}

// The lines are a controller apart from the discounts: a line the lines add under a cheque
// discount reaches the discounts, which check the discount against the limits again.
TEST(QuickSaleDiscountLimits, aLineAddedUnderAChequeDiscountHasItCheckedAgain) {
    QuickSaleWorld w;
    w.lookups.bases.insert("a", DiscountPriceBasis{"a", "A", 10, 0});
    // At 20 % off C would go for 8, under its supply price of 9. A has a supply price of 0, so the
    // same discount is fine as long as A is alone in the cheque.
    w.lookups.bases.insert("c", DiscountPriceBasis{"c", "C", 10, 9});
    w.open();
    w.live.limits.add(std::optional<DiscountLimitSettings>(limit(20, true)));
    w.addProduct(goods("a", 10, 10), 2);
    w.discounts->add(GroceryChequeDiscountEvent{20, DiscountType::percent});
    w.settle();
    ASSERT_EQ(w.active().discountType, DiscountType::percent);
    w.effects.clear();

    // No discount event follows: the added line alone must set off the check, and the discount
    // goes from the whole cheque, not just from C.
    w.addProduct(goods("c", 10, 10), 1);
    w.settle();
    EXPECT_EQ(w.active().discountType, DiscountType::none) << "20 % off would sell C below its cost";
    ASSERT_EQ(notices(w).size(), 1U);
    EXPECT_EQ(notices(w)[0].violation, DiscountLimitViolation::chequeDiscountReset);
}

TEST(QuickSaleDiscountLimits, equalRefusalsAreToldEachTimeNumbered) {
    QuickSaleWorld w;
    w.lookups.bases.insert("milk", DiscountPriceBasis{"milk", "Milk", 1000, 900});
    w.open();
    // 20 % off gives 800, under the supply price of 900. The cap of 50 is wide enough to leave the
    // supply price as the only reason for refusing.
    w.live.limits.add(std::optional<DiscountLimitSettings>(limit(50, true)));
    w.addProduct(goods("milk", 10, 1000));
    w.effects.clear();
    for (int i = 0; i < 2; ++i) {
        w.discounts->add(GroceryLineDiscountEvent{w.active().chequeId, QStringLiteral("milk"), 20, DiscountType::percent});
        w.settle();
    }
    const auto told = notices(w);
    ASSERT_EQ(told.size(), 2U);
    EXPECT_EQ(told[0].violation, DiscountLimitViolation::belowSupplyPrice);
    // The two notices are alike but for their sequence, which lets a receiver tell a repeated
    // refusal from one already shown.
    EXPECT_EQ(told[1].sequence, told[0].sequence + 1);
}

}  // namespace
}  // namespace marvo::test
