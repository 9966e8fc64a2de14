#pragma once

#include "core/network/clients/loyalty/loyalty_records.h"
#include "core/network/rest_client.h"

namespace marvo {

// The company's loyalty programme; the answer is read in the shared JSON worker.
class LoyaltyApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<loyalty::LoyaltyProgramResponse> getLoyaltyProgram();
};

// Gift cards come from the local store; the session still registers this client, which has no
// operations and keeps neither its HTTP client nor its address.
class GiftCardsApiClient {
public:
    GiftCardsApiClient(HttpClient& /*http*/, const QString& /*baseUrl*/) {}
};

}  // namespace marvo
