#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "packages/weight_sdk/weight_frame.h"

class QTimer;

namespace marvo {
class PluginWorker;
}
namespace marvo::serial_link {
class SerialLink;
class SerialPortLibrary;
}  // namespace marvo::serial_link
namespace marvo::mertech_weight_sdk {
class ScalePortMemory;
struct WorkerEnvironment;
}  // namespace marvo::mertech_weight_sdk

namespace marvo::weight_sdk {

// The worker side of the weight-SDK reader: finds the port that answers "P", polls it every
// 100 ms and keeps the latest weight in its WeightStore. Every call is made on the worker thread.
class ScaleReaderCore {
public:
    static constexpr int pollIntervalMs = 100;

    ScaleReaderCore(serial_link::SerialPortLibrary& ports, std::function<void(const QString&)> log,
                    std::function<std::int64_t()> nowMicros, std::function<void(int)> wait);
    ~ScaleReaderCore();

    // Opens the given port, else the cached one, else detects; answers the port in use.
    QString start(std::optional<QString> portName, int readTimeoutMs);
    QString detectScalePort(int readTimeoutMs);
    [[nodiscard]] double readStableWeight(int intervalMs, int timeoutMs);
    void stop();
    void setCachedPort(std::optional<QString> port) { _cachedPort = std::move(port); }

private:
    void probePort(const QString& port, int readTimeoutMs);
    void openPortAndStartPolling(const QString& port, int readTimeoutMs);
    void pollOnce(bool throwOnError);

    serial_link::SerialPortLibrary& _ports;
    std::function<void(const QString&)> _log;
    std::function<std::int64_t()> _now;
    std::function<void(int)> _wait;
    WeightStore _store;
    std::optional<QString> _cachedPort;
    std::unique_ptr<serial_link::SerialLink> _link;
    std::unique_ptr<QTimer> _pollTimer;
    int _readTimeoutMs = 500;
    bool _busy = false;
};

using ScaleWorkerFactory = std::function<std::unique_ptr<PluginWorker>()>;
[[nodiscard]] ScaleWorkerFactory scaleReaderWorkerFactory(
    std::function<std::unique_ptr<serial_link::SerialPortLibrary>()> ports);

// The main side: starts its worker at once; "close" ends it and the next request starts another.
class ScaleReader {
public:
    explicit ScaleReader(ScaleWorkerFactory workers, mertech_weight_sdk::ScalePortMemory* memory = nullptr);
    ~ScaleReader();

    QCoro::Task<> start();
    QCoro::Task<double> readStableWeight();
    QCoro::Task<> close();

private:
    void startWorker();
    QCoro::Task<QVariant> sendWorkerRequest(QString method, QVariantMap args = {});

    ScaleWorkerFactory _workers;
    mertech_weight_sdk::ScalePortMemory* _memory;
    std::unique_ptr<PluginWorker> _worker;
};

[[nodiscard]] QVariantMap serializeScaleError(const std::exception_ptr& error);
[[nodiscard]] std::exception_ptr deserializeScaleError(const QVariantMap& description);

}  // namespace marvo::weight_sdk
