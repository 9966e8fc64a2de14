#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <variant>

namespace marvo {

// A number as its producer gave it: an integer or a real. The wire formats and the saved
// screen state tell 12 from 12.0, so the kind is kept; equality is numeric (12 equals 12.0)
// and the hash agrees with it.
class Num {
public:
    constexpr Num() = default;
    constexpr Num(int value) : _value(qint64{value}) {}         // NOLINT(google-explicit-constructor)
    constexpr Num(long long value) : _value(qint64{value}) {}   // NOLINT(google-explicit-constructor)
    constexpr Num(long value) : _value(qint64{value}) {}        // NOLINT(google-explicit-constructor)
    constexpr Num(double value) : _value(value) {}              // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool isInt() const { return std::holds_alternative<qint64>(_value); }
    [[nodiscard]] double toDouble() const;
    // Cuts a real toward zero; NaN gives 0 and reals beyond the integer range give its ends.
    [[nodiscard]] qint64 toInt() const;
    // "12" for an integer, "12.0" or "12.5" for a real.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;

    friend bool operator==(const Num& a, const Num& b);

private:
    std::variant<qint64, double> _value{qint64{0}};
};

// Truncation toward zero with the same guards as Num::toInt.
qint64 truncateToInt(double value);

}  // namespace marvo
