#pragma once

#include <QtGlobal>

#include <memory>

namespace marvo {

// Where randomness comes from (retry jitter, identifiers), so tests can fix it.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    [[nodiscard]] virtual quint64 nextU64() = 0;
    // Uniform in [0, 1).
    [[nodiscard]] virtual double nextDouble();
    // Uniform in [low, high); `low` when the range is empty.
    [[nodiscard]] qint64 nextInRange(qint64 low, qint64 high);

    // The process-wide source: the system's unless a test installed another.
    static RandomSource& instance();
    static void setInstance(RandomSource* source);  // nullptr restores the system source
};

// The operating system's cryptographically secure generator.
class SystemRandomSource final : public RandomSource {
public:
    [[nodiscard]] quint64 nextU64() override;
};

// A reproducible sequence for a given seed.
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(quint64 seed);
    ~SeededRandomSource() override;
    [[nodiscard]] quint64 nextU64() override;

private:
    struct Engine;
    std::unique_ptr<Engine> _engine;
};

}  // namespace marvo
