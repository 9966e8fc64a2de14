/*
 * Feeds edits to the text field formatters, each as an old and a new value, and checks the text
 * and caret that come back. The layout repair and the scale barcode reader further down take a
 * whole text at once. The language is shared by the whole process: the amount tests set it before
 * formatting, since it decides the separator, and leave it at ru.
 */
#include <gtest/gtest.h>

#include "support/number_field_cases.h"
#include "support/qt_printers.h"

#include "core/services/localization/localization.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/data/sale_helpers.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "core/utils/scanner/scanner_layout_formatter.h"

using namespace marvo;

namespace {
TextEditingValue at(const QString& text, int caret) { return TextEditingValue::withCaret(text, caret); }
TextEditingValue atEnd(const QString& text) { return TextEditingValue::atEnd(text); }
}  // namespace

// The formatter groups a plain number as it is typed and never makes a text into another number:
// what is not a plain number (a letter, an exponent, a minus the field takes none of, a second
// point) stays as typed, for the field's reader to refuse and say why. (In English, whose
// separator is the point; the other languages' below.)
TEST(SumTextInputFormatter, groupsAPlainNumberAndLeavesAnythingElseAsTyped) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* name;
        bool allowNegative;
        TextEditingValue oldValue;
        TextEditingValue newValue;
        TextEditingValue expected;
    };
    // The caret is held by what stands to its right: typing 9 into 1 234 leaves 234 after the
    // caret, so in 19 234 it lands at 3, past the new space.
    const Case cases[] = {
        {"digit at the end", false, atEnd("1 23"), atEnd("1 235"), atEnd("1 235")},
        {"digit in the middle keeps caret after it", false, at("1 234", 2), at("1 9234", 3), at("19 234", 3)},
        {"separator moves in front of caret", false, at("999", 1), at("9599", 2), at("9 599", 3)},
        {"fraction kept", false, atEnd("1234."), atEnd("1234.5"), atEnd("1 234.5")},
        {"minus kept when allowed", true, atEnd("123"), atEnd("-1234"), atEnd("-1 234")},
        {"lone minus allowed", true, atEnd(""), atEnd("-"), atEnd("-")},
        {"lone point", false, atEnd(""), atEnd("."), atEnd(".")},
        {"minus point allowed", true, atEnd("-"), atEnd("-."), atEnd("-.")},
        {"caret move only", false, at("1 234", 1), at("1 234", 3), at("1 234", 3)},
        {"endless digits are grouped, not cut", false, atEnd("1"), atEnd("1234567890123456789012"),
         atEnd("1 234 567 890 123 456 789 012")},
        // Each of these read as another number once a character is dropped: 125, 1308, 5.
        {"a letter stays", false, atEnd("12"), atEnd("12a"), atEnd("12a")},
        {"the digits after a letter stay after it", false, atEnd("1 2a"), atEnd("1 2a5"), atEnd("1 2a5")},
        {"an exponent stays", false, atEnd("1"), atEnd("1e308"), atEnd("1e308")},
        {"a minus the field takes none of stays", false, atEnd("5"), at("-5", 2), at("-5", 2)},
        {"a lone minus the field takes none of stays", false, atEnd(""), atEnd("-"), atEnd("-")},
        {"a second point stays", false, atEnd("1234.56"), atEnd("1234.56.7"), atEnd("1234.56.7")},
        {"a letter in the fraction stays", false, atEnd("1.a"), atEnd("1.ab"), atEnd("1.ab")},
    };
    for (const auto& c : cases) {
        SumTextInputFormatter f(c.allowNegative);
        EXPECT_EQ(f.formatEditUpdate(c.oldValue, c.newValue), c.expected)
            << c.name << ": got '" << f.formatEditUpdate(c.oldValue, c.newValue).text.toStdString() << "'";
    }
    EXPECT_EQ(SumTextInputFormatter::_formatWithSpaces("1234567"), "1 234 567");
    EXPECT_EQ(SumTextInputFormatter::_formatWithSpaces("0012"), "0 012");
    EXPECT_EQ(SumTextInputFormatter::_formatWithSpaces(""), "");
    Localization::initialize(QStringLiteral("ru"));
}

// Typed key by key into an amount field, a comma and a point both type the language's separator;
// what reads as no number keeps every character typed, and the field reads what the cashier typed.
TEST(SumTextInputFormatter, eitherDecimalKeyTypesTheLanguagesSeparator) {
    for (const auto& [language, separator] : marvo::test::decimalLanguages()) {
        Localization::initialize(QString::fromLatin1(language));
        for (const auto& c : marvo::test::decimalCases()) {
            for (const bool allowNegative : {false, true}) {
                SCOPED_TRACE(testing::Message() << language << ": " << c.typed << (allowNegative ? ", signed" : ""));
                SumTextInputFormatter f(allowNegative);
                TextEditingValue shown;
                // Each key is added to the text the formatter last returned, as in a real field,
                // so its own spaces and separators pass through it again.
                for (const QChar key : QString::fromUtf8(c.typed)) shown = f.formatEditUpdate(shown, atEnd(shown.text + key));
                const QString typed = QString::fromUtf8(c.typed);
                // A refused text can mix separators: in a comma language the first point of 1.2.3
                // turns into a comma while 1. can still become a number, and the second stays as
                // typed. So it is compared without regard to which separator stands where.
                if (c.refusal)
                    EXPECT_EQ(marvo::test::separatorBlind(shown.text), marvo::test::separatorBlind(typed));
                else
                    EXPECT_EQ(shown.text, marvo::test::shownIn(c, separator));
                EXPECT_EQ(shown.extent, shown.text.size()) << "the caret stays at the end";
                // The lower bound admits negative numbers, so the shown and the typed text must
                // agree on sign, value and refusal even for the unsigned formatter.
                EXPECT_EQ(ParseExtensions::readFieldNumber(shown.text, -ParseExtensions::maxFieldNumber),
                          ParseExtensions::readFieldNumber(typed, -ParseExtensions::maxFieldNumber));
            }
        }
        SumTextInputFormatter f;
        EXPECT_EQ(f.formatEditUpdate(atEnd(""), atEnd(",")), atEnd(QString(separator))) << "a lone separator";
        EXPECT_EQ(f.formatEditUpdate(at("1 234", 2), at("1 2.34", 4)), at(QStringLiteral("12") + separator + QStringLiteral("34"), 3))
            << "the caret keeps its place after the separator";
    }
    Localization::initialize(QStringLiteral("ru"));
}

