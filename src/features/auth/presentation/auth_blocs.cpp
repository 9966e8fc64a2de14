/*
 * Runs the two login steps as controllers that turn events into state and one-time effects. The
 * company step searches, validates the answer, fills the state and then emits a found or failed
 * effect; a separate event stores the caller's country, where a failure is only reported. The
 * password step signs in, lets the handover deal with another company's data, writes the session
 * facts one after another and only then announces success. Failures of the search and the sign-in
 * pass through one shared translation into text for the user.
 */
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
    // Rethrowing is the way to get at the type behind the pointer, which must not be null. A new
    // kind of failure needs its own catch ahead of the catch-all, or it gets the general text.
    try {
        std::rethrow_exception(error);
    } catch (const SignInAnswerIncomplete&) {
        return l10n(msgKey("AUTH_SIGN_IN_NO_SESSION"));
    } catch (const UnsentWorkOfAnotherCompany& e) {
        // Without a known count there is no number to put in the text, so a separate message is
        // used; a count of 3 picks the plural form for 3.
        if (!e.count()) return l10n(msgKey("AUTH_SIGN_IN_OTHER_COMPANY_UNSENT_UNKNOWN"));
        return l10nPlural("AUTH_SIGN_IN_OTHER_COMPANY_UNSENT", double(*e.count()));
    } catch (const AnotherCompanysDataRemains&) {
        return l10n(msgKey("AUTH_SIGN_IN_OTHER_COMPANY_NOT_CLEARED"));
    } catch (const InvalidSubdomainException&) {
        return l10n(msgKey("AUTH_COMPANY_ADDRESS_INVALID"));
    } catch (const JsonDecodeError&) {
        // The exception's field name and expected type are not shown to the user; a fixed phrase
        // goes in instead.
        return ParseToErrorObject::errorMessage(QStringLiteral("unexpected answer"));
    } catch (...) {
        return ParseToErrorObject::errorMessage(error);
    }
}

// What `task` answers; none when it failed (reported).
template <typename T>
QCoro::Task<std::optional<T>> valueOrNone(QCoro::Task<T> task) {
    // The failure is caught inside this task, so whoever awaits it sees an empty optional and
    // needs no try of its own.
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        reportError("AuthDomainBloc", std::current_exception());
    }
    co_return std::nullopt;
}

// Runs `task`; its failure is reported, not passed on.
QCoro::Task<> logged(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportError("AuthDomainBloc", std::current_exception());
    }
}

// What the company step shows for a failed search.
QString companyMessageOf(const std::exception_ptr& error) {
    const QString message = messageOf(error);
    // These are exact, case-sensitive matches on the text built by messageOf. If that wording
    // changes, the comparison no longer hits and the unmapped text is shown.
    if (message == QLatin1String("NOT_FOUND")) return l10n("AUTH_COMPANY_NOT_FOUND");
    if (message == QLatin1String("Connection error")) return l10n("NO_INTERNET_CONNECTION");
    return message;
}

// What the sign-in step shows for a failed sign-in.
QString signInMessageOf(const std::exception_ptr& error) {
    const QString message = messageOf(error);
    // The full sentence is the key here as well; any other wording is shown as it came.
    if (message == QLatin1String("username or password is wrong")) return l10n("AUTH_PASSWORD_INVALID_CREDENTIALS");
    if (message == QLatin1String("Connection error")) return l10n("NO_INTERNET_CONNECTION");
    return message;
}

}  // namespace

AuthDomainBloc::AuthDomainBloc(std::shared_ptr<AuthDomainRepository> repository, LocalStorage& storage)
    : Bloc(AuthDomainState{}), _repository(std::move(repository)), _storage(storage) {
    on<CheckCompanyEvent>([this](CheckCompanyEvent e, Emit emit) { return onCheckCompany(std::move(e), std::move(emit)); });
    on<GetIpAddressInfo>([this](GetIpAddressInfo e, Emit emit) { return getIpAddressInfo(std::move(e), std::move(emit)); });
    on<AuthDomainSetError>([](AuthDomainSetError e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.errorCompanyName = e.value;
        // Lowering the flag also removes the field's message key, while raising it leaves the key
        // as it is.
        if (!e.value) next.fieldErrorKey.clear();
        emit(next);
        co_return;
    });
}

// Reading the answer belongs to the same task as the request, so a malformed answer or an unusable
// subdomain counts as a failed search and reaches the same error handler.
QCoro::Task<CompanyFound> AuthDomainBloc::findCompany(QString name) {
    auto companySearch = _repository->searchCompany(name);
    const Json answer = co_await std::move(companySearch);
    co_return readCompanyFound(answer);
}

