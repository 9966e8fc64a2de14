/*
 * Declares the client that reads the shop list through the shared REST base.
 */
#pragma once

#include "core/network/clients/shops/shops_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

class ShopsApiClient : public RestClient {
public:
    using RestClient::RestClient;
    // The task yields the decoded records.
    QCoro::Task<shops::ShopsResponse> getShops(bool onlyAllowed, qint64 limit);
};

}  // namespace marvo
