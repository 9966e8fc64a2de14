/*
 * Asks the server for its current UTC time with a GET that takes no parameters.
 */
#include "core/network/clients/system/system_api_client.h"

namespace marvo {

QCoro::Task<ServerUtcTimeResponse> SystemApiClient::getServerUtcTime() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/system/current-utc-time"));
    ServerUtcTimeResponse out = co_await decode<ServerUtcTimeResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
