/*
 * Runs the product sheet as one coroutine: it reads the product, the currency and the permissions,
 * shows the sheet and, when the user asks for a correction, runs that flow and turns its outcome
 * into a ProductDetailsEnd. The parts are collected from the locator once, and each opening works
 * on its own copy. The widget it opens over may be destroyed during any wait, so it is held by a
 * QPointer and tested again before each use.
 */
#include "features/catalog/public/di/product_details_flow.h"

#include <QPointer>
#include <QWidget>

#include "core/async/attempt.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "features/catalog/domain/catalog_access.h"
#include "features/catalog/presentation/product_details_sheet.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

namespace {

// What one opening reads over; held by value for as long as the sheet is open.
struct DetailsParts {
    std::shared_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<LocalStorage> settings;  // may be absent: no current shop, the default currencies
    std::shared_ptr<OutboundStatusSnapshots> statuses;
    ProductCorrectionFlow correct;
};

// The parameters are taken by value because they must live in the coroutine's frame across the
// waits. The repository below refers to the database in `parts`, and as a local it is destroyed
// before the parameters are.
QCoro::Task<ProductDetailsEnd> showProductDetailsFlow(DetailsParts parts, QPointer<QWidget> context, QString productId) {
    // With no settings this weak pointer is empty, lock() gives null, and both callbacks take
    // their fallbacks.
    std::weak_ptr<LocalStorage> settings = parts.settings;
    CatalogRepositoryImpl repository(
        *parts.db, parts.db->dao<ProductSearchDao>(), parts.db->dao<ShopDao>(),
        [settings]() -> std::optional<QString> {
            auto held = settings.lock();
            return held ? held->currentShopId() : std::nullopt;
        },
        parts.statuses.get(),
        [settings]() -> std::pair<QString, QString> {
            auto held = settings.lock();
            if (!held) return {QStringLiteral("UZS"), QStringLiteral("USD")};
            return {held->retailCurrency(), held->supplyCurrency()};
        });
    auto reading = attempt(repository.getDetails(productId));
    const Attempt<std::optional<CatalogProductDetails>> read = co_await std::move(reading);
    if (read.failure) Log::e(QStringLiteral("Product details: the product could not be read"), read.failure);
    // Two optionals are nested here: the outer one belongs to the attempt, the inner one is empty
    // when there is no such product. Both must be tested before the double dereference below. A
    // failed read and an absent product end alike, but only the failure is logged.
    if (read.failure || !read.value || !*read.value) co_return ProductDetailsEnd::missing;
    const CatalogProductDetails details = **read.value;
    auto currencyReading = repository.getCurrency();
    const CatalogCurrency currency = co_await std::move(currencyReading);
    auto permissionsReading = parts.db->dao<UserPermissionsDao>().get();
    const std::optional<UserPermissionsSnapshot> permissions = co_await std::move(permissionsReading);
    // Without a stored snapshot the default access applies, which allows nothing, so the supply
    // price stays hidden.
    const CatalogAccess access =
        permissions ? CatalogAccess::of(UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(*permissions, true)) : CatalogAccess{};
    if (!context) co_return ProductDetailsEnd::closed;

    // Over the screen that opened it, which has dimmed the window already.
    auto showing = showProductDetailsSheet(context, details, {access.supplyPrice, bool(parts.correct), false, parts.statuses, currency},
                                           false);
    const bool correcting = co_await std::move(showing);
    // The sheet can stay open for long, so the widget is tested once more before the correction
    // opens over it.
    if (!correcting || !parts.correct || !context) co_return ProductDetailsEnd::closed;
    auto opening = parts.correct(context, details.product.id);
    const std::optional<product_card::EditProductOutcome> outcome = co_await std::move(opening);
    // A correction left without an outcome counts as closed; of the outcomes, `deleted` is told
    // apart and every other one counts as saved.
    if (!outcome) co_return ProductDetailsEnd::closed;
    co_return *outcome == product_card::EditProductOutcome::deleted ? ProductDetailsEnd::deleted : ProductDetailsEnd::saved;
}

}  // namespace

ProductDetailsFlow productDetailsFlow(ServiceLocator& locator) {
    DetailsParts parts{locator.tryGet<MarvoSqliteDatabase>(), locator.tryGet<LocalStorage>(),
                       locator.tryGet<OutboundStatusSnapshots>(), productCorrectionFlow(locator)};
    // Without a database the flow itself is empty, so a caller tests it before calling.
    if (!parts.db) return {};
    return [parts](QWidget* context, QString productId) {
        return showProductDetailsFlow(parts, QPointer<QWidget>(context), std::move(productId));
    };
}

}  // namespace marvo
