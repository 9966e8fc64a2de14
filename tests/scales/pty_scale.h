#pragma once

// A serial scale stand-in: a pseudo-terminal pair from openpty(); the program under test opens
// the slave side as its serial port, a thread on the master side answers like a scale.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "packages/serial_link/serial_link.h"

namespace marvo::test {

class PtyScale {
public:
    // Given what arrived since the last answer, the bytes to send back (empty: stay silent).
    using Script = std::function<QByteArray(const QByteArray& received)>;

    explicit PtyScale(Script script = {});
    ~PtyScale();
    PtyScale(const PtyScale&) = delete;
    PtyScale& operator=(const PtyScale&) = delete;

    [[nodiscard]] QString path() const { return _path; }
    // Everything the program wrote to the port so far.
    [[nodiscard]] QByteArray received() const;
    void clearReceived();
    // Sends `frame` every `intervalMs` without being asked (a CAS-M scale in passive mode).
    void streamEvery(int intervalMs, std::function<QByteArray()> frame);
    void setScript(Script script);
    // Pulls the cable: the master side closes, the port reports an I/O error.
    void unplug();

private:
    void run();
    void send(const QByteArray& bytes);

    int _master = -1;
    int _slave = -1;
    QString _path;
    mutable std::mutex _mutex;
    Script _script;
    std::function<QByteArray()> _stream;
    int _streamMs = 0;
    QByteArray _received;
    QByteArray _pending;
    int _split = 1;  // answers are written in two parts, split at a moving offset
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// The ports a test offers (the port library does not list ptys). Thread-safe: the readers list
// them on their worker threads.
class TestPorts {
public:
    void set(QStringList ports) {
        std::lock_guard lock(_mutex);
        _ports = std::move(ports);
    }
    [[nodiscard]] QStringList get() const {
        std::lock_guard lock(_mutex);
        return _ports;
    }
    [[nodiscard]] std::function<std::unique_ptr<serial_link::SerialPortLibrary>()> library();

private:
    mutable std::mutex _mutex;
    QStringList _ports;
};

}  // namespace marvo::test
