#pragma once

#include <QString>

#include <exception>

namespace marvo {

class ApiException;

// The one text a screen shows for any thrown error.
class ParseToErrorObject {
public:
    [[nodiscard]] static QString errorMessage(const std::exception_ptr& error, const QString& stackTrace = {});
    // A thrown value that is no exception (a plain text).
    [[nodiscard]] static QString errorMessage(const QString& error, const QString& stackTrace = {});
};

class ParseToApiException {
public:
    [[nodiscard]] static QString toMessage(const ApiException& exception);
};

}  // namespace marvo
