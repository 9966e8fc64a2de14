#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "packages/mertech_weight_sdk/mertech_frames.h"
#include "packages/mertech_weight_sdk/mertech_stable_weight_tracker.h"

class QTimer;

namespace marvo::serial_link {
class SerialLink;
class SerialPortLibrary;
}  // namespace marvo::serial_link

namespace marvo::mertech_weight_sdk {

struct MertechConnection {
    QString portName;
    MertechProtocol protocol = MertechProtocol::pos2m;
};

// What the core needs of its thread: a monotonic clock and a wait that keeps the thread's event
// loop (and so the poll timer) running.
struct WorkerEnvironment {
    std::function<std::int64_t()> nowMicros;
    std::function<void(int ms)> wait;
    static WorkerEnvironment real();
};

// The reader's worker side: finds the scale (port and protocol), polls it every 100 ms and
// answers stable weights. Lives on the worker thread; every call is made there.
class MertechScaleReaderCore {
public:
    static constexpr int pollIntervalMs = 100;

    MertechScaleReaderCore(serial_link::SerialPortLibrary& ports, std::function<void(const QString&)> log,
                           WorkerEnvironment environment = WorkerEnvironment::real());
    ~MertechScaleReaderCore();

    // Connects once: the given port alone, or every listed port with `preferredPort` first.
    MertechConnection start(std::optional<QString> portName, std::optional<QString> preferredPort, int readTimeoutMs,
                            int retryTimeoutMs, int retryIntervalMs);
    [[nodiscard]] double readStableWeight();
    void stop();

    // One exchange over an open link (used by detection and polling).
    [[nodiscard]] MertechWeightSample readSample(serial_link::SerialLink& link, MertechProtocol protocol);

    [[nodiscard]] bool isPolling() const;

private:
    MertechConnection detectConnection(const std::optional<QString>& portName, const std::optional<QString>& preferred);
    void pollOnce(bool throwOnError);
    QByteArray readCompleteFrame(serial_link::SerialLink& link,
                                 const std::function<std::optional<QByteArray>(const QByteArray&)>& extractor,
                                 const QString& label, QByteArray initial = {});
    MertechWeightSample readPos2M(serial_link::SerialLink& link);
    MertechWeightSample readCasMPassive(serial_link::SerialLink& link);
    MertechWeightSample readCasM(serial_link::SerialLink& link);
    MertechWeightSample parseCasMFrame(const QByteArray& frame, const QString& context);
    void closeLinkAfterLoss();

    serial_link::SerialPortLibrary& _ports;
    std::function<void(const QString&)> _log;
    WorkerEnvironment _env;
    std::unique_ptr<serial_link::SerialLink> _link;
    std::optional<MertechProtocol> _protocol;
    QString _portName;
    std::unique_ptr<QTimer> _pollTimer;
    bool _busy = false;
    int _readTimeoutMs = 500;
    int _retryTimeoutMs = 1000;
    int _retryIntervalMs = 100;
    QByteArray _password = pos2mFactoryPassword;
    MertechStableWeightTracker _tracker;
    CasMBccValidator _bcc;
    QSet<QString> _permissionLogged;
};

}  // namespace marvo::mertech_weight_sdk
