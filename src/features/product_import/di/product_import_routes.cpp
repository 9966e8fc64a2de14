/*
 * Assembles the goods-receipt repository from the session's services and builds the list page on
 * top of it. The list and the document page call the same repository factory, so each works
 * through its own instance over the same database. Moving between them goes through the router:
 * the opener travels to the document route with the entity as its argument.
 */
#include "features/product_import/di/product_import_routes.h"

#include <QUuid>

#include "core/async/clock.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/presentation/app_router.h"
#include "features/product_import/data/product_import_repository_impl.h"
#include "features/product_import/di/product_import_draft_route.h"
#include "features/product_import/presentation/product_import_page.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/public/outbound_intent_service.h"

namespace marvo {

std::shared_ptr<ProductImportRepository> makeProductImportRepository(ServiceLocator& locator) {
    auto db = locator.get<MarvoSqliteDatabase>();
    auto intents = locator.get<OutboundIntentService>();
    auto storage = locator.get<LocalStorage>();
    // The database and the queue go in as dereferenced objects, so their shared pointers must be
    // held elsewhere; the deleter below does that. Settings go in as functions that read storage
    // when called, so a shop or currency changed later is picked up. With no current shop the id
    // is an empty string.
    auto* impl = new ProductImportRepositoryImpl({*db,
                                                  *intents,
                                                  Clock::instance(),
                                                  [storage] { return storage->companyId(); },
                                                  [storage] { return storage->currentShopId().value_or(QString()); },
                                                  [storage] { return storage->userId(); },
                                                  [storage] { return int(storage->retailPrecision()); },
                                                  [storage] { return storage->multipleBarcodesEnabled(); },
                                                  [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                                                  [storage] { return storage->supplyCurrency(); },
                                                  [storage] { return storage->retailCurrency(); }});
    // The repository keeps the session's parts alive as long as a controller holds it.
    return std::shared_ptr<ProductImportRepository>(impl, [db, intents, storage](ProductImportRepositoryImpl* r) { delete r; });
}

ProductImportDocumentOpener productImportDocumentOpener(AppRouter& router, ServiceLocator&) {
    // The document page replaces the list; it tells of an acceptance itself and comes back here.
    return [&router](QWidget*, ProductImportEntity document) -> QCoro::Task<bool> {
        // The entity travels inside a QVariant, and the document route takes it out again as the
        // same type; another type here would open a bare widget.
        router.go(QString::fromLatin1(productImportDraftRoute), QVariant::fromValue(std::move(document)));
        // Answered right after the navigation, not when the document is finished, so it says
        // nothing about what happens to the document later.
        co_return false;
    };
}

QWidget* makeProductImportRoute(AppRouter& router, ServiceLocator& locator) {
    auto storage = locator.get<LocalStorage>();
    ProductImportPageParams params;
    params.open = productImportDocumentOpener(router, locator);
    params.currency = storage->retailCurrency();
    params.purchaseCurrency = purchasePriceCurrency(std::nullopt, storage->supplyCurrency());
    // A new document is named after the shop's time, the clock its sales are stamped with.
    params.now = shopClockOf(storage);
    params.shopClock = ShopClock(storage);
    // The page takes over the only reference to the bloc, and the bloc the only one to its
    // repository, so both go when the page lets go.
    auto bloc = std::make_shared<ProductImportListBloc>(makeProductImportRepository(locator));
    return new ProductImportPage(std::move(bloc), std::move(params));
}

}  // namespace marvo
