#include "features/auth/presentation/auth_blocs.h"

#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/session/local_data_handover.h"
#include "features/auth/data/auth_repositories.h"

namespace marvo {
namespace {

void reportError(const char* owner, const std::exception_ptr& error) {
    Log::e(QString::fromLatin1(owner) + QStringLiteral(" error"), error);
    CrashReporter::captureException(error, QString::fromLatin1(owner));
}

// The text a failed step shows: the server's words, or ours for the faults we recognise.
QString messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SignInAnswerIncomplete&) {
        return l10n(msgKey("AUTH_SIGN_IN_NO_SESSION"));
    } catch (const UnsentWorkOfAnotherCompany& e) {
        if (!e.count()) return l10n(msgKey("AUTH_SIGN_IN_OTHER_COMPANY_UNSENT_UNKNOWN"));
        return Localization::text(QString::fromLatin1(msgKey("AUTH_SIGN_IN_OTHER_COMPANY_UNSENT")),
                                  {{QStringLiteral("count"), QString::number(*e.count())}});
    } catch (const AnotherCompanysDataRemains&) {
        return l10n(msgKey("AUTH_SIGN_IN_OTHER_COMPANY_NOT_CLEARED"));
    } catch (const InvalidSubdomainException&) {
        return l10n(msgKey("AUTH_COMPANY_ADDRESS_INVALID"));
    } catch (const JsonDecodeError&) {
        return ParseToErrorObject::errorMessage(QStringLiteral("unexpected answer"));
    } catch (...) {
        return ParseToErrorObject::errorMessage(error);
    }
}

}  // namespace

AuthDomainBloc::AuthDomainBloc(std::shared_ptr<AuthDomainRepository> repository, LocalStorage& storage)
    : Bloc(AuthDomainState{}), _repository(std::move(repository)), _storage(storage) {
    on<CheckCompanyEvent>([this](CheckCompanyEvent e, Emitter<AuthDomainState> emit) {
        return onCheckCompany(std::move(e), std::move(emit));
    });
    on<GetIpAddressInfo>([this](GetIpAddressInfo e, Emitter<AuthDomainState> emit) {
        return getIpAddressInfo(std::move(e), std::move(emit));
    });
    on<AuthDomainChangeStatus>([](AuthDomainChangeStatus, Emitter<AuthDomainState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.checkCompanyStatus = SubmissionStatus::initial;
        emit(next);
        co_return;
    });
    on<AuthDomainSetError>([](AuthDomainSetError e, Emitter<AuthDomainState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.errorCompanyName = e.value;
        if (!e.value) next.fieldErrorKey.clear();
        emit(next);
        co_return;
    });
}

QCoro::Task<> AuthDomainBloc::onCheckCompany(CheckCompanyEvent event, Emitter<AuthDomainState> emit) {
    auto next = emit.state();
    next.checkCompanyStatus = SubmissionStatus::inProgress;
    emit(next);
    std::exception_ptr failure;
    try {
        const Json answer = co_await emit.guard(_repository->searchCompany(event.name));
        const CompanyFound found = readCompanyFound(answer);
        next = emit.state();
        next.checkCompanyStatus = SubmissionStatus::success;
        next.errorCompanyName = false;
        next.fieldErrorKey.clear();
        next.companyId = found.id;
        next.subdomen = found.subdomen;
        next.searchedName = event.name;
        emit(next);
        co_return;
    } catch (const HandlerEnded&) {
        throw;
    } catch (const InvalidCompanyNameException&) {
        // Not an address at all: the field says so; nothing was sent.
        next = emit.state();
        next.checkCompanyStatus = SubmissionStatus::failure;
        next.errorCompanyName = true;
        next.fieldErrorKey = QString::fromLatin1(msgKey("AUTH_COMPANY_NAME_INVALID"));
        next.errorMessage.clear();
        emit(next);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError("AuthDomainBloc", failure);
    next = emit.state();
    next.checkCompanyStatus = SubmissionStatus::failure;
    next.errorCompanyName = true;
    next.errorMessage = messageOf(failure);
    emit(next);
}

QCoro::Task<> AuthDomainBloc::getIpAddressInfo(GetIpAddressInfo event, Emitter<AuthDomainState> emit) {
    try {
        const IpAddressInfoEntity info = co_await emit.guard(_repository->getIpAddressInfo(event.name));
        co_await emit.guard(_storage.setCountry(info.country.value_or(QStringLiteral("UZ"))));
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        reportError("AuthDomainBloc", std::current_exception());
    }
}

AuthPasswordBloc::AuthPasswordBloc(std::shared_ptr<AuthPasswordRepository> repository, QString deviceGuid,
                                   QString deviceName, LocalStorage& storage, std::shared_ptr<LocalDataHandover> handover)
    : Bloc(AuthPasswordState{}),
      _repository(std::move(repository)),
      _deviceGuid(std::move(deviceGuid)),
      _deviceName(std::move(deviceName)),
      _storage(storage),
      _handover(std::move(handover)) {
    on<RequestSignInEvent>(
        [this](RequestSignInEvent e, Emitter<AuthPasswordState> emit) { return onRequestSignIn(std::move(e), std::move(emit)); },
        EventMode::droppable);
    on<AuthPasswordChangeStatus>([](AuthPasswordChangeStatus, Emitter<AuthPasswordState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.signInStatus = SubmissionStatus::initial;
        emit(next);
        co_return;
    });
    on<AuthPasswordSetError>([](AuthPasswordSetError e, Emitter<AuthPasswordState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.errorAuth = e.value;
        emit(next);
        co_return;
    });
}

QCoro::Task<> AuthPasswordBloc::onRequestSignIn(RequestSignInEvent event, Emitter<AuthPasswordState> emit) {
    auto next = emit.state();
    next.signInStatus = SubmissionStatus::inProgress;
    emit(next);
    std::exception_ptr failure;
    try {
        const QString addressName = event.searchName.isEmpty() ? event.companyName : event.searchName;
        const SignInEntity signedIn = co_await emit.guard(_repository->signIn(
            addressName, event.companyId, event.password, event.phone, _deviceGuid, _deviceName));
        // Only a sign-in the server accepted may clear what another company left here.
        if (_handover) co_await emit.guard(_handover->prepareFor(event.companyId));
        co_await emit.guard(_storage.setDeviceIdBack(signedIn.deviceId));
        co_await emit.guard(_storage.setProfile(signedIn.accessToken, event.companyId, event.companyName,
                                                signedIn.refreshToken, event.subdomen, signedIn.userId));
        co_await emit.guard(_storage.setCashboxReconnectRequired(true));
        next = emit.state();
        next.signInStatus = SubmissionStatus::success;
        next.errorAuth = false;
        emit(next);
        co_return;
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError("AuthPasswordBloc", failure);
    next = emit.state();
    next.signInStatus = SubmissionStatus::failure;
    next.errorAuth = true;
    next.errorMessage = messageOf(failure);
    emit(next);
}

}  // namespace marvo
