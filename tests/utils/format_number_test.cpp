/*
 * Checks the exact text and rounding of amounts, measures and short forms against tables of worked
 * cases. Text rows run their formatter call while the table is being built, and expectAll then
 * compares the finished strings. Plain rounding is compared as numbers instead, since there the
 * value matters and not its spelling. The short-form test needs a language loaded before its table
 * is built, because part of its expected text comes from the translations.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <cmath>
#include <limits>

#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"

using namespace marvo;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
// An absent amount. The formatters answer it in different ways: formatNumber gives an empty text,
// formatNumber6 gives 0, and formatWithCurrency keeps the space and the code.
std::optional<double> none = std::nullopt;

struct TextCase {
    const char* name;
    QString actual;
    QString expected;
};

// A failure is reported here and not at the row, so names must stay distinct within a table.
void expectAll(const std::vector<TextCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}
}  // namespace

// 0.1 + 0.2 misses 0.3 in binary, so its shortest text that reads back unchanged needs 17 digits.
// 1e20 is still written out in full, while 1.5e21 takes an exponent.
TEST(FormatNumber, realNumberTextIsTheShortestRoundTripForm) {
    expectAll({
        {"whole real keeps .0", realNumberText(15.0), "15.0"},
        {"plain fraction", realNumberText(1.5), "1.5"},
        {"shortest digits", realNumberText(0.1 + 0.2), "0.30000000000000004"},
        {"small uses exponent", realNumberText(1e-7), "1e-7"},
        {"huge uses exponent", realNumberText(1.5e21), "1.5e+21"},
        {"just below 1e21 is plain", realNumberText(1e20), "100000000000000000000.0"},
        {"negative", realNumberText(-2.25), "-2.25"},
    });
}

TEST(FormatNumber, formatsWithSpacesAndPoint) {
    // Three places is a ceiling: 1000 shows no fraction. 999.9996 rounds to 1000.000, so grouping
    // has to follow rounding for the text to become 1 000.
    expectAll({
        {"groups and fraction", FormatNumber::formatNumber(1234567.891), "1 234 567.891"},
        {"whole thousand", FormatNumber::formatNumber(1000), "1 000"},
        {"three decimals at most", FormatNumber::formatNumber(0.12345), "0.123"},
        {"negative", FormatNumber::formatNumber(-1234.5), "-1 234.5"},
        {"absent", FormatNumber::formatNumber(none), ""},
        {"rounds half away from zero", FormatNumber::formatNumber(0.0005), "0.001"},
        {"rounding carries into the whole part", FormatNumber::formatNumber(999.9996), "1 000"},
        {"number6", FormatNumber::formatNumber6(1.23456789), "1.234568"},
        {"number6 absent", FormatNumber::formatNumber6(none), "0"},
        {"with currency", FormatNumber::formatWithCurrency(1500, "UZS"), "1 500 UZS"},
        {"with currency absent", FormatNumber::formatWithCurrency(none, "UZS"), " UZS"},
        {"string number", FormatStringNumber::formatNumber("1234.5"), "1 234.5"},
        {"string letters", FormatStringNumber::formatNumber("abc"), "0"},
        {"string drops minus", FormatStringNumber::formatNumber("-5"), "5"},
        {"string two points", FormatStringNumber::formatNumber("1.2.3"), "0"},
    });
}

TEST(FormatNumber, moneyFollowsTheCurrencyPlaces) {
    EXPECT_EQ(moneyDecimalsOf(QStringLiteral("UZS")), 0);
    EXPECT_EQ(moneyDecimalsOf(QStringLiteral("USD")), 6);
    EXPECT_EQ(moneyDecimalsOf(QStringLiteral("EUR")), 4);
    EXPECT_EQ(moneyDecimalsOf(std::nullopt), 4);
    // The retail form takes its places from the caller and not from the currency, so UZS can show
    // 1 234.57. A measure takes them from its precision text: 0.01 gives two places, 1 gives none,
    // and an absent or empty precision falls back to six.
    expectAll({
        {"UZS rounds to whole", FormatNumber::formatMoney(12345.678, QStringLiteral("UZS")), "12 346"},
        {"USD", FormatNumber::formatMoney(12345.678, QStringLiteral("USD")), "12 345.678"},
        {"EUR", FormatNumber::formatMoney(12345.678, QStringLiteral("EUR")), "12 345.678"},
        {"EUR four places", FormatNumber::formatMoney(0.123456789, QStringLiteral("EUR")), "0.1235"},
        {"half up", FormatNumber::formatMoney(2.5, QStringLiteral("UZS")), "3"},
        {"half away from zero", FormatNumber::formatMoney(-2.5, QStringLiteral("UZS")), "-3"},
        {"absent", FormatNumber::formatMoney(none, QStringLiteral("UZS")), ""},
        {"with code", FormatNumber::formatMoneyWithCurrency(1500.4, "UZS"), "1 500 UZS"},
        {"with code absent", FormatNumber::formatMoneyWithCurrency(none, "UZS"), " UZS"},
        {"retail 2 places", FormatNumber::formatRetailMoneyWithCurrency(1234.567, "UZS", 2), "1 234.57 UZS"},
        {"retail 0 places", FormatNumber::formatRetailMoneyWithCurrency(1234.567, "UZS", 0), "1 235 UZS"},
        {"retail absent", FormatNumber::formatRetailMoneyWithCurrency(none, "UZS", 2), "0 UZS"},
        {"measure 2 places", FormatNumber::formatMeasure(1.23456, QStringLiteral("0.01")), "1.23"},
        {"measure whole unit", FormatNumber::formatMeasure(1.5, QStringLiteral("1")), "2"},
        {"measure no precision", FormatNumber::formatMeasure(2, std::nullopt), "2"},
        {"measure no precision six places", FormatNumber::formatMeasure(0.1234567, std::nullopt), "0.123457"},
        {"measure empty precision", FormatNumber::formatMeasure(0.1234567, QString()), "0.123457"},
    });
}

TEST(FormatNumber, rounding) {
    struct Case {
        const char* name;
        double actual;
        double expected;
    };
    // 1.005 is stored slightly below its decimal value, so two places give 1.0 and not 1.01. 1e308
    // scaled by ten places overflows a double and yields 0. roundDown goes to the lower number,
    // not towards zero: -1.0000005 becomes -1.000001.
    const Case cases[] = {
        {"binary product rounded as it stands", FormatNumber::roundUp(1.005, 2), 1.0},
        {"default three places", FormatNumber::roundUp(2), 2.0},
        {"absent counts 0", FormatNumber::roundUp(std::nullopt), 0.0},
        {"overflow gives 0", FormatNumber::roundUp(1e308, 10), 0.0},
        {"negative places round to hundreds", FormatNumber::roundUp(1234, -2), 1200.0},
        {"half away from zero", FormatNumber::roundUp(-2.5, 0), -3.0},
        {"down six places", FormatNumber::roundDown(1.2345678), 1.234567},
        {"down towards minus infinity", FormatNumber::roundDown(-1.0000005), -1.000001},
        {"down of infinity", FormatNumber::roundDown(inf), 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.actual, c.expected) << c.name;

    struct IntCase {
        double value;
        std::int64_t expected;
    };
    // 12.5 gives 12 here, where roundUp to zero places goes away from zero. Infinity has no
    // integer value and gives 0.
    for (const auto& c : {IntCase{12.5, 12}, IntCase{12.9, 13}, IntCase{9.99, 10}, IntCase{15, 15}, IntCase{15.0, 15},
                          IntCase{inf, 0}, IntCase{1e-7, 0}, IntCase{3e-7 * 1e7, 3}})
        EXPECT_EQ(FormatNumber::roundToIntIfZeroDecimal(c.value), c.expected) << c.value;
}

TEST(FormatNumber, shortForms) {
    Localization::initialize("en");
    const auto with = [](const char* key, const char* value) {
        return Localization::text(QString::fromLatin1(key), {{QStringLiteral("value"), QString::fromLatin1(value)}});
    };
    // 999950 is 999.95 K, which rounds to 1000 K and moves up to 1 M; above T there is no unit to
    // move to. parseAcronym cuts the fraction, 1550 giving 1, and needs a value strictly above the
    // unit, so 1000000 is still 1000 thousands.
    expectAll({
        {"thousand", FormatNumber::formatShortNumber(1500), "1.5 K"},
        {"million", FormatNumber::formatShortNumber(2'500'000), "2.5 M"},
        {"1000 K carries to 1 M", FormatNumber::formatShortNumber(999'950), "1 M"},
        {"1000 T stays", FormatNumber::formatShortNumber(999'950'000'000'000), "1000 T"},
        {"below a thousand", FormatNumber::formatShortNumber(999), "999"},
        {"six places below a thousand", FormatNumber::formatShortNumber(12.3456789), "12.345679"},
        {"negative has no unit", FormatNumber::formatShortNumber(-5000), "-5000"},
        {"infinity", FormatNumber::formatShortNumber(inf), "0"},
        {"short price", FormatNumber::formatShortPrice(1500), with("SHORT_NUMBER_THOUSAND", "1.5")},
        {"short price small", FormatNumber::formatShortPrice(999), "999"},
        {"acronym thousand", FormatNumber::parseAcronym(1550), with("SHORT_NUMBER_THOUSAND", "1")},
        {"acronym million", FormatNumber::parseAcronym(2'500'000), with("SHORT_NUMBER_MILLION", "2")},
        {"acronym strictly greater", FormatNumber::parseAcronym(1'000'000), with("SHORT_NUMBER_THOUSAND", "1000")},
        {"acronym no key", FormatNumber::parseAcronym(1000), "1000 "},
        {"acronym small", FormatNumber::parseAcronym(500), "500 "},
    });
    // A missing key that came back as its own name would make both sides of the translated rows
    // equal, so this makes sure a real text was found.
    EXPECT_NE(with("SHORT_NUMBER_THOUSAND", "1.5"), QStringLiteral("SHORT_NUMBER_THOUSAND")) << "text missing";
}
