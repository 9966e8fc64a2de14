/*
 * Registers the two sale routes and builds the page behind them. Both routes share one builder and
 * differ only in the `grocery` flag, which picks the path, the page entry and the kind of sale. A
 * failure while building ends in a logged placeholder, so the window still gets a widget to show.
 */
#include "features/sale/di/sale_module.h"

#include <QVariant>

#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/app_router.h"
#include "core/presentation/route_arguments.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/placeholder_page.h"
#include "features/main_window/public/di/main_window_pages.h"
#include "features/sale/di/routed_sale_page.h"
#include "features/sales_history/public/sales_history_entry.h"

namespace marvo {
namespace {

// The sale page of "/newSale" or "/grocerySale" over the session's services; a placeholder
// (logged) when it cannot be built.
QWidget* salePage(const MainWindowPageRequest& request, bool grocery) {
    // Stays at its defaults when the route was opened without an argument, or with one of another
    // type.
    NewSalePageArgument saleArgument;
    if (request.argument.canConvert<NewSalePageArgument>()) saleArgument = request.argument.value<NewSalePageArgument>();
    // The route decides the kind of sale, whatever the passed argument says.
    saleArgument.isGrocerySale = grocery;
    AppRouter& router = request.router;
    ServiceLocator& locator = request.locator;
    try {
        // The refused sales are the sales history's sync-error tab.
        auto goToSyncErrors = [&router, &locator] {
            // Looked up when the dialog asks for it, not when the page is built, so the shop is
            // the current one at that moment; without storage or a shop the id is empty. The
            // router and the locator are held by reference and must outlive the page.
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

}  // namespace

Module saleModule() {
    Module module{.name = QStringLiteral("sale")};
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        for (const bool grocery : {false, true}) {
            const AppPagesEnum page = grocery ? AppPagesEnum::grocerySale : AppPagesEnum::newSale;
            // The page lambda runs after this loop has ended, so it copies `grocery`. The pass
            // with false adds newSale, the one with true grocerySale.
            addMainWindowRoute(router, locator,
                               {.path = routeOf(page),
                                .under = page,
                                .page = [grocery](const MainWindowPageRequest& r) { return salePage(r, grocery); }});
        }
    };
    return module;
}

}  // namespace marvo
