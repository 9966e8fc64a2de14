/*
 * Turns doubles into display text by working on their shortest decimal digits instead of a
 * fixed-precision print. `shortestDecimal` yields digits and an exponent, `splitDecimal` places
 * the point, and `formatPattern` or `realNumberText` builds the final string. Money and measure
 * functions first pick a number of places, round with `roundUp` and then hand the result to
 * `formatPattern`. The short forms divide by a power of a thousand first and add a fixed suffix or
 * a localized message around the number.
 */
#include "core/utils/extensions/format_number.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/services/localization/localization.h"

namespace marvo {
namespace {

// Shortest round-trip digits of |value| and the decimal exponent of the first digit:
// 1234.5 -> ("12345", 3).
struct Decimal {
    QString digits;
    int exponent = 0;
};

// Expects a finite value: the text for NaN or infinity has no exponent to split at. The sign is
// dropped by `fabs`, so callers add it back themselves. For 1234.5 the text is "1.2345e+03";
// removing the point leaves "12345", and "+03" reads as 3.
Decimal shortestDecimal(double value) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::scientific);
    const QString text = QString::fromLatin1(buf.data(), static_cast<int>(end - buf.data()));
    const int e = static_cast<int>(text.indexOf(QLatin1Char('e')));
    QString mantissa = text.left(e);
    mantissa.remove(QLatin1Char('.'));
    return {mantissa, text.mid(e + 1).toInt()};
}

// Integer and fraction digit strings of a finite value, exact to its shortest decimal form.
void splitDecimal(double value, QString& integerPart, QString& fractionPart) {
    const Decimal d = shortestDecimal(value);
    // Three cases follow. 0.05 has digits "5" and exponent -2, so pointAt is -1 and one zero goes
    // before the 5, giving "0" and "05". 1500 has "15" and pointAt 4, so two zeros are appended
    // and the fraction is empty. 1234.5 has pointAt 4 within five digits and splits into "1234"
    // and "5".
    const int pointAt = d.exponent + 1;  // digits before the decimal point
    if (pointAt <= 0) {
        integerPart = QStringLiteral("0");
        fractionPart = QString(-pointAt, QLatin1Char('0')) + d.digits;
    } else if (pointAt >= d.digits.size()) {
        integerPart = d.digits + QString(pointAt - d.digits.size(), QLatin1Char('0'));
        fractionPart.clear();
    } else {
        integerPart = d.digits.left(pointAt);
        fractionPart = d.digits.mid(pointAt);
    }
}

// Adds one unit to the last digit of a digit string, carrying to the left.
QString incrementDigits(QString digits) {
    for (auto i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    // Reached only when every digit was a 9, so the result is one digit longer: "999" becomes
    // "1000". An empty string becomes "1".
    return QLatin1Char('1') + digits;
}

QString groupBySpaces(const QString& digits) {
    QString out;
    const auto n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts the digits still to come, so the groups line up from the right: "1234567" becomes
        // "1 234 567".
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(' ');
        out += digits[i];
    }
    return out;
}

double powerOfTen(int exponent) { return std::pow(10.0, static_cast<double>(exponent)); }

// Unit k of the short forms: the largest k in 3..0 with value >= 10^(3k+3), with the shown number
// (one decimal) carried into the next unit when it reaches exactly 1000.
struct ShortForm {
    int unit = -1;  // -1: below a thousand
    double shown = 0;
};

// Negative values and those below 1000 match no unit and come back with unit -1, which callers
// must check before using it as an index.
ShortForm shortForm(double value) {
    for (int k = 3; k >= 0; --k) {
        const double base = powerOfTen(3 * k + 3);
        if (value >= base) {
            double shown = std::round(value * 10 / base) / 10;
            // Rounding can fill a unit: 999950 gives 9999.5, which rounds to 10000 and so to 1000
            // thousands, and is returned as 1 million. The largest unit has nowhere to carry to,
            // so its number may reach 1000 and beyond.
            if (shown == 1000 && k < 3) {
                shown = 1;
                ++k;
            }
            return {k, shown};
        }
    }
    return {};
}

// Indexed by the unit of `ShortForm`, so the order from thousand to trillion must stay.
constexpr std::array<const char*, 4> shortKeys{msgKey("SHORT_NUMBER_THOUSAND"), msgKey("SHORT_NUMBER_MILLION"),
                                               msgKey("SHORT_NUMBER_BILLION"), msgKey("SHORT_NUMBER_TRILLION")};

QString withValue(const char* key, const QString& value) {
    return Localization::text(QString::fromLatin1(key), {{QStringLiteral("value"), value}});
}

