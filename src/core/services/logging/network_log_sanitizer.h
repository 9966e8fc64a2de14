#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace marvo {

// A parse failure with the text that failed to parse (the source is optional and may be absent
// when the input was not text).
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const QString& message, std::optional<QString> source = std::nullopt)
        : std::runtime_error(message.toStdString()), _message(message), _source(std::move(source)) {}
    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] const std::optional<QString>& source() const { return _source; }

private:
    QString _message;
    std::optional<QString> _source;
};

// An error of the HTTP layer, described by its kind and status only (never its body, which may
// carry secrets).
class HttpClientError : public std::runtime_error {
public:
    HttpClientError(QString kind, std::optional<int> status)
        : std::runtime_error(kind.toStdString()), _kind(std::move(kind)), _status(status) {}
    [[nodiscard]] const QString& kind() const { return _kind; }
    [[nodiscard]] std::optional<int> status() const { return _status; }

private:
    QString _kind;
    std::optional<int> _status;
};

// The bounded, safe text of an error object, for log entries and capture records.
class NetworkLogSanitizer {
public:
    static constexpr int maxErrorChars = 2048;

    static QString bounded(const QString& text);
    static QString safeError(const QString& text);
    static QString safeError(const std::exception& error);
    static QString safeError(const std::exception_ptr& error);
};

}  // namespace marvo
