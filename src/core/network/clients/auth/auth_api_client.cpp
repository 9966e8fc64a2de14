/*
 * Sends the sign-in, token refresh, company search and address-information requests. Sign-in
 * encodes a typed record, while refresh takes ready JSON; the answers are decoded into records,
 * except that the company search hands back raw JSON.
 */
#include "core/network/clients/auth/auth_api_client.h"

namespace marvo {

QCoro::Task<auth::LoginResponse> AuthApiClient::signIn(auth::LoginRequest request) {
    // Encoded with DecodeOn::caller, where the application requests pass DecodeOn::worker.
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    QueryParams none;
    HttpResponse response = co_await call("POST", QStringLiteral("/v2/auth/standard/login"), std::move(none), std::move(body));
    auth::LoginResponse out = co_await decode<auth::LoginResponse>(std::move(response));
    co_return out;
}

QCoro::Task<auth::RefreshTokenResponse> AuthApiClient::refreshToken(Json body) {
    QueryParams none;
    HttpResponse response = co_await call("POST", QStringLiteral("/v2/auth/refresh"), std::move(none), encodeMap(body));
    auth::RefreshTokenResponse out = co_await decode<auth::RefreshTokenResponse>(std::move(response));
    co_return out;
}

QCoro::Task<Json> AuthApiClient::searchCompany(QString name) {
    QueryParams query{{QStringLiteral("name"), name}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/company-search"), std::move(query));
    // The body is moved out, so `response` must not be read for it afterwards. No Fields
    // description is applied, so the caller has to check the shape of what it gets.
    auto parsing = parseRaw(std::move(response.body));
    Json out = co_await std::move(parsing);
    co_return out;
}

// Despite its name this returns a record: the country, time zone, GMT text and currency.
QCoro::Task<auth::IpAddressInfoDto> AuthApiClient::string() {
    HttpResponse response = co_await call("GET", QStringLiteral("/v1/api/string"));
    auth::IpAddressInfoDto out = co_await decode<auth::IpAddressInfoDto>(std::move(response));
    co_return out;
}

}  // namespace marvo
