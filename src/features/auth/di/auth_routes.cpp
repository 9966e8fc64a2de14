/*
 * Builds the two login pages from services in the locator and gives each its controller. The
 * company page sends its result through the router as the navigation argument, and the password
 * page reads it back; without it the user returns to the company step. The controllers share
 * ownership of their repositories, while storage and session reach the pages as plain pointers
 * that must stay valid for as long as the pages use them.
 */
#include "features/auth/di/auth_routes.h"

#include <QDesktopServices>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "core/di/holding.h"
#include "core/di/http_client_names.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/presentation/app_router.h"
#include "core/services/device_identity/secure_storage_service.h"
#include "core/services/localization/localization.h"
#include "core/services/session/local_data_handover.h"
#include "core/services/session/session_scope_controller.h"
#include "features/app_update/public/di/version_check.h"
#include "features/auth/data/auth_repositories.h"
#include "features/auth/presentation/auth_pages.h"

namespace marvo {

QWidget* makeAuthDomainRoute(AppRouter& router, ServiceLocator& locator) {
    auto urls = locator.get<ApiUrls>();
    auto http = locator.get<HttpClient>(instanceName<PublicClient>());
    auto storage = locator.get<LocalStorage>();
    // The repository keeps only references to the client and the addresses, so both owning
    // pointers are handed over with it.
    auto repository = makeHolding<AuthDomainRepository, AuthDomainRepositoryImpl>(together(urls, http), *http, *urls);
    AuthDomainPage::Params params;
    params.bloc = std::make_shared<AuthDomainBloc>(repository, *storage);
    params.storage = storage.get();
    params.domainSuffix = urls->env().value(QStringLiteral("MARVO_WEB_SUFFIX_PRODUCTION"));
    // May be null, either on another distribution or because the check could not be built.
    params.appUpdates = versionCheck(locator);
    params.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The whole struct is wrapped in the variant, which is what lets the password route's type
    // test succeed. The router is captured by reference and must outlive the page.
    params.onFound = [&router](const AuthPasswordArguments& arguments) {
        router.go(QString::fromLatin1(AppRouter::authPassword), QVariant::fromValue(arguments));
    };
    // Back at the login because the back office ended the session: say so, and that nothing went.
    if (auto session = locator.tryGet<SessionScopeController>(); session && session->endedUnasked())
        params.notice = l10n("AUTH_SESSION_ENDED");
    return new AuthDomainPage(std::move(params));
}

QWidget* makeAuthPasswordRoute(AppRouter& router, ServiceLocator& locator, const QVariant& argument) {
    // The second step only follows the first: without its arguments it starts over.
    if (!argument.canConvert<AuthPasswordArguments>()) {
        // This runs while the route is still being built, so the change of route waits for the
        // next turn of the event loop and an empty widget fills the gap. With the router as
        // context object, the call is dropped if the router is destroyed first.
        QTimer::singleShot(0, &router, [&router] { router.go(QString::fromLatin1(AppRouter::authDomain)); });
        return new QWidget;
    }
    auto urls = locator.get<ApiUrls>();
    auto http = locator.get<HttpClient>(instanceName<PublicClient>());
    auto storage = locator.get<LocalStorage>();
    // Optional, unlike the services fetched with get: without it the device GUID passed on below
    // is an empty text.
    auto secure = locator.tryGet<SecureStorageService>();
    auto repository =
        makeHolding<AuthPasswordRepository, AuthPasswordRepositoryImpl>(together(urls, http), *http, *urls);
    AuthPasswordPage::Params params;
    params.bloc = std::make_shared<AuthPasswordBloc>(repository, secure ? secure->deviceGuid() : QString(),
                                                     storage->computerName(), *storage,
                                                     locator.get<LocalDataHandover>());
    params.storage = storage.get();
    // The page gets no share in the ownership of the controller, so something else has to keep it
    // alive.
    params.session = locator.get<SessionScopeController>().get();
    params.arguments = argument.value<AuthPasswordArguments>();
    return new AuthPasswordPage(std::move(params));
}

}  // namespace marvo
