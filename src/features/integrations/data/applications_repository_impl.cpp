/*
 * Finds, installs and removes the payment application, keeping its shops' switched-on state in
 * step with a removal. Both changes resolve an id, send one request and, on failure, tell a
 * refusal from a lost answer; a lost answer is settled by reading the catalogue again. A removal
 * switches the configured shops off before its request and switches them back on once the
 * application is known to remain installed. Failures reach the caller as exceptions: the original
 * one, or one that names the outcome.
 */
#include "features/integrations/data/applications_repository_impl.h"

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/network/errors/answer_lost.h"
#include "core/services/logging/log.h"
#include "features/payment/public/marvo_pay_onboarding.h"
#include "shared/data/application_mappers.h"
#include "shared/data/lost_answer_guard.h"

namespace marvo {

namespace {

// Whether the failure being handled may have been carried out (its answer was lost).
bool answerLost(const std::exception_ptr& error, const QString& what) {
    try {
        // Only AnswerLost becomes a yes; any other exception thrown here passes on to the caller.
        throwIfAnswerLost(error, what);
    } catch (const AnswerLost&) {
        return true;
    }
    return false;
}

// An id absent from the catalogue counts as not installed, so asking with active = true gives
// false and with active = false gives true. The id is taken by value because the coroutine still
// needs it after the wait.
QCoro::Task<bool> hasStatus(ApplicationsApiClient* api, QString id, bool active) {
    auto reading = api->getApplications();
    const ApplicationsResponse answer = co_await std::move(reading);
    for (const ApplicationDto& dto : answer.applications.value_or(std::vector<ApplicationDto>{}))
        if (dto.id && *dto.id == id) co_return ApplicationDtoMapper::toEntity(dto).isCompanyStatusActive == active;
    co_return !active;  // not in the catalogue: not installed
}

}  // namespace

QCoro::Task<std::optional<ApplicationEntity>> ApplicationsRepositoryImpl::getMarvoPayApplication() {
    auto reading = _currencies.find();
    const std::optional<CompanyCurrencySnapshot> currency = co_await std::move(reading);
    const std::optional<QString> code =
        currency && currency->retailCurrency ? currency->retailCurrency->code : std::optional<QString>();
    // An empty optional is unequal to any text, so a company without a stored retail currency also
    // stops here, before any catalogue request.
    if (code != QStringLiteral("UZS")) co_return std::nullopt;
    auto lookup = marvoPayFromCatalogue();
    std::optional<ApplicationEntity> found = co_await std::move(lookup);
    if (!found) throw ApplicationNotInCatalogue();
    co_return found;
}

// An empty result means the catalogue was read and has no such entry; a failed read is logged and
// rethrown, never reported as empty.
QCoro::Task<std::optional<ApplicationEntity>> ApplicationsRepositoryImpl::marvoPayFromCatalogue() {
    std::exception_ptr failure;
    try {
        auto reading = _api.getApplications();
        const ApplicationsResponse answer = co_await std::move(reading);
        for (const ApplicationDto& dto : answer.applications.value_or(std::vector<ApplicationDto>{}))
            if (dto.id && *dto.id == marvoPayApplicationId) co_return ApplicationDtoMapper::toEntity(dto);
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("marvo pay catalogue lookup failed"), failure);
    std::rethrow_exception(failure);
}

QCoro::Task<QString> ApplicationsRepositoryImpl::resolvedId(QString applicationId) {
    // A given id is used as it is, without reading the catalogue.
    if (applicationId.isEmpty()) {
        auto lookup = marvoPayFromCatalogue();
        const std::optional<ApplicationEntity> found = co_await std::move(lookup);
        if (found) applicationId = found->id;
    }
    if (applicationId.isEmpty()) throw ApplicationNotInCatalogue();
    co_return applicationId;
}

QCoro::Task<> ApplicationsRepositoryImpl::activate(QString applicationId) {
    auto resolving = resolvedId(std::move(applicationId));
    const QString id = co_await std::move(resolving);
    std::exception_ptr failure;
    try {
        auto sending = _api.activate(ActivateApplicationRequest{id});
        co_await std::move(sending);
        co_return;
    } catch (...) {
        // The exception is kept for later because a coroutine may not co_await inside a catch
        // handler, and settling the outcome has to wait.
        failure = std::current_exception();
    }
    if (!answerLost(failure, QStringLiteral("ApplicationsRepository: activation"))) std::rethrow_exception(failure);
    // Installing an installed application again changes nothing, so a new press may ask again;
    // one look at the catalogue settles this one.
    auto settling = settleStatus(id, true);
    const Settlement settled = co_await std::move(settling);
    // A landed activation passes both checks and returns normally, just like an answered one.
    if (settled == Settlement::notLanded) throw NotCarriedOut(QStringLiteral("APPLICATIONS_ACTIVATE_NOT_DONE"));
    if (settled == Settlement::unknown) throw OutcomeUnknown(QStringLiteral("APPLICATIONS_ACTIVATE_UNKNOWN"));
}

QCoro::Task<Settlement> ApplicationsRepositoryImpl::settleStatus(QString id, bool active) {
    ApplicationsApiClient* api = &_api;
    // The lambda only starts hasStatus, which copies its arguments into its own frame, so a
    // running look does not depend on the lambda's captures.
    auto looking = settleByLooking([api, id, active] { return hasStatus(api, id, active); },
                                   QStringLiteral("ApplicationsRepository: application status"), TimerSource::instance(),
                                   std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    const Settlement settled = co_await std::move(looking);
    co_return settled;
}

QCoro::Task<> ApplicationsRepositoryImpl::deactivate(QString applicationId) {
    std::exception_ptr failure;
    try {
        // The id first: a removal that cannot be sent switches nothing off.
        auto resolving = resolvedId(std::move(applicationId));
        const QString id = co_await std::move(resolving);
        auto removing = removeAndRestore(id);
        co_await std::move(removing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, because shops may have been switched off or back on
    // before an error arrived.
    _onboarding.invalidateShops();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> ApplicationsRepositoryImpl::removeAndRestore(QString id) {
    // This must come before the removal request: if it throws, no removal is sent, and the list it
    // returns is what the restore below writes back.
    auto switchingOff = _onboarding.deactivateConfiguredShops();
    const std::vector<MarvoPayShopConfigEntity> before = co_await std::move(switchingOff);
    std::exception_ptr refused;
    try {
        auto sending = _api.deactivate(ActivateApplicationRequest{id});
        co_await std::move(sending);
        co_return;
    } catch (...) {
        refused = std::current_exception();
    }
    if (answerLost(refused, QStringLiteral("ApplicationsRepository: removal"))) {
        // The removal may have gone through: switching its shops back on would leave a removed
        // application's shops taking payments. Only a look that finds it still installed does.
        auto settling = settleStatus(id, false);
        const Settlement settled = co_await std::move(settling);
        if (settled == Settlement::landed) co_return;
        // With the outcome unknown the shops stay off, since the restore below is skipped.
        if (settled == Settlement::unknown) throw OutcomeUnknown(QStringLiteral("APPLICATIONS_REMOVE_UNKNOWN"));
        // Replaces the lost-answer error, so the caller hears that nothing was removed once the
        // shops are back on.
        refused = std::make_exception_ptr(NotCarriedOut(QStringLiteral("APPLICATIONS_REMOVE_NOT_DONE")));
    }
    // The application stays installed: its shops go back on as they were, in one write.
    if (!before.empty()) {
        bool restored = true;
        try {
            auto restoring = _onboarding.saveMarvoPayOnboarding(before);
            co_await std::move(restoring);
        } catch (...) {
            restored = false;
            Log::e(QStringLiteral("marvo pay shops could not be switched back on"), std::current_exception());
        }
        // A failed restore takes precedence over the removal's own error, which is then not passed
        // on.
        if (!restored) throw ApplicationShopsLeftOff();
    }
    std::rethrow_exception(refused);
}

}  // namespace marvo
