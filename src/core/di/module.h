#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/config/env_config.h"

namespace marvo {

class AppRouter;
class HostChannels;
class SecureStore;
class ServiceLocator;
struct SessionHooks;
struct Module;

// What the root scope is built from, known before any service exists.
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

// A root registration's view of the start: the options and the whole list being composed (the
// session controller builds every login's scope from it).
struct RootStart {
    RootCompositionOptions& options;
    const std::vector<Module>& modules;
};

// One part of the program as the compositions see it: a feature, or a subsystem of the core.
// Every part is optional. The program is the ordered list of its modules (app/di/app_modules.h):
// each scope runs the parts of the list in its order.
struct Module {
    // For the log and the tests.
    QString name;
    // Adds to the root scope at start; the asynchronous ones build their services on the spot
    // (the composition waits for each before the next).
    std::function<QCoro::Task<>(ServiceLocator&, RootStart)> root;
    // Adds to the session scope, pushed at every login.
    std::function<void(ServiceLocator&)> session;
    // Made when a session opens, before the socket connects (the engines that listen to it).
    std::function<void(ServiceLocator&)> sessionOpen;
    // The session's start and stop steps of this part.
    std::function<void(SessionHooks&)> sessionSteps;
    // Settles, once a session has started, the requests of this part whose answer an earlier
    // session lost (they go before the cashier may send them again).
    std::function<QCoro::Task<>(ServiceLocator&)> settleInDoubt;
    // Adds its routes to the router of a root view.
    std::function<void(AppRouter&, ServiceLocator&)> routes;
};

}  // namespace marvo
