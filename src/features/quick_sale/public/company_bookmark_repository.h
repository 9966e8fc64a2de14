#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <set>
#include <vector>

#include "shared/domain/sale_product_entity.h"

namespace marvo {

// A category as a favourites tile shows it.
struct GroceryCategoryEntity {
    QString id;
    QString name;
    qint64 productCount = 0;
    std::optional<QString> image;
    bool operator==(const GroceryCategoryEntity&) const = default;
};

// One tile of the favourites grid: a product or a category.
struct GroceryFavorite {
    enum class Type { product, category };
    Type type = Type::product;
    std::optional<SaleProductEntity> product;
    std::optional<GroceryCategoryEntity> category;
    QString entityId;
    qint64 position = 0;
    // The back office's id of the favourite; none until it has it.
    std::optional<QString> bookmarkId;
    bool operator==(const GroceryFavorite&) const = default;
    // "product:<id>" or "category:<id>".
    [[nodiscard]] QString key() const;
};

enum class FavoritesSource { cache, remote };

// The company's quick-sale favourites, kept locally first and delivered to the back office.
// The four favourites operations run one after another, in call order; the category reads only
// read other stores and run at once.
class CompanyBookmarkRepository {
public:
    virtual ~CompanyBookmarkRepository() = default;
    virtual QCoro::Task<std::vector<GroceryFavorite>> getFavorites(FavoritesSource source = FavoritesSource::remote) = 0;
    virtual QCoro::Task<> addFavorite(QString productId, std::optional<QString> image, std::optional<QString> name) = 0;
    // The edited grid in order; `deletableKeys` are the keys of the tiles the edit started with.
    virtual QCoro::Task<> replaceFavorites(std::vector<GroceryFavorite> favorites, std::set<QString> deletableKeys) = 0;
    // Favourites the back office refused as unauthorised go back for delivery.
    virtual QCoro::Task<> retryFailed() = 0;

    // Live categories whose name contains the query, each with its number of visible products.
    virtual QCoro::Task<std::vector<GroceryCategoryEntity>> searchCategories(QString query) = 0;
    // The category's products, sold most recently (within 90 days) first, the others in the
    // catalogue's order; an empty list when they cannot be read.
    virtual QCoro::Task<std::vector<SaleProductEntity>> getCategoryProducts(QString categoryId) = 0;
    // Forgets the sale times behind that order (a sale was just completed).
    virtual void invalidateLastSoldCache() = 0;
};

}  // namespace marvo
