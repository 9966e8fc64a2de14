/*
 * Declares the client for the server's clock together with the one-field record it answers with.
 */
#pragma once

#include "core/network/rest_client.h"

namespace marvo {

struct ServerUtcTimeResponse {
    // The time as text, exactly as received; callers parse it and must handle null.
    std::optional<QString> currentUtcTime;
    bool operator==(const ServerUtcTimeResponse&) const = default;
};
template <>
struct Fields<ServerUtcTimeResponse> {
    static constexpr auto name = "ServerUtcTimeResponse";
    static constexpr auto fields = entries(field("current_utc_time", &ServerUtcTimeResponse::currentUtcTime));
};

class SystemApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<ServerUtcTimeResponse> getServerUtcTime();
};

}  // namespace marvo
