#pragma once

#include <optional>

#include "core/utils/num.h"

namespace marvo {

// Number conversions shared by the mappers between server records, stored records and
// entities. Each keeps an absent value absent.

// Any number as a real: a stored figure is always a real.
std::optional<double> asReal(const std::optional<Num>& value);

// Any number as an integer, cut toward zero (3.9 gives 3, -2.5 gives -2).
std::optional<qint64> asInteger(const std::optional<Num>& value);

// A stored real handed back to screens as the number it reads as: an integral real becomes
// the integer (15000.0 gives 15000), any other stays a real (0.5).
std::optional<Num> normalisedNumber(const std::optional<double>& value);

}  // namespace marvo
