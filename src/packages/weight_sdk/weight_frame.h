#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

namespace marvo::weight_sdk {

// The poll command "P".
inline constexpr char pollCommand = 0x50;

// The weight in kilograms of an answer to "P". Throws UnstableScaleFrameException for the
// STX-led unstable frame and ScaleParseException for anything unreadable.
[[nodiscard]] double parseWeightFrame(const QByteArray& bytes);

// The latest weight and since when it has been steady, judged by time alone: steady for 500 ms is
// stable; more than 1 s without an update is a disconnected scale.
class WeightStore {
public:
    static constexpr std::int64_t disconnectLimitMicros = 1'000'000;
    static constexpr std::int64_t stableHoldMicros = 500'000;

    // A monotonic clock in microseconds.
    explicit WeightStore(std::function<std::int64_t()> nowMicros) : _now(std::move(nowMicros)) {}

    void set(double weight);
    void markUnstable();
    // Throws ScaleDisconnectedException or WeightUnstableException.
    [[nodiscard]] double get() const;

private:
    std::function<std::int64_t()> _now;
    double _weight = 0;
    std::optional<std::int64_t> _stableSince;
    std::optional<std::int64_t> _lastUpdate;
};

}  // namespace marvo::weight_sdk
