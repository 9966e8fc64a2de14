#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/config/env_config.h"

namespace marvo {

class SecureStore;
class ServiceLocator;

// Instance names of the HTTP clients that work without a login.
inline constexpr const char* versionClientName = "versionDio";
inline constexpr const char* publicClientName = "publicDio";
inline constexpr const char* eposClientName = "eposDio";

struct RootCompositionOptions {
    // The loaded environment file; kept in the root scope for every reader.
    EnvConfig env;
    // The application's version text (without the build number), for the request headers.
    QString appVersion;
    // The secret store; none means the system keychain (secrets in memory when no secret service answers).
    std::shared_ptr<SecureStore> secureStore;
};

// Fills the root scope with the services that live for the whole process. The database, the
// settings store and the device identity are made here, in this order, and a failure of any of
// them leaves with that error; the rest is made at its first lookup.
QCoro::Task<> configureDependencies(RootCompositionOptions options, ServiceLocator& locator);

}  // namespace marvo
