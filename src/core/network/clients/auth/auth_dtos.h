/*
 * Holds the records of the authentication requests and answers, and the tables that map them to
 * JSON. The plain structs come first, in marvo::auth, with inner records ahead of those that
 * contain them; the Fields specialisations follow in marvo. AuthApiClient encodes LoginRequest and
 * decodes the response records by these tables. Nearly everything is optional, so a reader has to
 * test each level before going deeper.
 */
#pragma once

#include "core/network/json_record.h"

namespace marvo::auth {

// Every member is optional, so the type itself does not make sure that a password or phone was
// filled in.
struct LoginRequest {
    std::optional<QString> companyId, password, phone, deviceGuid, deviceName;
    bool operator==(const LoginRequest&) const = default;
};
// The expiry is a text here, while a refresh answers with the number `expiresIn`; code that
// handles both must not treat them alike.
struct TokenDto {
    std::optional<QString> accessToken, createdAt, expiresAt;
    std::optional<qint64> refreshInSeconds;
    std::optional<QString> refreshToken, updatedAt;
    bool operator==(const TokenDto&) const = default;
};
// `active` is an integer and not a bool, so compare its value and not just its presence: an
// optional holding 0 still tests as true.
struct UserDto {
    std::optional<qint64> active;
    std::optional<QString> clientTypeId, createdAt, expiresAt, id, password, roleId, updatedAt;
    bool operator==(const UserDto&) const = default;
};
// `email`, `phone` and `login` are flags here, not an address, a number or a name. Being optional
// bools they have three states, and testing the optional itself is true even when it holds false.
struct ClientTypeDto {
    std::optional<QString> confirmBy;
    std::optional<bool> email;
    std::optional<QString> id;
    std::optional<bool> login;
    std::optional<QString> name;
    std::optional<bool> phone, selfRecover, selfRegister;
    std::optional<QString> strategy;
    bool operator==(const ClientTypeDto&) const = default;
};
// `data` is kept as one text; nothing here maps what is inside it.
struct UserSessionsDto {
    std::optional<QString> clientPlatformId, clientTypeId, createdAt, data, expiresAt, id, ip, roleId, updatedAt, userId;
    bool operator==(const UserSessionsDto&) const = default;
};
// The ids differ in type: `deviceId` is a number, while `companyId` and `userId` are texts. The
// nested records are held by value, so copying this copies the token and all sessions too.
struct AuthDataDto {
    std::optional<ClientTypeDto> clientType;
    std::optional<QString> companyId, subdomen;
    std::optional<TokenDto> token;
    std::optional<UserDto> user;
    std::optional<bool> userFound;
    std::optional<QString> userId;
    std::optional<std::vector<UserSessionsDto>> userSessions;
    std::optional<qint64> deviceId;
    bool operator==(const AuthDataDto&) const = default;
};
// An answer without `data` leaves the outer optional empty, and one with `data` but no token
// leaves `data->token` empty, so both need a test before the access token is read.
struct LoginResponse {
    std::optional<AuthDataDto> data;
    bool operator==(const LoginResponse&) const = default;
};
// Must stand before IpAddressInfoDto, because std::optional needs the complete type of what it
// holds.
struct CurrencyDto {
    std::optional<QString> en, ru, uz, iso;
    bool operator==(const CurrencyDto&) const = default;
};
struct IpAddressInfoDto {
    std::optional<QString> country, timezone, gmt;
    std::optional<CurrencyDto> currency;
    bool operator==(const IpAddressInfoDto&) const = default;
};
// The token is a plain QString, so a missing one can only show as an empty text.
struct RefreshTokenRequest {
    QString refreshToken;
};
// Flatter than the sign-in answer: the tokens lie directly under `data`, not in a nested `token`,
// and both lifetimes are numbers.
struct RefreshTokenDataDto {
    std::optional<QString> tokenType, accessToken, refreshToken;
    std::optional<qint64> expiresIn, refreshExpiresIn;
    bool operator==(const RefreshTokenDataDto&) const = default;
};
struct RefreshTokenResponse {
    std::optional<RefreshTokenDataDto> data;
    bool operator==(const RefreshTokenResponse&) const = default;
};

}  // namespace marvo::auth

