#pragma once

#include <QString>

#include <stdexcept>

namespace marvo {

class RequestFailure;

// The class of a failed call, for the sale's data layer.
class ApiException : public std::runtime_error {
public:
    explicit ApiException(QString message)
        : std::runtime_error("ApiException{message: " + message.toStdString() + "}"), _message(std::move(message)) {}
    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] QString toString() const { return QStringLiteral("ApiException{message: %1}").arg(_message); }

    // The subclass that matches the failure's status.
    [[nodiscard]] static std::exception_ptr fromTransportError(const RequestFailure& failure);

private:
    QString _message;
};

class UnauthorizedException : public ApiException {
    using ApiException::ApiException;
};
class ClientException : public ApiException {
    using ApiException::ApiException;
};
class ServerApiException : public ApiException {
    using ApiException::ApiException;
};
class UnknownException : public ApiException {
    using ApiException::ApiException;
};

}  // namespace marvo
