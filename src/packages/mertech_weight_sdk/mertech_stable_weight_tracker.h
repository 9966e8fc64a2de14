#pragma once

#include <cstdint>
#include <optional>

#include "packages/mertech_weight_sdk/mertech_frames.h"

namespace marvo::mertech_weight_sdk {

// Decides when a weight is stable: two fresh stable samples and 500 ms of the same stable weight.
// Times are monotonic microseconds.
class MertechStableWeightTracker {
public:
    static constexpr std::int64_t disconnectLimitMicros = 1'000'000;
    static constexpr std::int64_t stableHoldMicros = 500'000;

    void record(const MertechWeightSample& sample, std::int64_t now);
    void invalidateStability();
    void reset() { *this = MertechStableWeightTracker(); }

    // What a waiting read decides at `now`, given the stable-sample count when it began.
    enum class Verdict { disconnected, stable, waiting };
    [[nodiscard]] Verdict check(std::int64_t now, int startingCount) const;

    [[nodiscard]] double lastStableWeight() const { return _lastStableWeight; }
    [[nodiscard]] int stableCount() const { return _stableCount; }
    [[nodiscard]] int runLength() const { return _runLength; }

private:
    double _lastStableWeight = 0;
    std::optional<std::int64_t> _lastSampleAt;
    std::optional<std::int64_t> _stableSince;
    int _stableCount = 0;
    int _runLength = 0;
};

}  // namespace marvo::mertech_weight_sdk
