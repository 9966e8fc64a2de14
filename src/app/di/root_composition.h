#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/config/env_config.h"

namespace marvo {

class HostChannels;
class SecureStore;
class ServiceLocator;

struct RootCompositionOptions {
    // The loaded environment file; kept in the root scope for every reader.
    EnvConfig env;
    // The application's version text (without the build number), for the request headers.
    QString appVersion;
    QString buildNumber;
    // The secret store; none means the system keychain (a file only the user reads when no secret service answers).
    std::shared_ptr<SecureStore> secureStore;
    // The host program's method channels (printer capabilities); none means channels without a host.
    HostChannels* channels = nullptr;
};

// Fills the root scope with the services that live for the whole process, one subsystem after the
// other (see registrations.h). The database, the request language, the settings store and the
// device identity are made on the spot, in this order, and a failure of any of them leaves with
// that error; the rest is made at its first lookup.
QCoro::Task<> configureDependencies(RootCompositionOptions options, ServiceLocator& locator);

}  // namespace marvo
