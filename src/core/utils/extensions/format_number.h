#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace marvo {

// The shortest decimal text that reads back as the same double: "15.0", "1.5", "1e-7", "1e+21".
// Whole reals keep their ".0"; the exponent form is used below 1e-6 and from 1e21 up.
[[nodiscard]] QString realNumberText(double value);

// Money places by currency code: UZS has none, USD six, everything else (and no code) four.
[[nodiscard]] int moneyDecimalsOf(const std::optional<QString>& currencyCode);

// Turns amounts, prices and quantities into the text every screen shows: thousands separated
// by a space, a point as the decimal separator. Pure: callers pass the settings that matter.
class FormatNumber {
public:
    [[nodiscard]] static QString formatNumber(std::optional<double> value);
    [[nodiscard]] static QString formatNumber6(std::optional<double> value);
    [[nodiscard]] static QString formatWithCurrency(std::optional<double> value, const QString& currency);
    [[nodiscard]] static QString formatMoney(std::optional<double> value, const std::optional<QString>& currencyCode);
    [[nodiscard]] static QString formatMoneyWithCurrency(std::optional<double> value, const QString& currencyCode);
    [[nodiscard]] static QString formatRetailMoneyWithCurrency(std::optional<double> value, const QString& currency,
                                                               int places);
    [[nodiscard]] static QString formatMeasure(std::optional<double> value, const std::optional<QString>& precision);

    // Half away from zero to `places` decimals (a negative count rounds to tens, hundreds…).
    [[nodiscard]] static double roundUp(std::optional<double> value, int places = 3);
    // Towards minus infinity, to six decimals.
    [[nodiscard]] static double roundDown(double value);
    [[nodiscard]] static std::int64_t roundToIntIfZeroDecimal(double value);

    [[nodiscard]] static QString formatShortNumber(double value);
    [[nodiscard]] static QString formatShortPrice(double value);
    [[nodiscard]] static QString parseAcronym(double value);

    // Places that a measurement unit's precision text ("0.001") allows.
    [[nodiscard]] static int measurePlaces(const std::optional<QString>& precision);
    // Formats with the pattern "#,##0" plus at most `maxFraction` optional fraction digits.
    [[nodiscard]] static QString formatPattern(double value, int maxFraction);

private:
    [[nodiscard]] static QString _withoutZeroFraction(double value);
};

class FormatStringNumber {
public:
    // Keeps digits and points only; an empty or unreadable rest counts as 0.
    [[nodiscard]] static QString formatNumber(const QString& text);
    [[nodiscard]] static double toNumber(const QString& text);
};

}  // namespace marvo
