/*
 * Builds the catalogue page out of what the session's locator holds. The repository behind the
 * controllers is wrapped in a class that owns the database, the settings and the status snapshots,
 * which the implementation inside reaches by reference, weak pointer and raw pointer. The route
 * then turns its argument into the first filter, makes the controllers, queues their first events
 * and moves them into the page, which afterwards gets its optional parts.
 */
#include "features/catalog/di/catalog_routes.h"

#include <QWidget>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/route_arguments.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "features/catalog/di/catalog_price_tags.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

namespace {
// Keeps the database and settings alive as long as the repository over them.
class HeldCatalogRepository final : public CatalogRepository {
public:
    // The parameters are already moved from when _impl is built, so its arguments are taken from
    // the members. The callbacks hold the settings weakly and lock them on each call; their
    // fallbacks apply only when no owner of the settings is left.
    HeldCatalogRepository(std::shared_ptr<MarvoSqliteDatabase> db, std::shared_ptr<LocalStorage> storage,
                          std::shared_ptr<OutboundStatusSnapshots> statuses)
        : _db(std::move(db)),
          _storage(std::move(storage)),
          _statuses(std::move(statuses)),
          _impl(*_db, _db->dao<ProductSearchDao>(), _db->dao<ShopDao>(),
                [storage = std::weak_ptr<LocalStorage>(_storage)]() -> std::optional<QString> {
                    auto held = storage.lock();
                    return held ? held->currentShopId() : std::nullopt;
                },
                _statuses.get(),
                [storage = std::weak_ptr<LocalStorage>(_storage)]() -> std::pair<QString, QString> {
                    auto held = storage.lock();
                    // Retail currency first, supply currency second, the same order as the pair
                    // below.
                    if (!held) return {QStringLiteral("UZS"), QStringLiteral("USD")};
                    return {held->retailCurrency(), held->supplyCurrency()};
                },
                [storage = std::weak_ptr<LocalStorage>(_storage)]() -> QString {
                    auto held = storage.lock();
                    return held ? held->userId() : QString();
                }) {}
    // This and the forwards below return the task or stream of _impl as it is. They add nothing
    // that holds this wrapper, so the caller keeps the repository until the work has ended.
    QCoro::Task<CatalogPageResult> getProducts(CatalogSearchFilter filter) override {
        return _impl.getProducts(std::move(filter));
    }
    QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) override {
        return _impl.getStatistics(std::move(filter));
    }
    QCoro::Task<CatalogExportReader> readForExport(CatalogSearchFilter filter, std::size_t part) override {
        return _impl.readForExport(std::move(filter), part);
    }
    QCoro::Task<std::optional<CatalogProductDetails>> getDetails(QString productId) override {
        return _impl.getDetails(std::move(productId));
    }
    QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString companyId, QString shopId) override {
        return _impl.getTableSettings(std::move(companyId), std::move(shopId));
    }
    QCoro::Task<> saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) override {
        return _impl.saveTableSettings(std::move(settings), std::move(companyId), std::move(shopId));
    }
    QCoro::Task<CatalogFilterChoices> getFilterChoices() override { return _impl.getFilterChoices(); }
    QCoro::Task<CatalogCurrency> getCurrency() override { return _impl.getCurrency(); }
    Stream<bool> watchProducts() override { return _impl.watchProducts(); }
    Stream<PermissionsBySlug> watchPermissions() override { return _impl.watchPermissions(); }
    Stream<std::vector<QString>> watchUserShops() override { return _impl.watchUserShops(); }
    QCoro::Task<std::vector<ScalableProductEntity>> getScalableProducts() override { return _impl.getScalableProducts(); }
    QCoro::Task<bool> isScalesInstalled() override { return _impl.isScalesInstalled(); }
    Stream<bool> watchScalesIntegration() override { return _impl.watchScalesIntegration(); }

private:
    // The order of these members matters: they are built from the top and destroyed from the
    // bottom, so _impl is made after the objects it refers to and goes before them. Moving _impl
    // up would have it built from members not yet set.
    std::shared_ptr<MarvoSqliteDatabase> _db;
    std::shared_ptr<LocalStorage> _storage;
    std::shared_ptr<OutboundStatusSnapshots> _statuses;
    CatalogRepositoryImpl _impl;
};
}  // namespace

QWidget* makeCatalogRoute(ServiceLocator& locator, const QVariant& argument) {
    // Checked before the get calls below, which rely on both being registered. The status
    // snapshots and the scales are optional and are asked for with tryGet.
    if (!locator.isRegistered<MarvoSqliteDatabase>() || !locator.isRegistered<LocalStorage>()) return new QWidget;
    auto storage = locator.get<LocalStorage>();
    auto repository = std::make_shared<HeldCatalogRepository>(locator.get<MarvoSqliteDatabase>(), storage,
                                                              locator.tryGet<OutboundStatusSnapshots>());
    CatalogSearchFilter first;
    // An argument of another type, or none, leaves the default filter.
    if (argument.canConvert<CatalogPageArgument>()) first.syncStatuses = argument.value<CatalogPageArgument>().syncStatuses();
    // The label scales' stored state is one for every instance of their repository.
    auto scales = locator.tryGet<ShtrihScalesRepository>();
    // The same filter goes into the opening state and into the first read below, so the filter
    // shown and the rows loaded agree. Having no current shop is passed on as an empty shop id.
    CatalogControllers controllers = makeCatalogControllers(
        repository, CatalogOpening{first, CatalogTableScope{storage->companyId(), storage->currentShopId().value_or(QString())},
                                   storage->allowNegativeBalance(), scales});
    // Both events are added while the controllers are still here: the next statement moves them
    // into the page, and they must not be used after that.
    controllers.columns->add(LoadTableSettings{});
    controllers.grid->add(GetCatalogProducts{first});
    auto* page = new CatalogPage(std::move(controllers), SaveFileChooser{}, ShopClock(storage));
    page->setProductCorrection(productCorrection(locator));
    page->setPriceTagPrinting(catalogPriceTagPrinting(locator));
    page->setOutboundStatuses(locator.tryGet<OutboundStatusSnapshots>());
    // The lambda owns a share of the scales repository, so the repository lives at least as long
    // as the page keeps the lambda.
    if (scales) page->setLabelScales([scales] { return scales; });
    return page;
}

}  // namespace marvo
