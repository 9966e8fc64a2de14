#pragma once

#include "core/network/json_record.h"

namespace marvo {

// The answer of write calls without a record of their own; for writes answered over the
// websocket, "message" is the correlation id of the coming answer.
struct BaseResponse {
    std::optional<QString> message;
    bool operator==(const BaseResponse&) const = default;
};
template <>
struct Fields<BaseResponse> {
    static constexpr auto name = "BaseResponse";
    static constexpr auto fields = entries(field("message", &BaseResponse::message));
};

// The query key that asks for a write's result in the HTTP body instead of over the websocket.
inline constexpr auto responseChannelKey = "Marvo-Response-Channel";

}  // namespace marvo
