/*
 * Gives the reader's failures one base class with a message and a string code, so a caller can
 * catch them together or by type. Each derived class fixes its own name and code, and all but the
 * parse failure fix the message too.
 */
#pragma once

#include <QString>

#include <stdexcept>

namespace marvo::weight_sdk {

// Failures of the weight-SDK reader; the text form is the class name, "(", the code, "): " and
// the message.
class ScaleException : public std::runtime_error {
public:
    // The base is initialised before the members, so message and code are still whole when the
    // text is joined and are moved from only afterwards.
    ScaleException(const char* className, QString message, QString code)
        : std::runtime_error(
              (QString::fromLatin1(className) + QLatin1Char('(') + code + QStringLiteral("): ") + message).toStdString()),
          _message(std::move(message)),
          _code(std::move(code)) {}
    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] const QString& code() const { return _code; }

private:
    QString _message;
    QString _code;
};

class ScaleDisconnectedException : public ScaleException {
public:
    ScaleDisconnectedException()
        : ScaleException("ScaleDisconnectedException", QStringLiteral("scale disconnected"), QStringLiteral("12314")) {}
};

class WeightUnstableException : public ScaleException {
public:
    WeightUnstableException()
        : ScaleException("WeightUnstableException", QStringLiteral("weight is not stable"), QStringLiteral("12315")) {}
};

// Shares code 12315 with WeightUnstableException; only the type and the text tell them apart.
class UnstableScaleFrameException : public ScaleException {
public:
    UnstableScaleFrameException()
        : ScaleException("UnstableScaleFrameException", QStringLiteral("unstable weight"), QStringLiteral("12315")) {}
};

class ScaleParseException : public ScaleException {
public:
    explicit ScaleParseException(QString message)
        : ScaleException("ScaleParseException", std::move(message), QStringLiteral("12316")) {}
};

}  // namespace marvo::weight_sdk
