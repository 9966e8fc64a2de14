/*
 * Reads and writes the favourite rows of the current company, and looks up the products,
 * categories and sold lines behind them. The company and shop ids are read from the settings while
 * a call runs, so a change of either needs no new objects. The base class's liveProducts and
 * categories repeat the single lookup for each id, while FavouriteEntitiesImpl overrides both with
 * one DAO call. Maps keyed by id leave out what was not found, so callers must expect absent keys.
 */
#include "features/quick_sale/data/bookmark_local_data_source.h"

#include <QDateTime>

#include <stdexcept>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "shared/data/sale_helpers.h"
#include "core/services/key_value_store/key_value_store.h"

namespace marvo {

namespace {

QDateTime utcOf(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }
// An invalid time becomes 0. Going back, utcOf turns 0 into the start of 1970, which is a valid
// time and gives 0 again, so the round trip is stable.
qint64 msOf(const QDateTime& t) { return t.isValid() ? t.toMSecsSinceEpoch() : 0; }

}  // namespace

// A missing setting becomes an empty string, which getAll and saveAll both take to mean that no
// company is signed in.
QString BookmarkLocalDataSource::companyId() const { return _settings.get(QStringLiteral("companyId")).value_or(QString()); }

// The values are passed by position, so their order has to match BookmarkLocalModel's. The company
// id is dropped here, which is why toSnapshot needs it as an argument.
BookmarkLocalModel BookmarkLocalDataSource::toModel(const CompanyBookmarkSnapshot& s) {
    return BookmarkLocalModel{s.localId,     s.entityType, s.entityId,           s.position,
                              s.serverId,    s.entityName, s.entityImage,        s.syncStatus,
                              s.pendingOp,   msOf(s.updatedAt), msOf(s.serverUpdatedAt)};
}

CompanyBookmarkSnapshot BookmarkLocalDataSource::toSnapshot(const BookmarkLocalModel& r, const QString& companyId) {
    CompanyBookmarkSnapshot s;
    s.localId = r.localId;
    s.companyId = companyId;
    s.entityType = r.entityType;
    s.entityId = r.entityId;
    s.position = r.position;
    s.serverId = r.serverId;
    s.entityName = r.entityName;
    s.entityImage = r.entityImage;
    s.syncStatus = r.syncStatus;
    s.pendingOp = r.pendingOp;
    s.updatedAt = utcOf(r.updatedAtMs);
    s.serverUpdatedAt = utcOf(r.serverUpdatedAtMs);
    return s;
}

QCoro::Task<std::vector<BookmarkLocalModel>> BookmarkLocalDataSource::getAll() {
    const QString company = companyId();
    if (company.isEmpty()) co_return std::vector<BookmarkLocalModel>{};
    auto reading = _dao.getForCompany(company);
    const auto snapshots = co_await std::move(reading);
    std::vector<BookmarkLocalModel> rows;
    rows.reserve(snapshots.size());
    for (const auto& s : snapshots) rows.push_back(toModel(s));
    co_return rows;
}

QCoro::Task<> BookmarkLocalDataSource::saveAll(std::vector<BookmarkLocalModel> rows) {
    const QString company = companyId();
    // A write that has nowhere to go is a failure, never a quiet success.
    if (company.isEmpty()) throw std::runtime_error("favourites: no signed-in company to store them for");
    std::vector<CompanyBookmarkSnapshot> snapshots;
    snapshots.reserve(rows.size());
    for (const auto& r : rows) snapshots.push_back(toSnapshot(r, company));
    // The rows handed over replace the company's whole set, so callers must pass the full list and
    // not just the changed rows.
    auto writing = _replace(company, std::move(snapshots));
    co_await std::move(writing);
}

QCoro::Task<std::optional<SaleProductEntity>> FavouriteEntitiesImpl::liveProduct(QString productId) {
    auto reading = _products.get(productId);
    const auto product = co_await std::move(reading);
    // An unset flag counts as false, so a product with neither flag stored is live.
    if (!product || product->product().isArchived.value_or(false) || product->product().deleted.value_or(false))
        co_return std::nullopt;
    co_return SaleHelpers::parseFromProduct(*product, _settings.get(QStringLiteral("currentShopId")));
}

QCoro::Task<std::map<QString, SaleProductEntity>> FavouriteEntities::liveProducts(std::vector<QString> productIds) {
    std::map<QString, SaleProductEntity> out;
    for (const auto& id : productIds) {
        // Ids are looked up one after another. A repeated id is read again, but emplace keeps the
        // first result.
        auto finding = liveProduct(id);
        auto product = co_await std::move(finding);
        if (product) out.emplace(id, std::move(*product));
    }
    co_return out;
}

QCoro::Task<std::map<QString, SaleProductEntity>> FavouriteEntitiesImpl::liveProducts(std::vector<QString> productIds) {
    auto reading = _products.getAll(std::move(productIds));
    const auto products = co_await std::move(reading);
    // Read once for the batch, so its products are all parsed for the same shop.
    const auto shop = _settings.get(QStringLiteral("currentShopId"));
    std::map<QString, SaleProductEntity> out;
    for (const auto& p : products) {
        // The same test as in liveProduct, so the single and the bulk lookup agree on what is
        // live.
        if (p.product().isArchived.value_or(false) || p.product().deleted.value_or(false)) continue;
        out.emplace(p.product().id, SaleHelpers::parseFromProduct(p, shop));
    }
    co_return out;
}

QCoro::Task<std::optional<FavouriteEntities::Category>> FavouriteEntitiesImpl::category(QString categoryId) {
    auto reading = _categories.find(categoryId);
    const auto found = co_await std::move(reading);
    if (!found) co_return std::nullopt;
    // A deletion time above 0 marks the category as deleted, while unset and 0 both mean live. A
    // deleted category is still returned with its flag set, so an empty result means that it is
    // not stored at all.
    co_return Category{found->id, found->name, found->deletedAt.value_or(0) > 0};
}

QCoro::Task<std::map<QString, FavouriteEntities::Category>> FavouriteEntities::categories(std::vector<QString> categoryIds) {
    std::map<QString, Category> out;
    for (const auto& id : categoryIds) {
        auto finding = category(id);
        auto found = co_await std::move(finding);
        if (found) out.emplace(id, std::move(*found));
    }
    co_return out;
}

QCoro::Task<std::map<QString, FavouriteEntities::Category>> FavouriteEntitiesImpl::categories(std::vector<QString> categoryIds) {
    auto reading = _categories.findAll(std::move(categoryIds));
    const auto found = co_await std::move(reading);
    std::map<QString, Category> out;
    for (const auto& c : found) out.emplace(c.id, Category{c.id, c.name, c.deletedAt.value_or(0) > 0});
    co_return out;
}

QCoro::Task<std::map<QString, qint64>> FavouriteEntitiesImpl::countByCategories(std::set<QString> categoryIds) {
    QSet<QString> ids;
    // The DAO takes a QSet, hence the copy.
    for (const auto& id : categoryIds) ids.insert(id);
    auto counting = _products.countByCategories(std::move(ids));
    co_return co_await std::move(counting);
}

QCoro::Task<std::vector<FavouriteEntities::Category>> FavouriteEntitiesImpl::searchCategories(QString query) {
    auto searching = _categories.search(query);
    const auto found = co_await std::move(searching);
    std::vector<Category> out;
    out.reserve(found.size());
    for (const auto& c : found) out.push_back(Category{c.id, c.name, c.deletedAt.value_or(0) > 0});
    co_return out;
}

QCoro::Task<std::vector<SaleProductEntity>> FavouriteEntitiesImpl::categoryProducts(QString categoryId) {
    auto reading = _products.getCategoryProducts(categoryId);
    const auto products = co_await std::move(reading);
    const auto shop = _settings.get(QStringLiteral("currentShopId"));
    std::vector<SaleProductEntity> out;
    out.reserve(products.size());
    for (const auto& p : products) {
        // Skipped products leave no gap, and the others keep the order in which the DAO returned
        // them.
        if (p.product().isArchived.value_or(false) || p.product().deleted.value_or(false)) continue;
        out.push_back(SaleHelpers::parseFromProduct(p, shop));
    }
    co_return out;
}

// Hands on the DAO's task without being a coroutine itself, so its result or error reaches the
// caller on awaiting it.
QCoro::Task<std::vector<SoldLine>> FavouriteEntitiesImpl::soldLines() { return _orders.getSoldLines(); }

}  // namespace marvo
