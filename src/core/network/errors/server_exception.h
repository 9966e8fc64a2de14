#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "core/network/json_record.h"

namespace marvo {

// What data layers throw for a failed server call: the text to show, and the server's code and
// HTTP status for callers that tell cases apart.
class ServerException : public std::runtime_error {
public:
    explicit ServerException(QString message, std::optional<Json> code = std::nullopt,
                             std::optional<int> statusCode = std::nullopt, std::optional<Json> data = std::nullopt)
        : std::runtime_error(message.toStdString()),
          _message(std::move(message)),
          _code(std::move(code)),
          _statusCode(statusCode),
          _data(std::move(data)) {}

    [[nodiscard]] virtual QString message() const { return _message; }
    [[nodiscard]] virtual std::optional<Json> code() const { return _code; }
    [[nodiscard]] virtual std::optional<int> statusCode() const { return _statusCode; }
    [[nodiscard]] virtual std::optional<Json> data() const { return _data; }

    friend bool operator==(const ServerException& a, const ServerException& b) {
        if (&a == &b) return true;
        return typeid(a) == typeid(b) && a.message() == b.message() && a.statusCode() == b.statusCode() &&
               a.code() == b.code() && a.data() == b.data();
    }

private:
    QString _message;
    std::optional<Json> _code;
    std::optional<int> _statusCode;
    std::optional<Json> _data;
};

}  // namespace marvo
