#pragma once

#include <memory>

#include "features/scales/public/scale_weight_repository.h"

namespace marvo::mertech_weight_sdk {
class MertechScaleReader;
}
namespace marvo::weight_sdk {
class ScaleReader;
}

namespace marvo {

// The Mertech family (POS2-M, CAS-M) behind the driver interface.
class MertechScaleDriver final : public ScaleDeviceDriver {
public:
    explicit MertechScaleDriver(std::unique_ptr<mertech_weight_sdk::MertechScaleReader> reader);
    ~MertechScaleDriver() override;
    QCoro::Task<> start() override;
    QCoro::Task<double> readStableWeight() override;
    QCoro::Task<> close() override;
    // "mertech", or "mertech/<protocol>@<port>" once connected.
    [[nodiscard]] QString id() const override;

private:
    std::unique_ptr<mertech_weight_sdk::MertechScaleReader> _reader;
};

// The weight-SDK family (poll command "P").
class WeightSdkScaleDriver final : public ScaleDeviceDriver {
public:
    explicit WeightSdkScaleDriver(std::unique_ptr<weight_sdk::ScaleReader> reader);
    ~WeightSdkScaleDriver() override;
    QCoro::Task<> start() override;
    QCoro::Task<double> readStableWeight() override;
    QCoro::Task<> close() override;
    [[nodiscard]] QString id() const override { return QStringLiteral("weight_sdk"); }

private:
    std::unique_ptr<weight_sdk::ScaleReader> _reader;
    bool _started = false;
};

// The driver families' failures as the service sees them.
[[nodiscard]] ScaleWeightReadException mapMertechError(const std::exception_ptr& error);
[[nodiscard]] ScaleWeightReadException mapWeightSdkError(const std::exception_ptr& error);

}  // namespace marvo
