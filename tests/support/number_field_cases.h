#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace marvo::test {

// Texts an amount or quantity field may come to hold (typed, pasted, or let through by the amount
// formatter, which checks nothing after the point), with the number a field takes of each: none
// when it is beyond the range of every amount and quantity field, finite or not.
struct NumberFieldCase {
    const char* name;
    QString text;
    std::optional<double> taken;
};

inline std::vector<NumberFieldCase> numberFieldCases() {
    const QString digits(401, QLatin1Char('9'));
    return {
        {"an ordinary amount", QStringLiteral("12.5"), 12.5},
        {"the largest a field takes", QStringLiteral("999 999 999 999"), 999'999'999'999.0},
        {"one more than that", QStringLiteral("1 000 000 000 000"), std::nullopt},
        {"an exponent at the edge of a double", QStringLiteral("1e308"), std::nullopt},
        {"the exponent after the point", QStringLiteral("1.e308"), std::nullopt},
        {"401 digits", digits, std::nullopt},
        {"401 digits below zero", QStringLiteral("-") + digits, std::nullopt},
    };
}

}  // namespace marvo::test
