#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/config/env_config.h"
#include "core/di/database_open_exception.h"
#include "core/di/holding.h"
#include "core/di/http_client_names.h"

namespace marvo {

class HostChannels;
class SecureStore;
class ServiceLocator;
struct Module;
struct SessionHooks;

// The registration routines of the core's own subsystems, one per subsystem; core_modules.cpp
// makes them the core's modules. The asynchronous ones build their services on the spot.
void registerEnvironment(ServiceLocator& locator, EnvConfig env);
void registerCapture(ServiceLocator& locator);
QCoro::Task<> registerDatabase(ServiceLocator& locator);
void registerSecureStore(ServiceLocator& locator, std::shared_ptr<SecureStore> store);
// The legacy object store of earlier releases: opened on the database worker into the root scope
// (a file this build cannot use is moved aside and reported), and the facade over it and the
// database, built on first use.
QCoro::Task<> registerLegacyStore(ServiceLocator& locator);
QCoro::Task<> registerRequestLanguage(ServiceLocator& locator);
QCoro::Task<> registerSettings(ServiceLocator& locator);
void registerDiagnostics(ServiceLocator& locator);
QCoro::Task<> registerDeviceServices(ServiceLocator& locator, QString appVersion, QString buildNumber);
void registerConnectivity(ServiceLocator& locator);
// The print jobs' guard and the host's channels (none: channels without a host).
void registerPrintHost(ServiceLocator& locator, HostChannels* channels);
void registerTransport(ServiceLocator& locator);
void registerWorkers(ServiceLocator& locator);
// The session controller, whose every login's scope and steps come from `modules`.
void registerSessionControl(ServiceLocator& locator, std::vector<Module> modules);
// Remote configuration: the root scope's remote configuration and configuration values.
void registerRemoteConfig(ServiceLocator& locator);

// The session's transport: its HTTP client with the token refresh, the websocket and its calls.
void registerSessionTransport(ServiceLocator& locator);
// The main API's clients of the session, over its HTTP client (api_clients_registration.cpp).
void registerApiClients(ServiceLocator& locator);
// The session's feature flags and its events.
void registerSessionServices(ServiceLocator& locator);

// The seams of the session controller over the session scope that `modules` make.
SessionHooks sessionHooks(std::vector<Module> modules);
// The unsent work a discarding logout (or a sign-in to another company) would lose, as the
// logout dialog counts it: every unresolved operation of the queue, whatever its kind or company,
// and the legacy store's unsent entries while it is in use. None when they cannot be counted.
QCoro::Task<std::optional<int>> countUnsentWork(ServiceLocator& locator);

}  // namespace marvo
