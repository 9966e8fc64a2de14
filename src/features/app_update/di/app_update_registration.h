#pragma once

namespace marvo {

class ServiceLocator;

// The legacy distribution's version check in the root scope, over the "versionDio" client: the
// version file's source, its repository and the controller above every screen.
void registerAppUpdate(ServiceLocator& locator);

}  // namespace marvo
