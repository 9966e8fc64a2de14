/*
 * Hands out the shared version-check controller, or null where there is none, so callers must test
 * the pointer. Distributions other than legacy get null before the locator is touched, and an
 * exception while building is logged and also ends as null.
 */
#include "features/app_update/public/di/version_check.h"

#include "core/config/server_environment.h"
#include "core/di/service_locator.h"
#include "core/services/logging/log.h"
#include "features/app_update/public/app_update_bloc.h"

namespace marvo {

std::shared_ptr<app_update::AppUpdateBloc> versionCheck(ServiceLocator& locator) {
    if (DesktopDistributionInfo::current != DesktopDistribution::legacy) return nullptr;
    try {
        return locator.tryGet<app_update::AppUpdateBloc>();
    } catch (...) {
        Log::e(QStringLiteral("The version check could not be built"), std::current_exception());
    }
    return nullptr;
}

}  // namespace marvo
