/*
 * Turns a check request into at most one state change. The handler first drops the cases that need
 * no request, then a helper awaits the repository and reduces failures, absent offers and versions
 * that are not newer to none, so the handler only has to emit or stay silent.
 */
#include "features/app_update/public/app_update_bloc.h"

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

namespace {

// The offer worth showing: one strictly newer than `installed`; none when the check failed (logged).
QCoro::Task<std::optional<NewVersion>> newerOffer(QCoro::Task<std::optional<NewVersion>> check, QString installed) {
    try {
        const std::optional<NewVersion> offer = co_await std::move(check);
        if (!offer) co_return std::nullopt;
        // Caught just below, so an offer without a version is logged like a failed request, while
        // an absent offer ends silently.
        if (!offer->newVersion) throw std::invalid_argument("The version file offers no mac_new_version");
        // With 1.2.0 installed, an offered 1.10.0 passes because the parts compare as numbers;
        // 1.2.0 itself and the pre-release 1.2.0-beta do not. A text that fails to parse by
        // throwing lands in the catch.
        if (SemanticVersion::parse(*offer->newVersion) > SemanticVersion::parse(installed)) co_return offer;
    } catch (...) {
        Log::e(QStringLiteral("AppUpdateBloc: the version check failed"), std::current_exception());
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<> AppUpdateBloc::onCheck(CheckNewVersion, Emitter<AppUpdateState> emit) {
    if (_distribution != DesktopDistribution::legacy) co_return;
    const QString installed = _installedVersion();
    // For example 0.0.7 stops here, while 0.1.0 goes on to the request.
    if (installed.startsWith(QStringLiteral("0.0."))) co_return;  // development builds
    auto newerVersion = newerOffer(_repository.checkNewVersion(installed), installed);
    const std::optional<NewVersion> offer = co_await emit.guard(std::move(newerVersion));
    if (offer) emit(AppUpdateState{offer});
}

}  // namespace marvo::app_update
