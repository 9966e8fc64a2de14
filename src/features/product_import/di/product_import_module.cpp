/*
 * Registers the two goods-receipt pages, the list and a single document, as routes of the main
 * window. Nothing is built at registration: each page comes from its factory when the main window
 * asks for it, with the router and locator of that request.
 */
#include "features/product_import/di/product_import_module.h"

#include "features/main_window/public/di/main_window_pages.h"
#include "features/product_import/di/product_import_draft_route.h"
#include "features/product_import/di/product_import_routes.h"

namespace marvo {

Module productImportModule() {
    Module module{.name = QStringLiteral("product import")};
    module.routes = [](AppRouter& router, ServiceLocator& locator) {
        addMainWindowRoute(router, locator,
                           {.path = routeOf(AppPagesEnum::productImport),
                            .under = AppPagesEnum::productImport,
                            .page = [](const MainWindowPageRequest& r) { return makeProductImportRoute(r.router, r.locator); },
                            .placeholderOnFailure = true});
        // A goods-receipt document opens in the main window, under the goods receipts' menu entry.
        addMainWindowRoute(router, locator,
                           {.path = QString::fromLatin1(productImportDraftRoute),
                            .under = AppPagesEnum::productImport,
                            .page = [](const MainWindowPageRequest& r) {
                                // Unlike the list, this page depends on the request's argument,
                                // which carries the document; one that does not convert to a
                                // ProductImportEntity yields a bare widget.
                                return makeProductImportDraftRoute(r.router, r.locator, r.argument);
                            },
                            .placeholderOnFailure = true,
                            .frameWithoutHome = true});
    };
    return module;
}

}  // namespace marvo
