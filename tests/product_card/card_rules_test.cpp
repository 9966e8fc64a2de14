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
    const std::vector<Case> coupled{{10, 12000, 150000, 25}, {0, 12000, 5000, 0}, {10, 0, 5000, 0}, {4, 1, 5, 25}};
    for (const auto& c : coupled) {
        EXPECT_DOUBLE_EQ(markupFromRetail(c.supply, c.retail, c.rate), c.markup) << c.supply << " x " << c.rate;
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
    const std::vector<Block> blocks{{false, 1, 9, 10, true},   {true, 1, 9, 10, false}, {false, 1, 10, 10, false},
                                    {false, 1, 0, 0, false},   {false, 12000, 100000, 10, true}};
    for (const auto& b : blocks)
        EXPECT_EQ(shouldBlockNegativeMargin(b.permitted, b.rate, b.retail, b.supply), b.blocked) << b.retail << " vs " << b.supply;
}

// Stock and prices as typed, with the language's separator before a fraction: the other one is no
// number, so "1,500" in English is neither 1.5 nor 1 500, and "1.5" in Russian no price at all.
TEST(ProductCardPrices, amountsAreReadWithTheLanguagesSeparatorOnly) {
    struct Case {
        QChar separator;
        QString text;
        std::optional<double> value;
    };
    const QChar comma(QLatin1Char(',')), point(QLatin1Char('.'));
    const std::vector<Case> cases{
        {comma, QStringLiteral("1,5"), 1.5},         {comma, QStringLiteral("1 200,5"), 1200.5}, {comma, QStringLiteral(",5"), 0.5},
        {comma, QStringLiteral("12"), 12},           {comma, QStringLiteral("0.25"), std::nullopt}, {comma, QStringLiteral("1,2,3"), std::nullopt},
        {comma, QStringLiteral("12abc,34.5.6"), std::nullopt},
        {point, QStringLiteral("0.25"), 0.25},       {point, QStringLiteral("1 200.5"), 1200.5}, {point, QStringLiteral(".5"), 0.5},
        {point, QStringLiteral("1,5"), std::nullopt}, {point, QStringLiteral("1,500"), std::nullopt}, {point, QStringLiteral("1.2.3"), std::nullopt},
        {point, QStringLiteral(""), std::nullopt},   {point, QStringLiteral("-3"), std::nullopt},  {point, QStringLiteral("abc"), std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parseAmount(c.text, c.separator), c.value) << c.text.toStdString() << " with " << QString(c.separator).toStdString();
}

// A markup goes below zero when the retail price is under the cost (a company that permits it
// saves it so); it is read as the amounts are, with a sign.
TEST(ProductCardPrices, aMarkupIsReadWithItsSign) {
    const QChar comma(QLatin1Char(','));
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {QStringLiteral("-10"), -10},  {QStringLiteral(" -2,5 "), -2.5}, {QStringLiteral("25"), 25},
        {QStringLiteral("1 200"), 1200}, {QStringLiteral("-"), std::nullopt}, {QStringLiteral("--1"), std::nullopt},
        {QStringLiteral("-2.5"), std::nullopt}, {QStringLiteral(""), std::nullopt}};
    for (const auto& [text, value] : cases) EXPECT_EQ(parseMarkup(text, comma), value) << text.toStdString();
    EXPECT_EQ(parseMarkup(QStringLiteral(" -2.5 "), QLatin1Char('.')), -2.5);
}

// The fields take the separator of the program's language, and say which when they refuse a text.
TEST(ProductCardPrices, theSeparatorIsTheLanguagesAndTheRefusalNamesIt) {
    const FieldNumber notANumber{FieldNumber::Reading::notANumber, 0};
    for (const auto& [locale, separator] : {std::pair{"ru", ','}, std::pair{"en", '.'}, std::pair{"uz", ','}}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        EXPECT_EQ(cardDecimalSeparator(), QLatin1Char(separator));
        const QString refusal = cardNumberRefusal(notANumber).value_or(QString());
        EXPECT_TRUE(refusal.contains(QStringLiteral("«") + QLatin1Char(separator) + QStringLiteral("»"))) << refusal.toStdString();
    }
    EXPECT_EQ(cardNumberRefusal(FieldNumber{FieldNumber::Reading::number, 5}), std::nullopt);
    EXPECT_EQ(cardNumberRefusal(FieldNumber{}), std::nullopt) << "a blank is left empty, not refused";
}

// A figure the form writes itself carries the separator its fields take.
TEST(ProductCardPrices, aWrittenFigureCarriesTheSeparatorItIsReadWith) {
    for (const QChar separator : {QChar(QLatin1Char(',')), QChar(QLatin1Char('.'))}) {
        const QString text = cardNumberText(1234.5678, separator);
        EXPECT_EQ(text, QStringLiteral("1 234") + separator + QStringLiteral("568"));
        EXPECT_EQ(parseAmount(text, separator), 1234.568);
    }
}

TEST(ProductCardCodes, everyDrawnSkuHasThreeLettersAndANumberFrom10000To99999) {
    const QRegularExpression shape(QStringLiteral("^[A-Z]{3}-\\d{5}$"));
    EXPECT_EQ(drawSku([](int) { return 0; }), QStringLiteral("AAA-10000"));
    EXPECT_EQ(drawSku([](int n) { return n - 1; }), QStringLiteral("ZZZ-99999"));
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
