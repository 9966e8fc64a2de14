/*
 * Runs the actions of the details screen as coroutines that report back through state and effects.
 * Apart from the delete request, which only asks, each event goes through guarded(), which records
 * the action in `running`, runs its body and turns a failure into one error effect. Refresh and
 * deletion both end in reread(), where the shared `_generation` counter decides whose reading may
 * replace the application.
 */
#include "features/integrations/presentation/application_details_bloc.h"

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "features/integrations/presentation/applications_bloc.h"
#include "features/main_window/public/shop_repository.h"

namespace marvo {

namespace {
const QString owner = QStringLiteral("ApplicationDetailsBloc");

// Keeps the repository alive for as long as its work runs, even when the screen has gone.
QCoro::Task<> removing(std::shared_ptr<ApplicationsRepository> repository, QString id) {
    auto deactivating = repository->deactivate(std::move(id));
    co_await std::move(deactivating);
}
}  // namespace

// Rethrows the stored exception to get its type back: two integration errors have their own text,
// and any other leaves the empty catch for the general parser. `error` must not be null, as
// std::rethrow_exception requires.
QString integrationErrorMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApplicationNotInCatalogue&) {
        return l10n("APPLICATIONS_MARVO_PAY_NOT_IN_CATALOGUE");
    } catch (const ApplicationShopsLeftOff&) {
        return l10n("APPLICATIONS_MARVO_PAY_SHOPS_LEFT_OFF");
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(error);
}

ApplicationDetailsBloc::ApplicationDetailsBloc(ApplicationEntity application,
                                               std::shared_ptr<MarvoPayOnboardingRepository> onboarding,
                                               std::shared_ptr<ApplicationsRepository> applications,
                                               std::shared_ptr<ShopRepository> shops)
    : Bloc(ApplicationDetailsState{std::move(application), {}}),
      _onboarding(std::move(onboarding)),
      _applications(std::move(applications)),
      _shops(std::move(shops)) {
    // A refresh or deletion that starts makes the re-read of any earlier one stale; one that the
    // guard turns away changes nothing.
    on<ApplicationDetailsRefreshedEvent>([this](ApplicationDetailsRefreshedEvent, Emit emit) {
        return guarded(ApplicationDetailsAction::refresh, std::move(emit),
                       [this](Emit e) { return reread(++_generation, std::move(e)); });
    });
    on<ApplicationDetailsOnboardingRequestedEvent>([this](ApplicationDetailsOnboardingRequestedEvent, Emit emit) {
        return guarded(ApplicationDetailsAction::onboarding, std::move(emit), [this](Emit e) -> QCoro::Task<> {
            // The body ends once the effect is emitted, so `running` covers the loading of the
            // shops, not the time the sheet is open. A failed read skips the effect.
            auto reading = _shops->getShops();
            std::vector<ShopEntity> shops = co_await e.guard(std::move(reading));
            e.effect(OpenOnboardingSheet{e.state().application.id, std::move(shops)});
        });
    });
    on<ApplicationDetailsConnectedShopsRequestedEvent>([this](ApplicationDetailsConnectedShopsRequestedEvent, Emit emit) {
        return guarded(ApplicationDetailsAction::connectedShops, std::move(emit), [this](Emit e) -> QCoro::Task<> {
            auto configs = _onboarding->getMarvoPayShops();
            const std::vector<MarvoPayShopConfigEntity> configured = co_await e.guard(std::move(configs));
            auto reading = _shops->getShops();
            const std::vector<ShopEntity> shops = co_await e.guard(std::move(reading));
            e.effect(OpenConnectedShopsSheet{resolveConnectedShops(configured, shops)});
        });
    });
    on<ApplicationDetailsDeleteRequestedEvent>([](ApplicationDetailsDeleteRequestedEvent, Emit emit) -> QCoro::Task<> {
        // Nothing is added to `running` for the question. guarded() checks again on the confirmed
        // event, because an action can start while the question is open.
        const auto& s = emit.state();
        if (!s.isRunning(ApplicationDetailsAction::onboarding) && !s.isRunning(ApplicationDetailsAction::remove))
            emit.effect(ConfirmApplicationDelete{s.application.name.value_or(QString())});
        co_return;
    });
    on<ApplicationDetailsDeleteConfirmedEvent>([this](ApplicationDetailsDeleteConfirmedEvent, Emit emit) {
        return guarded(ApplicationDetailsAction::remove, std::move(emit), [this](Emit e) -> QCoro::Task<> {
            // Taken before the removal starts: a refresh begun earlier with number 1 finds 2 in
            // reread() and drops its reading, which could still show the application as installed.
            const int mine = ++_generation;
            // The removal runs to its end even when the screen goes meanwhile.
            auto removal = removing(_applications, e.state().application.id);
            co_await e.guard(std::move(removal));
            co_await reread(mine, e);
        });
    });
}

QCoro::Task<> ApplicationDetailsBloc::guarded(ApplicationDetailsAction action, Emit emit, Body body) {
    const auto exclusive = [](ApplicationDetailsAction a) {
        return a == ApplicationDetailsAction::onboarding || a == ApplicationDetailsAction::remove;
    };
    const auto& now = emit.state();
    // Nothing suspends between these checks and the emit of the started state, so a repeated event
    // finds the first in `running`. While remove runs, onboarding is turned away but refresh and
    // connectedShops pass.
    if (now.isRunning(action)) co_return;
    if (exclusive(action) && std::any_of(now.running.begin(), now.running.end(), exclusive)) co_return;
    ApplicationDetailsState started = now;
    started.running.insert(action);
    emit(std::move(started));
    // attempt() hands a failure back as a value, so the action is taken out of `running` after an
    // error too.
    auto working = attempt(body(emit));
    const Attempt<void> done = co_await emit.guard(std::move(working));
    if (done.failure) {
        reportIntegrationError(owner, done.failure);
        emit.effect(ShowApplicationError{integrationErrorMessage(done.failure)});
    }
    // Read again because the body may have put in a new application and other actions may have
    // started or ended meanwhile.
    ApplicationDetailsState finished = emit.state();
    finished.running.remove(action);
    emit(std::move(finished));
}

QCoro::Task<std::optional<ApplicationEntity>> ApplicationDetailsBloc::refreshedApplication() {
    auto reading = attempt(_applications->getMarvoPayApplication());
    Attempt<std::optional<ApplicationEntity>> read = co_await std::move(reading);
    if (!read.failure) co_return std::move(*read.value);
    // Only a missing catalogue entry is absorbed here, so the screen keeps what it shows. Any
    // other exception passes through reread() to guarded() and becomes the error effect.
    try {
        std::rethrow_exception(read.failure);
    } catch (const ApplicationNotInCatalogue&) {
        reportIntegrationError(owner, read.failure);
        co_return std::nullopt;
    }
}

QCoro::Task<> ApplicationDetailsBloc::reread(int generation, Emit emit) {
    auto reading = refreshedApplication();
    const std::optional<ApplicationEntity> fresh = co_await emit.guard(std::move(reading));
    if (generation != _generation || !fresh) co_return;
    ApplicationDetailsState next = emit.state();
    next.application = *fresh;
    emit(std::move(next));
}

}  // namespace marvo
