/*
 * Checks the discount limit policy with tables of requests and expected decisions. A discount or
 * price goes in with the retail and supply prices and the settings, and comes back allowed,
 * clamped to the nearest permitted value, or rejected with a violation. Where selling below supply
 * price is barred, that rule wins over clamping. The later tests turn server error codes into the
 * same violations and pick a message key from the violation and the product names.
 */
#include <gtest/gtest.h>

#include "features/till/public/discount_limit_policy.h"

using namespace marvo;

namespace {

using Kind = DiscountValueKind;
using V = DiscountLimitViolation;

// The flags are not in the struct's order: here below-cost comes before free-price, in the struct
// it is the other way round. So limits(20, true, true) turns on the cap and the supply check and
// leaves the free-price limit off.
DiscountLimitSettings limits(double limit, bool enabled = true, bool belowCost = false, bool freePrice = false) {
    return DiscountLimitSettings{enabled, limit, freePrice, belowCost, {}};
}
// All bases share the id "p", so only the name tells products apart in these tests.
DiscountPriceBasis basis(double retail, double supply = 0, const char* name = "A") {
    return DiscountPriceBasis{QStringLiteral("p"), QString::fromLatin1(name), retail, supply};
}
const QStringList A{QStringLiteral("A")};

void expectDecision(const DiscountLimitDecision& got, const DiscountLimitDecision& want) {
    // Must stop on a mismatch, because std::get below throws when the decision holds another
    // alternative.
    ASSERT_EQ(got.index(), want.index());
    if (const auto* c = std::get_if<DiscountClamped>(&want)) {
        const auto& g = std::get<DiscountClamped>(got);
        // A clamped value is computed, for example from a ratio of prices, so it is compared with
        // a tolerance; the names must match exactly.
        EXPECT_NEAR(g.value, c->value, 1e-9);
        EXPECT_EQ(g.productNames, c->productNames);
    } else {
        EXPECT_EQ(got, want);
    }
}

// For the amount kind the value is the price after the discount, not the sum taken off. With
// retail 1000 and a limit of 20 the floor is 800: asking for 700 is clamped to 800, while 900 is
// allowed. A limit of 0 means no cap.
TEST(DiscountLimitPolicy, lineDiscount) {
    struct Case {
        const char* name;
        DiscountPriceBasis basis;
        DiscountLimitSettings settings;
        Kind kind;
        double value;
        DiscountLimitDecision expected;
    };
    // In the supply rows 15 % off 1000 gives 850, below the supply price of 900, and is rejected
    // though it is within the cap; 10 % gives exactly 900 and passes. At 30 % clamping to 20 %
    // would give 800, still below supply, so it is rejected too.
    const Case cases[] = {
        {"limits off", basis(1000), limits(20, false), Kind::percentage, 90, DiscountAllowed{}},
        {"at the limit", basis(1000), limits(20), Kind::percentage, 20, DiscountAllowed{}},
        {"within epsilon of the limit", basis(1000), limits(20), Kind::percentage, 20.0000000005, DiscountAllowed{}},
        {"just over the limit", basis(1000), limits(20), Kind::percentage, 20.001, DiscountClamped{20, A}},
        {"over the limit", basis(1000), limits(20), Kind::percentage, 30, DiscountClamped{20, A}},
        {"price below the floor", basis(1000), limits(20), Kind::amount, 700, DiscountClamped{800, A}},
        {"price at the floor", basis(1000), limits(20), Kind::amount, 800, DiscountAllowed{}},
        {"price above the floor", basis(1000), limits(20), Kind::amount, 900, DiscountAllowed{}},
        {"floor rounded up to the grid", basis(999), limits(20), Kind::amount, 500, DiscountClamped{800, A}},
        {"limit 0: no cap", basis(1000), limits(0), Kind::percentage, 95, DiscountAllowed{}},
        {"price above retail is a negative discount", basis(1000), limits(0), Kind::amount, 1200, DiscountAllowed{}},
        {"no retail price: amount counts as 0 %", basis(0), limits(20), Kind::amount, 5, DiscountAllowed{}},
        {"below supply", basis(1000, 900), limits(20, true, true), Kind::percentage, 15,
         DiscountRejected{V::belowSupplyPrice, A}},
        {"at supply", basis(1000, 900), limits(20, true, true), Kind::percentage, 10, DiscountAllowed{}},
        {"over cap and supply: rejected, not clamped", basis(1000, 900), limits(20, true, true), Kind::percentage, 30,
         DiscountRejected{V::belowSupplyPrice, A}},
        {"supply ignored without the flag", basis(1000, 900), limits(20), Kind::percentage, 15, DiscountAllowed{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0 is the rounding precision, whole units: the floor for 999 is 999 * 0.8 = 799.2,
        // raised to 800.
        expectDecision(DiscountLimitPolicy::checkItemDiscount(c.basis, 0, c.settings, c.kind, c.value), c.expected);
    }
}

// This limit has a flag of its own and works while the line limits are off. With a floor of 800
// and a supply price of 850, asking for 700 is rejected, since the floor itself would lie below
// supply.
TEST(DiscountLimitPolicy, freePrice) {
    struct Case {
        const char* name;
        DiscountPriceBasis basis;
        DiscountLimitSettings settings;
        double price;
        DiscountLimitDecision expected;
    };
    const Case cases[] = {
        {"free-price limit off", basis(1000), limits(20, true, false, false), 10, DiscountAllowed{}},
        {"below the floor, line limits off", basis(1000), limits(20, false, false, true), 750, DiscountClamped{800, A}},
        {"at the floor", basis(1000), limits(20, false, false, true), 800, DiscountAllowed{}},
        {"a hair below the floor", basis(1000), limits(20, false, false, true), 799.999, DiscountClamped{800, A}},
        {"no limit: any price", basis(1000), limits(0, false, false, true), 1, DiscountAllowed{}},
        {"floor below supply", basis(1000, 850), limits(20, false, true, true), 700, DiscountRejected{V::belowSupplyPrice, A}},
        {"above supply", basis(1000, 850), limits(20, false, true, true), 900, DiscountAllowed{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDecision(DiscountLimitPolicy::checkFreePrice(c.basis, 0, c.settings, c.price), c.expected);
    }
}

TEST(DiscountLimitPolicy, receiptDiscount) {
    const std::vector<DiscountLimitLine> two{{basis(6000, 0, "A"), 6000, 1}, {basis(4000, 0, "B"), 4000, 1}};
    // A has retail 1000 and is sold at 800, already under its floor of 900 at a 10 % limit. With
    // the amount cap any further discount is refused and names A alone; 0 % still passes.
    const std::vector<DiscountLimitLine> soldCheap{{basis(1000, 0, "A"), 800, 1}, {basis(100, 0, "B"), 100, 1}};
    // A costs 95 of its 100, so 8 % off gives 92 and is rejected while 5 % gives 95 and passes. A
    // is on two lines but named once; B, with a cost of 50, is not named.
    const std::vector<DiscountLimitLine> nearCost{{basis(100, 95, "A"), 100, 2}, {basis(100, 50, "B"), 100, 1}, {basis(100, 95, "A"), 100, 1}};
    const QStringList AB{QStringLiteral("A"), QStringLiteral("B")};
    struct Case {
        const char* name;
        // Decides how the cap is counted: by percentage it limits the receipt's own discount, by
        // amount it also counts what a line has already lost against its retail price.
        Kind capKind;
        std::vector<DiscountLimitLine> lines;
        DiscountLimitSettings settings;
        Kind kind;
        double value;
        DiscountLimitDecision expected;
    };
    // In the tightest-line row A may go from 950 down to 900, about 5.26 %, while B could take 10
    // %. The smaller share bounds the whole receipt, so 9 % is clamped to it.
    const Case cases[] = {
        {"no lines", Kind::percentage, {}, limits(10), Kind::percentage, 99, DiscountAllowed{}},
        {"limits off", Kind::percentage, two, limits(10, false), Kind::percentage, 99, DiscountAllowed{}},
        {"total below the floor", Kind::percentage, two, limits(10), Kind::amount, 8000, DiscountClamped{9000, AB}},
        {"total above the floor", Kind::percentage, two, limits(10), Kind::amount, 9500, DiscountAllowed{}},
        {"percent at the cap", Kind::percentage, two, limits(10), Kind::percentage, 10, DiscountAllowed{}},
        {"percent over the cap", Kind::percentage, two, limits(10), Kind::percentage, 15, DiscountClamped{10, AB}},
        {"amount cap: a line already below its floor", Kind::amount, soldCheap, limits(10), Kind::percentage, 1,
         DiscountRejected{V::maxDiscountExceeded, A}},
        {"amount cap: 0 % still allowed", Kind::amount, soldCheap, limits(10), Kind::percentage, 0, DiscountAllowed{}},
        {"amount cap from the tightest line", Kind::amount, {{basis(1000, 0, "A"), 950, 1}, {basis(100, 0, "B"), 100, 1}},
         limits(10), Kind::percentage, 9, DiscountClamped{(1 - 0.9 * 1000 / 950.0) * 100, AB}},
        {"below cost names each product once", Kind::percentage, nearCost, limits(10, true, true), Kind::percentage, 8,
         DiscountRejected{V::belowSupplyPrice, A}},
        {"within cost", Kind::percentage, nearCost, limits(10, true, true), Kind::percentage, 5, DiscountAllowed{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDecision(DiscountLimitPolicy::checkChequeDiscount(c.capKind, c.lines, 0, c.settings, c.kind, c.value),
                       c.expected);
    }
}

TEST(DiscountLimitPolicy, roundUp) {
    struct Case {
        int precision;
        double value;
        double expected;
    };
    // The precision counts decimals, and a negative one rounds to tens or hundreds: 1234 at -2
    // becomes 1300. An excess as tiny as 800.0000000001 is taken as floating-point noise and stays
    // 800 instead of moving up to 801.
    const Case cases[] = {{0, 799.2, 800}, {0, 800.0000000001, 800}, {2, 12.341, 12.35}, {2, 12.34, 12.34}, {-2, 1234, 1300}};
    for (const auto& c : cases) EXPECT_NEAR(DiscountLimitPolicy::roundUp(c.precision, c.value), c.expected, 1e-9) << c.value;
}

}  // namespace

#include "core/network/errors/server_error.h"
#include "features/till/public/discount_limit_errors.h"

namespace {

TEST(DiscountLimitErrors, serverRefusals) {
    // Of the four entries two have a text name. The number and the bare string are skipped without
    // an error, and the repeated "A" is kept, so the names come out as A, A.
    const nlohmann::ordered_json mixed = {{"products", {{{"product_name", "A"}}, {{"product_name", 5}}, "bare", {{"product_name", "A"}}}}};
    struct Case {
        std::optional<qint64> code;
        std::optional<nlohmann::ordered_json> data;
        std::optional<DiscountLimitViolation> violation;
        QStringList names;
    };
    // The code alone decides the violation. Absent data, or products that are not a list, leave
    // the names empty but still map; a code outside the limit group, or no code, maps to nothing
    // even with good data.
    const Case cases[] = {
        {20118, std::nullopt, DiscountLimitViolation::maxDiscountExceeded, {}},
        {20119, mixed, DiscountLimitViolation::maxDiscountExceeded, {"A", "A"}},
        {20120, nlohmann::ordered_json{{"products", "not a list"}}, DiscountLimitViolation::maxDiscountExceeded, {}},
        {20121, mixed, DiscountLimitViolation::belowSupplyPrice, {"A", "A"}},
        {20080, mixed, std::nullopt, {}},
        {std::nullopt, mixed, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        ErrorData error;
        error.code = c.code;
        error.data = c.data;
        const auto mapped = toDiscountLimitException(error);
        ASSERT_EQ(mapped.has_value(), c.violation.has_value()) << c.code.value_or(-1);
        // The refusal was rightly not mapped, so there is no violation or name list to compare.
        if (!mapped) continue;
        EXPECT_EQ(mapped->violation(), *c.violation);
        EXPECT_EQ(mapped->productNames(), c.names);
    }
}

TEST(DiscountLimitErrors, messageKeys) {
    struct Case {
        DiscountLimitViolation violation;
        QStringList names;
        DiscountLimitMessageKey expected;
    };
    // Blank and repeated names are dropped first, keeping the order of first appearance. For the
    // supply violation the number left picks the key: A and B take the MANY form, a single A the
    // plain one, none the GENERIC one. The reset row has two names and no such suffix.
    const Case cases[] = {
        {V::belowSupplyPrice, {"A", "", "A", "B"}, {"DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE_MANY", {"A", "B"}}},
        {V::belowSupplyPrice, {"A", "A"}, {"DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE", {"A"}}},
        {V::belowSupplyPrice, {""}, {"DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE_GENERIC", {}}},
        {V::maxDiscountExceeded, {}, {"DISCOUNT_LIMIT_MAX_EXCEEDED_GENERIC", {}}},
        {V::chequeDiscountReset, {"A", "B"}, {"DISCOUNT_LIMIT_CHEQUE_DISCOUNT_RESET", {"A", "B"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(discountLimitMessageKey(c.violation, c.names), c.expected) << c.expected.key.toStdString();
}

}  // namespace
