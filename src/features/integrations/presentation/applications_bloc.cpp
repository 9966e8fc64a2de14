/*
 * Turns load and open events into what the catalogue shows. A load emits the loading state, awaits
 * the repository and ends in failed or in loaded with at most one application, while an open event
 * leaves the state alone and goes out as an effect.
 */
#include "features/integrations/presentation/applications_bloc.h"

#include "core/async/attempt.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/logging/log.h"

namespace marvo {

QString toString(const ApplicationsState& state) {
    switch (state.status) {
    case ApplicationsStatus::loading: return QStringLiteral("ApplicationsState.loading()");
    case ApplicationsStatus::failed: return QStringLiteral("ApplicationsState.failed()");
    case ApplicationsStatus::loaded: break;
    }
    QStringList names;
    for (const auto& a : state.applications) names << a.id;
    return QStringLiteral("ApplicationsState.loaded(applications: [%1])").arg(names.join(QStringLiteral(", ")));
}

void reportIntegrationError(const QString& owner, const std::exception_ptr& error) {
    Log::e(owner + QStringLiteral(" error"), error);
    CrashReporter::captureException(error, owner);
}

ApplicationsBloc::ApplicationsBloc(std::shared_ptr<ApplicationsRepository> repository)
    : Bloc(ApplicationsState{}), _repository(std::move(repository)) {
    on<ApplicationsLoadEvent>([this](ApplicationsLoadEvent, Emit emit) { return onLoad(std::move(emit)); });
    on<ApplicationsOpenEvent>([](ApplicationsOpenEvent e, Emit emit) -> QCoro::Task<> {
        emit.effect(ApplicationOpened{std::move(e.application)});
        co_return;
    });
}

QCoro::Task<> ApplicationsBloc::onLoad(Emit emit) {
    // Of two overlapping loads the first holds 1 and the second raises _generation to 2, so the
    // first finds 1 != 2 after its await and emits nothing more.
    const int mine = ++_generation;
    emit(ApplicationsState{});
    auto reading = attempt(_repository->getMarvoPayApplication());
    const Attempt<std::optional<ApplicationEntity>> read = co_await emit.guard(std::move(reading));
    // Comes before the generation check, so the failure of an overtaken load is still reported.
    if (read.failure) reportIntegrationError(QStringLiteral("ApplicationsBloc"), read.failure);
    if (mine != _generation) co_return;
    if (read.failure) {
        emit(ApplicationsState{ApplicationsStatus::failed, {}});
        co_return;
    }
    ApplicationsState loaded{ApplicationsStatus::loaded, {}};
    // An empty optional is a successful read without an application: the state is loaded with an
    // empty list, not failed.
    if (*read.value) loaded.applications.push_back(**read.value);
    emit(std::move(loaded));
}

}  // namespace marvo
