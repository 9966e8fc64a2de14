#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/config/server_environment.h"
#include "core/presentation/bloc.h"
#include "features/app_update/public/app_update_repository.h"

namespace marvo::app_update {

struct AppUpdateState {
    std::optional<NewVersion> newVersion;
    bool operator==(const AppUpdateState&) const = default;
};

struct CheckNewVersion {};

// The legacy distribution's version check: on CheckNewVersion, an offer strictly newer than the
// installed version (semantic-version precedence) goes into the state. A failed check changes
// nothing and is logged.
class AppUpdateBloc final : public Bloc<AppUpdateState> {
public:
    AppUpdateBloc(AppUpdateRepository& repository, std::function<QString()> installedVersion,
                  DesktopDistribution distribution = DesktopDistributionInfo::current);

private:
    QCoro::Task<> onCheck(CheckNewVersion event, Emitter<AppUpdateState> emit);

    AppUpdateRepository& _repository;
    std::function<QString()> _installedVersion;
    DesktopDistribution _distribution;
};

}  // namespace marvo::app_update
