#pragma once

#include <memory>

namespace marvo {

namespace app_update {
class AppUpdateBloc;
}
class ServiceLocator;

// The older version check, where it asks anything: only the legacy distribution has a version
// file. None elsewhere, or when it cannot be built (logged).
[[nodiscard]] std::shared_ptr<app_update::AppUpdateBloc> versionCheck(ServiceLocator& locator);

}  // namespace marvo
