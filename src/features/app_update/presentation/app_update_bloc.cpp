#include "features/app_update/presentation/app_update_bloc.h"

#include "core/services/logging/log.h"
#include "core/utils/semantic_version.h"

namespace marvo::app_update {

AppUpdateBloc::AppUpdateBloc(AppUpdateRepository& repository, std::function<QString()> installedVersion,
                             DesktopDistribution distribution)
    : Bloc<AppUpdateState>(AppUpdateState{}),
      _repository(repository),
      _installedVersion(std::move(installedVersion)),
      _distribution(distribution) {
    on<CheckNewVersion>([this](CheckNewVersion e, Emitter<AppUpdateState> emit) { return onCheck(e, std::move(emit)); });
}

QCoro::Task<> AppUpdateBloc::onCheck(CheckNewVersion, Emitter<AppUpdateState> emit) {
    if (_distribution != DesktopDistribution::legacy) co_return;
    const QString installed = _installedVersion();
    if (installed.startsWith(QStringLiteral("0.0."))) co_return;  // development builds
    try {
        auto checking = emit.guard(_repository.checkNewVersion(installed));
        const std::optional<NewVersion> offer = co_await checking;
        if (!offer) co_return;
        if (!offer->newVersion) throw std::invalid_argument("The version file offers no mac_new_version");
        if (SemanticVersion::parse(*offer->newVersion) > SemanticVersion::parse(installed)) emit(AppUpdateState{offer});
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("AppUpdateBloc: the version check failed"), std::current_exception());
    }
}

}  // namespace marvo::app_update