QCoro::Task<> AuthDomainBloc::onCheckCompany(CheckCompanyEvent event, Emit emit) {
    // The callbacks below write to this local and read the event by reference. That holds because
    // this coroutine's frame stays alive until the tracked task has been awaited.
    bool notAnAddress = false;
    auto companyFound = findCompany(event.name);
    auto tracking = emit.track(
        &AuthDomainState::checkCompanyStatus, std::move(companyFound),
        [&event](AuthDomainState& s, CompanyFound company) {
            s.errorCompanyName = false;
            s.fieldErrorKey.clear();
            s.companyId = company.id;
            s.subdomen = company.subdomen;
            s.searchedName = event.name;
        },
        [&notAnAddress](AuthDomainState& s, const std::exception_ptr& error) {
            s.errorCompanyName = true;
            try {
                std::rethrow_exception(error);
            } catch (const InvalidCompanyNameException&) {
                // Not an address at all: the field says so; nothing was sent.
                notAnAddress = true;
                s.fieldErrorKey = QString::fromLatin1(msgKey("AUTH_COMPANY_NAME_INVALID"));
                // A text left from an earlier failed search would otherwise remain in the state
                // beside the field error.
                s.errorMessage.clear();
            } catch (...) {
                // Only failures other than a mistyped name are sent to the crash reporter.
                CrashReporter::captureException(error, QStringLiteral("AuthDomainBloc"));
                s.errorMessage = companyMessageOf(error);
            }
        },
        QStringLiteral("AuthDomainBloc: company search"));
    const bool found = co_await std::move(tracking);
    // Read after the await, so it contains what the success or failure callback has just written;
    // the effects are built from it.
    const AuthDomainState& now = emit.state();
    if (found) {
        emit.effect(CompanyFoundEffect{now.companyId, now.searchedName, now.subdomen});
    } else if (!notAnAddress) {
        emit.effect(CompanyCheckFailedEffect{now.errorMessage});
    }
}

QCoro::Task<> AuthDomainBloc::getIpAddressInfo(GetIpAddressInfo event, Emit emit) {
    auto ipInfo = valueOrNone(_repository->getIpAddressInfo(event.name));
    const std::optional<IpAddressInfoEntity> info = co_await emit.guard(std::move(ipInfo));
    // A failed lookup has already been reported and leaves the stored country as it was.
    if (!info) co_return;
    // An answer that arrives without a country is stored as "UZ", unlike a failed lookup, which
    // stores nothing.
    auto country = logged(_storage.setCountry(info->country.value_or(QStringLiteral("UZ"))));
    co_await emit.guard(std::move(country));
}

AuthPasswordBloc::AuthPasswordBloc(std::shared_ptr<AuthPasswordRepository> repository, QString deviceGuid,
                                   QString deviceName, LocalStorage& storage, std::shared_ptr<LocalDataHandover> handover)
    : Bloc(AuthPasswordState{}),
      _repository(std::move(repository)),
      _deviceGuid(std::move(deviceGuid)),
      _deviceName(std::move(deviceName)),
      _storage(storage),
      _handover(std::move(handover)) {
    on<RequestSignInEvent>([this](RequestSignInEvent e, Emit emit) { return onRequestSignIn(std::move(e), std::move(emit)); },
                           EventMode::droppable);
    on<AuthPasswordSetError>([](AuthPasswordSetError e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.errorAuth = e.value;
        emit(next);
        co_return;
    });
}

QCoro::Task<> AuthPasswordBloc::signInAndStore(RequestSignInEvent event, Emit emit) {
    // With searchName "acme" and companyName "Acme Ltd" the address is built from "acme", while
    // the profile below still stores "Acme Ltd". The company name is used for the address only
    // when no search name came along.
    const QString addressName = event.searchName.isEmpty() ? event.companyName : event.searchName;
    auto signIn = _repository->signIn(addressName, event.companyId, event.password, event.phone, _deviceGuid, _deviceName);
    const SignInEntity signedIn = co_await emit.guard(std::move(signIn));
    // Only a sign-in the server accepted may clear what another company left here.
    if (_handover) {
        // This must come before the writes below: an exception here, such as unsent work of
        // another company, skips them all, so nothing of the new session is stored.
        auto handover = _handover->prepareFor(event.companyId);
        co_await emit.guard(std::move(handover));
    }
    // Each write is awaited before the next begins, so a write that fails ends the sign-in there
    // and the later ones do not start.
    auto deviceId = _storage.setDeviceIdBack(signedIn.deviceId);
    co_await emit.guard(std::move(deviceId));
    auto profile = _storage.setProfile(signedIn.accessToken, event.companyId, event.companyName, signedIn.refreshToken,
                                       event.subdomen, signedIn.userId);
    co_await emit.guard(std::move(profile));
    // Reached only once the profile has been stored, so a refused or failed sign-in does not set
    // this flag.
    auto reconnectRequired = _storage.setCashboxReconnectRequired(true);
    co_await emit.guard(std::move(reconnectRequired));
}

QCoro::Task<> AuthPasswordBloc::onRequestSignIn(RequestSignInEvent event, Emit emit) {
    // The inner task gets its own copy of the emitter, because this handler still needs one for
    // the tracking and the final effect. Building the task apart also puts the request, the
    // handover and the storage writes under one status: a failure in any of them is a failed
    // sign-in.
    auto signIn = signInAndStore(std::move(event), emit);
    auto tracking = emit.track(
        &AuthPasswordState::signInStatus, std::move(signIn),
        [](AuthPasswordState& s) { s.errorAuth = false; },
        [](AuthPasswordState& s, const std::exception_ptr& error) {
            // Each failure is captured here, a wrong password included, whereas the company step
            // leaves out invalid names.
            CrashReporter::captureException(error, QStringLiteral("AuthPasswordBloc"));
            s.errorAuth = true;
            s.errorMessage = signInMessageOf(error);
        },
        QStringLiteral("AuthPasswordBloc: sign-in"));
    // The failure callback has filled the state's message by the time this returns false, so the
    // effect and the state carry the same text.
    const bool signedIn = co_await std::move(tracking);
    if (signedIn) emit.effect(SignedInEffect{});
    else emit.effect(SignInFailedEffect{emit.state().errorMessage});
}

}  // namespace marvo
