#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace marvo::serial_link {

enum class SerialErrorKind { portClosed, timeout, permission, busy, notFound, resource, other };
[[nodiscard]] QString toString(SerialErrorKind kind);

// A serial-port failure with its kind; the text form is "SerialPortException(<kind>): <text>".
class SerialPortException : public std::runtime_error {
public:
    SerialPortException(SerialErrorKind kind, const QString& text)
        : std::runtime_error(("SerialPortException(" + toString(kind) + "): " + text).toStdString()),
          _kind(kind),
          _text(text) {}
    [[nodiscard]] SerialErrorKind kind() const { return _kind; }
    [[nodiscard]] const QString& text() const { return _text; }

private:
    SerialErrorKind _kind;
    QString _text;
};

// One open serial port at 9600 baud, 8 data bits, 1 stop bit, no parity, no flow control.
// Blocking calls, made on the reader's worker thread only.
class SerialLink {
public:
    static constexpr int maxReadBytes = 64;
    virtual ~SerialLink() = default;
    // Throws SerialPortException (permission: no access; busy: held by another program).
    virtual void open(const QString& portName) = 0;
    virtual void write(const QByteArray& bytes, int timeoutMs) = 0;
    // The bytes that arrived within the limit, at most 64, possibly none. Throws when the port is
    // gone (resource) or closed.
    [[nodiscard]] virtual QByteArray read(int timeoutMs) = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    [[nodiscard]] virtual QString portName() const = 0;
};

// Lists the candidate ports and opens links to them.
class SerialPortLibrary {
public:
    virtual ~SerialPortLibrary() = default;
    [[nodiscard]] virtual QStringList availablePorts() = 0;
    [[nodiscard]] virtual std::unique_ptr<SerialLink> createLink() = 0;
};

// Qt SerialPort: /dev/ttyUSB*, ttyACM* and ttyS* as QSerialPortInfo lists them.
class QtSerialPortLibrary : public SerialPortLibrary {
public:
    [[nodiscard]] QStringList availablePorts() override;
    [[nodiscard]] std::unique_ptr<SerialLink> createLink() override;
};

// The link over QSerialPort; also used for ports the library does not list (tests hand in ptys).
[[nodiscard]] std::unique_ptr<SerialLink> makeQtSerialLink();

}  // namespace marvo::serial_link
