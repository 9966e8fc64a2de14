#include "features/catalog/di/catalog_routes.h"

#include <QWidget>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "features/catalog/data/catalog_repository_impl.h"
#include "features/catalog/presentation/catalog_page.h"

namespace marvo {

namespace {
// Keeps the database and settings alive as long as the repository over them.
class HeldCatalogRepository final : public CatalogRepository {
public:
    HeldCatalogRepository(std::shared_ptr<MarvoSqliteDatabase> db, std::shared_ptr<LocalStorage> storage)
        : _db(std::move(db)),
          _storage(std::move(storage)),
          _impl(*_db, _db->dao<ProductSearchDao>(), _db->dao<ShopDao>(),
                [storage = std::weak_ptr<LocalStorage>(_storage)]() -> std::optional<QString> {
                    auto held = storage.lock();
                    return held ? held->currentShopId() : std::nullopt;
                }) {}
    QCoro::Task<CatalogPageResult> getProducts(CatalogSearchFilter filter) override {
        return _impl.getProducts(std::move(filter));
    }
    Stream<bool> watchProducts() override { return _impl.watchProducts(); }

private:
    std::shared_ptr<MarvoSqliteDatabase> _db;
    std::shared_ptr<LocalStorage> _storage;
    CatalogRepositoryImpl _impl;
};
}  // namespace

QWidget* makeCatalogRoute(ServiceLocator& locator, const QVariant&) {
    if (!locator.isRegistered<MarvoSqliteDatabase>() || !locator.isRegistered<LocalStorage>()) return new QWidget;
    auto storage = locator.get<LocalStorage>();
    auto repository = std::make_shared<HeldCatalogRepository>(locator.get<MarvoSqliteDatabase>(), storage);
    auto bloc = std::make_shared<CatalogBloc>(repository, CatalogSearchFilter{});
    bloc->add(SetAllowNegativeBalance{storage->allowNegativeBalance()});
    bloc->add(GetCatalogProducts{CatalogSearchFilter{}});
    auto* page = new CatalogPage(bloc, SaveFileChooser{});
    return page;
}

}  // namespace marvo
