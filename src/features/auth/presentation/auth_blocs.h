#pragma once

#include <QString>

#include <memory>
#include <variant>

#include "core/presentation/bloc.h"
#include "features/auth/public/auth_entities.h"

namespace marvo {

class AuthDomainRepository;
class AuthPasswordRepository;
class LocalDataHandover;
class LocalStorage;

struct AuthDomainState {
    SubmissionStatus checkCompanyStatus = SubmissionStatus::initial;
    bool errorCompanyName = false;
    QString errorMessage;
    QString companyId;
    QString subdomen;
    QString searchedName;  // the name of the last successful check
    QString fieldErrorKey; // a message key shown under the field (a name that cannot be an address)
    bool operator==(const AuthDomainState&) const = default;
};

// The company was found: the page opens the sign-in step for it.
struct CompanyFoundEffect {
    QString companyId;
    QString searchedName;
    QString subdomen;
    bool operator==(const CompanyFoundEffect&) const = default;
};
// The search failed: the page shows `message` once (a name that cannot be an address is a field
// error instead, in the state).
struct CompanyCheckFailedEffect {
    QString message;
    bool operator==(const CompanyCheckFailedEffect&) const = default;
};
using AuthDomainEffect = std::variant<CompanyFoundEffect, CompanyCheckFailedEffect>;

struct CheckCompanyEvent {
    QString name;
};
struct GetIpAddressInfo {
    QString name;
};
struct AuthDomainSetError {
    bool value = false;
};

// The company step: looks the company up and records the caller's country.
class AuthDomainBloc : public Bloc<AuthDomainState, AuthDomainEffect> {
public:
    AuthDomainBloc(std::shared_ptr<AuthDomainRepository> repository, LocalStorage& storage);

private:
    QCoro::Task<> onCheckCompany(CheckCompanyEvent event, Emit emit);
    QCoro::Task<> getIpAddressInfo(GetIpAddressInfo event, Emit emit);
    QCoro::Task<CompanyFound> findCompany(QString name);

    std::shared_ptr<AuthDomainRepository> _repository;
    LocalStorage& _storage;
};

struct AuthPasswordState {
    SubmissionStatus signInStatus = SubmissionStatus::initial;
    bool errorAuth = false;
    QString errorMessage;
    bool operator==(const AuthPasswordState&) const = default;
};

// Signed in and the session facts stored: the page begins the session.
struct SignedInEffect {
    bool operator==(const SignedInEffect&) const = default;
};
// The sign-in failed: the page shows `message` once.
struct SignInFailedEffect {
    QString message;
    bool operator==(const SignInFailedEffect&) const = default;
};
using AuthPasswordEffect = std::variant<SignedInEffect, SignInFailedEffect>;

struct RequestSignInEvent {
    QString companyId, companyName, phone, password, subdomen;
    QString searchName;  // the name the company was found under; addresses use it
};
struct AuthPasswordSetError {
    bool value = false;
};

// The sign-in step: signs in and stores the session facts. One sign-in at a time: a request that
// arrives while one runs is dropped. Before the facts are stored, `handover` (when given) clears
// another company's data or refuses the sign-in.
class AuthPasswordBloc : public Bloc<AuthPasswordState, AuthPasswordEffect> {
public:
    AuthPasswordBloc(std::shared_ptr<AuthPasswordRepository> repository, QString deviceGuid, QString deviceName,
                     LocalStorage& storage, std::shared_ptr<LocalDataHandover> handover = nullptr);

private:
    QCoro::Task<> onRequestSignIn(RequestSignInEvent event, Emit emit);
    // Signs in and stores the session facts, each step ending with the handler.
    QCoro::Task<> signInAndStore(RequestSignInEvent event, Emit emit);

    std::shared_ptr<AuthPasswordRepository> _repository;
    QString _deviceGuid;
    QString _deviceName;
    LocalStorage& _storage;
    std::shared_ptr<LocalDataHandover> _handover;
};

}  // namespace marvo