namespace marvo {

// These specialisations sit outside marvo::auth because C++ wants them in a namespace that
// encloses the primary template. The keys are the wire names: renaming a member is free, changing
// a key breaks the exchange with the server.
template <>
struct Fields<auth::LoginRequest> {
    using R = auth::LoginRequest;
    static constexpr auto name = "LoginRequest";
    static constexpr auto fields = entries(field("company_id", &R::companyId), field("password", &R::password),
                                              field("phone", &R::phone), field("device_guid", &R::deviceGuid),
                                              field("device_name", &R::deviceName));
};
template <>
struct Fields<auth::TokenDto> {
    using R = auth::TokenDto;
    static constexpr auto name = "TokenDto";
    static constexpr auto fields = entries(
        field("access_token", &R::accessToken), field("created_at", &R::createdAt), field("expires_at", &R::expiresAt),
        field("refresh_in_seconds", &R::refreshInSeconds), field("refresh_token", &R::refreshToken),
        field("updated_at", &R::updatedAt));
};
// `password` is mapped here as well, so a decoded user may carry one; keep that in mind before
// writing the record to a log.
template <>
struct Fields<auth::UserDto> {
    using R = auth::UserDto;
    static constexpr auto name = "UserDto";
    static constexpr auto fields = entries(
        field("active", &R::active), field("client_type_id", &R::clientTypeId), field("created_at", &R::createdAt),
        field("expires_at", &R::expiresAt), field("id", &R::id), field("password", &R::password),
        field("role_id", &R::roleId), field("updated_at", &R::updatedAt));
};
template <>
struct Fields<auth::ClientTypeDto> {
    using R = auth::ClientTypeDto;
    static constexpr auto name = "ClientTypeDto";
    static constexpr auto fields = entries(
        field("confirm_by", &R::confirmBy), field("email", &R::email), field("id", &R::id), field("login", &R::login),
        field("name", &R::name), field("phone", &R::phone), field("self_recover", &R::selfRecover),
        field("self_register", &R::selfRegister), field("strategy", &R::strategy));
};
template <>
struct Fields<auth::UserSessionsDto> {
    using R = auth::UserSessionsDto;
    static constexpr auto name = "UserSessionsDto";
    static constexpr auto fields = entries(
        field("client_platform_id", &R::clientPlatformId), field("client_type_id", &R::clientTypeId),
        field("created_at", &R::createdAt), field("data", &R::data), field("expires_at", &R::expiresAt),
        field("id", &R::id), field("ip", &R::ip), field("role_id", &R::roleId), field("updated_at", &R::updatedAt),
        field("user_id", &R::userId));
};
// `subdomen` is spelled the same in the key and the member; correcting the key alone would stop
// the value from being found.
template <>
struct Fields<auth::AuthDataDto> {
    using R = auth::AuthDataDto;
    static constexpr auto name = "AuthDataDto";
    static constexpr auto fields = entries(
        field("client_type", &R::clientType), field("company_id", &R::companyId), field("subdomen", &R::subdomen),
        field("token", &R::token), field("user", &R::user), field("user_found", &R::userFound),
        field("user_id", &R::userId), field("user_sessions", &R::userSessions), field("device_id", &R::deviceId));
};
// `code` and `message` are listed only with their JSON kinds and have no member, so neither can be
// read from the decoded record.
template <>
struct Fields<auth::LoginResponse> {
    using R = auth::LoginResponse;
    static constexpr auto name = "LoginResponse";
    static constexpr auto fields =
        entries(check("code", JsonKind::number), field("data", &R::data), check("message", JsonKind::text));
};
template <>
struct Fields<auth::CurrencyDto> {
    using R = auth::CurrencyDto;
    static constexpr auto name = "CurrencyDto";
    static constexpr auto fields =
        entries(field("en", &R::en), field("ru", &R::ru), field("uz", &R::uz), field("iso", &R::iso));
};
template <>
struct Fields<auth::IpAddressInfoDto> {
    using R = auth::IpAddressInfoDto;
    static constexpr auto name = "IpAddressInfoDto";
    // `currency` alone carries `omitNull`; the other three entries use the default treatment of
    // null.
    static constexpr auto fields = entries(field("country", &R::country), field("timezone", &R::timezone),
                                              field("gmt", &R::gmt), field("currency", &R::currency, omitNull));
};
template <>
struct Fields<auth::RefreshTokenRequest> {
    using R = auth::RefreshTokenRequest;
    static constexpr auto name = "RefreshTokenRequest";
    static constexpr auto fields = entries(field("refresh_token", &R::refreshToken));
};
// Both lifetimes map to qint64 members, so they are whole numbers counted from some moment the
// record itself does not hold.
template <>
struct Fields<auth::RefreshTokenDataDto> {
    using R = auth::RefreshTokenDataDto;
    static constexpr auto name = "RefreshTokenDataDto";
    static constexpr auto fields = entries(
        field("token_type", &R::tokenType), field("access_token", &R::accessToken),
        field("refresh_token", &R::refreshToken), field("expires_in", &R::expiresIn),
        field("refresh_expires_in", &R::refreshExpiresIn));
};
// The same envelope as for sign-in: only `data` is kept. The order of entries differs from
// LoginResponse, but each one is tied to its key by name.
template <>
struct Fields<auth::RefreshTokenResponse> {
    using R = auth::RefreshTokenResponse;
    static constexpr auto name = "RefreshTokenResponse";
    static constexpr auto fields = entries(check("code", JsonKind::number), check("message", JsonKind::text),
                                              field("data", &R::data));
};

}  // namespace marvo
