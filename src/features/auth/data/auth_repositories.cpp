/*
 * Makes the login's network calls and turns the answers into values the login steps can use. Each
 * call builds its API client for the base address of the given company name, and a failed request
 * leaves as a server exception. Sign-in checks its own answer for tokens, while the company search
 * returns raw JSON that the reader at the end validates.
 */
#include "features/auth/data/auth_repositories.h"

#include "core/network/api_urls.h"
#include "core/network/clients/auth/auth_api_client.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_types.h"

namespace marvo {
namespace {

// Being noreturn, it lets the catch blocks of the coroutines end without a co_return.
[[noreturn]] void rethrowAsServerException(const RequestFailure& failure) {
    throw ServerError(failure).toServerException();
}

}  // namespace

QCoro::Task<Json> AuthDomainRepositoryImpl::searchCompany(QString name) {
    // The address is worked out outside the try, so a name it rejects keeps its own exception type
    // and nothing is sent.
    AuthApiClient api(_http, _urls.baseUrlFor(name));
    try {
        Json answer = co_await api.searchCompany(name);
        co_return answer;
    } catch (const RequestFailure& failure) {
        rethrowAsServerException(failure);
    }
}

QCoro::Task<IpAddressInfoEntity> AuthDomainRepositoryImpl::getIpAddressInfo(QString name) {
    AuthApiClient api(_http, _urls.baseUrlFor(name));
    try {
        const auth::IpAddressInfoDto dto = co_await api.string();
        co_return IpAddressInfoEntity{dto.country, dto.timezone, dto.gmt};
    } catch (const RequestFailure& failure) {
        rethrowAsServerException(failure);
    }
}

QCoro::Task<SignInEntity> AuthPasswordRepositoryImpl::signIn(QString companyName, QString companyId, QString password,
                                                             QString phone, QString deviceGuid, QString deviceName) {
    AuthApiClient api(_http, _urls.baseUrlFor(companyName));
    auth::LoginRequest request{companyId, password, phone, deviceGuid, deviceName};
    auth::LoginResponse answer;
    try {
        auth::LoginResponse got = co_await api.signIn(std::move(request));
        answer = std::move(got);
    } catch (const RequestFailure& failure) {
        // A lost answer may have opened a session on the back office whose tokens never arrived:
        // nobody can use it, and the cashier's next press signs in afresh. Nothing to settle.
        rethrowAsServerException(failure);
    }
    if (!answer.data) throw SignInAnswerIncomplete();
    const auth::AuthDataDto& data = *answer.data;
    SignInEntity out;
    // Missing parts become empty texts here, so the single token check below covers an absent
    // token block, an absent field and an empty one alike. A missing user id or device id is
    // tolerated and becomes an empty text or 0.
    if (data.token) {
        out.accessToken = data.token->accessToken.value_or(QString());
        out.refreshToken = data.token->refreshToken.value_or(QString());
    }
    if (data.user) out.userId = data.user->id.value_or(QString());
    out.deviceId = data.deviceId.value_or(0);
    // A session without tokens could not make a single call; it is no sign-in.
    if (out.accessToken.isEmpty() || out.refreshToken.isEmpty()) throw SignInAnswerIncomplete();
    co_return out;
}

// The first check to fail decides the error: an id sent as the number 7 fails as "id" even if
// "subdomen" is missing too.
CompanyFound readCompanyFound(const Json& answer) {
    if (!answer.is_object()) throw JsonDecodeError("", "an object");
    const auto id = answer.find("id");
    if (id == answer.end() || !id->is_string()) throw JsonDecodeError("id", "a text");
    const auto sub = answer.find("subdomen");
    if (sub == answer.end() || !sub->is_string()) throw JsonDecodeError("subdomen", "a text");
    CompanyFound found{QString::fromStdString(id->get<std::string>()), QString::fromStdString(sub->get<std::string>())};
    // A value of the right type can still be unusable: "a.b" is a text but not a single host
    // label.
    if (!ApiUrls::isDnsLabel(found.subdomen)) throw InvalidSubdomainException();
    return found;
}

}  // namespace marvo
