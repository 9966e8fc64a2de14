#pragma once

#include <QString>

#include <optional>

#include "core/network/errors/server_exception.h"
#include "core/network/http/http_types.h"

namespace marvo {

// The structured detail of an error body's "data" object.
struct ErrorData {
    std::optional<qint64> code;      // "error_code"
    std::optional<QString> message;  // "message"
    std::optional<Json> data;        // "data"
    friend bool operator==(const ErrorData& a, const ErrorData& b) {
        return a.code == b.code && a.message == b.message;  // the detail itself is not compared
    }
    [[nodiscard]] QString toString() const;
};

// The reading of one request failure and the server's error body.
// An answer that never came keeps no status (it is not reported as a server fault), and the
// transport's own cause stays readable through failureKind().
class ServerError : public ServerException {
public:
    explicit ServerError(const RequestFailure& failure);

    [[nodiscard]] QString message() const override { return _errorMessage; }
    [[nodiscard]] std::optional<Json> code() const override { return Json(_errorCode.toStdString()); }
    [[nodiscard]] std::optional<int> statusCode() const override { return _statusCode; }
    [[nodiscard]] std::optional<Json> data() const override { return std::nullopt; }
    [[nodiscard]] QString errorCode() const { return _errorCode; }
    [[nodiscard]] const std::optional<ErrorData>& errorData() const { return _errorData; }
    [[nodiscard]] RequestFailure::Kind failureKind() const { return _kind; }
    // The failure's RequestFailure::mayHaveLanded.
    [[nodiscard]] bool mayHaveLanded() const { return _mayHaveLanded; }
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return _what.c_str(); }

    // The data-layer conversion: a ServerException with this error's message, code and status.
    [[nodiscard]] ServerException toServerException() const;

private:
    void handleError(const RequestFailure& failure);

    RequestFailure::Kind _kind;
    bool _mayHaveLanded = false;
    std::optional<int> _statusCode;
    QString _errorMessage;
    QString _errorCode;
    std::optional<ErrorData> _errorData;
    std::string _what;
};

}  // namespace marvo
