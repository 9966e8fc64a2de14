#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "core/network/json_record.h"
#include "features/auth/public/auth_entities.h"

namespace marvo {

class ApiUrls;
class HttpClient;

// The sign-in answer lacked what a session needs (its "data", or a token). Nothing is stored.
class SignInAnswerIncomplete : public std::runtime_error {
public:
    SignInAnswerIncomplete() : std::runtime_error("the sign-in answer carries no session") {}
};

// The company search answered with a subdomain that cannot be a host label.
class InvalidSubdomainException : public std::runtime_error {
public:
    InvalidSubdomainException() : std::runtime_error("the company's subdomain is not a host label") {}
};

// The first login step's calls: company search and the caller's country.
class AuthDomainRepository {
public:
    virtual ~AuthDomainRepository() = default;
    // The decoded answer, unchecked. Request failures come as ServerException; a name that is not
    // a host label as InvalidCompanyNameException (before any request).
    virtual QCoro::Task<Json> searchCompany(QString name) = 0;
    virtual QCoro::Task<IpAddressInfoEntity> getIpAddressInfo(QString name) = 0;
};

// The second login step's call.
class AuthPasswordRepository {
public:
    virtual ~AuthPasswordRepository() = default;
    // Throws ServerException for a failed request and SignInAnswerIncomplete for an answer without
    // tokens.
    virtual QCoro::Task<SignInEntity> signIn(QString companyName, QString companyId, QString password, QString phone,
                                             QString deviceGuid, QString deviceName) = 0;
};

// Both over the public client (no authorisation header) at the company's base address.
class AuthDomainRepositoryImpl final : public AuthDomainRepository {
public:
    AuthDomainRepositoryImpl(HttpClient& http, const ApiUrls& urls) : _http(http), _urls(urls) {}
    QCoro::Task<Json> searchCompany(QString name) override;
    QCoro::Task<IpAddressInfoEntity> getIpAddressInfo(QString name) override;

private:
    HttpClient& _http;
    const ApiUrls& _urls;
};

class AuthPasswordRepositoryImpl final : public AuthPasswordRepository {
public:
    AuthPasswordRepositoryImpl(HttpClient& http, const ApiUrls& urls) : _http(http), _urls(urls) {}
    QCoro::Task<SignInEntity> signIn(QString companyName, QString companyId, QString password, QString phone,
                                     QString deviceGuid, QString deviceName) override;

private:
    HttpClient& _http;
    const ApiUrls& _urls;
};

// Reads the company search answer: "id" and "subdomen" must be texts, and the subdomain must be a
// host label (it becomes the host of every later call). Throws otherwise.
[[nodiscard]] CompanyFound readCompanyFound(const Json& answer);

}  // namespace marvo
