#pragma once

#include "core/network/clients/auth/auth_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

// The authentication family; built for each call on the given HTTP client and base address.
class AuthApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<auth::LoginResponse> signIn(auth::LoginRequest request);
    QCoro::Task<auth::RefreshTokenResponse> refreshToken(Json body);
    QCoro::Task<Json> searchCompany(QString name);
    QCoro::Task<auth::IpAddressInfoDto> string();
};

}  // namespace marvo
