/*
 * Builds the page of one goods-receipt document and binds it to the session's services. The route
 * factory checks its argument and the registrations it needs, makes the repository, exporter and
 * controllers, packs what the page borrows from other features into a struct of callables, and
 * sends the start event last. The helpers before it adapt the unknown-barcode flow, the card
 * sheets and the price-tag dialog to the signatures the page takes. State that must outlive the
 * factory, such as the followed permissions and the pointer to the page, sits behind shared
 * pointers captured by those callables.
 */
#include "features/product_import/di/product_import_draft_route.h"

#include <QPointer>
#include <QWidget>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/presentation/app_router.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "features/catalog/public/catalog_price_tag_product.h"
#include "features/price_tags/public/di/price_tag_printing.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/product_import/di/product_import_routes.h"
#include "features/product_import/presentation/product_import_draft_page.h"
#include "features/product_import/presentation/product_import_xlsx_exporter.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

namespace {

// The signed-in user's permissions as they are now, followed while the page lives.
struct PermissionsNow {
    // Empty until the first snapshot arrives, so every slug reads as inactive till then.
    PermissionsBySlug permissions;
    Stream<UserPermissionsSnapshot> stream;
    // Declared after the stream, so it is destroyed before it.
    Subscription followed;
    [[nodiscard]] bool active(const char* slug) const {
        const auto found = permissions.find(QString::fromLatin1(slug));
        return found != permissions.end() && found->second.isActive;
    }
};

}  // namespace

decltype(ProductImportDraftPageSeams::offerCard) productImportCardOffer(ProductCardSheets sheets) {
    return [sheets = std::move(sheets)](QWidget* context, QString barcode, ProductImportCardAccess access, QString shopId,
                                        std::function<void(QString)> onProduct) -> QCoro::Task<> {
        UnknownBarcodeFlowArgs flow;
        flow.barcode = std::move(barcode);
        flow.canCreate = access.canCreate;
        flow.canLink = access.canLink;
        flow.shopId = std::move(shopId);
        // The flow reports a whole product but only its id goes on; a product without one is
        // handed over as an empty string, not dropped.
        flow.onProduct = [onProduct](SaleProductEntity product, std::optional<QStringList>) {
            onProduct(product.id.value_or(QString()));
        };
        auto showing = showUnknownBarcodeFlow(context, std::move(flow), sheets);
        co_await std::move(showing);
    };
}

ProductCardSheets productImportCardSheets(ServiceLocator& locator) {
    return productCardSheets(locator, {QString::fromLatin1(productImportServiceTypeId), QString::fromLatin1(productImportKitTypeId)});
}

ProductImportPriceTags productImportPriceTagPrinting(ServiceLocator& locator) {
    PriceTagPrinting print = priceTagPrinting(locator);
    // Passing the emptiness on matters: a lambda wrapped around an empty `print` would look like
    // available printing to whoever tests it.
    if (!print) return {};
    return [print](QWidget* context, std::vector<ProductSnapshot> products, QString shopId) -> QCoro::Task<> {
        std::vector<PriceTagProductEntity> tags;
        for (const auto& product : products) tags.push_back(priceTagProductOf(product));
        auto showing = print(context, std::move(tags), std::move(shopId));
        co_await std::move(showing);
    };
}

QWidget* makeProductImportDraftRoute(AppRouter& router, ServiceLocator& locator, const QVariant& argument) {
    // The repository factory below fetches the same three services with get, so they are checked
    // before anything is built. The fallback is a bare widget, never null.
    if (!argument.canConvert<ProductImportEntity>() || !locator.isRegistered<MarvoSqliteDatabase>() ||
        !locator.isRegistered<LocalStorage>() || !locator.isRegistered<OutboundIntentService>())
        return new QWidget;
    auto db = locator.get<MarvoSqliteDatabase>();
    auto storage = locator.get<LocalStorage>();
    auto repository = makeProductImportRepository(locator);
    // Optional, unlike the services checked above: without it quick creation counts as off in
    // cardAccess.
    auto flags = locator.tryGet<FeatureFlagsService>();

    // The exporter is made before the page, yet its save dialog needs the page. This shared
    // pointer starts null, is filled once the page is built, and turns null again if the page is
    // destroyed.
    auto held = std::make_shared<QPointer<QWidget>>();
    SaveFileChooser choose = [held](SaveFileRequest request) { return systemSaveFileChooser(*held)(std::move(request)); };
    const QString currency = storage->retailCurrency().isEmpty() ? QStringLiteral("UZS") : storage->retailCurrency();
    auto exporter = std::make_shared<ProductImportXlsxExporter>(currency, std::move(choose), ShopClock(storage));
    ProductImportDraftControllers controllers =
        makeProductImportDraftControllers(argument.value<ProductImportEntity>(), exporter, repository);
    // Copied out because `controllers` is moved into the page before the start event is sent.
    const auto draft = controllers.draft;

    auto permissions = std::make_shared<PermissionsNow>();
    permissions->stream = db->dao<UserPermissionsDao>().watch();
    // The struct owns the stream and the subscription, so a strong capture here would make it keep
    // itself alive for good.
    permissions->followed = permissions->stream.listen([weak = std::weak_ptr<PermissionsNow>(permissions)](const UserPermissionsSnapshot& p) {
        if (auto now = weak.lock()) now->permissions = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(p, true);
    });

    ProductImportDraftPageSeams seams;
    seams.currency = currency;
    seams.purchaseCurrency = purchasePriceCurrency(std::nullopt, storage->supplyCurrency());
    seams.precision = int(storage->retailPrecision());
    // Evaluated at each call, so a permission or setting changed while the page is open counts the
    // next time it asks. The strong capture of `permissions` also keeps them followed after this
    // function returns.
    seams.cardAccess = [permissions, storage, flags] {
        return productImportCardAccess({.productCreate = permissions->active("product-create"),
                                                        .productEdit = permissions->active("product-edit"),
                                                        .multipleBarcodes = storage->multipleBarcodesEnabled(),
                                                        .online = storage->internetConnection(),
                                                        .quickCreate = flags && flags->isSalesQuickCreateProductEnabled(),
                                                        .gs1 = storage->gs1Enabled()});
    };
    seams.offerCard = productImportCardOffer(productImportCardSheets(locator));
    seams.printPriceTags = productImportPriceTagPrinting(locator);
    // The router keeps no history: the page goes to the document list.
    seams.toList = [&router] { router.go(QString::fromLatin1(productImportListRoute)); };
    seams.shopClock = ShopClock(storage);
    auto* page = new product_import::ProductImportDraftPage(std::move(controllers), std::move(seams));
    *held = page;
    // Sent last: the bloc opens its watches on this event, and by now the page and the pointer its
    // save dialog uses are in place.
    draft->add(ProductImportDraftStarted{});
    return page;
}

}  // namespace marvo
