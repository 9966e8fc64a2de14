#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <variant>

#include "core/database_sqlite/models/outbound_failure_class.h"
#include "shared/domain/json_value.h"

namespace marvo {

// The failure of one delivery attempt; a value, never thrown for a refused or failed request.
struct OutboundError {
    OutboundFailureClass failureClass = OutboundFailureClass::terminal;
    QString code;
    QString message;
    std::optional<JsonValue> data;  // a JSON object kept with the operation
    std::optional<std::chrono::milliseconds> retryAfter;

    // A local row the operation needs is gone or broken: refused for good, nothing to wait for.
    static OutboundError invariantViolation(QString code, QString message) {
        return OutboundError{OutboundFailureClass::terminal, std::move(code), std::move(message), std::nullopt, std::nullopt};
    }
};

// "OutboundError(<code>, OutboundFailureClass.<class>): <message>"
[[nodiscard]] QString toString(const OutboundError& error);

struct OutboundSucceeded {};
struct OutboundFailed {
    OutboundError error;
};
using OutboundResult = std::variant<OutboundSucceeded, OutboundFailed>;

}  // namespace marvo
