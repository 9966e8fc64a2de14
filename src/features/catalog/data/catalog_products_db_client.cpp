#include "features/catalog/data/catalog_products_db_client.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_index.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "features/catalog/data/catalog_stock_coverage.h"

namespace marvo {

namespace {

double real(const SqlValue& v) {
    if (const auto* i = std::get_if<qint64>(&v)) return double(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return 0;
}

qint64 whole(const SqlValue& v) {
    if (const auto* i = std::get_if<qint64>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return qint64(*d);
    return 0;
}

// The store's own orders; the other sorts are expressions over a product's rows.
std::optional<ProductCatalogOrder> storeOrderOf(const CatalogTableSorting& sort) {
    if (sort.direction == SortDirection::none) return ProductCatalogOrder::createdAt;
    switch (sort.column) {
        case CatalogSortColumn::none: return ProductCatalogOrder::createdAt;
        case CatalogSortColumn::name: return ProductCatalogOrder::name;
        case CatalogSortColumn::articule: return ProductCatalogOrder::sku;
        case CatalogSortColumn::barcode: return ProductCatalogOrder::barcode;
        case CatalogSortColumn::brand: return ProductCatalogOrder::brandName;
        default: return std::nullopt;
    }
}

// A product's sort key for the sorts the store has no column for: the whole stock, or the
// smallest price going up and the largest going down (a product without prices has 0).
QString orderExpressionOf(const CatalogTableSorting& sort) {
    const bool up = sort.direction == SortDirection::asc;
    const QString pick = up ? QStringLiteral("min") : QStringLiteral("max");
    switch (sort.column) {
        case CatalogSortColumn::quantity:
            return QStringLiteral("(select coalesce(sum(coalesce(q.total_measurement_value, 0)), 0) "
                                  "from product_shop_stocks q where q.product_id = p.id)");
        case CatalogSortColumn::supplyPrice:
            return QStringLiteral("(select coalesce(%1(coalesce(r.supply_price, 0)), 0) from product_shop_prices r "
                                  "where r.product_id = p.id)").arg(pick);
        case CatalogSortColumn::retailPrice:
            return QStringLiteral("(select coalesce(%1(coalesce(r.retail_price, 0)), 0) from product_shop_prices r "
                                  "where r.product_id = p.id)").arg(pick);
        case CatalogSortColumn::wholesalePrice:
            return QStringLiteral("(select coalesce(%1(coalesce(r.wholesale_price, 0)), 0) from product_shop_prices r "
                                  "where r.product_id = p.id)").arg(pick);
        case CatalogSortColumn::discountPrice:
            return QStringLiteral("(select coalesce(%1(coalesce(r.promo_price, 0)), 0) from product_shop_prices r "
                                  "where r.product_id = p.id)").arg(pick);
        default: return sortColumnOf(ProductCatalogOrder::createdAt);
    }
}

ProductCatalogQuery storeQueryOf(const CatalogDbRequest& request) {
    ProductCatalogQuery q;
    q.search = request.filter.query;
    q.stockShopIds = request.stockShopIds;
    q.currentShopId = request.currentShopId;
    const CatalogSearchFilter& f = request.filter;
    const auto range = [](const std::optional<CatalogPriceRange>& r) -> std::optional<ProductPriceRange> {
        if (!r) return std::nullopt;
        return ProductPriceRange{r->min, r->max};
    };
    q.priceShopIds = f.shopIds;
    q.supplyPrice = range(f.supplyPrice);
    q.retailPrice = range(f.retailPrice);
    q.wholesalePrice = range(f.wholesalePrice);
    q.brandIds = f.brandIds;
    q.categoryIds = f.categoryIds;
    q.supplierIds = f.supplierIds;
    q.skuIds = f.skus;
    q.measurementUnitIds = f.measurementUnitIds;
    if (f.showFreePrice != ShowFreePrice::all) q.showFreePrice = f.showFreePrice == ShowFreePrice::on;
    const auto order = storeOrderOf(request.filter.sort);
    q.order = order.value_or(ProductCatalogOrder::createdAt);
    q.descending = request.filter.sort.direction != SortDirection::asc;
    return q;
}

const QString stockExists = QStringLiteral(" and exists (select 1 from product_shop_stocks t where t.product_id = p.id and ");

// The tab's condition: the tab looks at every stock row of the product.
void appendTab(SearchSql& sql, ProductQuantityTab tab) {
    switch (tab) {
        case ProductQuantityTab::all: return;
        case ProductQuantityTab::active:
            sql.add(stockExists + QStringLiteral("coalesce(t.total_active_measurement_value, 0) > 0)"));
            return;
        case ProductQuantityTab::noneActive:
            sql.add(stockExists + QStringLiteral("coalesce(t.total_inactive_measurement_value, 0) > 0)"));
            return;
        case ProductQuantityTab::smallReminded:
            sql.add(stockExists + QStringLiteral("coalesce(t.small_left_measurement_value, 0) > 0 and "
                                                 "t.small_left_measurement_value >= coalesce(t.total_measurement_value, 0))"));
            return;
        case ProductQuantityTab::zero:
        case ProductQuantityTab::negative:
            sql.add(QStringLiteral(" and coalesce(p.product_type_id, '') = ?"));
            sql.bind(QString::fromLatin1(product_types::product));
            sql.add(stockExists + (tab == ProductQuantityTab::zero
                                       ? QStringLiteral("coalesce(t.total_active_measurement_value, 0) = 0)")
                                       : QStringLiteral("t.total_active_measurement_value < 0)")));
            return;
    }
}

QString jsonList(const std::vector<QString>& ids) {
    QJsonArray array;
    for (const auto& id : ids) array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The products in one of the asked delivery states.
void appendSync(SearchSql& sql, const std::optional<CatalogSyncSelection>& sync) {
    if (!sync) return;
    sql.add(QStringLiteral(" and (p.id in (select value from json_each(?))"));
    sql.bind(jsonList(sync->matchingIds));
    if (sync->confirmedOfflineMatch) {
        sql.add(QStringLiteral(" or (p.created_offline = 1 and p.server_confirmed_at_ms is not null"
                               " and p.id not in (select value from json_each(?)))"));
        sql.bind(jsonList(sync->queuedIds));
    }
    sql.add(QStringLiteral(")"));
}

// What the search finds (in the till's shop unless `anyShop`), in the asked delivery states.
SearchSql listedConditions(const CatalogDbRequest& request, bool anyShop = false) {
    ProductCatalogQuery q = storeQueryOf(request);
    if (anyShop) q.currentShopId.reset();
    SearchSql sql = ProductSearchDao::catalogConditions(q, true);
    appendSync(sql, request.sync);
    return sql;
}

// The tab, the label-scales tab and the delivery states are conditions the store's own query has
// not; neither has it the sorts by stock and prices.
bool narrowsBeyondTheStoreQuery(const CatalogDbRequest& request) {
    const CatalogSearchFilter& filter = request.filter;
    return filter.productQuantityTab != ProductQuantityTab::all || filter.isScalable || request.sync;
}

bool narrowsBeyondTheStore(const CatalogDbRequest& request) {
    return narrowsBeyondTheStoreQuery(request) || !storeOrderOf(request.filter.sort);
}

// The request less the shop conditions that narrow nothing: the till's shop, or one of the
// company's shops, that stocks every product.
CatalogDbRequest withoutCoveredShops(Sql& sql, CatalogDbRequest request) {
    const auto counts = catalog_stock_coverage::read(sql);
    if (!counts) return request;
    if (request.currentShopId && counts->stocksEveryProduct(*request.currentShopId)) request.currentShopId.reset();
    if (std::any_of(request.stockShopIds.begin(), request.stockShopIds.end(),
                    [&](const QString& shop) { return counts->stocksEveryProduct(shop); }))
        request.stockShopIds.clear();
    return request;
}

SearchSql keptConditions(const CatalogDbRequest& request) {
    SearchSql sql = listedConditions(request);
    appendTab(sql, request.filter.productQuantityTab);
    if (request.filter.isScalable) sql.add(QStringLiteral(" and p.is_scalable = 1"));
    return sql;
}

// The tab labels: stock of the products the search finds in any of the company's shops (the
// till's shop does not narrow them), counted over the stock rows of the chosen shops (of every shop
// when none is chosen).
void readTabFigures(Sql& sql, const CatalogDbRequest& request, CatalogStatistics& stats) {
    const SearchSql products = listedConditions(request, true);
    SearchSql statement{QStringLiteral(
        "select coalesce(sum(case when m.g and s.total_measurement_value > 0 then s.total_measurement_value end), 0),"
        " coalesce(sum(case when m.g and s.total_active_measurement_value > 0 then s.total_active_measurement_value end), 0),"
        " coalesce(sum(case when m.g and s.total_inactive_measurement_value > 0 then s.total_inactive_measurement_value end), 0),"
        " coalesce(sum(case when m.g and s.total_active_measurement_value < 0 then -s.total_active_measurement_value end), 0),"
        " count(distinct case when coalesce(s.small_left_measurement_value, 0) > 0 and"
        "   s.small_left_measurement_value >= coalesce(s.total_measurement_value, 0) then s.product_id end),"
        " count(distinct case when m.g and coalesce(s.total_active_measurement_value, 0) = 0 then s.product_id end),"
        " count(distinct case when m.sc then s.product_id end)"
        " from product_shop_stocks s join (select p.id as id, coalesce(p.product_type_id, '') = ? as g,"
        " coalesce(p.is_scalable, 0) = 1 as sc ")};
    statement.bind(QString::fromLatin1(product_types::product));
    statement.add(products.text + QStringLiteral(") m on m.id = s.product_id"));
    for (const auto& v : products.variables) statement.bind(v);
    if (!request.filter.shopIds.empty()) {
        statement.add(QStringLiteral(" where s.shop_id in (select value from json_each(?))"));
        statement.bind(jsonList(request.filter.shopIds));
    }
    Query q = sql.query(statement.text, statement.variables);
    if (!q.next()) return;
    stats.allQuantity = real(q.value(0));
    stats.activeQuantity = real(q.value(1));
    stats.inactiveQuantity = real(q.value(2));
    stats.negativeQuantity = real(q.value(3));
    stats.smallLeftProductsCount = whole(q.value(4));
    stats.zeroLeftProductsCount = whole(q.value(5));
    stats.scalableProductsCount = whole(q.value(6));
}

// The listed products' count and stock value (the value over the chosen shops, every shop when none
// is chosen; the units over every shop; a stock row without a price row of its shop adds nothing
// to the sums).
void readTotals(Sql& sql, const CatalogDbRequest& request, CatalogStatistics& stats) {
    const SearchSql listed = listedConditions(request);
    SearchSql statement{QStringLiteral(
        "select (select count(*) from m),"
        " coalesce(sum(case when m.g then coalesce(s.total_measurement_value, 0) end), 0),"
        " coalesce(sum(coalesce(s.total_measurement_value, 0) * coalesce(pr.retail_price, 0)), 0),"
        " coalesce(sum(coalesce(s.total_measurement_value, 0) * coalesce(pr.supply_price, 0)), 0)"
        " from m left join product_shop_stocks s on s.product_id = m.id"
        " left join product_shop_prices pr on pr.product_id = s.product_id and pr.shop_id = s.shop_id")};
    if (!request.filter.shopIds.empty()) {
        statement.add(QStringLiteral(" and pr.shop_id in (select value from json_each(?))"));
        statement.bind(jsonList(request.filter.shopIds));
    }
    SearchSql with{QStringLiteral("with m as (select p.id as id, coalesce(p.product_type_id, '') = ? as g ")};
    with.bind(QString::fromLatin1(product_types::product));
    with.add(listed.text + QStringLiteral(") "));
    for (const auto& v : listed.variables) with.bind(v);
    for (const auto& v : statement.variables) with.bind(v);
    Query q = sql.query(with.text + statement.text, with.variables);
    if (!q.next()) return;
    stats.totalCount = whole(q.value(0));
    stats.totalQuantity = real(q.value(1));
    stats.totalRetailPrice = real(q.value(2));
    stats.totalSupplyPrice = real(q.value(3));
}

std::optional<qint64> offsetOf(const CatalogSearchFilter& filter, qint64 count) {
    if (filter.limit <= 0) return 0;
    const qint64 offset = qint64(filter.limit) * (std::max(filter.page, 1) - 1);
    if (offset >= count) return std::nullopt;  // past the end: nothing to read
    return offset;
}

std::vector<ProductSnapshot> readPage(Sql& sql, const CatalogDbRequest& request, qint64 count, ProductSaleIndex* index) {
    const auto offset = offsetOf(request.filter, count);
    if (!offset) return {};
    const CatalogSearchFilter& f = request.filter;
    if (!narrowsBeyondTheStore(request)) {
        ProductCatalogQuery q = storeQueryOf(request);
        q.offset = *offset;
        if (f.limit > 0) q.limit = f.limit;
        return ProductSearchDao::searchCatalog(sql, q, index);
    }
    const SearchSql kept = keptConditions(request);
    const auto store = storeOrderOf(f.sort);
    const QString key = store ? sortColumnOf(*store) : orderExpressionOf(f.sort);
    const bool down = f.sort.direction != SortDirection::asc;
    SearchSql statement{QStringLiteral("select p.id ") + kept.text + QStringLiteral(" order by ") + key +
                            (down ? QStringLiteral(" desc, p.id") : QStringLiteral(" asc, p.id")),
                        kept.variables};
    if (f.limit > 0) {
        statement.add(QStringLiteral(" limit ? offset ?"));
        statement.bind(qint64(f.limit));
        statement.bind(*offset);
    }
    std::vector<QString> ids;
    Query q = sql.query(statement.text, statement.variables);
    while (q.next()) ids.push_back(sqlValueText(q.value(0)));
    return ProductDao::hydrateIds(sql, ids);
}

}  // namespace

CatalogProductsDbClient::CatalogProductsDbClient(MarvoSqliteDatabase& db, ProductSearchDao& search)
    : _db(db), _search(search) {}

CatalogDbPage CatalogProductsDbClient::read(Sql& sql, const CatalogDbRequest& asked, ProductSaleIndex* index) {
    product_search_index::ensure(sql);
    if (!sql.inTransaction()) catalog_stock_coverage::ensure(sql);
    if (index && !sql.inTransaction()) ProductSaleIndex::ensureLog(sql);
    // The counts of stock rows, the count and the page in one view of the store.
    return sql.readTransaction([&] {
        const CatalogDbRequest request = withoutCoveredShops(sql, asked);
        CatalogDbPage page;
        if (narrowsBeyondTheStoreQuery(request)) {
            const SearchSql kept = keptConditions(request);
            page.count = whole(sql.scalar(QStringLiteral("select count(*) ") + kept.text, kept.variables).value_or(SqlValue{}));
        } else {
            page.count = ProductSearchDao::countCatalog(sql, storeQueryOf(request), index);
        }
        page.products = readPage(sql, request, page.count, index);
        return page;
    });
}

CatalogStatistics CatalogProductsDbClient::readStatistics(Sql& sql, const CatalogDbRequest& asked) {
    return sql.readTransaction([&] {
        const CatalogDbRequest request = withoutCoveredShops(sql, asked);
        CatalogStatistics stats;
        readTabFigures(sql, request, stats);
        readTotals(sql, request, stats);
        return stats;
    });
}

QCoro::Task<CatalogDbPage> CatalogProductsDbClient::getProducts(CatalogDbRequest request) {
    auto index = _search.saleIndex();
    return _db.read([request, index](Sql& sql) { return read(sql, request, index.get()); });
}

QCoro::Task<CatalogStatistics> CatalogProductsDbClient::getStatistics(CatalogDbRequest request) {
    // The text index the statements narrow by and the stock-row counts are made on the first
    // connection (the second one only reads).
    auto preparing = _db.read([](Sql& sql) {
        product_search_index::ensure(sql);
        catalog_stock_coverage::ensure(sql);
    });
    co_await std::move(preparing);
    // A database in memory has no second connection onto the same rows.
    const QString& path = _db.path();
    const bool aside = !path.isEmpty() && !path.startsWith(u':') && !path.startsWith(QLatin1String("file:"));
    auto body = [request](Sql& sql) { return readStatistics(sql, request); };
    if (!aside) {
        auto reading = _db.read(body);
        CatalogStatistics stats = co_await std::move(reading);
        co_return stats;
    }
    auto reading = _db.readAside(body);
    CatalogStatistics stats = co_await std::move(reading);
    co_return stats;
}

}  // namespace marvo