bool usesExponentForm(double value) {
    const double a = std::fabs(value);
    // Zero is excluded because it would otherwise pass the test for being below 1e-6.
    return a != 0 && (a < 1e-6 || a >= 1e21);
}

}  // namespace

QString realNumberText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const QString sign = std::signbit(value) && value != 0 ? QStringLiteral("-") : QString();
    // Zero is settled before the digit work, and negative zero keeps its sign here, unlike in
    // `formatPattern`.
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    if (usesExponentForm(value)) {
        const Decimal d = shortestDecimal(value);
        QString mantissa = d.digits.left(1);
        if (d.digits.size() > 1) mantissa += QLatin1Char('.') + d.digits.mid(1);
        // `QString::number` writes the minus itself but no plus, so the plus is added by hand, as
        // in "1e+21".
        const QString exp = d.exponent < 0 ? QString::number(d.exponent) : QLatin1Char('+') + QString::number(d.exponent);
        return sign + mantissa + QLatin1Char('e') + exp;
    }
    QString integerPart, fractionPart;
    splitDecimal(value, integerPart, fractionPart);
    if (fractionPart.isEmpty()) fractionPart = QStringLiteral("0");
    return sign + integerPart + QLatin1Char('.') + fractionPart;
}

int moneyDecimalsOf(const std::optional<QString>& currencyCode) {
    // An empty optional equals neither code and falls through to four places.
    if (currencyCode == QStringLiteral("UZS")) return 0;
    if (currencyCode == QStringLiteral("USD")) return 6;
    return 4;
}

// Rounds on the decimal digits, so 1.005 at two places gives "1.01" although the stored double
// lies slightly below it. `maxFraction` must not be negative, since it is used as an index into
// the fraction.
QString FormatNumber::formatPattern(double value, int maxFraction) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    QString integerPart, fractionPart;
    splitDecimal(value, integerPart, fractionPart);
    if (fractionPart.size() > maxFraction) {
        const bool up = fractionPart[maxFraction] >= QLatin1Char('5');  // half away from zero on |value|
        fractionPart.truncate(maxFraction);
        if (up) {
            // Both parts are joined so that a carry can cross the point: 0.9996 at three places
            // becomes "0999", then "1000", which is cut back into "1" and "000". Cutting from the
            // right keeps the fraction length even when the integer part grows.
            const QString joined = incrementDigits(integerPart + fractionPart);
            integerPart = joined.left(joined.size() - maxFraction);
            fractionPart = joined.right(maxFraction);
        }
    }
    while (fractionPart.endsWith(QLatin1Char('0'))) fractionPart.chop(1);
    while (integerPart.size() > 1 && integerPart.startsWith(QLatin1Char('0'))) integerPart.remove(0, 1);
    // Checked after rounding, so -0.0001 at three places shows "0" and not "-0".
    const bool zero = integerPart == QStringLiteral("0") && fractionPart.isEmpty();
    QString out = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    out += groupBySpaces(integerPart);
    if (!fractionPart.isEmpty()) out += QLatin1Char('.') + fractionPart;
    return out;
}

QString FormatNumber::formatNumber(std::optional<double> value) {
    return value ? formatPattern(*value, 3) : QString();
}

QString FormatNumber::formatNumber6(std::optional<double> value) {
    return value ? formatPattern(roundUp(*value, 6), 6) : QStringLiteral("0");
}

QString FormatNumber::formatWithCurrency(std::optional<double> value, const QString& currency) {
    return formatNumber(value) + QLatin1Char(' ') + currency;
}

QString FormatNumber::formatMoney(std::optional<double> value, const std::optional<QString>& currencyCode) {
    if (!value) return {};
    const int places = moneyDecimalsOf(currencyCode);
    return formatPattern(roundUp(*value, places), places);
}

QString FormatNumber::formatMoneyWithCurrency(std::optional<double> value, const QString& currencyCode) {
    return formatMoney(value, currencyCode) + QLatin1Char(' ') + currencyCode;
}

QString FormatNumber::formatRetailMoneyWithCurrency(std::optional<double> value, const QString& currency, int places) {
    if (!value) return QStringLiteral("0 ") + currency;
    // A negative count still rounds to tens or hundreds in `roundUp`, but `formatPattern` needs
    // zero or more places. With -2, 1260 is shown as "1 300".
    const int shown = std::max(places, 0);
    return formatPattern(roundUp(*value, places), shown) + QLatin1Char(' ') + currency;
}

