#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace marvo {

// One call on a method channel: the method's name and its arguments (null, bool, int, double,
// QString, QVariantList or QVariantMap, nested as the standard method codec allows).
struct MethodCall {
    QString method;
    QVariant arguments;
};

// What the host answers to a call: a value (possibly none), an error, or "this channel does
// not serve that method".
class MethodReply {
public:
    enum class Kind { success, error, notImplemented };

    static MethodReply success(QVariant value = {});
    static MethodReply error(QString code, QString message, QVariant details = {});
    static MethodReply notImplemented();

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] const QVariant& value() const { return _value; }
    [[nodiscard]] const QString& code() const { return _code; }
    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] const QVariant& details() const { return _details; }
    bool operator==(const MethodReply&) const = default;

private:
    Kind _kind = Kind::success;
    QVariant _value;
    QString _code;
    QString _message;
    QVariant _details;
};

// Base of every failure a caller of invokeMethod sees.
class MethodChannelException : public std::runtime_error {
public:
    MethodChannelException(QString channel, QString method, const QString& what);
    [[nodiscard]] const QString& channel() const { return _channel; }
    [[nodiscard]] const QString& method() const { return _method; }

private:
    QString _channel;
    QString _method;
};

// The host answered with an error.
class MethodCallError : public MethodChannelException {
public:
    MethodCallError(QString channel, QString method, QString code, QString message, QVariant details);
    [[nodiscard]] const QString& code() const { return _code; }
    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] const QVariant& details() const { return _details; }

private:
    QString _code;
    QString _message;
    QVariant _details;
};

// The host has the channel but does not serve the method.
class MethodNotImplementedException : public MethodChannelException {
public:
    MethodNotImplementedException(QString channel, QString method);
};

// Nobody answers on the channel: the host did not register it in this build.
class MissingMethodHandlerException : public MethodChannelException {
public:
    MissingMethodHandlerException(QString channel, QString method);
};

using MethodCallHandler = std::function<MethodReply(const MethodCall&)>;

// A named, two-sided link between the host program and the application library. The host
// installs a handler; the library calls methods and awaits the answer. Like the host's own
// event loop, everything runs on the UI thread and the host answers before the handler returns.
class MethodChannel {
public:
    explicit MethodChannel(QString name) : _name(std::move(name)) {}
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    [[nodiscard]] const QString& name() const { return _name; }

    // Host side. An empty handler removes the current one.
    void setMethodCallHandler(MethodCallHandler handler) { _handler = std::move(handler); }
    [[nodiscard]] bool hasHandler() const { return static_cast<bool>(_handler); }

    // Library side: the answer's value, or one of the exceptions above.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {});

    // The host's reply as it stands, for the host's own tests and tools; no handler gives
    // nullopt.
    [[nodiscard]] std::optional<MethodReply> handle(const MethodCall& call) const;

private:
    QString _name;
    MethodCallHandler _handler;
};

}  // namespace marvo
