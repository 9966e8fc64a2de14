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
// The routines of the scopes' lists that live with their features.
#include "features/main_window/di/main_window_registration.h"
#include "features/payment/di/payment_registration.h"
#include "features/price_tags/di/price_tag_registration.h"

namespace marvo {

class AppRouter;
class HostChannels;
class MarvoApp;
class SecureStore;
struct NewSalePageArgument;
class ServiceLocator;
struct SessionHooks;

// The database of the root scope could not be opened; the file was left as it was.
class DatabaseOpenException : public std::runtime_error {
public:
    DatabaseOpenException(QString path, const std::string& cause, std::exception_ptr original)
        : std::runtime_error("Opening " + path.toStdString() + " failed: " + cause),
          _path(std::move(path)),
          _original(std::move(original)) {}
    [[nodiscard]] const QString& path() const { return _path; }
    [[nodiscard]] const std::exception_ptr& original() const { return _original; }

private:
    QString _path;
    std::exception_ptr _original;
};

// Instance names of the HTTP clients, as tag types.
struct VersionClient {
    static constexpr const char* name = "versionDio";
};
struct PublicClient {
    static constexpr const char* name = "publicDio";
};
struct EposClient {
    static constexpr const char* name = "eposDio";
};
struct SessionClient {
    static constexpr const char* name = "sessionDio";
};

// Builds an `Impl` over objects that must outlive it: one block holds, as members, what it was
// built over (made first, destroyed last) and the object itself; the pointer owns the block.
template <typename Interface, typename Impl, typename... Args>
std::shared_ptr<Interface> makeHolding(std::shared_ptr<const void> builtOver, Args&&... args) {
    struct Holding {
        explicit Holding(std::shared_ptr<const void> over, Args&&... a)
            : builtOver(std::move(over)), object(std::forward<Args>(a)...) {}
        std::shared_ptr<const void> builtOver;
        Impl object;
    };
    auto holding = std::make_shared<Holding>(std::move(builtOver), std::forward<Args>(args)...);
    return std::shared_ptr<Interface>(holding, &holding->object);
}

// The same for an object already made (an asynchronous constructor's result).
template <typename T>
std::shared_ptr<T> adoptHolding(std::shared_ptr<const void> builtOver, std::unique_ptr<T> object) {
    struct Holding {
        std::shared_ptr<const void> builtOver;
        std::unique_ptr<T> object;
    };
    auto holding = std::make_shared<Holding>(Holding{std::move(builtOver), std::move(object)});
    return std::shared_ptr<T>(holding, holding->object.get());
}

// Several objects kept as one.
template <typename... P>
std::shared_ptr<const void> together(P... kept) {
    return std::make_shared<const std::tuple<P...>>(std::move(kept)...);
}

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

// Remote configuration and the desktop self-update (update_registration.cpp): the root scope's
// remote configuration and configuration values; the update framework opened at start (none in
// the legacy distribution or when it fails, logged); the update controller built over it (kept
// for the process in desktopUpdateController(); none when building it fails, logged).
class DesktopUpdateCubit;
class VelopackDesktopUpdateRepository;
void registerRemoteConfig(ServiceLocator& locator);
QCoro::Task<std::shared_ptr<VelopackDesktopUpdateRepository>> openDesktopUpdater(QString installedVersion);
QCoro::Task<> buildDesktopUpdateController(std::shared_ptr<VelopackDesktopUpdateRepository> updates,
                                           HostChannels* channels);
std::shared_ptr<DesktopUpdateCubit>& desktopUpdateController();

}  // namespace marvo
