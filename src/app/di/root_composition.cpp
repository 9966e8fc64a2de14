/*
 * Fills the root service locator by running the registration routines in one fixed sequence, where
 * each asynchronous routine is awaited before the next one starts.
 */
#include "app/di/root_composition.h"

#include "app/di/registrations.h"
#include "app/di/legacy_store_registration.h"
#include "core/di/service_locator.h"
#include "features/app_update/di/app_update_registration.h"

namespace marvo {

// The locator is used again after every wait, so the caller must keep it alive until the task
// ends. The options are a by-value parameter and live in the coroutine itself.
QCoro::Task<> configureDependencies(RootCompositionOptions options, ServiceLocator& locator) {
    registerEnvironment(locator, std::move(options.env));
    registerCapture(locator);
    co_await registerDatabase(locator);
    registerSecureStore(locator, std::move(options.secureStore));
    co_await registerLegacyStore(locator);
    co_await registerRequestLanguage(locator);
    co_await registerSettings(locator);
    registerDiagnostics(locator);
    co_await registerDeviceServices(locator, std::move(options.appVersion), std::move(options.buildNumber));
    registerConnectivity(locator);
    registerPrinting(locator, options.channels);
    registerTransport(locator);
    registerWorkers(locator);
    registerSessionControl(locator);
    registerCatalogNavigation(locator);
    registerScales(locator);
    registerRemoteConfig(locator);
    registerAppUpdate(locator);
}

}  // namespace marvo
