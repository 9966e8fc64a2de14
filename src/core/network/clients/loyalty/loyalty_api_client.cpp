#include "core/network/clients/loyalty/loyalty_api_client.h"

namespace marvo {

QCoro::Task<loyalty::LoyaltyProgramResponse> LoyaltyApiClient::getLoyaltyProgram() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/loyalty-program"));
    loyalty::LoyaltyProgramResponse out =
        co_await decode<loyalty::LoyaltyProgramResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
