/*
 * Declares the client for user data: the signed-in user, the user list, a user's permissions and
 * the choice of current shop.
 */
#pragma once

#include "core/network/clients/shared/base_response.h"
#include "core/network/clients/users/users_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

class UsersApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<users::UserDto> getUserSelf();
    // Leaving showSellers out differs from passing false.
    QCoro::Task<users::UsersResponse> getUsers(qint64 limit, std::optional<bool> showSellers = std::nullopt);
    QCoro::Task<users::UserPermissionsResponse> getUserPermissions(QString userId);
    QCoro::Task<BaseResponse> setCurrentShop(QString shopId);
};

}  // namespace marvo
