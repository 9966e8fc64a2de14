#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "features/scales/public/scale_weight_repository.h"

namespace marvo {

// Tries the drivers in order, keeps the first that starts, re-detects once when it reports a
// disconnected scale, and turns every failure into ScaleWeightReadException.
class AutoDetectScaleWeightRepository final : public ScaleWeightRepository {
public:
    using LogCallback = std::function<void(const QString& message, const QString& error)>;
    // Whether start() may probe the ports (the "read weight from the scale" setting): detection
    // writes to every serial port, so it runs ahead of a read only where a scale is expected.
    using ProbeGate = std::function<QCoro::Task<bool>()>;

    explicit AutoDetectScaleWeightRepository(std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers,
                                             ProbeGate probeAllowed = {}, LogCallback logError = {},
                                             LogCallback logInfo = {});

    QCoro::Task<> start() override;
    QCoro::Task<double> readStableWeight() override;
    QCoro::Task<> close() override;

    [[nodiscard]] std::shared_ptr<ScaleDeviceDriver> activeDriver() const { return _active; }

private:
    QCoro::Task<> selectDriver();
    QCoro::Task<std::shared_ptr<ScaleDeviceDriver>> ensureDriver();
    QCoro::Task<double> readOnce();
    QCoro::Task<> invalidateActiveDriver();

    const std::vector<std::shared_ptr<ScaleDeviceDriver>> _drivers;
    ProbeGate _probeAllowed;
    LogCallback _logError;
    LogCallback _logInfo;
    std::shared_ptr<ScaleDeviceDriver> _active;
    std::optional<Completer<void>> _pending;
};

[[nodiscard]] ScaleWeightReadException asScaleError(const std::exception_ptr& error);

}  // namespace marvo
