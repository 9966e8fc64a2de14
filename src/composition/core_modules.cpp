/*
 * Describes the core parts of the program as modules, each a name with a root hook, a session hook
 * or both. Calling one of these functions registers nothing; the registration happens when a hook
 * is run with a locator. Root hooks are asynchronous and also receive the start options, while
 * session hooks are plain calls that get the locator alone.
 */
#include "composition/core_modules.h"

#include "composition/core_registrations.h"

namespace marvo {
namespace {

// A root part that registers at once.
template <typename Register>
std::function<QCoro::Task<>(ServiceLocator&, RootStart)> atOnce(Register registering) {
    // Wraps a plain registration as a task that is finished when the call returns, as a QCoro task
    // starts running at once. The capture belongs to the closure, not to the coroutine, so a
    // co_await placed before its use would require the stored function to outlive the wait.
    return [registering](ServiceLocator& locator, RootStart start) -> QCoro::Task<> {
        registering(locator, start);
        co_return;
    };
}

}  // namespace

Module environmentModule() {
    Module module{.name = QStringLiteral("environment")};
    module.root = atOnce([](ServiceLocator& locator, RootStart start) {
        // The move empties only this lambda's own copy of the start data, as atOnce passes it by
        // value.
        registerEnvironment(locator, std::move(start.options.env));
        registerCapture(locator);
    });
    return module;
}

Module databaseModule() {
    Module module{.name = QStringLiteral("database")};
    // Hands back the registration's own task, so whoever awaits the hook waits for the database
    // itself and receives its exception.
    module.root = [](ServiceLocator& locator, RootStart) { return registerDatabase(locator); };
    return module;
}

Module secureStoreModule() {
    Module module{.name = QStringLiteral("secure store")};
    module.root = atOnce([](ServiceLocator& locator, RootStart start) {
        registerSecureStore(locator, std::move(start.options.secureStore));
    });
    return module;
}

Module legacyStoreModule() {
    Module module{.name = QStringLiteral("legacy store")};
    module.root = [](ServiceLocator& locator, RootStart) { return registerLegacyStore(locator); };
    return module;
}

Module settingsModule() {
    Module module{.name = QStringLiteral("settings")};
    // The settings begin only after the request language is done; if that throws, they are not
    // registered at all.
    module.root = [](ServiceLocator& locator, RootStart) -> QCoro::Task<> {
        co_await registerRequestLanguage(locator);
        co_await registerSettings(locator);
    };
    return module;
}

Module diagnosticsModule() {
    Module module{.name = QStringLiteral("diagnostics")};
    module.root = atOnce([](ServiceLocator& locator, RootStart) { registerDiagnostics(locator); });
    return module;
}

Module deviceModule() {
    Module module{.name = QStringLiteral("device")};
    // The start data is a by-value parameter and so lives in the coroutine's frame, which keeps
    // the version texts valid across the wait.
    module.root = [](ServiceLocator& locator, RootStart start) -> QCoro::Task<> {
        co_await registerDeviceServices(locator, start.options.appVersion, start.options.buildNumber);
        registerConnectivity(locator);
    };
    return module;
}

Module printHostModule() {
    Module module{.name = QStringLiteral("print host")};
    module.root = atOnce([](ServiceLocator& locator, RootStart start) { registerPrintHost(locator, start.options.channels); });
    return module;
}

Module transportModule() {
    Module module{.name = QStringLiteral("transport")};
    module.root = atOnce([](ServiceLocator& locator, RootStart) { registerTransport(locator); });
    // Runs per session scope, apart from the root hook above. The clients look up the session's
    // HTTP client by name, so the transport goes in ahead of them.
    module.session = [](ServiceLocator& locator) {
        registerSessionTransport(locator);
        registerApiClients(locator);
    };
    return module;
}

Module workersModule() {
    Module module{.name = QStringLiteral("workers")};
    module.root = atOnce([](ServiceLocator& locator, RootStart) { registerWorkers(locator); });
    return module;
}

Module sessionControlModule() {
    Module module{.name = QStringLiteral("session control")};
    // The one hook here that passes the module list on, which gives session control access to the
    // session hooks.
    module.root = atOnce([](ServiceLocator& locator, RootStart start) { registerSessionControl(locator, start.modules); });
    return module;
}

Module remoteConfigModule() {
    Module module{.name = QStringLiteral("remote configuration")};
    module.root = atOnce([](ServiceLocator& locator, RootStart) { registerRemoteConfig(locator); });
    return module;
}

Module sessionServicesModule() {
    Module module{.name = QStringLiteral("session services")};
    // No wrapper is needed, as session hooks are not tasks. This module sets no root hook.
    module.session = registerSessionServices;
    return module;
}

}  // namespace marvo
