/*
 * Keeps the time of the last sample and the current run of equal stable weights, from which check
 * derives its verdict without changing any state.
 */
#include "packages/mertech_weight_sdk/mertech_stable_weight_tracker.h"

namespace marvo::mertech_weight_sdk {

void MertechStableWeightTracker::record(const MertechWeightSample& sample, std::int64_t now) {
    _lastSampleAt = now;
    if (!sample.stable) {
        invalidateStability();
        return;
    }
    ++_stableCount;
    if (!_stableSince || sample.weight != _lastStableWeight) {
        _lastStableWeight = sample.weight;
        _stableSince = now;
        _runLength = 1;
    } else {
        ++_runLength;
    }
}

void MertechStableWeightTracker::invalidateStability() {
    _stableSince.reset();
    _runLength = 0;
}

MertechStableWeightTracker::Verdict MertechStableWeightTracker::check(std::int64_t now, int startingCount) const {
    if (!_lastSampleAt || now - *_lastSampleAt > disconnectLimitMicros) return Verdict::disconnected;
    // Counting from startingCount keeps samples recorded before the read began from satisfying it:
    // a read begun at 7 needs a count of 9, with the run's first sample 500000 µs old.
    if (_stableSince && _stableCount >= startingCount + 2 && _runLength >= 2 && now - *_stableSince >= stableHoldMicros) {
        return Verdict::stable;
    }
    return Verdict::waiting;
}

}  // namespace marvo::mertech_weight_sdk
