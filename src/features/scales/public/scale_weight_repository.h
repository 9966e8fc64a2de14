#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace marvo {

enum class ScaleWeightReadFailureType { disconnected, unstable, parseFailed, unknown };
[[nodiscard]] QString valueName(ScaleWeightReadFailureType type);
// "ScaleWeightReadFailureType." and the value name.
[[nodiscard]] QString toString(ScaleWeightReadFailureType type);

// The one failure a weight read ends with; the type picks the caller's reaction.
class ScaleWeightReadException : public std::runtime_error {
public:
    ScaleWeightReadException(ScaleWeightReadFailureType type, QString message);
    [[nodiscard]] ScaleWeightReadFailureType type() const { return _type; }
    [[nodiscard]] const QString& message() const { return _message; }

private:
    ScaleWeightReadFailureType _type;
    QString _message;
};

// A stable weight in kilograms from whatever checkout scale is attached.
class ScaleWeightRepository {
public:
    virtual ~ScaleWeightRepository() = default;
    // Selects a driver ahead of the first read; never fails.
    virtual QCoro::Task<> start() = 0;
    // May be zero or negative; fails only with ScaleWeightReadException.
    virtual QCoro::Task<double> readStableWeight() = 0;
    virtual QCoro::Task<> close() = 0;
};

// One family of checkout scales.
class ScaleDeviceDriver {
public:
    virtual ~ScaleDeviceDriver() = default;
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<double> readStableWeight() = 0;
    virtual QCoro::Task<> close() = 0;
    [[nodiscard]] virtual QString id() const = 0;
};

}  // namespace marvo
