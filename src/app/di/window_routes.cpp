#include "app/di/registrations.h"

#include <QBoxLayout>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "app/marvo_app.h"
#include "core/async/detached.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/route_arguments.h"
#include "core/presentation/app_router.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/auth/di/auth_routes.h"
#include "features/catalog/di/catalog_routes.h"
#include "features/catalog/public/di/product_details_flow.h"
#include "features/dashboard/di/dashboard_routes.h"
#include "features/debts/di/debts_routes.h"
#include "features/integrations/di/integrations_routes.h"
#include "features/main_window/di/main_window_routes.h"
#include "features/main_window/public/main_window_entities.h"
#include "features/printer_settings/di/printer_settings_routes.h"
#include "features/product_import/di/product_import_draft_route.h"
#include "features/product_import/di/product_import_routes.h"
#include "features/sales_history/di/sales_history_routes.h"
#include "features/sales_history/public/sales_history_entry.h"
#include "features/sync_engine/di/first_load_route.h"

namespace marvo {
namespace {

// The frame of the signed-in window lives as long as the router shows its pages: each page's
// route hands the one frame over to its own holder before the previous holder goes, and a route
// outside the window (signing out) drops it with its holder.
struct MainFrame {
    MainWindowFrame window;
    // The window's one dashboard controller (the page holds it for the sync indicator); none when
    // the session's services for it are missing.
    std::weak_ptr<DashboardHub> dashboard;
};

// The window's dashboard controller, or none (logged) when its services are missing.
std::shared_ptr<DashboardHub> makeHub(ServiceLocator& locator) {
    try {
        return std::make_shared<DashboardHub>(locator);
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the dashboard could not be built"), std::current_exception());
        return nullptr;
    }
}

// The page shown inside the frame for `page`; pages still to be built say so.
QWidget* childPage(AppPagesEnum page) {
    if (page == AppPagesEnum::dashboardPage)
        return makePlaceholderPage(routeOf(page), QStringLiteral("PLACEHOLDER_DASHBOARD_TITLE"), QStringLiteral("PLACEHOLDER_DASHBOARD_TEXT"));
    for (const MenuItem& item : buildMenus({}))
        for (const SubMenuItem& sub : item.subItems)
            if (sub.page == page) return makePlaceholderPage(routeOf(page), sub.titleKey, QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    static const std::pair<AppPagesEnum, const char*> others[] = {{AppPagesEnum::catalog, "MENU_CATALOG"},
                                                                  {AppPagesEnum::newSale, "MENU_NEW_SALE"},
                                                                  {AppPagesEnum::grocerySale, "MENU_QUICK_SALE"},
                                                                  {AppPagesEnum::allSales, "MENU_ALL_SALES"}};
    for (const auto& [p, key] : others)
        if (p == page) return makePlaceholderPage(routeOf(page), QString::fromLatin1(key), QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    return makePlaceholderPage(routeOf(page), QStringLiteral("APP_TITLE"), QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
}

// The sale page of "/newSale" or "/grocerySale" over the session's services, with the shift page,
// the return list and the drafts. Until the payment screen exists a payment hand-over is only
// logged.
QWidget* salePage(AppRouter& router, ServiceLocator& locator, const QVariant& argument, bool grocery) {
    NewSalePageArgument saleArgument;
    if (argument.canConvert<NewSalePageArgument>()) saleArgument = argument.value<NewSalePageArgument>();
    saleArgument.isGrocerySale = grocery;
    try {
        // The refused sales are the sales history's sync-error tab.
        auto goToSyncErrors = [&router, &locator] {
            const auto storage = locator.tryGet<LocalStorage>();
            openSalesHistory(router, salesHistoryOfRefused(storage ? storage->currentShopId().value_or(QString()) : QString()));
        };
        // A failed receipt print offers the printer settings.
        auto goToPrinterSettings = [&router] { router.go(routeOf(AppPagesEnum::equipmentSettings)); };
        return makeRoutedSalePage(locator, saleArgument, goToSyncErrors, goToPrinterSettings);
    } catch (...) {
        Log::e(QStringLiteral("NewSalePage: the sale page could not be built"), std::current_exception());
        return makePlaceholderPage(routeOf(grocery ? AppPagesEnum::grocerySale : AppPagesEnum::newSale),
                                   QString::fromLatin1(grocery ? "MENU_QUICK_SALE" : "MENU_NEW_SALE"),
                                   QStringLiteral("MAIN_PAGE_PAGE_PENDING"));
    }
}

// A page of its own factory; the placeholder when its services are missing (logged).
template <typename Make>
QWidget* builtOrPlaceholder(AppPagesEnum page, Make make) {
    try {
        return make();
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the page could not be built: ") + routeOf(page), std::current_exception());
        return childPage(page);
    }
}

void installMainWindowRoutes(AppRouter& router, ServiceLocator& locator) {
    auto frame = std::make_shared<MainFrame>();
    for (AppPagesEnum page : allPages()) {
        router.addRoute(routeOf(page), [&router, &locator, frame, page](const QVariant& argument) -> QWidget* {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("mainFrameHolder"));
            QBoxLayout* layout = nullptr;
            layout::Column{}.spacing(Space::none).into(layout).attachTo(holder);
            if (!frame->window.isBuilt()) {
                try {
                    auto hub = makeHub(locator);
                    frame->dashboard = hub;
                    frame->window.build(router, locator, hub);
                    // The hidden reset goes through the logout's questions about unsent work.
                    if (hub) hub->setResetAction(frame->window.dashboardResetAction());
                } catch (...) {
                    Log::e(QStringLiteral("MainPage: the main window could not be built"), std::current_exception());
                    return holder;
                }
            }
            layout->addWidget(frame->window.widget());
            QWidget* child = nullptr;
            if (page == AppPagesEnum::profileSettings) {
                child = makeProfileSettingsRoute(router, locator);
            } else if (page == AppPagesEnum::catalog) {
                child = makeCatalogRoute(locator, argument);
            } else if (page == AppPagesEnum::applications) {
                child = makeApplicationsRoute(router, locator);
            } else if (page == AppPagesEnum::clientsDebt) {
                child = makeClientsDebtRoute(router, locator);
            } else if (page == AppPagesEnum::equipmentSettings) {
                child = makePrinterSettingsRoute(locator);
            } else if (page == AppPagesEnum::productImport) {
                child = builtOrPlaceholder(page, [&] { return makeProductImportRoute(router, locator); });
            } else if (page == AppPagesEnum::allSales) {
                child = builtOrPlaceholder(page, [&] { return makeAllSalesRoute(locator, argument); });
            } else if (page == AppPagesEnum::newSale || page == AppPagesEnum::grocerySale) {
                child = salePage(router, locator, argument, page == AppPagesEnum::grocerySale);
            } else if (page == AppPagesEnum::dashboardPage && hasInboundSync(locator)) {
                // Until the first load of this login is done the dashboard shows its progress.
                // Its hidden reset of the local data is the dashboard controller's (told to
                // analytics), which ends in the logout's questions about unsent work.
                std::weak_ptr<DashboardHub> hub = frame->dashboard;
                auto fallback = frame->window.dashboardResetAction();
                auto reset = [hub, fallback] {
                    if (auto live = hub.lock()) live->resetLocalData();
                    else startDetached(fallback(), QStringLiteral("MainPage: the hidden reset"));
                };
                child = makeFirstLoadRoute(
                    locator, builtOrPlaceholder(page, [&] { return makeDashboardRoute(router, locator, frame->dashboard.lock()); }), reset);
            } else if (page == AppPagesEnum::dashboardPage) {
                child = builtOrPlaceholder(page, [&] { return makeDashboardRoute(router, locator, frame->dashboard.lock()); });
            } else {
                child = childPage(page);
            }
            frame->window.setChild(child, page);
            return holder;
        });
    }
    // A goods-receipt document opens in the main window, under the goods receipts' menu entry.
    router.addRoute(QString::fromLatin1(productImportDraftRoute), [&router, &locator, frame](const QVariant& argument) -> QWidget* {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("mainFrameHolder"));
        QBoxLayout* layout = nullptr;
        layout::Column{}.spacing(Space::none).into(layout).attachTo(holder);
        if (!frame->window.isBuilt()) {
            try {
                frame->window.build(router, locator);
            } catch (...) {
                Log::e(QStringLiteral("MainPage: the main window could not be built"), std::current_exception());
                return holder;
            }
        }
        layout->addWidget(frame->window.widget());
        frame->window.setChild(builtOrPlaceholder(AppPagesEnum::productImport,
                                                 [&] { return makeProductImportDraftRoute(router, locator, argument); }),
                              AppPagesEnum::productImport);
        return holder;
    });
}

}  // namespace

void registerCatalogNavigation(ServiceLocator& locator) {
    locator.registerSingleton<CatalogNavigation>(std::make_shared<CatalogNavigation>());
}

void installWindowRoutes(AppRouter& router, ServiceLocator& locator) {
    // Screens opened over a page (the single order view) leave for the catalogue through it.
    if (auto navigation = locator.tryGet<CatalogNavigation>())
        navigation->setGo([window = QPointer<AppRouter>(&router)](const CatalogPageArgument& argument) {
            if (window) window->go(routeOf(AppPagesEnum::catalog), QVariant::fromValue(argument));
        });
    router.addRoute(QString::fromLatin1(AppRouter::authDomain),
                    [&router, &locator](const QVariant&) { return makeAuthDomainRoute(router, locator); });
    router.addRoute(QString::fromLatin1(AppRouter::authPassword), [&router, &locator](const QVariant& argument) {
        return makeAuthPasswordRoute(router, locator, argument);
    });
    installMainWindowRoutes(router, locator);
    router.addRoute(QString::fromLatin1(applicationDetailsRoute), [&router, &locator](const QVariant& argument) {
        return makeApplicationDetailsRoute(router, locator, argument);
    });
}

}  // namespace marvo
