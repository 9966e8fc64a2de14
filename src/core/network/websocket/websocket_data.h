#pragma once

#include <QString>

#include <optional>

#include "core/network/json_record.h"

namespace marvo {

enum class StatusCode { success, fail };
QString toString(StatusCode code);

// One websocket message: {"status_code", "data", "error", "correlation_id"}.
struct WebsocketData {
    StatusCode statusCode = StatusCode::fail;
    Json data;
    Json error;
    std::optional<QString> correlationId;

    // Throws JsonDecodeError when the map is not an object or "correlation_id" is not a text.
    static WebsocketData fromJson(const Json& json);
    [[nodiscard]] QString toString() const;
    bool operator==(const WebsocketData&) const = default;
};

// The text form of a message's correlation id: a text as it is, a number in decimal, else empty.
QString correlationIdText(const Json& message);

}  // namespace marvo
