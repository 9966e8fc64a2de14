/*
 * Wires the product and customer forms to the services in the locator and hands them out as plain
 * functions. When a needed service is missing the answer is an empty function or empty sheets;
 * otherwise the function captures the services as shared pointers. Calling it starts a coroutine
 * that builds a repository and, for a form, its controller, then passes on the result. The product
 * repository holds plain references, so the coroutine's own copy of the session keeps the services
 * alive while it runs. `settleProductRequestsInDoubt` uses the same session without a window.
 */
#include "features/product_card/public/di/product_card_composition.h"

#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/services/logging/log.h"
#include "features/product_card/data/create_customer_repository_impl.h"
#include "features/product_card/data/product_card_repository_impl.h"
#include "features/product_card/presentation/create/create_product_sheet.h"
#include "features/product_card/presentation/edit/edit_product_page.h"
#include "features/product_card/presentation/link/link_barcode_sheet.h"
#include "features/product_card/presentation/customer/create_customer_page.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "features/till/public/till_product_search.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo {

namespace {

// A coroutine of its own, so the form keeps what it needs by value whatever becomes of the opener.
QCoro::Task<std::optional<CustomerEntity>> openCustomerForm(std::shared_ptr<MarvoSqliteDatabase> db,
                                                            std::shared_ptr<OutboundIntentService> intents,
                                                            std::shared_ptr<LocalStorage> settings, QWidget* context,
                                                            QString shopId, QString firstName, int width) {
    // The repository is given the bare objects; the shared pointers in this coroutine's parameters
    // keep them alive until the form has answered.
    auto repository = std::make_shared<product_card::CreateCustomerRepositoryImpl>(*db, *intents, *settings);
    auto bloc = std::make_shared<product_card::CreateCustomerBloc>(repository, shopId);
    product_card::CreateCustomerPage::Params params{shopId, firstName, settings->country(), nullptr, width};
    auto shown = product_card::showCreateCustomerPage(context, bloc, std::move(params));
    co_return co_await std::move(shown);
}

// The services a product sheet works with, copied by value into each coroutine so that they do not
// depend on the caller or the locator still holding them.
struct CardSession {
    std::shared_ptr<ProductsApiClient> products;
    std::shared_ptr<FilesApiClient> files;
    std::shared_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<OutboundIntentService> intents;
    std::shared_ptr<LocalStorage> settings;
    // A repository of its own for each sheet, as each flow builds its own controllers.
    [[nodiscard]] std::shared_ptr<product_card::ProductCardRepositoryImpl> repository() const {
        // `Parts` takes references and a bare pointer, so the session has to outlive the
        // repository. `files` may be null, which leaves photos picked offline unsent; the two
        // empty functions choose the process generator and the system clock.
        return std::make_shared<product_card::ProductCardRepositoryImpl>(
            product_card::ProductCardRepositoryImpl::Parts{*products, files.get(), *db, *intents, *settings, {}, {}});
    }
};

QCoro::Task<std::optional<SaleProductEntity>> openLinkSheet(CardSession session, QWidget* context, QString barcode, QString shopId,
                                                           QSet<QString> excluded) {
    auto bloc = std::make_shared<product_card::LinkBarcodeBloc>(session.repository(), tillProductSearch(session.db, session.settings),
                                                                shopId, std::move(excluded));
    auto shown = product_card::showLinkBarcodeSheet(context, bloc, std::move(barcode), session.settings->retailCurrency());
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<SaleProductEntity>> openCreateSheet(CardSession session, QWidget* context, QString barcode, QString shopId) {
    auto bloc = std::make_shared<product_card::CreateProductBloc>(session.repository(), shopId);
    auto shown = product_card::showCreateProductSheet(context, bloc, std::move(barcode));
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<QString>> registryName(CardSession session, QString barcode) {
    auto repository = session.repository();
    auto asking = repository->lookupProductByBarcode(std::move(barcode));
    const std::optional<product_card::Gs1LookupEntity> found = co_await std::move(asking);
    // Empty both when the registry has no such barcode and when its entry carries no name.
    co_return found ? found->name : std::nullopt;
}

QCoro::Task<std::optional<product_card::EditProductOutcome>> openCorrection(CardSession session, QWidget* context,
                                                                            QString productId) {
    auto reading = session.db->dao<UserPermissionsDao>().get();
    const std::optional<UserPermissionsSnapshot> permissions = co_await std::move(reading);
    // Refusal is the starting value: with no stored permissions, no "product-edit" entry or an
    // inactive one, the form opens without the right to edit.
    bool mayEdit = false;
    if (permissions) {
        const auto bySlug = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(*permissions, true);
        const auto found = bySlug.find(QStringLiteral("product-edit"));
        mayEdit = found != bySlug.end() && found->second.isActive;
    }
    auto bloc = std::make_shared<product_card::EditProductBloc>(session.repository(), std::move(productId), mayEdit);
    auto shown = product_card::showEditProductFlow(context, bloc);
    co_return co_await std::move(shown);
}

// Runs the same flow for callers that only wait for its end; the outcome is dropped here because
// this task carries no value.
QCoro::Task<> correctionOnly(CardSession session, QWidget* context, QString productId) {
    auto correcting = openCorrection(std::move(session), context, std::move(productId));
    (void)co_await std::move(correcting);
}

// Any of the pointers may be null here; the callers check the four they need before using the
// session.
CardSession cardSessionOf(ServiceLocator& locator) {
    return {locator.tryGet<ProductsApiClient>(), locator.tryGet<FilesApiClient>(), locator.tryGet<MarvoSqliteDatabase>(),
            locator.tryGet<OutboundIntentService>(), locator.tryGet<LocalStorage>()};
}

}  // namespace

ProductCorrection productCorrection(ServiceLocator& locator) {
    CardSession session = cardSessionOf(locator);
    // `files` is left out of the check, since the repository works without it.
    if (!session.products || !session.db || !session.intents || !session.settings) return {};
    // The lambda is no coroutine itself: it copies the session into the coroutine's frame, so the
    // function object may go away while the form is open.
    return [session](QWidget* context, QString productId) { return correctionOnly(session, context, std::move(productId)); };
}

ProductCorrectionFlow productCorrectionFlow(ServiceLocator& locator) {
    CardSession session = cardSessionOf(locator);
    if (!session.products || !session.db || !session.intents || !session.settings) return {};
    return [session](QWidget* context, QString productId) { return openCorrection(session, context, std::move(productId)); };
}

ProductCardSheets productCardSheets(ServiceLocator& locator, QSet<QString> excludedFromLinking) {
    CardSession session{locator.tryGet<ProductsApiClient>(), locator.tryGet<FilesApiClient>(), locator.tryGet<MarvoSqliteDatabase>(),
                        locator.tryGet<OutboundIntentService>(), locator.tryGet<LocalStorage>()};
    ProductCardSheets sheets;
    // With a service missing the three functions stay empty, so a caller has to test one before
    // calling it.
    if (!session.products || !session.db || !session.intents || !session.settings) return sheets;
    // The excluded ids are copied on every call, so the sheet can be opened again with the full
    // set.
    sheets.link = [session, excludedFromLinking](QWidget* context, QString barcode, QString shopId) {
        return openLinkSheet(session, context, std::move(barcode), std::move(shopId), excludedFromLinking);
    };
    sheets.create = [session](QWidget* context, QString barcode, QString shopId) {
        return openCreateSheet(session, context, std::move(barcode), std::move(shopId));
    };
    sheets.registryName = [session](QString barcode) { return registryName(session, std::move(barcode)); };
    return sheets;
}

QCoro::Task<> settleProductRequestsInDoubt(ServiceLocator& locator) {
    try {
        // The locator is read before the first suspension; after it the coroutine's own `session`
        // keeps the services alive.
        CardSession session = cardSessionOf(locator);
        if (!session.products || !session.db || !session.intents || !session.settings) co_return;
        // Without a connection the server cannot be asked, so the rows stay as they are for a
        // later run.
        if (!session.settings->internetConnection()) co_return;
        auto repository = session.repository();
        auto settling = repository->settleRequestsInDoubt();
        const int left = co_await std::move(settling);
        if (left > 0) Log::w(QStringLiteral("ProductCards: %1 creations or links are still in doubt").arg(left));
    } catch (...) {
        // Nothing is thrown on to whoever starts the settling: an exception ends here as a log
        // entry.
        Log::e(QStringLiteral("ProductCards: the creations and links in doubt could not be settled"), std::current_exception());
    }
}

CustomerFormOpener customerFormOpener(ServiceLocator& locator, int sheetWidth) {
    auto db = locator.tryGet<MarvoSqliteDatabase>();
    auto intents = locator.tryGet<OutboundIntentService>();
    auto settings = locator.tryGet<LocalStorage>();
    // The customer form needs no product calls, so it opens with these three alone.
    if (!db || !intents || !settings) return {};
    return [db, intents, settings, sheetWidth](QWidget* context, QString shopId, QString firstName) {
        return openCustomerForm(db, intents, settings, context, std::move(shopId), std::move(firstName), sheetWidth);
    };
}

}  // namespace marvo
