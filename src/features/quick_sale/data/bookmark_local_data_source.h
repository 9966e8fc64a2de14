#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <set>
#include <optional>
#include <vector>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "features/quick_sale/domain/bookmark_local_model.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

class CompanyBookmarkDao;
class KeyValueStore;

// The favourite rows of the signed-in company. Without a company id none are read and a write fails.
class BookmarkLocalDataSource {
public:
    // Replaces the company's rows in one transaction (the legacy facade also mirrors them).
    using ReplaceRows = std::function<QCoro::Task<>(QString companyId, std::vector<CompanyBookmarkSnapshot> rows)>;
    BookmarkLocalDataSource(CompanyBookmarkDao& dao, KeyValueStore& settings, ReplaceRows replace)
        : _dao(dao), _settings(settings), _replace(std::move(replace)) {}
    virtual ~BookmarkLocalDataSource() = default;

    virtual QCoro::Task<std::vector<BookmarkLocalModel>> getAll();
    virtual QCoro::Task<> saveAll(std::vector<BookmarkLocalModel> rows);

    [[nodiscard]] static BookmarkLocalModel toModel(const CompanyBookmarkSnapshot& snapshot);
    [[nodiscard]] static CompanyBookmarkSnapshot toSnapshot(const BookmarkLocalModel& row, const QString& companyId);

private:
    [[nodiscard]] QString companyId() const;
    CompanyBookmarkDao& _dao;
    KeyValueStore& _settings;
    ReplaceRows _replace;
};

// What a favourite row shows: its product, or its category with the count of its products.
class FavouriteEntities {
public:
    struct Category {
        QString id;
        QString name;
        bool deleted = false;
    };
    virtual ~FavouriteEntities() = default;
    // The product as the sale sees it in the current shop; none when missing, archived or deleted.
    virtual QCoro::Task<std::optional<SaleProductEntity>> liveProduct(QString productId) = 0;
    // The live ones of many products by id (one read where the store allows).
    virtual QCoro::Task<std::map<QString, SaleProductEntity>> liveProducts(std::vector<QString> productIds);
    virtual QCoro::Task<std::optional<Category>> category(QString categoryId) = 0;
    // The stored ones of many categories by id (one read where the store allows); absent ids are left out.
    virtual QCoro::Task<std::map<QString, Category>> categories(std::vector<QString> categoryIds);
    // Visible products per category, for many categories in one read; absent ids have none.
    virtual QCoro::Task<std::map<QString, qint64>> countByCategories(std::set<QString> categoryIds) = 0;
    // Live categories whose name contains the text, in the catalogue's order.
    virtual QCoro::Task<std::vector<Category>> searchCategories(QString query) = 0;
    // The visible products filed under the category (newest created first, then by id), archived
    // and deleted ones left out, as the sale sees them in the current shop.
    virtual QCoro::Task<std::vector<SaleProductEntity>> categoryProducts(QString categoryId) = 0;
    // Every sold line with its order's sale time, in order of the orders and then of their lines.
    virtual QCoro::Task<std::vector<SoldLine>> soldLines() = 0;
};

class CatalogCategoryDao;
class ProductDao;

// The product and category tables behind the favourites' tiles.
class FavouriteEntitiesImpl final : public FavouriteEntities {
public:
    FavouriteEntitiesImpl(ProductDao& products, CatalogCategoryDao& categories, OrderDao& orders, KeyValueStore& settings)
        : _products(products), _categories(categories), _orders(orders), _settings(settings) {}
    QCoro::Task<std::optional<SaleProductEntity>> liveProduct(QString productId) override;
    QCoro::Task<std::map<QString, SaleProductEntity>> liveProducts(std::vector<QString> productIds) override;
    QCoro::Task<std::optional<Category>> category(QString categoryId) override;
    QCoro::Task<std::map<QString, Category>> categories(std::vector<QString> categoryIds) override;
    QCoro::Task<std::map<QString, qint64>> countByCategories(std::set<QString> categoryIds) override;
    QCoro::Task<std::vector<Category>> searchCategories(QString query) override;
    QCoro::Task<std::vector<SaleProductEntity>> categoryProducts(QString categoryId) override;
    QCoro::Task<std::vector<SoldLine>> soldLines() override;

private:
    ProductDao& _products;
    CatalogCategoryDao& _categories;
    OrderDao& _orders;
    KeyValueStore& _settings;
};

}  // namespace marvo
