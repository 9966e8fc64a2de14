/*
 * Reads users and their permissions and switches the current shop, each with one request whose
 * answer is decoded into a record.
 */
#include "core/network/clients/users/users_api_client.h"

namespace marvo {

using namespace users;

QCoro::Task<UserDto> UsersApiClient::getUserSelf() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/user-self"));
    UserDto out = co_await decode<UserDto>(std::move(response));
    co_return out;
}

QCoro::Task<UsersResponse> UsersApiClient::getUsers(qint64 limit, std::optional<bool> showSellers) {
    // Unset, false and true stay three different values. The text is wrapped in an optional
    // because both arms of the conditional need a common type with nullopt.
    QueryParams query{{QStringLiteral("limit"), text(limit)},
                      {QStringLiteral("show_sellers"), showSellers ? std::optional(text(*showSellers)) : std::nullopt}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/user"), std::move(query));
    UsersResponse out = co_await decode<UsersResponse>(std::move(response));
    co_return out;
}

QCoro::Task<UserPermissionsResponse> UsersApiClient::getUserPermissions(QString userId) {
    HttpResponse response =
        co_await call("GET", QStringLiteral("/v2/user/") + segment(userId) + QStringLiteral("/permissions"));
    UserPermissionsResponse out = co_await decode<UserPermissionsResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BaseResponse> UsersApiClient::setCurrentShop(QString shopId) {
    // The shop id in the path is the whole request: no body is sent, and no user is named.
    HttpResponse response = co_await call("PATCH", QStringLiteral("/v1/user/set-current-shop/") + segment(shopId));
    BaseResponse out = co_await decode<BaseResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
