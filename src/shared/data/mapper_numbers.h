#pragma once

#include <optional>
#include <vector>

#include "core/utils/num.h"

namespace marvo {

// Number conversions and mapping steps shared by the mappers between server records, stored records and
// entities. Each keeps an absent value absent.

// Any number as a real: a stored figure is always a real.
std::optional<double> asReal(const std::optional<Num>& value);

// Any number as an integer, cut toward zero (3.9 gives 3, -2.5 gives -2).
std::optional<qint64> asInteger(const std::optional<Num>& value);

// A stored real handed back to screens as the number it reads as: an integral real becomes
// the integer (15000.0 gives 15000), any other stays a real (0.5).
std::optional<Num> normalisedNumber(const std::optional<double>& value);

// A stored figure handed on as a number of the same kind (an integer stays an integer, a real a
// real).
std::optional<Num> asNumber(const std::optional<qint64>& value);
std::optional<Num> asNumber(const std::optional<double>& value);

// An optional value through a mapping step; absent stays absent.
template <typename Out, typename In, typename F>
std::optional<Out> mapOptional(const std::optional<In>& value, F step) {
    if (!value) return std::nullopt;
    return std::optional<Out>(step(*value));
}

// Every element through a mapping step, in order.
template <typename Out, typename In, typename F>
std::vector<Out> mapAll(const std::vector<In>& list, F step) {
    std::vector<Out> out;
    out.reserve(list.size());
    for (const In& element : list) out.push_back(step(element));
    return out;
}

// An optional list through a mapping step per element; an absent list stays absent.
template <typename Out, typename In, typename F>
std::optional<std::vector<Out>> mapList(const std::optional<std::vector<In>>& list, F step) {
    if (!list) return std::nullopt;
    return mapAll<Out>(*list, step);
}

}  // namespace marvo
