/*
 * Derives doubles and ranged integers from nextU64(), the one method a source must supply, so a
 * seeded source makes both repeatable.
 */
#include "core/async/random_source.h"

#include <QRandomGenerator>

#include <random>

namespace marvo {
namespace {
SystemRandomSource systemRandom;
RandomSource* current = &systemRandom;
}  // namespace

double RandomSource::nextDouble() {
    // The top 53 bits fill a double's mantissa exactly, so the result never rounds up to 1.
    return static_cast<double>(nextU64() >> 11) * 0x1.0p-53;
}

// With low 10 and high 15 the span is 5, so a draw of 7 gives 10 + 2 = 12; high itself is never
// returned.
qint64 RandomSource::nextInRange(qint64 low, qint64 high) {
    if (high <= low) return low;
    const auto span = static_cast<quint64>(high - low);
    return low + static_cast<qint64>(nextU64() % span);
}

RandomSource& RandomSource::instance() { return *current; }
void RandomSource::setInstance(RandomSource* source) { current = source ? source : &systemRandom; }

quint64 SystemRandomSource::nextU64() { return QRandomGenerator::system()->generate64(); }

// Defined here so that the header needs no <random>; the destructor follows it because unique_ptr
// must see the complete type.
struct SeededRandomSource::Engine {
    std::mt19937_64 engine;
};

SeededRandomSource::SeededRandomSource(quint64 seed)
    : _engine(std::make_unique<Engine>(Engine{std::mt19937_64(seed)})) {}
SeededRandomSource::~SeededRandomSource() = default;
quint64 SeededRandomSource::nextU64() { return _engine->engine(); }

}  // namespace marvo
