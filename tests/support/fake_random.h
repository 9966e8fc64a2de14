#pragma once

#include <QString>

#include <cmath>
#include <utility>
#include <vector>

#include "core/async/id_generator.h"
#include "core/async/random_source.h"

namespace marvo::test {

// Returns the given values of nextDouble() in turn, starting over after the last one, so a test
// states exactly where in its range a jitter falls (0.0 lowest, 0.999 highest).
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<double> values) : _values(std::move(values)) {}
    [[nodiscard]] double nextDouble() override { return _values[_next++ % _values.size()]; }
    [[nodiscard]] quint64 nextU64() override {
        return static_cast<quint64>(std::ldexp(nextDouble(), 64));
    }

private:
    std::vector<double> _values;
    std::size_t _next = 0;
};

// Readable, predictable ids of UUID shape: ...-000000000001, ...-000000000002, ...
class SequentialIdGenerator final : public IdGenerator {
public:
    [[nodiscard]] QString newId() override {
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(++_count, 12, 10, QLatin1Char('0'));
    }

private:
    qint64 _count = 0;
};

}  // namespace marvo::test
