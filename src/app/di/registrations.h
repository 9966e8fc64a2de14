#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "core/config/env_config.h"
#include "core/di/database_open_exception.h"
#include "core/di/holding.h"
#include "core/di/http_client_names.h"

namespace marvo {

class AppRouter;
class HostChannels;
class MarvoApp;
class SecureStore;
struct NewSalePageArgument;
class ServiceLocator;
struct SessionHooks;

// One registration routine per subsystem; the root and session compositions are lists of them.
// The asynchronous ones build their services on the spot (the composition waits for them).
void registerEnvironment(ServiceLocator& locator, EnvConfig env);
void registerCapture(ServiceLocator& locator);
QCoro::Task<> registerDatabase(ServiceLocator& locator);
void registerSecureStore(ServiceLocator& locator, std::shared_ptr<SecureStore> store);
QCoro::Task<> registerRequestLanguage(ServiceLocator& locator);
QCoro::Task<> registerSettings(ServiceLocator& locator);
void registerDiagnostics(ServiceLocator& locator);
QCoro::Task<> registerDeviceServices(ServiceLocator& locator, QString appVersion, QString buildNumber);
void registerConnectivity(ServiceLocator& locator);
// The receipt and settings side of printing; `channels` are the host's (none: channels without a host).
void registerPrinting(ServiceLocator& locator, HostChannels* channels);
void registerTransport(ServiceLocator& locator);
void registerWorkers(ServiceLocator& locator);
void registerSessionControl(ServiceLocator& locator);

// The session scope: its services, pushed at login and dropped at logout.
void registerSessionScope(ServiceLocator& locator);
// The main API's clients of the session, over its HTTP client (api_clients_registration.cpp).
void registerApiClients(ServiceLocator& locator);
// The login and the main window's pages on their routes (window_routes.cpp).
void installWindowRoutes(AppRouter& router, ServiceLocator& locator);
// The way to the catalogue page for screens without the router (window_routes.cpp): registered
// with the root scope, given the router's way there by `installWindowRoutes`.
void registerCatalogNavigation(ServiceLocator& locator);
// The seams of the session controller over the session scope above.
SessionHooks sessionHooks();
// The unsent work a discarding logout (or a sign-in to another company) would lose, as the
// logout dialog counts it: every unresolved operation of the queue, whatever its kind or company,
// and the legacy store's unsent entries while it is in use. None when they cannot be counted.
QCoro::Task<std::optional<int>> countUnsentWork(ServiceLocator& locator);

// The shift page, the return list and the drafts of the session (shift_returns_registration.cpp),
// and the sale page of the sale routes over them.
void registerShiftsReturnsDrafts(ServiceLocator& locator);
// `goToSyncErrors` opens the sales history on its refused sales (the sale page's exit dialog);
// `goToPrinterSettings` opens the printer settings (offered with a failed receipt print).
QWidget* makeRoutedSalePage(ServiceLocator& locator, const NewSalePageArgument& argument,
                            std::function<void()> goToSyncErrors = {}, std::function<void()> goToPrinterSettings = {});

// The checkout scales and the label-scale upload (scales_registration.cpp): the weight service and
// its drivers as factories, the label scale's local store once and its repository per lookup.
void registerScales(ServiceLocator& locator);

// The debug menu of the root view (debug_menu_registration.cpp): its shortcut, permission gate and
// screens; `updateTrackSection` builds the control under its title (none: nothing shown).
void installDebugMenu(MarvoApp& app, ServiceLocator& locator, std::function<QWidget*(QWidget*)> updateTrackSection = {});

// Remote configuration (update_registration.cpp): the root scope's remote configuration and
// configuration values.
void registerRemoteConfig(ServiceLocator& locator);

}  // namespace marvo
