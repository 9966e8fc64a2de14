#pragma once

#include <QString>

#include <chrono>
#include <stdexcept>

namespace marvo::shtrih_api {

// The label scale's factory password; the connection form offers it when none was stored.
inline constexpr const char* shtrihFactoryPassword = "8652";

struct ShtrihConfig {
    QString address;  // numeric IPv4
    QString password;
    QString codePage = QStringLiteral("windows1251");
    int port = 0;
    std::chrono::milliseconds answerTimeout{1000};
    std::chrono::milliseconds pauseAfterPacket{10};
};

// One PLU record. Wider than the wire fields, so that a value that does not fit is refused
// instead of losing its high bits.
struct ShtrihProduct {
    qint64 plu = 0;
    qint64 code = 0;
    QString name;
    qint64 price = 0;
    bool operator==(const ShtrihProduct&) const = default;
};

// One failed product of a batch.
struct ShtrihUploadResult {
    int index = 0;  // within the batch, from 0
    qint64 plu = 0;
    QString name;
    qint64 price = 0;
    qint64 code = 0;
    QString error;
    bool operator==(const ShtrihUploadResult&) const = default;
};

// A state error that also carries the scale's error code.
class StateErrorWithStatusCode : public std::logic_error {
public:
    StateErrorWithStatusCode(int code, const QString& message)
        : std::logic_error(message.toStdString()), _code(code) {}
    [[nodiscard]] int code() const { return _code; }

private:
    int _code;
};

// No answer came in time.
class ShtrihTimeoutException : public std::runtime_error {
public:
    explicit ShtrihTimeoutException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace marvo::shtrih_api
