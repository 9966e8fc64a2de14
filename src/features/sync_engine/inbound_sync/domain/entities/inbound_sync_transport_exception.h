#pragma once

#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/record/enum_description.h"

namespace marvo {

// The kind of a failed server request, without any type of the HTTP client.
enum class InboundSyncTransportFailure {
    cancelled,
    timeout,
    certificate,
    badData,
    noResponse,
    unexpectedStatus,
    unauthorized,
    forbidden,
    rateLimited,
    rejected,
    server,
};
template <>
struct EnumDescription<InboundSyncTransportFailure> {
    using E = InboundSyncTransportFailure;
    static constexpr auto name = "InboundSyncTransportFailure";
    static constexpr std::array values{
        std::pair{E::cancelled, "cancelled"},   std::pair{E::timeout, "timeout"},
        std::pair{E::certificate, "certificate"}, std::pair{E::badData, "badData"},
        std::pair{E::noResponse, "noResponse"}, std::pair{E::unexpectedStatus, "unexpectedStatus"},
        std::pair{E::unauthorized, "unauthorized"}, std::pair{E::forbidden, "forbidden"},
        std::pair{E::rateLimited, "rateLimited"}, std::pair{E::rejected, "rejected"},
        std::pair{E::server, "server"}};
};

// A failed request of the inbound side. `statusCode` is kept for `rejected` and `server` only.
// Text: "InboundSyncTransportException: rejected (HTTP 422)".
class InboundSyncTransportException : public std::runtime_error {
public:
    InboundSyncTransportException(InboundSyncTransportFailure failure, std::optional<int> statusCode)
        : std::runtime_error(textOf(failure, statusCode).toStdString()), _failure(failure), _statusCode(statusCode) {}

    [[nodiscard]] InboundSyncTransportFailure failure() const { return _failure; }
    [[nodiscard]] std::optional<int> statusCode() const { return _statusCode; }
    [[nodiscard]] QString toString() const { return QString::fromStdString(what()); }

private:
    static QString textOf(InboundSyncTransportFailure failure, std::optional<int> status) {
        QString text = QStringLiteral("InboundSyncTransportException: ") + QString::fromLatin1(enumName(failure));
        if (status) text += QStringLiteral(" (HTTP %1)").arg(*status);
        return text;
    }
    InboundSyncTransportFailure _failure;
    std::optional<int> _statusCode;
};

}  // namespace marvo