TEST(PositiveIntTextInputFormatter, dropsLeadingZeros) {
    // Zero itself isn't positive, so a lone 0 leaves the field empty. Where zeros in front of the
    // caret go, the caret moves back with them: 0012 at 2 becomes 12 at 0.
    PositiveIntTextInputFormatter f;
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("007")), atEnd("7"));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("0")), atEnd(""));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("70")), atEnd("70"));
    EXPECT_EQ(f.formatEditUpdate({}, at("0012", 2)), at("12", 0));
}

TEST(ScannerLayout, repairsCyrillicLayoutText) {
    struct Case {
        QString typed;
        std::optional<QString> expected;
    };
    // Each character is replaced by the one on the same key of the Latin layout, keeping Shift: к,
    // у, й sit on r, e, q. Signs count as well, so a;b is repaired without a Cyrillic letter in
    // it, while nullopt means there was nothing to repair.
    const Case cases[] = {
        {"куй", "req"},
        {"КУЙ", "REQ"},
        {"Б", "<"},
        {"б", ","},
        {"Ж", ":"},
        {"ж", ";"},
        {"Х", "{"},
        {"12фи34", "12ab34"},
        {"AB12cd", std::nullopt},
        {"a;b", "a$b"},
        {"\"x", "@x"},
        {"№1", "#1"},
    };
    for (const auto& c : cases) EXPECT_EQ(latinFromCyrillicLayout(c.typed), c.expected) << c.typed.toStdString();
}

TEST(ScannerLayout, formatterRepairsOnlyTowardsThePrefix) {
    // The repaired text must start with the prefix, ignoring case: фи123 becomes ab123 and fits
    // AB, but ыы12 would become ss12 and is left alone. Repair is one character for one, so the
    // caret stays.
    ScannerLayoutFormatter f(QStringLiteral("AB"));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("ф")), atEnd("ф")) << "too short to judge";
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("фи123")), atEnd("ab123"));
    EXPECT_EQ(f.formatEditUpdate({}, at("фи123", 2)), at("ab123", 2));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("ыы12")), atEnd("ыы12"));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("ab12")), atEnd("ab12"));
    // Without a prefix there is nothing to aim at, so an empty or absent one turns the repair off.
    ScannerLayoutFormatter none(QString{});
    EXPECT_EQ(none.formatEditUpdate({}, atEnd("фи")), atEnd("фи"));
    ScannerLayoutFormatter absent(std::nullopt);
    EXPECT_EQ(absent.formatEditUpdate({}, atEnd("фи")), atEnd("фи"));
}

TEST(SaleHelpers, scaleBarcodes) {
    struct Case {
        const char* code;
        ScaleBarcodeInfo expected;
    };
    const ScaleBarcodeInfo invalid{};
    // The layout is two digits of prefix, five of code, five of quantity and a check digit.
    // 2000123002507 has code 123 and 00250 thousandths, 0.25; prefix 21 gives the quantity as a
    // whole number. The first twelve digits weigh 1 and 3 in turn: here they sum to 23, and 7
    // completes 30. A quantity of 0 is taken, a code of 0 is not.
    const Case cases[] = {
        {"2000123002507", {true, 123, 0.25}},
        {"2100042000032", {true, 42, std::int64_t{3}}},
        {"2100042000070", {true, 42, std::int64_t{7}}},
        {"2000042123406", {true, 42, 12.34}},
        {"2000123000008", {true, 123, 0.0}},
        // A misread check digit: every wrong value is refused, not just one.
        {"2000123002500", invalid},
        {"2000123002501", invalid},
        {"2000123002508", invalid},
        {"2000123002509", invalid},
        {"2100042000039", invalid},
        {"2000042123400", invalid},
        // Two digits swapped keep the digit sum but not the weighted sum.
        {"2000042213406", invalid},
        {"2000000123455", invalid},  // scale code 0, check digit right
        {"2200123002501", invalid},  // prefix 22, check digit right
        {"200012300250", invalid},
        {"20001230025071", invalid},
        {"20001A3002507", invalid},
        {"2000123 02507", invalid},
        {"20001٢3002507", invalid},  // a non-ASCII digit
    };
    // UTF-8 decoding keeps the non-ASCII digit one character, so that row has the right length and
    // is refused for the digit itself.
    for (const auto& c : cases)
        EXPECT_EQ(SaleHelpers::getScaleInfosFromScaleBarcode(QString::fromUtf8(c.code)), c.expected) << c.code;
}
