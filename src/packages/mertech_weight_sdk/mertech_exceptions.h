/*
 * Gives the scale code one exception base with a subclass for each kind of failure, so a caller
 * can catch a single kind or all of them through the base. Each subclass hands its class name to
 * the base, which builds what() from it.
 */
#pragma once

#include <QString>

#include <stdexcept>

namespace marvo::mertech_weight_sdk {

// Failures of the Mertech reader; the text form is the class name, ": " and the message.
class MertechScaleException : public std::runtime_error {
public:
    // The base is initialised before _message, so the text is read before it is moved away.
    MertechScaleException(const char* className, QString message)
        : std::runtime_error((QString::fromLatin1(className) + QStringLiteral(": ") + message).toStdString()),
          _message(std::move(message)) {}
    [[nodiscard]] const QString& message() const { return _message; }

private:
    // Kept without the class name, so that an error can be wrapped or rebuilt without doubling the
    // prefix.
    QString _message;
};

class MertechScaleDisconnectedException : public MertechScaleException {
public:
    explicit MertechScaleDisconnectedException(QString message)
        : MertechScaleException("MertechScaleDisconnectedException", std::move(message)) {}
};

class MertechWeightUnstableException : public MertechScaleException {
public:
    explicit MertechWeightUnstableException(QString message)
        : MertechScaleException("MertechWeightUnstableException", std::move(message)) {}
};

class MertechScaleParseException : public MertechScaleException {
public:
    explicit MertechScaleParseException(QString message)
        : MertechScaleException("MertechScaleParseException", std::move(message)) {}
};

class MertechScaleProtocolException : public MertechScaleException {
public:
    MertechScaleProtocolException(int code, QString message)
        : MertechScaleException("MertechScaleProtocolException", std::move(message)), _code(code) {}
    [[nodiscard]] int code() const { return _code; }

private:
    // Set to -1 when an error rebuilt from a description carried no integer code.
    int _code;
};

}  // namespace marvo::mertech_weight_sdk
