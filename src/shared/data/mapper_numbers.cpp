#include "shared/data/mapper_numbers.h"

#include <cmath>

namespace marvo {

std::optional<double> asReal(const std::optional<Num>& value) {
    if (!value) return std::nullopt;
    return value->toDouble();
}

std::optional<qint64> asInteger(const std::optional<Num>& value) {
    if (!value) return std::nullopt;
    return value->toInt();
}

std::optional<Num> asNumber(const std::optional<qint64>& value) {
    if (!value) return std::nullopt;
    return Num(*value);
}

std::optional<Num> asNumber(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    return Num(*value);
}

std::optional<Num> normalisedNumber(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    const double d = *value;
    // Reals print in exponent form from 1e21 on, so they never read as an integer; below that,
    // an integral real is an integer as long as it fits one.
    if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18) return Num(static_cast<qint64>(d));
    return Num(d);
}

}  // namespace marvo
