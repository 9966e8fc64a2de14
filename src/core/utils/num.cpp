/*
 * Converts, prints, hashes and compares a value that holds either an integer or a real, testing
 * first which of the two it is. Hashing and equality share one limit for treating a real as an
 * integer, so the two must change together.
 */
#include "core/utils/num.h"

#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>

namespace marvo {

qint64 truncateToInt(double value) {
    // NaN fails both range checks below and would reach the cast, whose result is then undefined.
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<qint64>::max();
    if (value <= -limit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

double Num::toDouble() const {
    if (const auto* i = std::get_if<qint64>(&_value)) return static_cast<double>(*i);
    return std::get<double>(_value);
}

qint64 Num::toInt() const {
    if (const auto* i = std::get_if<qint64>(&_value)) return *i;
    return truncateToInt(std::get<double>(_value));
}

QString Num::toString() const {
    if (const auto* i = std::get_if<qint64>(&_value)) return QString::number(*i);
    const double d = std::get<double>(_value);
    QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
    // The shortest form of 12.0 is "12", which would read as an integer; infinities, NaN and text
    // with an exponent stay as they are.
    if (std::isfinite(d) && !text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

std::size_t Num::hash() const {
    if (const auto* i = std::get_if<qint64>(&_value)) return std::hash<qint64>{}(*i);
    const double d = std::get<double>(_value);
    // An integral real must hash like the integer it equals.
    if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18) {
        // -0.0 lands here too and hashes as 0, as it must because it equals 0.0.
        return std::hash<qint64>{}(static_cast<qint64>(d));
    }
    return std::hash<double>{}(d);
}

bool operator==(const Num& a, const Num& b) {
    if (a.isInt() && b.isInt()) return std::get<qint64>(a._value) == std::get<qint64>(b._value);
    if (!a.isInt() && !b.isInt()) return std::get<double>(a._value) == std::get<double>(b._value);
    const qint64 i = a.isInt() ? std::get<qint64>(a._value) : std::get<qint64>(b._value);
    const double d = a.isInt() ? std::get<double>(b._value) : std::get<double>(a._value);
    // Compare without the lossy int-to-double cast: the real must be integral and in range.
    if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) >= 9.2e18) return false;
    // Casting the integer instead would round 9007199254740993 to 9007199254740992.0 and make two
    // different numbers equal.
    return static_cast<qint64>(d) == i;
}

}  // namespace marvo
