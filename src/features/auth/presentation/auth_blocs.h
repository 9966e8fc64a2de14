#pragma once

#include <QString>

#include <memory>

#include "core/presentation/bloc.h"
#include "features/auth/domain/auth_entities.h"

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

struct CheckCompanyEvent {
    QString name;
};
struct GetIpAddressInfo {
    QString name;
};
struct AuthDomainChangeStatus {};
struct AuthDomainSetError {
    bool value = false;
};

// The company step: looks the company up and records the caller's country.
class AuthDomainBloc : public Bloc<AuthDomainState> {
public:
    AuthDomainBloc(std::shared_ptr<AuthDomainRepository> repository, LocalStorage& storage);

private:
    QCoro::Task<> onCheckCompany(CheckCompanyEvent event, Emitter<AuthDomainState> emit);
    QCoro::Task<> getIpAddressInfo(GetIpAddressInfo event, Emitter<AuthDomainState> emit);

    std::shared_ptr<AuthDomainRepository> _repository;
    LocalStorage& _storage;
};

struct AuthPasswordState {
    SubmissionStatus signInStatus = SubmissionStatus::initial;
    bool errorAuth = false;
    QString errorMessage;
    bool operator==(const AuthPasswordState&) const = default;
};

struct RequestSignInEvent {
    QString companyId, companyName, phone, password, subdomen;
    QString searchName;  // the name the company was found under; addresses use it
};
struct AuthPasswordChangeStatus {};
struct AuthPasswordSetError {
    bool value = false;
};

// The sign-in step: signs in and stores the session facts. One sign-in at a time: a request that
// arrives while one runs is dropped. Before the facts are stored, `handover` (when given) clears
// another company's data or refuses the sign-in.
class AuthPasswordBloc : public Bloc<AuthPasswordState> {
public:
    AuthPasswordBloc(std::shared_ptr<AuthPasswordRepository> repository, QString deviceGuid, QString deviceName,
                     LocalStorage& storage, std::shared_ptr<LocalDataHandover> handover = nullptr);

private:
    QCoro::Task<> onRequestSignIn(RequestSignInEvent event, Emitter<AuthPasswordState> emit);

    std::shared_ptr<AuthPasswordRepository> _repository;
    QString _deviceGuid;
    QString _deviceName;
    LocalStorage& _storage;
    std::shared_ptr<LocalDataHandover> _handover;
};

}  // namespace marvo
