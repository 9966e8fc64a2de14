/*
 * Checks the card's rules as plain functions, with no window, database or server: the coupling of
 * prices, the refusal texts, the drawing of SKUs and the draft made from a registry record. The
 * price and draft tests walk tables of cases and stream the case into the failure message, so a
 * failing row can be told from its neighbours. The refusal test switches the language for the
 * whole process and ends on English, the last in its list.
 */
#include <QRegularExpression>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/presentation/card_refusal_text.h"

namespace marvo::test::card_rules_test {
namespace {

using namespace product_card;

TEST(ProductCardPrices, markupRetailAndTheBelowCostRuleMoveTogether) {
    struct Case {
        double supply, rate, retail, markup;
    };
    // The cost is supply times rate: 10 x 12000 = 120000, and 150000 is 25 % above it. The two
    // rows with a zero factor have no cost to compare with, so their markup is 0 and not a
    // division by zero.
    const std::vector<Case> coupled{{10, 12000, 150000, 25}, {0, 12000, 5000, 0}, {10, 0, 5000, 0}, {4, 1, 5, 25}};
    for (const auto& c : coupled) {
        EXPECT_DOUBLE_EQ(markupFromRetail(c.supply, c.retail, c.rate), c.markup) << c.supply << " x " << c.rate;
        // Without a cost the way back is lost: 5000 cannot be regained from a markup of 0, and
        // even a markup of 40 gives a retail price of 0.
        if (c.supply * c.rate != 0) {
            EXPECT_DOUBLE_EQ(retailFromMarkup(c.supply, c.markup, c.rate), c.retail);
        } else {
            EXPECT_DOUBLE_EQ(retailFromMarkup(c.supply, 40, c.rate), 0);
        }
    }
    struct Block {
        bool permitted;
        double rate, retail, supply;
        bool blocked;
    };
    // The rule compares retail with supply times rate. 9 against 10 is blocked unless permitted,
    // an equal 10 passes, and so does 0 against 0. In the last row 100000 is above the bare 10 but
    // below 10 x 12000 = 120000, so it fails if the rate is left out.
    const std::vector<Block> blocks{{false, 1, 9, 10, true},   {true, 1, 9, 10, false}, {false, 1, 10, 10, false},
                                    {false, 1, 0, 0, false},   {false, 12000, 100000, 10, true}};
    for (const auto& b : blocks)
        EXPECT_EQ(shouldBlockNegativeMargin(b.permitted, b.rate, b.retail, b.supply), b.blocked) << b.retail << " vs " << b.supply;
}

// A card's field refuses a text with the reason every number field gives, in every language.
TEST(ProductCardPrices, aRefusedFigureIsSaidAsEveryNumberFieldSaysIt) {
    for (const char* locale : {"ru", "uz", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        // Both sides are looked up in the language just set, so this pins which text is chosen and
        // not its wording.
        EXPECT_EQ(cardNumberRefusal(FieldNumber{FieldNumber::Reading::notANumber, 0}), l10n("NUMBER_NOT_A_NUMBER"));
        EXPECT_EQ(cardNumberRefusal(ParseExtensions::readFieldNumber(QStringLiteral("-1"), 0)), l10n("NUMBER_BELOW_ZERO"));
    }
    EXPECT_EQ(cardNumberRefusal(FieldNumber{FieldNumber::Reading::number, 5}), std::nullopt);
    EXPECT_EQ(cardNumberRefusal(FieldNumber{}), std::nullopt) << "a blank is left empty, not refused";
}

TEST(ProductCardCodes, everyDrawnSkuHasThreeLettersAndANumberFrom10000To99999) {
    const QRegularExpression shape(QStringLiteral("^[A-Z]{3}-\\d{5}$"));
    // The callback gets a bound n and answers from 0 to n - 1. Answering the lowest and then the
    // highest throughout pins both ends of the range.
    EXPECT_EQ(drawSku([](int) { return 0; }), QStringLiteral("AAA-10000"));
    EXPECT_EQ(drawSku([](int n) { return n - 1; }), QStringLiteral("ZZZ-99999"));
    // The seed is fixed, so each run checks the same 200 draws.
    QRandomGenerator random(7);
    for (int i = 0; i < 200; ++i) {
        const QString sku = drawSku([&random](int n) { return static_cast<int>(random.bounded(n)); });
        EXPECT_TRUE(shape.match(sku).hasMatch()) << sku.toStdString();
    }
}

TEST(ProductCardGs1Prefill, registryNamesResolveToTheCompanysOptionsAndNeverSendANameAsAnId) {
    const std::vector<Option> brands{{QStringLiteral("b-1"), QStringLiteral("Ahmad Tea"), {}}};
    const std::vector<Option> categories{{QStringLiteral("k-1"), QStringLiteral("Tea"), {}}};
    struct Case {
        const char* name;
        Gs1LookupEntity found;
        std::optional<QString> brandKey;   // none: no brand
        QString brandLabel;
        std::vector<QString> categoryKeys;
        QString draftName;
    };
    // A match ignores case and outer blanks and takes the company's spelling: "  ahmad TEA "
    // becomes b-1, "Ahmad Tea". An unknown brand is kept, trimmed, with an empty key, while an
    // unknown category is dropped. A brand of blanks only is no brand.
    const std::vector<Case> cases{
        {"matched by letter case and blanks", {QStringLiteral("Green tea"), QStringLiteral("T-1"), QStringLiteral("  ahmad TEA "), QStringLiteral("tea"), {}, {}},
         QStringLiteral("b-1"), QStringLiteral("Ahmad Tea"), {QStringLiteral("k-1")}, QStringLiteral("Green tea")},
        {"unknown brand and category", {{}, {}, QStringLiteral(" Lipton "), QStringLiteral("Drinks"), {}, {}},
         QString(), QStringLiteral("Lipton"), {}, QString()},
        {"blank names", {{}, {}, QStringLiteral("  "), {}, {}, {}}, std::nullopt, QString(), {}, QString()},
    };
    for (const auto& c : cases) {
        const ProductDraftEntity draft = buildGs1ProductDraft(brands, categories, c.found);
        EXPECT_EQ(draft.name, c.draftName) << c.name;
        // This has to stop the test on a mismatch, because the block below dereferences brandKey.
        ASSERT_EQ(draft.brand.has_value(), c.brandKey.has_value()) << c.name;
        if (draft.brand) {
            // An unmatched brand has no key yet: it is created on submit, its name is never its id.
            EXPECT_EQ(draft.brand->key, *c.brandKey) << c.name;
            EXPECT_EQ(draft.brand->name, c.brandLabel) << c.name;
        }
        std::vector<QString> keys;
        for (const auto& o : draft.categories) keys.push_back(o.key);
        EXPECT_EQ(keys, c.categoryKeys) << c.name;
    }
}

}  // namespace
}  // namespace marvo::test::card_rules_test