int FormatNumber::measurePlaces(const std::optional<QString>& precision) {
    // Without a precision text six places are allowed. Otherwise the characters after the point
    // are counted: "0.001" gives 3, and "1" gives 0.
    if (!precision || precision->isEmpty()) return 6;
    const auto point = precision->indexOf(QLatin1Char('.'));
    if (point < 0) return 0;
    return static_cast<int>(precision->size() - point - 1);
}

QString FormatNumber::formatMeasure(std::optional<double> value, const std::optional<QString>& precision) {
    if (!value) return {};
    const int places = measurePlaces(precision);
    return formatPattern(roundUp(*value, places), places);
}

double FormatNumber::roundUp(std::optional<double> value, int places) {
    const double factor = powerOfTen(places);
    const double product = value.value_or(0) * factor;
    // NaN, infinity and a product too large for a double all give 0, so money and measures never
    // show the infinity sign. A null value counts as 0 as well.
    if (!std::isfinite(product)) return 0;
    return std::round(product) / factor;
}

double FormatNumber::roundDown(double value) {
    const double product = value * 1'000'000;
    if (!std::isfinite(product)) return 0;
    // Flooring moves negative values away from zero: -0.0000015 becomes -0.000002.
    return std::floor(product) / 1'000'000;
}

std::int64_t FormatNumber::roundToIntIfZeroDecimal(double value) {
    if (!std::isfinite(value)) return 0;
    // Must precede the text scan, which would take the mantissa of "1.9e-7" for the number itself;
    // truncation gives 0 there.
    if (usesExponentForm(value)) return static_cast<std::int64_t>(std::trunc(value));
    const QString text = realNumberText(value);
    const auto point = text.indexOf(QLatin1Char('.'));
    const std::int64_t whole = text.left(point).toLongLong();
    // Only the first decimal digit decides: 2.95 gives 3, while 2.85 gives 2.
    const bool nearlyNext = point >= 0 && point + 1 < text.size() && text[point + 1] == QLatin1Char('9');
    return nearlyNext ? whole + 1 : whole;
}

QString FormatNumber::_withoutZeroFraction(double value) {
    QString text = realNumberText(value);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

QString FormatNumber::formatShortNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    const ShortForm f = shortForm(value);
    // Below a thousand the number keeps up to six decimals, whereas the unit forms have at most
    // one: 1234 becomes "1.2 K".
    if (f.unit < 0) return _withoutZeroFraction(roundUp(value, 6));
    static constexpr std::array<const char*, 4> units{" K", " M", " B", " T"};
    return _withoutZeroFraction(f.shown) + QString::fromLatin1(units[static_cast<std::size_t>(f.unit)]);
}

QString FormatNumber::formatShortPrice(double value) {
    // Only finite amounts reach this; anything else is shown as a plain number.
    const ShortForm f = std::isfinite(value) ? shortForm(value) : ShortForm{};
    if (f.unit < 0) return formatNumber(value);
    // `formatNumber` groups the digits, so 1.5e15 passes "1 500" to the trillion message.
    return withValue(shortKeys[static_cast<std::size_t>(f.unit)], formatNumber(f.shown));
}

QString FormatNumber::parseAcronym(double value) {
    const char* key = nullptr;
    double shown = value;
    static constexpr std::array<int, 4> exponents{12, 9, 6, 3};
    // Tries the largest unit first and stops at the first quotient above 1. The exponents descend
    // while `shortKeys` ascends, hence the index 3 - i: 2500000 stops at exponent 6, i is 2, and
    // key 1 is the million message.
    for (std::size_t i = 0; i < exponents.size(); ++i) {
        const double divided = value / powerOfTen(exponents[i]);
        if (divided > 1) {
            key = shortKeys[3 - i];
            shown = divided;
            break;
        }
    }
    const double rounded = roundUp(shown, 1);
    QString text;
    if (!std::isfinite(rounded) || usesExponentForm(rounded)) {
        text = QString::number(static_cast<long long>(std::trunc(shown)));
    } else {
        text = realNumberText(rounded);
        if (text.size() >= 2 && text[text.size() - 2] == QLatin1Char('.')) text.chop(2);
    }
    return key ? withValue(key, text) : text + QLatin1Char(' ');
}

double FormatStringNumber::toNumber(const QString& text) {
    static const QRegularExpression notNumeric(QStringLiteral("[^0-9.]"));
    QString rest = text;
    // Spaces and currency letters drop out, so "1 234.5 UZS" reads as 1234.5. A text with two
    // points, such as "1.2.3", fails to parse and gives 0.
    rest.remove(notNumeric);
    bool ok = false;
    const double value = rest.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString FormatStringNumber::formatNumber(const QString& text) { return FormatNumber::formatNumber(toNumber(text)); }

}  // namespace marvo
