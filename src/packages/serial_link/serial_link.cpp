/*
 * Drives a QSerialPort with blocking calls and turns Qt's error codes into SerialPortException
 * kinds. A link starts without a port: open() makes and configures one, write() and read() throw
 * portClosed until then, and close() drops it so that the link can be opened again. Both transfers
 * measure their total time limit with an elapsed timer and treat a Qt timeout apart from a device
 * error. The library functions list device paths that open() takes as they are.
 */
#include "packages/serial_link/serial_link.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

namespace marvo::serial_link {
namespace {

class QtSerialLink final : public SerialLink {
public:
    static constexpr int quietGapMs = 20;

    ~QtSerialLink() override { QtSerialLink::close(); }

    // A second open() drops the earlier port first. The name is stored before the attempt, so
    // portName() gives the last port tried, even after a failure or close().
    void open(const QString& portName) override {
        close();
        _port = std::make_unique<QSerialPort>();
        _port->setPortName(portName);
        _name = portName;
        if (!_port->open(QIODevice::ReadWrite)) {
            // Kind and text are copied out before reset(), which destroys the port that holds
            // them.
            const auto error = _port->error();
            const QString text = _port->errorString();
            _port.reset();
            throw SerialPortException(kindOf(error, portName), text);
        }
        // The chain stops at the first refused setting, so errorString() below tells of that one.
        const bool configured = _port->setBaudRate(QSerialPort::Baud9600) && _port->setDataBits(QSerialPort::Data8) &&
                                _port->setStopBits(QSerialPort::OneStop) && _port->setParity(QSerialPort::NoParity) &&
                                _port->setFlowControl(QSerialPort::NoFlowControl);
        if (!configured) {
            const QString text = _port->errorString();
            close();
            throw SerialPortException(SerialErrorKind::other, text);
        }
    }

    void write(const QByteArray& bytes, int timeoutMs) override {
        ensureOpen();
        if (_port->write(bytes) != bytes.size()) fail();
        QElapsedTimer elapsed;
        elapsed.start();
        // One wait may send only part of the data, so this runs until the buffer is empty. Each
        // pass gets what remains of the limit: with 200 ms allowed and 150 used, the next wait is
        // at most 50 ms. A wait that times out comes back here and ends in the throw on `left`.
        while (_port->bytesToWrite() > 0) {
            const int left = timeoutMs - static_cast<int>(elapsed.elapsed());
            if (left <= 0) throw SerialPortException(SerialErrorKind::timeout, QStringLiteral("write timed out"));
            if (!_port->waitForBytesWritten(left)) failUnlessTimeout();
        }
    }

    QByteArray read(int timeoutMs) override {
        ensureOpen();
        QElapsedTimer elapsed;
        elapsed.start();
        // Silence is not an error: the timeout is cleared, the loop below is skipped and the
        // result is an empty array.
        if (_port->bytesAvailable() == 0 && timeoutMs > 0 && !_port->waitForReadyRead(timeoutMs)) failUnlessTimeout();
        // A frame arrives in pieces: gather until the line is quiet for a moment, the limit or 64
        // bytes, so that one read holds a whole answer.
        while (_port->bytesAvailable() > 0 && _port->bytesAvailable() < maxReadBytes) {
            // With a limit of 500 ms and 490 used, this waits 10 ms instead of 20, so the quiet
            // gap does not extend the limit.
            const int left = timeoutMs - static_cast<int>(elapsed.elapsed());
            if (left <= 0 || !_port->waitForReadyRead(std::min(left, quietGapMs))) {
                // A quiet line normally ends the frame with TimeoutError. It is cleared so that a
                // later check of error() does not take it for a new one.
                if (_port->error() != QSerialPort::NoError && _port->error() != QSerialPort::TimeoutError) fail();
                _port->clearError();
                break;
            }
        }
        // Bytes beyond the 64 stay in the port's buffer for the next read().
        return _port->read(maxReadBytes);
    }

    void close() override {
        if (_port) {
            _port->close();
            _port.reset();
        }
    }
    [[nodiscard]] bool isOpen() const override { return _port && _port->isOpen(); }
    [[nodiscard]] QString portName() const override { return _name; }

private:
    static SerialErrorKind kindOf(QSerialPort::SerialPortError error, const QString& portName) {
        switch (error) {
        case QSerialPort::PermissionError: {
            // Qt reports a port locked by another program the same way as one we may not open.
            const QFileInfo file(portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName);
            // With read and write access to the device file, a refused open must come from another
            // holder: busy. Without either right it is permission.
            return file.isReadable() && file.isWritable() ? SerialErrorKind::busy : SerialErrorKind::permission;
        }
        case QSerialPort::DeviceNotFoundError: return SerialErrorKind::notFound;
        case QSerialPort::ResourceError: return SerialErrorKind::resource;
        case QSerialPort::TimeoutError: return SerialErrorKind::timeout;
        case QSerialPort::NotOpenError: return SerialErrorKind::portClosed;
        default: return SerialErrorKind::other;
        }
    }
    void ensureOpen() const {
        if (!isOpen()) throw SerialPortException(SerialErrorKind::portClosed, QStringLiteral("Port not configured"));
    }
    [[noreturn]] void fail() {
        const auto kind = kindOf(_port->error(), _name);
        throw SerialPortException(kind, _port->errorString());
    }
    // Returns only when the wait ran out of time, leaving the caller to judge its own limit; a
    // real device error throws through fail().
    void failUnlessTimeout() {
        const auto error = _port->error();
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
            _port->clearError();
            return;
        }
        fail();
    }

    std::unique_ptr<QSerialPort> _port;
    QString _name;
};

}  // namespace

QString toString(SerialErrorKind kind) {
    switch (kind) {
    case SerialErrorKind::portClosed: return QStringLiteral("portClosed");
    case SerialErrorKind::timeout: return QStringLiteral("timeout");
    case SerialErrorKind::permission: return QStringLiteral("permission");
    case SerialErrorKind::busy: return QStringLiteral("busy");
    case SerialErrorKind::notFound: return QStringLiteral("notFound");
    case SerialErrorKind::resource: return QStringLiteral("resource");
    case SerialErrorKind::other: return QStringLiteral("other");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind lacks its text.
    return {};
}

QStringList QtSerialPortLibrary::availablePorts() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString name = info.portName();
        if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")) ||
            name.startsWith(QLatin1String("ttyS"))) {
            // The filter looks at the short name (ttyUSB0), but the full path (/dev/ttyUSB0) is
            // returned.
            names << info.systemLocation();
        }
    }
    return names;
}

std::unique_ptr<SerialLink> QtSerialPortLibrary::createLink() { return makeQtSerialLink(); }

std::unique_ptr<SerialLink> makeQtSerialLink() { return std::make_unique<QtSerialLink>(); }

}  // namespace marvo::serial_link
