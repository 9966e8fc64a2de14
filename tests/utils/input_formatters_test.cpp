#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include "shared/data/sale_helpers.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "core/utils/scanner/scanner_layout_formatter.h"

using namespace marvo;

namespace {
TextEditingValue at(const QString& text, int caret) { return TextEditingValue::withCaret(text, caret); }
TextEditingValue atEnd(const QString& text) { return TextEditingValue::atEnd(text); }
}  // namespace

TEST(SumTextInputFormatter, groupsWhileTyping) {
    struct Case {
        const char* name;
        bool allowNegative;
        std::optional<double> max;
        TextEditingValue oldValue;
        TextEditingValue newValue;
        TextEditingValue expected;
    };
    const Case cases[] = {
        {"digit at the end", false, {}, atEnd("1 23"), atEnd("1 235"), atEnd("1 235")},
        {"digit in the middle keeps caret after it", false, {}, at("1 234", 2), at("1 9234", 3), at("19 234", 3)},
        {"separator moves in front of caret", false, {}, at("999", 1), at("9599", 2), at("9 599", 3)},
        {"letter is rejected", false, {}, atEnd("12"), atEnd("12a"), atEnd("12")},
        {"fraction kept", false, {}, atEnd("1234."), atEnd("1234.5"), atEnd("1 234.5")},
        {"extra points kept as typed", false, {}, atEnd("1234.56."), atEnd("1234.56.7"), atEnd("1 234.56.7")},
        {"fraction not checked", false, {}, atEnd("1.a"), atEnd("1.ab"), atEnd("1.ab")},
        {"minus stripped, caret moves left", false, {}, atEnd("123"), at("-123", 4), at("123", 3)},
        {"minus kept when allowed", true, {}, atEnd("123"), atEnd("-123"), atEnd("-123")},
        {"lone minus allowed", true, {}, atEnd(""), atEnd("-"), atEnd("-")},
        {"lone point", false, {}, atEnd(""), atEnd("."), atEnd(".")},
        {"minus point allowed", true, {}, atEnd("-"), atEnd("-."), atEnd("-.")},
        {"lone minus disallowed empties", false, {}, atEnd(""), atEnd("-"), at("", 0)},
        {"minus point disallowed", false, {}, atEnd(""), atEnd("-."), atEnd(".")},
        {"over the maximum is rejected", false, 1000, atEnd("999"), atEnd("9999"), atEnd("999")},
        {"shrinking an over-limit value is accepted", false, 1000, atEnd("50 000"), atEnd("5000"), atEnd("5 000")},
        {"caret move only", false, {}, at("1 234", 1), at("1 234", 3), at("1 234", 3)},
        {"endless digits are rejected", false, {}, atEnd("1"), atEnd(QString(400, QLatin1Char('9'))), atEnd("1")},
    };
    for (const auto& c : cases) {
        SumTextInputFormatter f(c.allowNegative, c.max);
        EXPECT_EQ(f.formatEditUpdate(c.oldValue, c.newValue), c.expected)
            << c.name << ": got '" << f.formatEditUpdate(c.oldValue, c.newValue).text.toStdString() << "'";
    }
    EXPECT_EQ(SumTextInputFormatter::_formatWithSpaces("1234567"), "1 234 567");
    EXPECT_EQ(SumTextInputFormatter::_formatWithSpaces("0012"), "0 012");
    EXPECT_EQ(SumTextInputFormatter::_formatWithSpaces(""), "");
}

TEST(PositiveIntTextInputFormatter, dropsLeadingZeros) {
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
    ScannerLayoutFormatter f(QStringLiteral("AB"));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("ф")), atEnd("ф")) << "too short to judge";
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("фи123")), atEnd("ab123"));
    EXPECT_EQ(f.formatEditUpdate({}, at("фи123", 2)), at("ab123", 2));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("ыы12")), atEnd("ыы12"));
    EXPECT_EQ(f.formatEditUpdate({}, atEnd("ab12")), atEnd("ab12"));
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
    for (const auto& c : cases)
        EXPECT_EQ(SaleHelpers::getScaleInfosFromScaleBarcode(QString::fromUtf8(c.code)), c.expected) << c.code;
}
