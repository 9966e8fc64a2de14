#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

#include <optional>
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

// A field's text as the number it stands for is written: the blanks that group thousands out.
inline QString withoutBlanks(QString text) {
    text.remove(QLatin1Char(' '));
    return text;
}

// The case typed into `edit` key by key, over whatever it held, as the cashier types it.
inline void typeCase(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace marvo::test
