#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

#include <optional>
#include <utility>
#include <vector>

#include "core/services/localization/localization.h"

namespace marvo::test {

// Texts an amount or quantity field may come to hold (typed, pasted, or let through by the amount
// formatter, which groups a plain number and leaves anything else as typed), with the number a
// field of the whole range (below zero too) takes of each: none when the text is no number, or one
// beyond the range of every amount and quantity field, finite or not. A field that takes nothing
// below zero refuses the negative ones too (`takenFrom`).
struct NumberFieldCase {
    const char* name;
    QString text;
    std::optional<double> taken;
    // Why a field refuses the text (when it does): the shared reader's localisation key.
    const char* refusal = nullptr;
};

inline std::vector<NumberFieldCase> numberFieldCases() {
    const QString digits(401, QLatin1Char('9'));
    return {
        {"an ordinary amount", QStringLiteral("12.5"), 12.5},
        {"the largest a field takes", QStringLiteral("999 999 999 999"), 999'999'999'999.0},
        {"one more than that", QStringLiteral("1 000 000 000 000"), std::nullopt, "NUMBER_OUT_OF_RANGE"},
        // An exponent is no figure typed into a field: read, "1e3" would show as 1 000.
        {"an exponent at the edge of a double", QStringLiteral("1e308"), std::nullopt, "NUMBER_NOT_A_NUMBER"},
        {"the exponent after the point", QStringLiteral("1.e308"), std::nullopt, "NUMBER_NOT_A_NUMBER"},
        {"401 digits", digits, std::nullopt, "NUMBER_OUT_OF_RANGE"},
        {"401 digits below zero", QStringLiteral("-") + digits, std::nullopt, "NUMBER_OUT_OF_RANGE"},
        // A 64-bit integer wraps past 19 digits: 2^63 read as one is its most negative.
        {"19 digits, one past a 64-bit integer", QStringLiteral("9223372036854775808"), std::nullopt, "NUMBER_OUT_OF_RANGE"},
        {"20 digits", QStringLiteral("99999999999999999999"), std::nullopt, "NUMBER_OUT_OF_RANGE"},
        {"20 digits and a fraction", QStringLiteral("99999999999999999999.5"), std::nullopt, "NUMBER_OUT_OF_RANGE"},
        {"9.2e18 as digits", QStringLiteral("9200000000000000000"), std::nullopt, "NUMBER_OUT_OF_RANGE"},
        {"9.2e18", QStringLiteral("9.2e18"), std::nullopt, "NUMBER_NOT_A_NUMBER"},
        {"below zero", QStringLiteral("-5"), -5.0},
        {"a letter among the digits", QStringLiteral("12a5"), std::nullopt, "NUMBER_NOT_A_NUMBER"},
    };
}

// The decimal rule of every number field: a comma and a point alike before the fraction (nobody
// types a thousands separator), one of them at most, blanks only grouping. `taken` is what a field
// of the whole range takes, none with the reason; `shown` is what an amount field shows once the
// number is typed key by key, with "," standing for the language's separator (`shownIn`).
struct DecimalCase {
    const char* typed;
    std::optional<double> taken;
    const char* refusal = nullptr;
    const char* shown = nullptr;
};

inline std::vector<DecimalCase> decimalCases() {
    return {
        {"1,5", 1.5, nullptr, "1,5"},
        {"1.5", 1.5, nullptr, "1,5"},
        {"1 250,5", 1250.5, nullptr, "1 250,5"},
        {"1250.50", 1250.5, nullptr, "1 250,50"},
        {",5", 0.5, nullptr, ",5"},
        {"5,", 5, nullptr, "5,"},
        {"-1", -1, nullptr, "-1"},
        {"12,3456", 12.3456, nullptr, "12,3456"},
        // Refused, and left as typed: read otherwise, each would be another number.
        {"12abc", std::nullopt, "NUMBER_NOT_A_NUMBER", "12abc"},
        {"1,2,3", std::nullopt, "NUMBER_NOT_A_NUMBER", "1,2,3"},
        {"1.2.3", std::nullopt, "NUMBER_NOT_A_NUMBER", "1.2.3"},
        {"1,2.3", std::nullopt, "NUMBER_NOT_A_NUMBER", "1,2.3"},
        {"1,500.25", std::nullopt, "NUMBER_NOT_A_NUMBER", "1,500.25"},
    };
}

// The languages a number field is used in, each with its decimal separator.
inline const std::vector<std::pair<const char*, QChar>>& decimalLanguages() {
    static const std::vector<std::pair<const char*, QChar>> languages{
        {"ru", QLatin1Char(',')}, {"uz", QLatin1Char(',')}, {"en", QLatin1Char('.')}};
    return languages;
}

// What a field shows of a number typed in a language: its separator the language's.
inline QString shownIn(const DecimalCase& c, QChar separator) { return QString::fromUtf8(c.shown).replace(QLatin1Char(','), separator); }
// A field's text as typed, compared whatever the language: a refused text keeps every character
// typed, but a separator typed before the text went wrong already shows as the language's ("1.e5"
// typed key by key in Russian stands as "1,e5"); the blanks that group thousands out.
inline QString separatorBlind(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char(' '));
    return text;
}

// The case's number, when a field of the range from `min` takes it.
inline std::optional<double> takenFrom(const DecimalCase& c, double min) {
    if (c.taken && *c.taken < min) return std::nullopt;
    return c.taken;
}
// Why a field of the range from `min` refuses the case; empty when it takes it.
inline QString refusalFrom(const DecimalCase& c, double min) {
    if (c.taken && *c.taken < 0 && min >= 0) return QStringLiteral("NUMBER_BELOW_ZERO");
    return c.refusal ? QString::fromLatin1(c.refusal) : QString();
}

// What a field whose range starts at `min` takes of the case, and why it refuses one it does not.
inline std::optional<double> takenFrom(const NumberFieldCase& c, double min) {
    if (c.taken && *c.taken < min) return std::nullopt;
    return c.taken;
}
inline QString refusalFrom(const NumberFieldCase& c, double min) {
    if (min >= 0 && c.text.startsWith(QLatin1Char('-')) && (c.taken || QString::fromLatin1(c.refusal) == QLatin1String("NUMBER_OUT_OF_RANGE")))
        return QStringLiteral("NUMBER_BELOW_ZERO");
    return c.refusal ? QString::fromLatin1(c.refusal) : QString();
}

// The text of that reason as the cashier reads it; empty for a text the field takes.
inline QString refusalTextFrom(const NumberFieldCase& c, double min) {
    const QString key = refusalFrom(c, min);
    return key.isEmpty() ? QString() : l10n(key);
}


// The case typed into `edit` key by key, over whatever it held, as the cashier types it.
inline void typeCase(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace marvo::test
