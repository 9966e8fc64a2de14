#include "features/catalog/data/catalog_products_db_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/async/single_flight.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_index.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/unsynced_write.h"
#include "features/catalog/data/catalog_kept_columns.h"
#include "features/catalog/data/catalog_kept_sums.h"
#include "features/catalog/data/catalog_sql_numbers.h"
#include "features/catalog/data/catalog_stock_coverage.h"

namespace marvo {

namespace {

using catalog_sql::real;
using catalog_sql::whole;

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

// The products of the request's candidates: every other condition is tested on them alone.
void appendCandidates(SearchSql& sql, const CatalogDbRequest& request) {
    if (!request.candidates) return;
    sql.add(QStringLiteral(" and p.rowid in (select value from json_each(?))"));
    sql.bind(jsonRowList(*request.candidates));
}

// What the search finds (in the till's shop unless `anyShop`), in the asked delivery states.
SearchSql listedConditions(const CatalogDbRequest& request, bool anyShop = false) {
    ProductCatalogQuery q = storeQueryOf(request);
    if (anyShop) q.currentShopId.reset();
    SearchSql sql = ProductSearchDao::catalogConditions(q, true);
    appendSync(sql, request.sync);
    appendCandidates(sql, request);
    return sql;
}

// Up to this many products a condition's products are read from its index, a few milliseconds per
// ten thousand; a condition that more products meet is left to the walk in the page's order,
// which fills a page at once. (Price ranges have no index: one on each price would be updated by
// every price row a sync writes, which doubled a server page's write at a million products; the
// filter's columns in memory answer them.)
// A condition on the products' own columns (a brand, a unit) has its index read by the planner
// itself: the count from the index alone, the page walking the page's order; a few products only
// (SKUs) are worth reading as candidates.
constexpr qint64 candidateProducts = 20000;
constexpr qint64 candidateOwnRows = 2000;

// One condition of the filter that an index answers: how many index rows it reads (`counted`,
// stopping past the bound given as its last variable) and the rows of the products it allows
// (`rows`, a product more than once when several of its index rows meet it).
struct IndexedCondition {
    SearchSql counted;
    SearchSql rows;
    qint64 bound = candidateProducts;
};

// "<column> in (...)" over `values`, as SQL and its variables.
SearchSql inList(const QString& column, const std::vector<QString>& values) {
    SearchSql sql{column + QStringLiteral(" in (select value from json_each(?))")};
    sql.bind(jsonList(values));
    return sql;
}

// The products of `where` through `index` (the planner's choice when empty: the primary key's).
IndexedCondition overProducts(const QString& index, const SearchSql& where) {
    IndexedCondition c;
    const QString from = QStringLiteral(" from products") + (index.isEmpty() ? QString() : QStringLiteral(" indexed by ") + index) +
                         QStringLiteral(" where ") + where.text;
    c.counted = SearchSql{QStringLiteral("select count(*) from (select 1") + from + QStringLiteral(" limit ?)"), where.variables};
    c.rows = SearchSql{QStringLiteral("select rowid") + from, where.variables};
    c.bound = candidateOwnRows;
    return c;
}

// The products of a link table's rows (`table` aliased `l`, its own index on the linked column).
IndexedCondition overLinks(const QString& table, const QString& index, const SearchSql& where) {
    IndexedCondition c;
    const QString from = QStringLiteral(" from ") + table + QStringLiteral(" l indexed by ") + index + QStringLiteral(" where ") + where.text;
    c.counted = SearchSql{QStringLiteral("select count(*) from (select 1") + from + QStringLiteral(" limit ?)"), where.variables};
    c.rows = SearchSql{QStringLiteral("select p.rowid from ") + table + QStringLiteral(" l indexed by ") + index +
                           QStringLiteral(" cross join products p on p.id = l.product_id where ") + where.text,
                       where.variables};
    return c;
}

// The filter's conditions that an index answers.
std::vector<IndexedCondition> indexedConditionsOf(const CatalogDbRequest& request) {
    const CatalogSearchFilter& f = request.filter;
    std::vector<IndexedCondition> out;
    if (!f.skus.empty()) out.push_back(overProducts(QStringLiteral("product_sku"), inList(QStringLiteral("sku"), f.skus)));
    if (!f.brandIds.empty())
        out.push_back(overProducts(QStringLiteral("product_brand_id"), inList(QStringLiteral("brand_id"), f.brandIds)));
    // (An empty unit is also a product without one, which the unit's index holds apart.)
    if (!f.measurementUnitIds.empty() && std::find(f.measurementUnitIds.begin(), f.measurementUnitIds.end(), QString()) ==
                                             f.measurementUnitIds.end())
        out.push_back(overProducts(QStringLiteral("product_measurement_unit_id"),
                                   inList(QStringLiteral("measurement_unit_id"), f.measurementUnitIds)));
    if (!f.categoryIds.empty())
        out.push_back(overLinks(QStringLiteral("product_category_link"), QStringLiteral("product_category_link_category"),
                                inList(QStringLiteral("l.category_id"), f.categoryIds)));
    if (!f.supplierIds.empty())
        out.push_back(overLinks(QStringLiteral("product_suppliers"), QStringLiteral("product_supplier_supplier"),
                                inList(QStringLiteral("l.supplier_id"), f.supplierIds)));
    // The delivery states asked for, when they are those the outbound queue names alone.
    if (request.sync && !request.sync->confirmedOfflineMatch)
        out.push_back(overProducts(QString(), inList(QStringLiteral("id"), request.sync->matchingIds)));
    return out;
}

// The request with the products of its narrowest indexed condition as its candidates, when that
// condition allows few.
CatalogDbRequest withCandidates(Sql& sql, CatalogDbRequest request) {
    if (request.candidates) return request;
    std::vector<IndexedCondition> conditions = indexedConditionsOf(request);
    const IndexedCondition* narrowest = nullptr;
    double share = 2;  // of its bound
    for (IndexedCondition& c : conditions) {
        c.counted.bind(c.bound + 1);
        const auto rows = sql.scalar(c.counted.text, c.counted.variables);
        if (!rows || whole(*rows) > c.bound) continue;
        if (const double s = double(whole(*rows)) / double(c.bound); s < share) {
            share = s;
            narrowest = &c;
        }
    }
    if (!narrowest) return request;
    std::vector<qint64> rows;
    Query q = sql.query(narrowest->rows.text, narrowest->rows.variables);
    while (q.next()) rows.push_back(whole(q.value(0)));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    request.candidates = std::move(rows);
    return request;
}

// The tab, the label-scales tab and the delivery states are conditions the store's own query has
// not; neither has it the sorts by stock and prices.
bool narrowsBeyondTheStoreQuery(const CatalogDbRequest& request) {
    const CatalogSearchFilter& filter = request.filter;
    return filter.productQuantityTab != ProductQuantityTab::all || filter.isScalable || request.sync || request.candidates;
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

// What the kept row of a product a shop lacks adds to the tab counts and the totals.
struct Lacked {
    qint64 row = 0;  // the product's
    bool scalable = false;
    bool active = false;
    bool inactive = false;
    bool smallLeft = false;
    bool zero = false;      // goods only
    bool negative = false;  // goods only
    double quantity = 0;    // goods only
    double retailValue = 0;
    double supplyValue = 0;
    [[nodiscard]] bool inTab(ProductQuantityTab tab) const {
        switch (tab) {
            case ProductQuantityTab::all: return true;
            case ProductQuantityTab::active: return active;
            case ProductQuantityTab::noneActive: return inactive;
            case ProductQuantityTab::smallReminded: return smallLeft;
            case ProductQuantityTab::zero: return zero;
            case ProductQuantityTab::negative: return negative;
        }
        return false;
    }
};

// A till's shop that lacks the stock rows of some products. A product with a stock row in as many
// shops as hold any stock row has one in every shop (a stock row is unique per product and shop),
// so the shop's condition need only look at the products with fewer (`k.shop_rows` below
// `shops`), which the kept rows' index finds. The visible products the shop lacks are read once
// for each state of the kept rows (after a catch-up, only the products it worked out again are
// looked at again), and the tab counts and totals of every product less theirs are the shop's.
struct PartlyStockedShop {
    QString id;
    qint64 shops = 0;  // the shops that hold stock rows, the till's among them
    std::shared_ptr<const std::vector<Lacked>> lacked;  // by row
    // The products of the tab (weighed ones only when asked) the shop lacks.
    [[nodiscard]] qint64 lackedIn(ProductQuantityTab tab, bool weighedOnly) const {
        return qint64(std::count_if(lacked->begin(), lacked->end(),
                                    [&](const Lacked& l) { return l.inTab(tab) && (!weighedOnly || l.scalable); }));
    }
};

// The products a shop lacks, as kept rows `k` (and their products `p`).
SearchSql lackedBy(const QString& shop, qint64 shops) {
    return SearchSql{QStringLiteral("from catalog_product_sums k indexed by catalog_product_sums_shop_rows cross join products p"
                                    " on p.rowid = k.rowid where k.shop_rows < ? and k.visible and not exists (select 1 from"
                                    " product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)"),
                     {shops, shop}};
}

// The same among the products of `rows` alone.
SearchSql lackedAmong(const std::vector<qint64>& rows, const QString& shop, qint64 shops) {
    return SearchSql{QStringLiteral("from json_each(?) j cross join catalog_product_sums k on k.rowid = j.value cross join products p"
                                    " on p.rowid = k.rowid where k.shop_rows < ? and k.visible and not exists (select 1 from"
                                    " product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)"),
                     {jsonRowList(rows), shops, shop}};
}

// The lacked products `from` finds, by row.
std::vector<Lacked> lackedOf(Sql& sql, const SearchSql& from) {
    std::vector<Lacked> lacked;
    Query q = sql.query(QStringLiteral("select k.rowid, k.scalable, k.active > 0, k.inactive > 0, k.small_rows > 0,"
                                       " k.goods and k.zero_rows > 0, k.goods and k.below_zero > 0, k.goods * k.quantity,"
                                       " k.retail_value, k.supply_value ") +
                            from.text,
                        from.variables);
    while (q.next()) {
        Lacked l;
        l.row = whole(q.value(0));
        l.scalable = whole(q.value(1)) != 0;
        l.active = whole(q.value(2)) != 0;
        l.inactive = whole(q.value(3)) != 0;
        l.smallLeft = whole(q.value(4)) != 0;
        l.zero = whole(q.value(5)) != 0;
        l.negative = whole(q.value(6)) != 0;
        l.quantity = real(q.value(7));
        l.retailValue = real(q.value(8));
        l.supplyValue = real(q.value(9));
        lacked.push_back(l);
    }
    std::sort(lacked.begin(), lacked.end(), [](const Lacked& a, const Lacked& b) { return a.row < b.row; });
    return lacked;
}

// The lacked products read last, by shop, number of shops and state of the kept rows (both
// connections read through it). A read at another state of the same shop is brought up to this
// one from the products caught up between them, when this process caught up each of them.
class LackedReads {
public:
    std::shared_ptr<const std::vector<Lacked>> of(Sql& sql, const QString& shop, qint64 shops, qint64 state) {
        std::vector<Read> earlier;
        {
            const std::lock_guard lock(_mutex);
            for (const auto& r : _reads) {
                if (r.shop == shop && r.shops == shops && r.state == state) return r.lacked;
                if (r.shop == shop && r.shops == shops) earlier.push_back(r);
            }
        }
        std::shared_ptr<const std::vector<Lacked>> lacked;
        for (const Read& r : earlier) {
            // Looking the caught-up products up one by one costs about what the whole read does
            // once they are as many as the products the shop lacks.
            const auto changed = catalog_kept_sums::caughtUpBetween(sql, r.state, state, std::max<std::size_t>(64, r.lacked->size()));
            if (!changed) continue;
            lacked = std::make_shared<const std::vector<Lacked>>(broughtUp(sql, *r.lacked, *changed, shop, shops));
            break;
        }
        if (!lacked) lacked = std::make_shared<const std::vector<Lacked>>(lackedOf(sql, lackedBy(shop, shops)));
        const std::lock_guard lock(_mutex);
        _reads.push_front({shop, shops, state, lacked});
        if (_reads.size() > 4) _reads.pop_back();
        return lacked;
    }

private:
    struct Read {
        QString shop;
        qint64 shops = 0;
        qint64 state = 0;
        std::shared_ptr<const std::vector<Lacked>> lacked;
    };
    // `earlier` less the products of `changed` (sorted), with those of them the shop lacks now.
    static std::vector<Lacked> broughtUp(Sql& sql, const std::vector<Lacked>& earlier, const std::vector<qint64>& changed,
                                         const QString& shop, qint64 shops) {
        if (changed.empty()) return earlier;
        std::vector<Lacked> now = lackedOf(sql, lackedAmong(changed, shop, shops));
        std::vector<Lacked> kept;
        kept.reserve(earlier.size() + now.size());
        for (const Lacked& l : earlier)
            if (!std::binary_search(changed.begin(), changed.end(), l.row)) kept.push_back(l);
        std::vector<Lacked> merged;
        merged.reserve(kept.size() + now.size());
        std::merge(kept.begin(), kept.end(), now.begin(), now.end(), std::back_inserter(merged),
                   [](const Lacked& a, const Lacked& b) { return a.row < b.row; });
        return merged;
    }
    std::mutex _mutex;
    std::deque<Read> _reads;
};

LackedReads& lackedReads() {
    static LackedReads reads;
    return reads;
}

// The till's shop of `request` as above, when the kept rows are caught up (they decide which
// products are looked at), the shop lacks few products (at most an eighth of them, or 10,000, by
// the stock-row counts) and no other shop condition is asked; none otherwise.
std::optional<PartlyStockedShop> partlyStockedShopOf(Sql& sql, const CatalogDbRequest& request) {
    if (!request.currentShopId || request.currentShopId->isEmpty() || !request.stockShopIds.empty()) return std::nullopt;
    const auto noted = sql.scalar(QStringLiteral("select exists (select 1 from catalog_sums_dirty)"));
    if (!noted || whole(*noted) != 0) return std::nullopt;
    const auto counts = catalog_stock_coverage::read(sql);
    const auto totals = catalog_kept_sums::readTotals(sql);
    if (!counts || !totals) return std::nullopt;
    // The counts may be short, never over: the shop lacks at most this many products.
    const qint64 lacking = counts->products - counts->stockRowsByShop.value(*request.currentShopId, 0);
    if (lacking > std::max<qint64>(10000, counts->products / 8)) return std::nullopt;
    // The shops one after the other along the stock rows' shop index (a step each).
    PartlyStockedShop shop{*request.currentShopId, 0, {}};
    bool among = false;
    std::optional<QString> last;
    for (;;) {
        const auto next =
            last ? sql.scalar(QStringLiteral("select shop_id from product_shop_stocks where shop_id > ? order by shop_id limit 1"),
                              {*last})
                 : sql.scalar(QStringLiteral(
                       "select shop_id from product_shop_stocks where shop_id is not null order by shop_id limit 1"));
        if (!next || isNull(*next)) break;
        last = sqlValueText(*next);
        ++shop.shops;
        among = among || *last == shop.id;
    }
    // A shop without any stock row lists nothing: the plain condition says so.
    if (!among) return std::nullopt;
    shop.lacked = lackedReads().of(sql, shop.id, shop.shops, totals->state);
    return shop;
}

// The shop's condition over the product `p` and its kept row `k`.
void appendStockedIn(SearchSql& sql, const PartlyStockedShop& shop) {
    sql.add(QStringLiteral(" and (k.shop_rows >= ? or exists (select 1 from product_shop_stocks s where s.product_id = p.id"
                           " and s.shop_id = ?))"));
    sql.bind(shop.shops);
    sql.bind(shop.id);
}

// "from products p" as the store's conditions begin.
constexpr int productsFrom = 15;

// The listed products joined to their kept rows `k`: in no set order (the planner's choice), in
// the order of a kept sort key's index, or in creation order, so that a page read in order stops
// once it is full.
enum class Walk { any, keyIndex, createdAt };
SearchSql withKept(SearchSql conditions, Walk walk, const QString& index = {}) {
    QString from;
    switch (walk) {
        case Walk::any: from = QStringLiteral("from products p join catalog_product_sums k on k.rowid = p.rowid"); break;
        case Walk::keyIndex:
            from = QStringLiteral("from catalog_product_sums k indexed by ") + index +
                   QStringLiteral(" cross join products p on p.rowid = k.rowid");
            break;
        case Walk::createdAt:
            from = QStringLiteral("from products p indexed by product_created_at cross join catalog_product_sums k"
                                  " on k.rowid = p.rowid");
            break;
    }
    conditions.text.replace(0, productsFrom, from);
    return conditions;
}

// The listed products of the tab and of the label-scales tab, over `p` and their kept rows `k`
// (stocked in `shop` when given, which the request then leaves out).
SearchSql keptConditions(const CatalogDbRequest& request, Walk walk, const QString& index = {},
                         const std::optional<PartlyStockedShop>& shop = std::nullopt) {
    SearchSql sql = withKept(listedConditions(request), walk, index);
    if (shop) appendStockedIn(sql, *shop);
    sql.add(catalog_kept_sums::tabCondition(request.filter.productQuantityTab));
    if (request.filter.isScalable) sql.add(QStringLiteral(" and p.is_scalable = 1"));
    return sql;
}

bool rangeApplies(const std::optional<ProductPriceRange>& range) { return range && (range->minPrice || range->maxPrice); }

// Whether the store's query lists every visible product (so that the kept totals answer for it).
bool listsEveryProduct(const ProductCatalogQuery& q) {
    return q.search.isEmpty() && q.stockShopIds.empty() && (!q.currentShopId || q.currentShopId->isEmpty()) &&
           !rangeApplies(q.supplyPrice) && !rangeApplies(q.retailPrice) && !rangeApplies(q.wholesalePrice) &&
           q.brandIds.empty() && q.categoryIds.empty() && q.supplierIds.empty() && q.skuIds.empty() &&
           q.measurementUnitIds.empty() && !q.showFreePrice && !q.scalableOnly &&
           (!q.lineInImportId || q.lineInImportId->isEmpty()) && q.excludedProductTypeIds.empty();
}

bool listsEveryProduct(const CatalogDbRequest& request, bool anyShop = false) {
    ProductCatalogQuery q = storeQueryOf(request);
    if (anyShop) q.currentShopId.reset();
    return !request.sync && !request.candidates && listsEveryProduct(q);
}

// The tab figures that columns 0-6 of `q` hold, as both tab-figure reads select them.
void takeTabFigures(const Query& q, CatalogStatistics& stats) {
    stats.allQuantity = real(q.value(0));
    stats.activeQuantity = real(q.value(1));
    stats.inactiveQuantity = real(q.value(2));
    stats.negativeQuantity = real(q.value(3));
    stats.smallLeftProductsCount = whole(q.value(4));
    stats.zeroLeftProductsCount = whole(q.value(5));
    stats.scalableProductsCount = whole(q.value(6));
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
    takeTabFigures(q, stats);
}

// The same figures from the products' kept rows, when no shop is chosen (each kept row sums all
// of its product's stock rows).
constexpr const char* keptTabColumns =
    "select coalesce(sum(k.goods * k.positive), 0), coalesce(sum(k.goods * k.active), 0),"
    " coalesce(sum(k.goods * k.inactive), 0), coalesce(sum(k.goods * k.below_zero), 0),"
    " count(case when k.small_rows > 0 then 1 end), count(case when k.goods and k.zero_rows > 0 then 1 end),"
    " count(case when k.scalable and k.stock_rows > 0 then 1 end) ";

void readKeptTabFigures(Sql& sql, const CatalogDbRequest& request, CatalogStatistics& stats) {
    const SearchSql products = withKept(listedConditions(request, true), Walk::any);
    Query q = sql.query(QLatin1String(keptTabColumns) + products.text, products.variables);
    if (!q.next()) return;
    takeTabFigures(q, stats);
}

// The tab figures and the totals in one pass, when the till's shop narrows nothing (the listed
// products are then those the tab figures count).
void readKeptFigures(Sql& sql, const CatalogDbRequest& request, CatalogStatistics& stats) {
    const SearchSql products = withKept(listedConditions(request), Walk::any);
    Query q = sql.query(QLatin1String(keptTabColumns) +
                            QStringLiteral(", count(*), coalesce(sum(k.goods * k.quantity), 0), coalesce(sum(k.retail_value), 0),"
                                           " coalesce(sum(k.supply_value), 0) ") +
                            products.text,
                        products.variables);
    if (!q.next()) return;
    takeTabFigures(q, stats);
    stats.totalCount = whole(q.value(7));
    stats.totalQuantity = real(q.value(8));
    stats.totalRetailPrice = real(q.value(9));
    stats.totalSupplyPrice = real(q.value(10));
}

constexpr const char* keptTotalsColumns =
    "select count(*), coalesce(sum(k.goods * k.quantity), 0), coalesce(sum(k.retail_value), 0),"
    " coalesce(sum(k.supply_value), 0) ";

void readKeptTotals(Sql& sql, const CatalogDbRequest& request, CatalogStatistics& stats,
                    const std::optional<PartlyStockedShop>& shop = std::nullopt) {
    SearchSql listed = withKept(listedConditions(request), Walk::any);
    if (shop) appendStockedIn(listed, *shop);
    Query q = sql.query(QLatin1String(keptTotalsColumns) + listed.text, listed.variables);
    if (!q.next()) return;
    stats.totalCount = whole(q.value(0));
    stats.totalQuantity = real(q.value(1));
    stats.totalRetailPrice = real(q.value(2));
    stats.totalSupplyPrice = real(q.value(3));
}

// The totals of every visible product (`every`, the kept ones) less those of the products the
// shop lacks.
void totalsLessLacked(const CatalogStatistics& every, const PartlyStockedShop& shop, CatalogStatistics& stats) {
    stats.totalCount = every.totalCount - qint64(shop.lacked->size());
    stats.totalQuantity = every.totalQuantity;
    stats.totalRetailPrice = every.totalRetailPrice;
    stats.totalSupplyPrice = every.totalSupplyPrice;
    for (const Lacked& l : *shop.lacked) {
        stats.totalQuantity -= l.quantity;
        stats.totalRetailPrice -= l.retailValue;
        stats.totalSupplyPrice -= l.supplyValue;
    }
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

// The page's rows of a statement (every row when the filter sets no page size).
void limitToPage(SearchSql& statement, const CatalogSearchFilter& filter, qint64 offset) {
    if (filter.limit <= 0) return;
    statement.add(QStringLiteral(" limit ? offset ?"));
    statement.bind(qint64(filter.limit));
    statement.bind(offset);
}

// The rows in their table's order: looked up so, the kept rows are read page after page rather
// than at random (several times faster for tens of thousands of them).
std::vector<qint64> inRowOrder(std::vector<qint64> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The kept rows `k` of the products the index found (`j.key` their place in `matches`), less those
// the tab and the label-scales tab leave out.
SearchSql matchedKept(const CatalogDbRequest& request, const std::vector<qint64>& matches) {
    SearchSql sql{QStringLiteral("from json_each(?) j cross join catalog_product_sums k on k.rowid = j.value where 1"),
                  {jsonRowList(matches)}};
    sql.add(catalog_kept_sums::tabCondition(request.filter.productQuantityTab));
    if (request.filter.isScalable) sql.add(QStringLiteral(" and k.scalable"));
    return sql;
}

// The products' ids of `rows`, in that order, and their snapshots (none for a read of the rows
// alone, which takes the rows).
std::vector<ProductSnapshot> productsOfRows(Sql& sql, const CatalogDbRequest& request, const std::vector<qint64>& rows) {
    if (request.rowsInto) {
        *request.rowsInto = rows;
        return {};
    }
    if (rows.empty()) return {};
    std::vector<QString> ids;
    Query named = sql.query(QStringLiteral("select p.id from json_each(?) j join products p on p.rowid = j.value order by j.key"),
                            {jsonRowList(rows)});
    while (named.next()) ids.push_back(sqlValueText(named.value(0)));
    return ProductDao::hydrateIds(sql, ids);
}

// The count and the page of the products the index found. Sorted by a kept key, every match is
// visited once, in the table's order, and the page picked from them here; in the index's own
// order the page's read stops once it is full.
CatalogDbPage readMatched(Sql& sql, const CatalogDbRequest& request, const std::vector<qint64>& matches) {
    const CatalogSearchFilter& f = request.filter;
    CatalogDbPage page;
    if (const auto key = catalog_kept_sums::sortKeyOf(f.sort)) {
        const SearchSql kept = matchedKept(request, inRowOrder(matches));
        std::vector<std::pair<double, qint64>> keyed;
        Query q = sql.query(QStringLiteral("select ") + key->column + QStringLiteral(", k.rowid ") + kept.text, kept.variables);
        while (q.next()) keyed.emplace_back(real(q.value(0)), whole(q.value(1)));
        page.count = qint64(keyed.size());
        const auto offset = offsetOf(f, page.count);
        if (!offset) return page;
        const auto end = f.limit > 0 ? std::min<qint64>(page.count, *offset + f.limit) : page.count;
        // Ties by the row, the other way round going down, as the key's index holds them.
        const auto before = [down = f.sort.direction != SortDirection::asc](const auto& a, const auto& b) {
            return down ? b < a : a < b;
        };
        std::partial_sort(keyed.begin(), keyed.begin() + end, keyed.end(), before);
        std::vector<qint64> rows;
        for (qint64 i = *offset; i < end; ++i) rows.push_back(keyed[std::size_t(i)].second);
        page.products = productsOfRows(sql, request, rows);
        return page;
    }
    const SearchSql counted = matchedKept(request, inRowOrder(matches));
    page.count = whole(sql.scalar(QStringLiteral("select count(*) ") + counted.text, counted.variables).value_or(SqlValue{}));
    const auto offset = offsetOf(f, page.count);
    if (!offset) return page;
    SearchSql statement = matchedKept(request, matches);
    statement.text = QStringLiteral("select k.rowid ") + statement.text + QStringLiteral(" order by j.key");
    limitToPage(statement, f, *offset);
    std::vector<qint64> rows;
    Query q = sql.query(statement.text, statement.variables);
    while (q.next()) rows.push_back(whole(q.value(0)));
    page.products = productsOfRows(sql, request, rows);
    return page;
}

// The same from the copy of the kept rows in memory: the matches the tab keeps, in the index's
// order or partly sorted by the kept key, with ties by the row as above.
CatalogDbPage readMatchedInMemory(Sql& sql, const CatalogDbRequest& request, const std::vector<qint64>& matches,
                                  CatalogKeptColumns& kept) {
    const CatalogSearchFilter& f = request.filter;
    const auto key = catalog_kept_sums::sortKeyOf(f.sort);
    const QString column = key ? key->column.section(u'.', 1) : QString();  // "k.retail_min": "retail_min"
    kept.follow(sql, false, column);
    std::vector<qint64> rows = kept.inTab(matches, f.productQuantityTab, f.isScalable);
    CatalogDbPage page;
    page.count = qint64(rows.size());
    const auto offset = offsetOf(f, page.count);
    if (!offset) return page;
    const qint64 end = f.limit > 0 ? std::min<qint64>(page.count, *offset + f.limit) : page.count;
    std::vector<qint64> shown;
    if (key) {
        shown = kept.sortedPage(std::move(rows), column, f.sort.direction != SortDirection::asc, std::size_t(*offset),
                                std::size_t(end));
    } else if (*offset < end) {
        shown.assign(rows.begin() + *offset, rows.begin() + end);
    }
    page.products = productsOfRows(sql, request, shown);
    return page;
}

void readMatchedStatistics(Sql& sql, const std::vector<qint64>& matches, CatalogStatistics& stats) {
    Query q = sql.query(
        QStringLiteral("select count(*), coalesce(sum(k.goods * k.positive), 0), coalesce(sum(k.goods * k.active), 0),"
                       " coalesce(sum(k.goods * k.inactive), 0), coalesce(sum(k.goods * k.below_zero), 0),"
                       " count(case when k.small_rows > 0 then 1 end), count(case when k.goods and k.zero_rows > 0 then 1 end),"
                       " count(case when k.scalable and k.stock_rows > 0 then 1 end), coalesce(sum(k.goods * k.quantity), 0),"
                       " coalesce(sum(k.retail_value), 0), coalesce(sum(k.supply_value), 0)"
                       " from json_each(?) j cross join catalog_product_sums k on k.rowid = j.value"),
        {jsonRowList(inRowOrder(matches))});
    if (!q.next()) return;
    stats.totalCount = whole(q.value(0));
    stats.allQuantity = real(q.value(1));
    stats.activeQuantity = real(q.value(2));
    stats.inactiveQuantity = real(q.value(3));
    stats.negativeQuantity = real(q.value(4));
    stats.smallLeftProductsCount = whole(q.value(5));
    stats.zeroLeftProductsCount = whole(q.value(6));
    stats.scalableProductsCount = whole(q.value(7));
    stats.totalQuantity = real(q.value(8));
    stats.totalRetailPrice = real(q.value(9));
    stats.totalSupplyPrice = real(q.value(10));
}

// Whether reading in sort order (stopping once the page is full) visits fewer rows than reading
// every match and sorting it: about (offset + limit) * products / matches against matches.
bool pageInOrder(Sql& sql, qint64 count, qint64 offset, qint64 limit) {
    if (limit <= 0) return false;
    const auto highest = sql.scalar(QStringLiteral("select max(rowid) from products"));
    const qint64 rows = highest && !isNull(*highest) ? std::get<qint64>(*highest) : 0;
    return double(count) * double(count) > double(offset + limit) * double(rows);
}

// The page of a request that narrows every product by its kept rows alone (the tab, the
// label-scales tab, a shop lacking some rows), in one of the store's orders the index keeps: the
// index's products in that order, a stretch at a time (each twice the last), less those the kept
// rows leave out, until the page is full. None when the index cannot answer.
std::optional<std::vector<qint64>> rowsInIndexOrder(Sql& sql, const CatalogDbRequest& request, ProductCatalogOrder order,
                                                    qint64 offset, qint64 limit, ProductSaleIndex* index,
                                                    const std::optional<PartlyStockedShop>& shop) {
    if (!index || limit <= 0 || !ProductSaleIndex::hasLog(sql)) return std::nullopt;
    using Order = ProductSaleIndex::CatalogueRequest::Order;
    ProductSaleIndex::CatalogueRequest ask;
    switch (order) {
        // The index keeps the creation order with its ties by id: the creation index holds them in
        // no such order (a page whose products share a creation time reads every one of them).
        case ProductCatalogOrder::createdAt: ask.order = Order::createdAt; break;
        case ProductCatalogOrder::name: ask.order = Order::name; break;
        case ProductCatalogOrder::sku: ask.order = Order::sku; break;
        case ProductCatalogOrder::barcode: ask.order = Order::barcode; break;
        case ProductCatalogOrder::brandName: ask.order = Order::brandName; break;
        case ProductCatalogOrder::description: ask.order = Order::description; break;
    }
    ask.descending = request.filter.sort.direction != SortDirection::asc;
    // The stretches' total is never read: without it, a page in creation order is the first texted
    // products of the index, found without a pass over every product after each change.
    ask.totalWanted = false;
    const qint64 wanted = offset + limit;
    std::vector<qint64> kept;
    qint64 stretch = std::max<qint64>(256, 2 * wanted);
    for (qint64 from = 0;; from += stretch, stretch *= 2) {
        ask.offset = from;
        ask.limit = stretch;
        const auto answer = index->catalogue(sql, ask);
        if (!answer) return std::nullopt;
        if (answer->rowids.empty()) break;
        SearchSql statement{QStringLiteral("select k.rowid from json_each(?) j cross join catalog_product_sums k on k.rowid = j.value"
                                           " cross join products p on p.rowid = k.rowid where k.visible"),
                            {jsonRowList(answer->rowids)}};
        if (shop) appendStockedIn(statement, *shop);
        statement.add(catalog_kept_sums::tabCondition(request.filter.productQuantityTab));
        if (request.filter.isScalable) statement.add(QStringLiteral(" and k.scalable"));
        statement.add(QStringLiteral(" order by j.key"));
        Query q = sql.query(statement.text, statement.variables);
        while (q.next()) kept.push_back(whole(q.value(0)));
        if (qint64(kept.size()) >= wanted || qint64(answer->rowids.size()) < stretch) break;
    }
    if (qint64(kept.size()) <= offset) return std::vector<qint64>{};
    return std::vector<qint64>(kept.begin() + offset, kept.begin() + std::min<qint64>(qint64(kept.size()), wanted));
}

std::vector<ProductSnapshot> readPage(Sql& sql, const CatalogDbRequest& request, qint64 count, ProductSaleIndex* index,
                                      const std::optional<PartlyStockedShop>& shop) {
    const auto offset = offsetOf(request.filter, count);
    if (!offset) return {};
    const CatalogSearchFilter& f = request.filter;
    if (!shop && !narrowsBeyondTheStore(request)) {
        ProductCatalogQuery q = storeQueryOf(request);
        q.offset = *offset;
        if (f.limit > 0) q.limit = f.limit;
        if (request.rowsInto) {
            *request.rowsInto = ProductSearchDao::searchCatalogRows(sql, q, index);
            return {};
        }
        return ProductSearchDao::searchCatalog(sql, q, index);
    }
    const bool down = f.sort.direction != SortDirection::asc;
    // (Candidates are few: sorting their matches beats walking an order they are spread through.)
    const bool inOrder = !request.candidates && pageInOrder(sql, count, *offset, f.limit);
    SearchSql statement;
    if (const auto key = catalog_kept_sums::sortKeyOf(f.sort)) {
        // Ties go by the product's row, the other way round going down, as the key's index holds them.
        statement = keptConditions(request, inOrder ? Walk::keyIndex : Walk::any, key->index, shop);
        statement.text = QStringLiteral("select p.id ") + statement.text + QStringLiteral(" order by ") + key->column +
                         (down ? QStringLiteral(" desc, k.rowid desc") : QStringLiteral(" asc, k.rowid asc"));
    } else {
        const ProductCatalogOrder order = storeOrderOf(f.sort).value_or(ProductCatalogOrder::createdAt);
        // In creation order only when the page is soon found walking it (a tab listing few
        // products sorts them instead, as below).
        if (listsEveryProduct(request) && (order != ProductCatalogOrder::createdAt || inOrder))
            if (const auto rows = rowsInIndexOrder(sql, request, order, *offset, f.limit, index, shop))
                return productsOfRows(sql, request, *rows);
        const bool byCreation = order == ProductCatalogOrder::createdAt && inOrder;
        statement = keptConditions(request, byCreation ? Walk::createdAt : Walk::any, {}, shop);
        statement.text = QStringLiteral("select p.id ") + statement.text + QStringLiteral(" order by ") + sortColumnOf(order) +
                         (down ? QStringLiteral(" desc, p.id") : QStringLiteral(" asc, p.id"));
    }
    limitToPage(statement, f, *offset);
    if (request.rowsInto) {
        statement.text.replace(0, int(qstrlen("select p.id ")), QStringLiteral("select p.rowid "));
        std::vector<qint64> rows;
        Query q = sql.query(statement.text, statement.variables);
        while (q.next()) rows.push_back(whole(q.value(0)));
        *request.rowsInto = std::move(rows);
        return {};
    }
    std::vector<QString> ids;
    Query q = sql.query(statement.text, statement.variables);
    while (q.next()) ids.push_back(sqlValueText(q.value(0)));
    return ProductDao::hydrateIds(sql, ids);
}

// Whether the copy of the kept rows in memory answers the request itself (once the shops that
// stock every product are left out): the filter's wide conditions (a unit, the free price,
// brands, categories, suppliers, price ranges, in chosen shops too), with a text the sale index
// answers, and no condition it does not hold (SKUs, delivery states). The company's shops are a
// part of their own (filterPartsOf).
// The statistics of chosen shops alone (`figures`) are answered too.
bool filteredInMemory(const CatalogDbRequest& request, bool figures = false) {
    const CatalogSearchFilter& f = request.filter;
    const unsigned parts = CatalogFilterColumns::partsOf(f);
    return (parts || (figures && !f.shopIds.empty())) && f.skus.empty() && !request.sync && !request.candidates;
}

unsigned filterPartsOf(const CatalogDbRequest& request) {
    return CatalogFilterColumns::partsOf(request.filter) | (request.stockShopIds.empty() ? 0u : CatalogFilterColumns::stocked);
}

// The till's shop of such a request, when it lacks few products (see partlyStockedShopOf); none
// when the request has no till's shop left. False when the shop narrows in a way the copy cannot
// follow.
bool tillShopOf(Sql& sql, const CatalogDbRequest& request, std::optional<PartlyStockedShop>& shop) {
    if (!request.currentShopId || request.currentShopId->isEmpty()) return true;
    shop = partlyStockedShopOf(sql, request);
    return shop.has_value();
}

// `rows` less the products the shop lacks, in their order.
std::vector<qint64> lessLacked(const std::vector<qint64>& rows, const PartlyStockedShop& shop) {
    std::vector<qint64> kept;
    kept.reserve(rows.size());
    const auto before = [](const Lacked& l, qint64 row) { return l.row < row; };
    for (const qint64 row : rows) {
        const auto lacked = std::lower_bound(shop.lacked->begin(), shop.lacked->end(), row, before);
        if (lacked == shop.lacked->end() || lacked->row != row) kept.push_back(row);
    }
    return kept;
}

// The rows of the products the sale index finds for `text`, in `order`; none when it cannot answer.
std::optional<std::vector<qint64>> indexRowsOf(Sql& sql, ProductSaleIndex& index, const QString& text, ProductCatalogOrder order,
                                               bool descending) {
    using Order = ProductSaleIndex::CatalogueRequest::Order;
    ProductSaleIndex::CatalogueRequest ask;
    ask.loweredText = ProductDao::lowered(text);
    ask.descending = descending;
    switch (order) {
        case ProductCatalogOrder::createdAt: ask.order = Order::createdAt; break;
        case ProductCatalogOrder::name: ask.order = Order::name; break;
        case ProductCatalogOrder::sku: ask.order = Order::sku; break;
        case ProductCatalogOrder::barcode: ask.order = Order::barcode; break;
        case ProductCatalogOrder::brandName: ask.order = Order::brandName; break;
        case ProductCatalogOrder::description: ask.order = Order::description; break;
    }
    auto answer = index.catalogue(sql, ask);
    if (!answer) return std::nullopt;
    return std::move(answer->rowids);
}

// The rows of the products the sale index finds for the request's text, in the order asked
// (creation time for a kept sort key); none when the index cannot answer.
std::optional<std::vector<qint64>> textRowsOf(Sql& sql, const CatalogDbRequest& request, ProductSaleIndex* index) {
    if (!index || !ProductSaleIndex::hasLog(sql)) return std::nullopt;
    const auto order = catalog_kept_sums::sortKeyOf(request.filter.sort) ? std::optional(ProductCatalogOrder::createdAt)
                                                                          : storeOrderOf(request.filter.sort);
    return indexRowsOf(sql, *index, request.filter.query, order.value_or(ProductCatalogOrder::createdAt),
                       request.filter.sort.direction != SortDirection::asc);
}

// The products the filter's conditions keep (see CatalogKeptColumns::kept): with a text, among the
// sale index's matches in their order; without one, every product's row in its order. None when the
// index cannot answer.
std::optional<std::vector<qint64>> matchesInMemory(Sql& sql, const CatalogDbRequest& request, ProductSaleIndex* index,
                                                   const CatalogKeptColumns& kept, bool inTab) {
    const bool inStockShops = !request.stockShopIds.empty();
    if (request.filter.query.isEmpty()) return kept.filtered(request.filter, inTab, inStockShops);
    const auto text = textRowsOf(sql, request, index);
    if (!text) return std::nullopt;
    return kept.kept(*text, request.filter, inTab, inStockShops);
}

// The rows from `offset` up to `end` of the products of `rows` (sorted) in one of the store's
// orders, as the sale index keeps it: the index's products in that order, a stretch at a time
// (each twice the last), until the page is found. None when the index cannot answer or its order
// lacks some of them.
std::optional<std::vector<qint64>> pageInIndexOrder(Sql& sql, const CatalogDbRequest& request, const std::vector<qint64>& rows,
                                                    qint64 offset, qint64 end, ProductSaleIndex* index) {
    if (!index || !ProductSaleIndex::hasLog(sql)) return std::nullopt;
    using Order = ProductSaleIndex::CatalogueRequest::Order;
    ProductSaleIndex::CatalogueRequest ask;
    switch (storeOrderOf(request.filter.sort).value_or(ProductCatalogOrder::createdAt)) {
        case ProductCatalogOrder::createdAt: ask.order = Order::createdAt; break;
        case ProductCatalogOrder::name: ask.order = Order::name; break;
        case ProductCatalogOrder::sku: ask.order = Order::sku; break;
        case ProductCatalogOrder::barcode: ask.order = Order::barcode; break;
        case ProductCatalogOrder::brandName: ask.order = Order::brandName; break;
        case ProductCatalogOrder::description: ask.order = Order::description; break;
    }
    ask.descending = request.filter.sort.direction != SortDirection::asc;
    ask.totalWanted = false;
    if (rows.empty() || rows.front() < 0) return std::nullopt;
    // The matches by row, one bit each: the order may hold most products before the page's.
    std::vector<std::uint64_t> matched(std::size_t(rows.back() >> 6) + 1, 0);
    for (const qint64 row : rows) matched[std::size_t(row >> 6)] |= std::uint64_t{1} << (row & 63);
    const auto isMatched = [&](qint64 row) {
        return row >= 0 && std::size_t(row >> 6) < matched.size() && (matched[std::size_t(row >> 6)] >> (row & 63) & 1u);
    };
    std::vector<qint64> page;
    qint64 seen = 0;
    for (qint64 from = 0, stretch = std::max<qint64>(256, 2 * end);; from += stretch, stretch *= 2) {
        ask.offset = from;
        ask.limit = stretch;
        const auto answer = index->catalogue(sql, ask);
        if (!answer) return std::nullopt;
        for (const qint64 row : answer->rowids) {
            if (!isMatched(row)) continue;
            if (seen++ >= offset) page.push_back(row);
            if (seen == end) return page;
        }
        if (qint64(answer->rowids.size()) < stretch) return std::nullopt;
    }
}

// The page and count from the copy of the kept rows in memory (see filteredInMemory): the
// matches in one pass over its columns, less the products the till's shop lacks, sorted by the
// kept key (ties by the row, as its index holds them) or in the sale index's order. None when the
// copy or the index cannot answer.
std::optional<CatalogDbPage> readFilteredInMemory(Sql& sql, const CatalogDbRequest& request, ProductSaleIndex* index,
                                                  CatalogKeptColumns& kept, const std::optional<PartlyStockedShop>& shop) {
    const CatalogSearchFilter& f = request.filter;
    const auto key = catalog_kept_sums::sortKeyOf(f.sort);
    const QString column = key ? key->column.section(u'.', 1) : QString();  // "k.retail_min": "retail_min"
    kept.follow(sql, false, column, filterPartsOf(request), request.stockShopIds, f.shopIds);
    if (!kept.answers(filterPartsOf(request))) return std::nullopt;
    auto matches = matchesInMemory(sql, request, index, kept, true);
    if (!matches) return std::nullopt;
    std::vector<qint64> rows = shop ? lessLacked(*matches, *shop) : std::move(*matches);
    CatalogDbPage page;
    page.count = qint64(rows.size());
    const auto offset = offsetOf(f, page.count);
    if (!offset) return page;
    const qint64 end = f.limit > 0 ? std::min<qint64>(page.count, *offset + f.limit) : page.count;
    std::vector<qint64> shown;
    if (key) {
        shown = kept.sortedPage(std::move(rows), column, f.sort.direction != SortDirection::asc, std::size_t(*offset),
                                std::size_t(end));
    } else if (!f.query.isEmpty()) {
        // (The text's matches came in the page's order.)
        shown.assign(rows.begin() + *offset, rows.begin() + end);
    } else {
        auto ordered = pageInIndexOrder(sql, request, rows, *offset, end, index);
        if (!ordered) return std::nullopt;
        shown = std::move(*ordered);
    }
    page.products = productsOfRows(sql, request, shown);
    return page;
}

// The statistics from the copy in memory, for a request it answers: the tab figures over the
// matches in every shop, the totals over those the till's shop lists; with chosen shops, over their
// stock rows (the units over every shop's). None when the copy cannot answer.
std::optional<CatalogStatistics> figuresInMemory(Sql& sql, const CatalogDbRequest& asked, ProductSaleIndex* index,
                                                 CatalogKeptColumns& kept) {
    const CatalogDbRequest request = withoutCoveredShops(sql, asked);
    const CatalogSearchFilter& f = request.filter;
    std::optional<PartlyStockedShop> shop;
    if (!filteredInMemory(request, true) || !tillShopOf(sql, request, shop)) return std::nullopt;
    const bool chosen = !f.shopIds.empty();
    const unsigned parts = filterPartsOf(request) | (chosen ? CatalogFilterColumns::shopFigures : 0u);
    kept.follow(sql, true, {}, parts, request.stockShopIds, f.shopIds);
    if (!kept.answers(parts)) return std::nullopt;
    auto matches = matchesInMemory(sql, request, index, kept, false);
    if (!matches) return std::nullopt;
    // (Added up in the rows' order.)
    std::vector<qint64> rows = std::move(*matches);
    std::sort(rows.begin(), rows.end());
    const auto figuresOf = [&](const std::vector<qint64>& matches, CatalogStatistics& stats) {
        if (chosen) kept.figuresInShops(matches, stats);
        else kept.figures(matches, stats);
    };
    CatalogStatistics stats;
    figuresOf(rows, stats);
    if (shop) {
        CatalogStatistics listed;
        figuresOf(lessLacked(rows, *shop), listed);
        stats.totalCount = listed.totalCount;
        stats.totalQuantity = listed.totalQuantity;
        stats.totalRetailPrice = listed.totalRetailPrice;
        stats.totalSupplyPrice = listed.totalSupplyPrice;
    }
    return stats;
}

// The page and count of a request that reads nothing of the kept rows, from the store and the sale
// index alone, so that it never waits for their catch-up after a write: the store's own order, the
// all tab, no shop condition left once the shops that stock every product are left out (the
// stock-row counts tell, which triggers keep as every write lands). The count of every visible
// product is the index's (the kept totals' own figure). None when the request needs the kept rows,
// the stock-row counts are not made, or the index cannot count now. Outside a transaction.
std::optional<CatalogDbPage> readFromTheStore(Sql& sql, const CatalogDbRequest& asked, ProductSaleIndex* index) {
    if (!index || sql.inTransaction()) return std::nullopt;
    product_search_index::ensure(sql);
    ProductSaleIndex::ensureLog(sql);
    return sql.readTransaction([&]() -> std::optional<CatalogDbPage> {
        if (!catalog_stock_coverage::read(sql)) return std::nullopt;
        const CatalogDbRequest request = withCandidates(sql, withoutCoveredShops(sql, asked));
        if (request.currentShopId || !request.stockShopIds.empty() || narrowsBeyondTheStore(request)) return std::nullopt;
        // (An index too far behind its log to catch up in this read leaves the page to the caller,
        // which waits for the index rather than have the statements count every product here.)
        const auto visible = index->visibleProducts(sql);
        if (!visible) return std::nullopt;
        CatalogDbPage page;
        page.count = listsEveryProduct(request) ? *visible : ProductSearchDao::countCatalog(sql, storeQueryOf(request), index);
        page.products = readPage(sql, request, page.count, index, std::nullopt);
        return page;
    });
}

// Whether a catalogue read finds the kept counts and sums made, with few enough products to catch
// up itself.
bool readyToRead(Sql& sql, const catalog_kept_sums::Slices& slices) {
    return catalog_stock_coverage::read(sql) && catalog_kept_sums::readable(sql, slices);
}

// Whether the request may read the filter's columns in memory (of its page, or of its figures).
bool readsFilterColumns(const CatalogDbRequest& request, bool figures) {
    return CatalogFilterColumns::partsOf(request.filter) || (figures && !request.filter.shopIds.empty());
}

// One job's share of the filter's columns the request reads and the copy does not hold yet (a
// slice of the product rows, so that the till's jobs go on between the slices); true once the
// copy holds them all, or when the request reads none of them or the kept rows are not ready.
bool readFilterColumnsSlice(Sql& sql, const CatalogDbRequest& asked, CatalogKeptColumns& kept, bool figures,
                            const catalog_kept_sums::Slices& slices) {
    if (!readyToRead(sql, slices)) return true;
    return sql.readTransaction([&] {
        const CatalogDbRequest request = withoutCoveredShops(sql, asked);
        if (!filteredInMemory(request, figures)) return true;
        unsigned parts = filterPartsOf(request);
        if (figures && !request.filter.shopIds.empty()) parts |= CatalogFilterColumns::shopFigures;
        return kept.follow(sql, figures, {}, parts, request.stockShopIds, request.filter.shopIds,
                           std::size_t(std::max<qint64>(1, slices.filterRows)));
    });
}

void requireKeptSums(Sql& sql) {
    if (!catalog_kept_sums::present(sql))
        throw std::logic_error("the catalogue's kept sums are missing: a read outside a transaction makes them");
}

// The ranges and indexes of a making under way, on the second connection, which writes the kept
// file alone: the till's jobs on the first never wait for them, nor its writes for the kept file's
// lock (see catalog_kept_sums::beginAside()).
QCoro::Task<> makeAsidePart(MarvoSqliteDatabase& db, const catalog_kept_sums::Slices slices) {
    using Did = catalog_kept_sums::AsideStep::Did;
    // The second connection holds the kept file first, so that the first one's letting it go is
    // never the last connection's close, which folds the file's log back and syncs it.
    auto holding = db.readAside([](Sql& sql) { return catalog_kept_sums::attach(sql); });
    co_await std::move(holding);
    auto beginning = db.read([](Sql& sql) { return catalog_kept_sums::beginAside(sql); });
    const std::optional<std::string> file = co_await std::move(beginning);
    if (!file) co_return;
    std::exception_ptr failed;
    try {
        for (;;) {
            auto stepping = db.readAside([slices](Sql& sql) { return catalog_kept_sums::makeAside(sql, slices); });
            const catalog_kept_sums::AsideStep step = co_await std::move(stepping);
            if (step.did == Did::none) break;
            if (step.did == Did::notesFirst) {
                // (Its commit does not wait for the disk either: notes a power cut gives back only
                // have their products worked out again.)
                auto taking = db.read([step](Sql& sql) {
                    withUnsyncedCommits(sql, [&] { catalog_kept_sums::takeNotesOf(sql, step); });
                });
                co_await std::move(taking);
            }
        }
    } catch (...) {
        failed = std::current_exception();
    }
    // Whatever became of the steps (the database closed under them too), the first connection may
    // attach the kept file again.
    catalog_kept_sums::endAside(*file);
    if (failed) std::rethrow_exception(failed);
}

// The stock rows counted (on the second connection when `aside`) in one view of the store and the
// counts put in place as soon as they are, while the kept sums are still being made: the pages that
// need nothing else (the opening) are answered from then on. `counted` opens when they are.
QCoro::Task<> countStockRows(MarvoSqliteDatabase& db, const qint64 mark, const bool aside, const Completer<> counted) {
    auto body = [mark](Sql& sql) { return catalog_stock_coverage::countFrom(sql, mark); };
    std::optional<catalog_stock_coverage::Counting> counting;
    if (aside) {
        auto reading = db.readAside(body);
        counting = co_await std::move(reading);
    } else {
        auto reading = db.read(body);
        counting = co_await std::move(reading);
    }
    if (!counting) co_return;
    // (Its commit does not wait for the disk, as the making's others: a power cut that takes it back
    // leaves the counting under way, counted again at the next start.)
    auto finishing = db.read([counting = std::move(*counting)](Sql& sql) {
        withUnsyncedCommits(sql, [&] { catalog_stock_coverage::finish(sql, counting); });
    });
    co_await std::move(finishing);
    counted.complete();
}

// The making itself (see makeKept()); it holds nothing of the client, as it may outlive it.
// `counted` opens once the stock-row counts are in place.
QCoro::Task<> makeKeptIn(MarvoSqliteDatabase& db, const catalog_kept_sums::Slices slices, const bool aside,
                         const Completer<> counted) {
    // (Its commit, like the steps', does not wait for the disk: see below.)
    auto beginning =
        db.read([](Sql& sql) { return withUnsyncedCommits(sql, [&] { return catalog_stock_coverage::begin(sql); }); });
    const std::optional<qint64> mark = co_await std::move(beginning);
    // The stock rows are counted beside the steps below, in one view of the store.
    std::optional<QCoro::Task<>> counting;
    if (mark) counting.emplace(countStockRows(db, *mark, aside, counted));
    else counted.complete();
    std::exception_ptr failed;
    try {
        for (;;) {
            if (aside) {
                auto asidePart = makeAsidePart(db, slices);
                co_await std::move(asidePart);
            }
            // The kept sums are the store's rows worked out, so a step's commit does not wait for
            // the disk: a power cut takes back at most the last steps (the making goes on from the
            // last one kept), and the next ordinary commit syncs them with its own.
            auto step = db.read([slices](Sql& sql) -> std::optional<bool> {
                // (None while another making has the kept file on the second connection.)
                if (!catalog_kept_sums::attach(sql)) return std::nullopt;
                return withUnsyncedCommits(sql, [&] { return catalog_kept_sums::makeStep(sql, slices); });
            });
            const std::optional<bool> done = co_await std::move(step);
            if (done && *done) break;
            if (!done) {
                QTimer later;
                later.setSingleShot(true);
                later.start(10);
                co_await later;
            }
        }
    } catch (...) {
        failed = std::current_exception();
    }
    // The count's jobs hold this frame: they are waited for whatever became of the steps.
    if (counting) {
        try {
            co_await std::move(*counting);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

// The same with `counted` opened at its end however it ends, with the making's failure when it
// fails before the counts are in place (the database closed under it, say), so that no page waits
// for counts that will not come, nor goes on as if they had.
QCoro::Task<> makeKeptAndOpen(MarvoSqliteDatabase& db, const catalog_kept_sums::Slices slices, const bool aside,
                              const Completer<> counted) {
    std::exception_ptr failed;
    try {
        co_await makeKeptIn(db, slices, aside, counted);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        counted.completeError(failed);
        std::rethrow_exception(failed);
    }
    counted.complete();
}

}  // namespace

CatalogProductsDbClient::CatalogProductsDbClient(MarvoSqliteDatabase& db, ProductSearchDao& search)
    : _db(db), _search(search), _kept(std::make_shared<KeptHolder>()) {}

CatalogKeptColumns& CatalogProductsDbClient::KeptHolder::of(Sql& sql) {
    if (!copy) {
        // A copy left by repositories gone has its notes taken away before a catch-up adds to them.
        CatalogKeptColumns::releaseUnheld(sql);
        copy = CatalogKeptColumns::of(sql);
    }
    return *copy;
}

std::size_t CatalogProductsDbClient::keptBytes() const {
    const std::shared_ptr<CatalogKeptColumns> copy = _kept->copy;
    return copy ? copy->bytes() : 0;
}

CatalogDbPage CatalogProductsDbClient::read(Sql& sql, const CatalogDbRequest& asked, ProductSaleIndex* index,
                                            CatalogKeptColumns* copy) {
    product_search_index::ensure(sql);
    if (sql.inTransaction()) return readCaughtUp(sql, asked, index, copy);
    catalog_stock_coverage::ensure(sql);
    // (Products noted since are worked out below, in the read's own transaction.)
    if (!catalog_kept_sums::present(sql)) catalog_kept_sums::ensure(sql);
    if (index) ProductSaleIndex::ensureLog(sql);
    std::optional<CatalogDbPage> page;
    catalog_kept_sums::catchUpAndRead(sql, [&] { page = readCaughtUp(sql, asked, index, copy); });
    return std::move(*page);
}

CatalogDbPage CatalogProductsDbClient::readCaughtUp(Sql& sql, const CatalogDbRequest& asked, ProductSaleIndex* index,
                                                    CatalogKeptColumns* copy) {
    // The counts of stock rows, the count and the page in one view of the store.
    return sql.readTransaction([&] {
        requireKeptSums(sql);
        CatalogDbRequest request = withoutCoveredShops(sql, asked);
        // The filter's wide conditions: one pass over their columns in memory.
        if (std::optional<PartlyStockedShop> till; copy && filteredInMemory(request) && tillShopOf(sql, request, till))
            if (auto page = readFilteredInMemory(sql, request, index, *copy, till)) return std::move(*page);
        request = withCandidates(sql, std::move(request));
        // A shop lacking some rows: its own condition below stands for the request's.
        const auto shop = partlyStockedShopOf(sql, request);
        if (shop) request.currentShopId.reset();
        CatalogDbPage page;
        std::optional<qint64> kept;
        if (listsEveryProduct(request))
            if (const auto totals = catalog_kept_sums::readTotals(sql))
                kept = totals->countOf(request.filter.productQuantityTab, request.filter.isScalable);
        if (kept && shop) *kept -= shop->lackedIn(request.filter.productQuantityTab, request.filter.isScalable);
        // A text alone beyond the tab or a kept sort: the index's matches, over their kept rows.
        if (!kept && !shop && narrowsBeyondTheStore(request)) {
            if (const auto matches = textMatchesOf(sql, request, index))
                return copy ? readMatchedInMemory(sql, request, *matches, *copy) : readMatched(sql, request, *matches);
        }
        if (kept) {
            page.count = *kept;
        } else if (shop || narrowsBeyondTheStoreQuery(request)) {
            const SearchSql counted = keptConditions(request, Walk::any, {}, shop);
            page.count = whole(sql.scalar(QStringLiteral("select count(*) ") + counted.text, counted.variables).value_or(SqlValue{}));
        } else {
            page.count = ProductSearchDao::countCatalog(sql, storeQueryOf(request), index);
        }
        page.products = readPage(sql, request, page.count, index, shop);
        return page;
    });
}

std::optional<std::vector<qint64>> CatalogProductsDbClient::textMatchesOf(Sql& sql, const CatalogDbRequest& asked,
                                                                          ProductSaleIndex* index) {
    if (!index || asked.filter.query.isEmpty() || asked.sync || asked.candidates || !ProductSaleIndex::hasLog(sql))
        return std::nullopt;
    const CatalogDbRequest request = withoutCoveredShops(sql, asked);
    ProductCatalogQuery q = storeQueryOf(request);
    const QString text = q.search;
    q.search.clear();
    if (!listsEveryProduct(q)) return std::nullopt;
    return indexRowsOf(sql, *index, text, catalog_kept_sums::sortKeyOf(request.filter.sort) ? ProductCatalogOrder::createdAt : q.order,
                       q.descending);
}

CatalogStatistics CatalogProductsDbClient::readStatistics(Sql& sql, const CatalogDbRequest& asked,
                                                          const std::optional<std::vector<qint64>>& textMatches) {
    return sql.readTransaction([&] {
        requireKeptSums(sql);
        CatalogDbRequest request = withCandidates(sql, withoutCoveredShops(sql, asked));
        CatalogStatistics stats;
        if (textMatches && request.filter.shopIds.empty()) {
            readMatchedStatistics(sql, *textMatches, stats);
            return stats;
        }
        // Chosen shops count their own stock rows: only the rows themselves tell.
        if (!request.filter.shopIds.empty()) {
            readTabFigures(sql, request, stats);
            readTotals(sql, request, stats);
            return stats;
        }
        if (listsEveryProduct(request)) {
            if (const auto totals = catalog_kept_sums::readTotals(sql)) return totals->statistics;
        }
        // A shop lacking some rows: its own condition stands for the request's (the tab figures
        // look at every shop).
        const auto shop = partlyStockedShopOf(sql, request);
        if (shop) request.currentShopId.reset();
        if (!shop && (!request.currentShopId || request.currentShopId->isEmpty())) {
            readKeptFigures(sql, request, stats);
            return stats;
        }
        std::optional<catalog_kept_sums::Totals> totals;
        if (listsEveryProduct(request, true)) totals = catalog_kept_sums::readTotals(sql);
        if (totals) stats = totals->statistics;
        else readKeptTabFigures(sql, request, stats);
        if (shop && totals && listsEveryProduct(request)) totalsLessLacked(totals->statistics, *shop, stats);
        else readKeptTotals(sql, request, stats, shop);
        return stats;
    });
}

QCoro::Task<> CatalogProductsDbClient::makeKept() {
    // The page and the figures asked together share one making (the stock rows counted once).
    if (!_making.isRunning()) _counted = Completer<>{};
    auto work = [db = &_db, slices = _slices, aside = _db.readsBeside(), counted = _counted] {
        return makeKeptAndOpen(*db, slices, aside, counted);
    };
    return _making.run(work);
}

QCoro::Task<> CatalogProductsDbClient::stockRowsCounted() {
    // (Its failure reaches whoever awaits the making itself, and the log.)
    if (!_making.isRunning()) startDetached(makeKept(), QStringLiteral("catalogue: making the kept counts and sums"));
    return _counted.future();
}

QCoro::Task<CatalogDbPage> CatalogProductsDbClient::getProducts(CatalogDbRequest request) {
    auto index = _search.saleIndex();
    const catalog_kept_sums::Slices slices = _slices;
    // A page that reads nothing of the kept rows is tried again once the stock-row counts are in
    // place, and again once the sale index has taken in the writes it was too far behind (a sync's
    // page during the making); the others wait for the whole making.
    bool countsAwaited = false;
    bool indexAwaited = false;
    // The filter's columns in memory first read a slice a job.
    while (readsFilterColumns(request, false)) {
        auto slicing = _db.read([request, kept = _kept, slices](Sql& sql) {
            return readFilterColumnsSlice(sql, request, kept->of(sql), false, slices);
        });
        if (co_await std::move(slicing)) break;
    }
    for (;;) {
        auto reading = _db.read([request, index, kept = _kept, slices](Sql& sql) -> std::optional<CatalogDbPage> {
            const bool ready = readyToRead(sql, slices);
            // (The filter's wide conditions are one pass in memory once the kept rows are in place,
            // where the store's statements would pass over every product.)
            std::optional<CatalogDbPage> page;
            if (!ready || !filteredInMemory(withoutCoveredShops(sql, request))) page = readFromTheStore(sql, request, index.get());
            if (!page && ready) page = read(sql, request, index.get(), &kept->of(sql));
            if (page && request.whileListed) (*request.whileListed)();
            return page;
        });
        std::optional<CatalogDbPage> page = co_await std::move(reading);
        if (page) co_return std::move(*page);
        if (!countsAwaited && index) {
            countsAwaited = true;
            auto counted = stockRowsCounted();
            co_await std::move(counted);
            continue;
        }
        if (!indexAwaited && index) {
            indexAwaited = true;
            auto catchingUp = _search.prepareSaleSearch();
            co_await std::move(catchingUp);
            continue;
        }
        auto making = makeKept();
        co_await std::move(making);
    }
}

QCoro::Task<CatalogStatistics> CatalogProductsDbClient::getStatistics(CatalogDbRequest request) {
    // The text index the statements narrow by and the stock-row counts are made on the first
    // connection (the second one only reads).
    // The kept sums are brought up to date there too, and the products a text finds are taken from
    // the in-memory index (a few milliseconds). A text alone has its figures summed there, in the
    // same view, from the copy of the kept rows in memory; for the other figures a write landing
    // between that and their read is followed by another read of them.
    auto index = _search.saleIndex();
    const catalog_kept_sums::Slices slices = _slices;
    struct Prepared {
        bool ready = false;
        std::optional<std::vector<qint64>> matches;
        std::optional<CatalogStatistics> figures;
    };
    Prepared prepared;
    while (readsFilterColumns(request, true)) {
        auto slicing = _db.read([request, kept = _kept, slices](Sql& sql) {
            return readFilterColumnsSlice(sql, request, kept->of(sql), true, slices);
        });
        if (co_await std::move(slicing)) break;
    }
    for (;;) {
        auto preparing = _db.read([request, index, kept = _kept, slices](Sql& sql) {
            if (!readyToRead(sql, slices)) return Prepared{};
            CatalogKeptColumns& copy = kept->of(sql);
            product_search_index::ensure(sql);
            catalog_kept_sums::catchUp(sql);
            if (index) ProductSaleIndex::ensureLog(sql);
            return sql.readTransaction([&] {
                Prepared out;
                out.ready = true;
                out.matches = textMatchesOf(sql, request, index.get());
                // Chosen shops count their own stock rows, which the kept rows do not tell.
                if (out.matches && request.filter.shopIds.empty()) {
                    copy.follow(sql, true);
                    out.figures.emplace();
                    copy.figures(*out.matches, *out.figures);
                } else if (!out.matches) {
                    // The filter's wide conditions, from their columns in memory.
                    out.figures = figuresInMemory(sql, request, index.get(), copy);
                }
                return out;
            });
        });
        prepared = co_await std::move(preparing);
        if (prepared.ready) break;
        auto making = makeKept();
        co_await std::move(making);
    }
    if (prepared.figures) co_return *prepared.figures;
    const std::optional<std::vector<qint64>> matches = std::move(prepared.matches);
    auto body = [request, matches](Sql& sql) {
        catalog_kept_sums::attach(sql);
        return readStatistics(sql, request, matches);
    };
    if (!_db.readsBeside()) {
        auto reading = _db.read(body);
        CatalogStatistics stats = co_await std::move(reading);
        co_return stats;
    }
    auto reading = _db.readAside(body);
    CatalogStatistics stats = co_await std::move(reading);
    co_return stats;
}

}  // namespace marvo
