#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "packages/mertech_weight_sdk/mertech_frames.h"

namespace marvo {
class PluginWorker;
}
namespace marvo::serial_link {
class SerialPortLibrary;
}

namespace marvo::mertech_weight_sdk {

struct MertechScaleConnection {
    QString portName;
    MertechProtocol protocol = MertechProtocol::pos2m;
    bool operator==(const MertechScaleConnection&) const = default;
};

// Where the last port that answered is kept between runs (the settings store), so that detection
// tries it first.
class ScalePortMemory {
public:
    virtual ~ScalePortMemory() = default;
    [[nodiscard]] virtual std::optional<QString> lastPort() const = 0;
    virtual void remember(const QString& port) = 0;
};

// Spawns the reader's worker (a thread owning the serial port and its poll timer).
using MertechWorkerFactory = std::function<std::unique_ptr<PluginWorker>()>;
// The worker over the given port library (made on the worker thread, so the library must be
// usable from there).
[[nodiscard]] MertechWorkerFactory mertechWorkerFactory(std::function<std::unique_ptr<serial_link::SerialPortLibrary>()> ports);

struct MertechReaderSettings {
    int readTimeoutMs = 500;
    int retryTimeoutMs = 1000;
    int retryIntervalMs = 100;
};

// Reads stable weights from a Mertech-type scale through its worker.
class MertechScaleReader {
public:
    using Settings = MertechReaderSettings;
    MertechScaleReader(MertechWorkerFactory workers, Settings settings = {}, ScalePortMemory* memory = nullptr);
    ~MertechScaleReader();

    QCoro::Task<> start();
    QCoro::Task<double> readStableWeight();
    QCoro::Task<> close();

    [[nodiscard]] const std::optional<MertechScaleConnection>& connection() const { return _connection; }
    [[nodiscard]] bool isStarted() const { return _started; }

private:
    QCoro::Task<QVariant> request(QString method, QVariantMap args = {});
    QCoro::Task<> disposeWorker();

    MertechWorkerFactory _workers;
    Settings _settings;
    ScalePortMemory* _memory;
    std::unique_ptr<PluginWorker> _worker;
    bool _started = false;
    std::optional<MertechScaleConnection> _connection;
};

// The worker's error description, and the error the main side rebuilds from it.
[[nodiscard]] QVariantMap serializeMertechError(const std::exception_ptr& error);
[[nodiscard]] std::exception_ptr deserializeMertechError(const QVariantMap& description);

}  // namespace marvo::mertech_weight_sdk
