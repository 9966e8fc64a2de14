#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

class QUrl;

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

// A body as the capture sees it: a decoded value (JSON, text, form fields as a map), raw bytes
// that are kept only as their length, or a multipart form kept only as its counts.
struct CapturedBinary {
    qint64 bytes = 0;
};
struct CapturedFormData {
    int fields = 0;
    int files = 0;
};
// The first part of a body too large to read whole: what was read, always reported as truncated.
struct CapturedPartial {
    std::shared_ptr<nlohmann::ordered_json> value;
};
using CaptureBody = std::variant<nlohmann::ordered_json, CapturedBinary, CapturedFormData, CapturedPartial>;

// Makes errors, addresses, headers and bodies safe and bounded before anything of them is logged,
// kept in memory or written to the network log.
class NetworkLogSanitizer {
public:
    static constexpr int maxErrorChars = 2048;
    static constexpr int maxUrlChars = 2048;
    static constexpr int bodyBudget = 8192;
    static constexpr int headerBudget = 1024;
    // Shows nothing of the value it stands for, not even its length.
    static const char* const credentialMask;

    static QString bounded(const QString& text);
    static QString safeError(const QString& text);
    static QString safeError(const std::exception& error);
    static QString safeError(const std::exception_ptr& error);

    // Whether a header, query parameter, form field or JSON key names a credential: passwords and
    // PINs, one-time and SMS codes, tokens, secrets, keys, signatures, sessions, cookies,
    // authorization values and card data. Long names match anywhere in the name ("x_auth_token");
    // short ones ("pin", "key", "sig", ...) match a word of it or its start or end ("apikey",
    // "X-Api-Key", "pinCode").
    [[nodiscard]] static bool isCredentialName(const QString& name);
    // A text with every bearer or basic credential and every `name=value` or `"name": value`
    // pair of a credential name masked: for what is kept as text, whatever it claims to be.
    [[nodiscard]] static QString maskedText(const QString& text);
    // A deep copy with the value under every credential key (at any depth) replaced by the mask;
    // below nesting that no answer reaches the value is left out.
    [[nodiscard]] static nlohmann::ordered_json masked(const nlohmann::ordered_json& value);

    // The snapshot map {value, truncated, capturedBytes, originalBytes[, reason]} of a body,
    // credentials masked first.
    [[nodiscard]] static nlohmann::ordered_json snapshot(const CaptureBody& value, int budget = bodyBudget);
    [[nodiscard]] static nlohmann::ordered_json headers(const std::vector<std::pair<QByteArray, QByteArray>>& headers);
    [[nodiscard]] static QString url(const QUrl& url);

    // What a body on the wire looks like to the capture, by its media type and content. Only
    // what the snapshot can keep is read: the first `scanBytes` of a body at most, so that a
    // large answer costs the thread that captures it next to nothing.
    static constexpr int scanBytes = 32 * 1024;
    [[nodiscard]] static CaptureBody decodeBody(const QByteArray& bytes, const QByteArray& contentType);
    // A received or sent text: JSON when it looks like JSON and parses, else the text itself.
    [[nodiscard]] static CaptureBody decodeText(const QString& text);

    // The compact JSON encoding used for files and every byte count of the capture.
    [[nodiscard]] static std::string encode(const nlohmann::ordered_json& value);
};

}  // namespace marvo
