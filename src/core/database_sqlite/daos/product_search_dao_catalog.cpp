/*
 * Turns a catalogue query into products, ids, rowids or a count, by one of two routes.
 * catalogueFromIndex is tried first and gives ordered rowids, or nothing when there is no index or
 * the query asks for more than the index holds; the statements then answer, built from
 * catalogConditions. Paged statements also pass through catalogInSortOrder, which picks the
 * cheaper reading plan and does not change the rows. Each static function ensures the search index
 * before it reads, and the list functions also make the change log before opening their read
 * transaction. The asynchronous members run the static ones on the database with a shared hold on
 * the sale index.
 */
#include "core/database_sqlite/daos/product_search_dao.h"

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_index.h"
#include "core/database_sqlite/daos/product_search_rows.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/tables/product_table.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

// The catalogue query over products (the sale search is in product_search_dao.cpp).

namespace marvo {

namespace {

using product_search_rows::readCount;
using product_search_rows::readProducts;

// Asks for one price row that meets every bound at once, so a minimum met in one shop and a
// maximum met in another do not add up to a match. A missing price counts as 0: with only a
// maximum of 5, a product whose row has a null retail price matches (0 >= 0 and 0 <= 5), while
// with positiveOnly it does not.
void appendPriceRange(SearchSql& sql, const char* column, const std::vector<QString>& shopIds,
                      const std::optional<ProductPriceRange>& range, bool positiveOnly) {
    // A range with neither bound adds no condition, so even products without a price row stay in.
    if (!range || (!range->minPrice && !range->maxPrice)) return;
    const QString c = QLatin1String(column);
    sql.add(QStringLiteral(" and exists (select 1 from product_shop_prices r where r.product_id = p.id"));
    if (!shopIds.empty()) {
        const InList in = InList::of(shopIds);
        sql.add(QStringLiteral(" and r.shop_id in ") + in.sql());
        for (const auto& v : in.values()) sql.bind(v);
    }
    sql.add(QStringLiteral(" and coalesce(r.") + c + QStringLiteral(", 0) >= ?"));
    // The minimum is bound even when absent, as 0, so a range with only a maximum still leaves out
    // negative prices.
    sql.bind(range->minPrice.value_or(0.0));
    if (range->maxPrice) {
        sql.add(QStringLiteral(" and coalesce(r.") + c + QStringLiteral(", 0) <= ?"));
        sql.bind(*range->maxPrice);
    }
    if (positiveOnly) sql.add(QStringLiteral(" and coalesce(r.") + c + QStringLiteral(", 0) > 0"));
    sql.add(QStringLiteral(")"));
}

// An empty list means no restriction, not "matches nothing", so it adds no text. The suffix closes
// whatever parenthesis the prefix opened.
void appendInList(SearchSql& sql, const QString& prefix, const std::vector<QString>& values, const QString& suffix) {
    if (values.empty()) return;
    const InList in = InList::of(values);
    sql.add(prefix + in.sql() + suffix);
    for (const auto& v : in.values()) sql.bind(v);
}

}  // namespace

SearchSql ProductSearchDao::catalogConditions(const ProductCatalogQuery& q, bool useIndex) {
    SearchSql sql;
    // The text must begin with exactly these first 15 characters, "from products p":
    // catalogStatement replaces them by position. Every later fragment starts with " and", and its
    // values are bound in the order its placeholders appear.
    sql.add(QStringLiteral("from products p where p.is_visible = 1"));
    // The whole text is one word here: lower-cased, neither trimmed nor split.
    if (useIndex) {
        // The candidates only narrow the rows, and add nothing for a text too short for the index;
        // the condition after them decides the match.
        appendCandidates(sql, {q.search}, true);
        appendIndexedSearch(sql, q.search, true);
    } else {
        appendSearch(sql, q.search, true);
    }
    appendInList(sql, QStringLiteral(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id in "),
                 q.stockShopIds, QStringLiteral(")"));
    // Separate from the stock shop list above: with both given, a product needs a stock row in one
    // of the listed shops and another test passed for this shop. The row's existence is enough,
    // whatever its quantity.
    if (q.currentShopId && !q.currentShopId->isEmpty()) {
        sql.add(QStringLiteral(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)"));
        sql.bind(*q.currentShopId);
    }
    // The three ranges share the shop list but are tested apart, so different shops may satisfy
    // different ranges. Only the supply price must also be above 0.
    appendPriceRange(sql, "supply_price", q.priceShopIds, q.supplyPrice, true);
    appendPriceRange(sql, "retail_price", q.priceShopIds, q.retailPrice, false);
    appendPriceRange(sql, "wholesale_price", q.priceShopIds, q.wholesalePrice, false);
    appendInList(sql, QStringLiteral(" and p.brand_id in "), q.brandIds, QString());
    appendInList(sql,
                 QStringLiteral(" and exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id in "),
                 q.categoryIds, QStringLiteral(")"));
    appendInList(sql,
                 QStringLiteral(" and exists (select 1 from product_suppliers u where u.product_id = p.id and u.supplier_id in "),
                 q.supplierIds, QStringLiteral(")"));
    appendInList(sql, QStringLiteral(" and p.sku in "), q.skuIds, QString());
    // A product without a unit compares as the empty string, so an empty id in the list selects
    // such products.
    appendInList(sql, QStringLiteral(" and coalesce(p.measurement_unit_id, '') in "), q.measurementUnitIds, QString());
    // Three states: unset leaves both kinds in, true keeps free-price products, and false keeps
    // the rest, a null flag counting as not free.
    if (q.showFreePrice) {
        sql.add(*q.showFreePrice ? QStringLiteral(" and p.free_price = 1")
                                 : QStringLiteral(" and (p.free_price = 0 or p.free_price is null)"));
    }
    if (q.scalableOnly) sql.add(QStringLiteral(" and p.is_scalable = 1"));
    if (q.lineInImportId && !q.lineInImportId->isEmpty()) {
        sql.add(QStringLiteral(" and p.id in (select i.product_id from product_import_items i where i.import_id = ?)"));
        sql.bind(*q.lineInImportId);
    }
    // The coalesce keeps products without a type: in SQL, null "not in" a non-empty list is null,
    // which would drop the row.
    appendInList(sql, QStringLiteral(" and coalesce(p.product_type_id, '') not in "), q.excludedProductTypeIds, QString());
    return sql;
}

SearchSql ProductSearchDao::catalogStatement(const ProductCatalogQuery& q, const QString& columns, bool useIndex,
                                             bool inSortOrder) {
    const SearchSql conditions = catalogConditions(q, useIndex);
    QString from = conditions.text;
    // SQLite refuses to prepare a statement whose "indexed by" index cannot be used, so
    // inSortOrder belongs only to the creation-time order.
    if (inSortOrder) from.replace(0, 15, QStringLiteral("from products p indexed by product_created_at"));
    SearchSql sql{QStringLiteral("select ") + columns + u' ' + from, conditions.variables};
    // Equal sort values are ordered by id, ascending in both directions, so that rows do not move
    // between pages when many share a value.
    sql.add(QStringLiteral(" order by ") + sortColumnOf(q.order) +
            (q.descending ? QStringLiteral(" desc, p.id") : QStringLiteral(" asc, p.id")));
    // An offset without a limit is ignored: the whole list is returned.
    if (q.limit) {
        sql.add(QStringLiteral(" limit ? offset ?"));
        sql.bind(*q.limit);
        sql.bind(q.offset.value_or(0));
    }
    return sql;
}

bool ProductSearchDao::catalogInSortOrder(Sql& sql, const ProductCatalogQuery& q) {
    // Only a page in creation order of a query whose rows are thinned by its text alone. (Other
    // orders have no index, and one over names would not help: the products a text finds share
    // words of their names, so they lie together in name order rather than spread through it.)
    if (!q.limit || *q.limit < 0) return false;
    if (q.order != ProductCatalogOrder::createdAt) return false;
    if (!q.stockShopIds.empty() || (q.currentShopId && !q.currentShopId->isEmpty()) || q.supplyPrice || q.retailPrice ||
        q.wholesalePrice || !q.brandIds.empty() || !q.categoryIds.empty() || !q.supplierIds.empty() || !q.skuIds.empty() ||
        !q.measurementUnitIds.empty() || (q.lineInImportId && !q.lineInImportId->isEmpty()) || q.scalableOnly)
        return false;
    // The highest rowid stands in for the row count, without visiting the table. Deleted rows can
    // make it too high, which affects only the choice of plan. An empty table gives null, taken as
    // 0.
    const auto highest = sql.scalar(QStringLiteral("select max(rowid) from products"));
    const qint64 rows = highest && !isNull(*highest) ? std::get<qint64>(*highest) : 0;
    // Rows skipped by the offset must be read too: offset 100 and limit 50 make 150 wanted. A
    // negative offset counts as 0.
    const qint64 wanted = std::max<qint64>(0, q.offset.value_or(0)) + *q.limit;
    // Reading in sort order visits about wanted * rows / matches rows, reading the candidates
    // visits every match: the first wins when there are more than sqrt(wanted * rows) of them.
    const auto enough = static_cast<qint64>(std::sqrt(static_cast<double>(wanted) * static_cast<double>(rows))) + 1;
    // With 50 wanted of 20000 rows, the square root of 1000000 is 1000, so enough is 1001: from
    // 1001 candidates on, the page is read in sort order. When no candidate count is available,
    // sort order is taken as well.
    const auto candidates = product_search_index::countCandidates(sql, ProductDao::lowered(q.search), true, enough);
    return !candidates || *candidates >= enough;
}

namespace {

// The same test by which appendPriceRange decides to add a condition. The two must agree, or the
// index would answer a query whose price filter it does not apply.
bool rangeApplies(const std::optional<ProductPriceRange>& range) { return range && (range->minPrice || range->maxPrice); }

// The catalogue page through the sale index, when the query asks for nothing but what it holds
// (the text, excluded types, any order) and the index can answer; the page's rows
// are then read by rowid. `limit` overrides the query's (0 for a count alone).
std::optional<ProductSaleIndex::Answer> catalogueFromIndex(Sql& sql, ProductSaleIndex* index, const ProductCatalogQuery& q,
                                                           std::optional<std::optional<qint64>> limit = std::nullopt) {
    if (!index) return std::nullopt;
    using Order = ProductSaleIndex::CatalogueRequest::Order;
    // Stays empty for an order the switch does not name, which sends the query to the statements.
    std::optional<Order> order;
    switch (q.order) {
        case ProductCatalogOrder::createdAt: order = Order::createdAt; break;
        case ProductCatalogOrder::name: order = Order::name; break;
        case ProductCatalogOrder::sku: order = Order::sku; break;
        case ProductCatalogOrder::barcode: order = Order::barcode; break;
        case ProductCatalogOrder::brandName: order = Order::brandName; break;
        case ProductCatalogOrder::description: order = Order::description; break;
    }
    if (!order) return std::nullopt;
    // Any filter catalogConditions can add beyond the text, visibility and excluded types must be
    // listed here; one left out would be silently ignored in the index's answer.
    if (!q.stockShopIds.empty() || (q.currentShopId && !q.currentShopId->isEmpty()) || rangeApplies(q.supplyPrice) ||
        rangeApplies(q.retailPrice) || rangeApplies(q.wholesalePrice) || !q.brandIds.empty() || !q.categoryIds.empty() ||
        !q.supplierIds.empty() || !q.skuIds.empty() || !q.measurementUnitIds.empty() || q.showFreePrice || q.scalableOnly ||
        (q.lineInImportId && !q.lineInImportId->isEmpty()))
        return std::nullopt;
    // Without its change log the index would not follow writes; inside a caller's transaction the
    // log is not made here, and the statements answer.
    if (!ProductSaleIndex::hasLog(sql)) {
        if (sql.inTransaction()) return std::nullopt;
        ProductSaleIndex::ensureLog(sql);
    }
    ProductSaleIndex::CatalogueRequest request;
    request.loweredText = ProductDao::lowered(q.search);
    request.excludedTypes = q.excludedProductTypeIds;
    request.order = *order;
    request.descending = q.descending;
    // The outer optional says whether to override, the inner one is the limit itself, where empty
    // means no limit. countCatalog passes 0, the other callers nothing.
    request.limit = limit ? *limit : q.limit;
    request.offset = q.offset.value_or(0);
    // Only a count (no rows) reads the total.
    request.totalWanted = request.limit == std::optional<qint64>(0);
    // The list functions call this within their own read transaction; countCatalog does not open
    // one, so it gets it here.
    return sql.readTransaction([&] { return index->catalogue(sql, request); });
}

// The rowids travel as one JSON array in a single placeholder, however many there are. Ordering by
// the array position keeps the index's order: [7,3,9] comes back as 7, 3, 9, not by rowid. A rowid
// without a product yields no row.
SearchSql byRowids(const QString& columns, const std::vector<qint64>& rowids) {
    QJsonArray array;
    for (const auto rowid : rowids) array.append(rowid);
    return SearchSql{QStringLiteral("select ") + columns +
                         QStringLiteral(" from json_each(?) j join products p on p.rowid = j.value order by j.key"),
                     {QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))}};
}

}  // namespace

std::vector<ProductSnapshot> ProductSearchDao::searchCatalog(Sql& sql, const ProductCatalogQuery& query, ProductSaleIndex* index) {
    product_search_index::ensure(sql);
    // Done before the read transaction opens, because catalogueFromIndex does not make the log
    // inside a transaction and would leave the query to the statements.
    if (index && !sql.inTransaction()) ProductSaleIndex::ensureLog(sql);
    return sql.readTransaction([&] {
        if (const auto answer = catalogueFromIndex(sql, index, query)) {
            if (answer->rowids.empty()) return std::vector<ProductSnapshot>();
            return ProductDao::hydrate(sql, readProducts(sql, byRowids(QStringLiteral("p.*"), answer->rowids)));
        }
        const SearchSql statement = catalogStatement(query, QStringLiteral("p.*"), true, catalogInSortOrder(sql, query));
        return ProductDao::hydrate(sql, readProducts(sql, statement));
    });
}

// The statement counts every match, whatever page the query asks for: the conditions hold no
// order, limit or offset. No log is made beforehand, since catalogueFromIndex makes it when the
// caller holds no transaction.
qint64 ProductSearchDao::countCatalog(Sql& sql, const ProductCatalogQuery& query, ProductSaleIndex* index) {
    product_search_index::ensure(sql);
    if (const auto answer = catalogueFromIndex(sql, index, query, std::optional<qint64>(0))) return answer->total;
    const SearchSql conditions = catalogConditions(query, true);
    return readCount(sql, SearchSql{QStringLiteral("select count(*) as c ") + conditions.text, conditions.variables});
}

std::vector<QString> ProductSearchDao::searchCatalogIds(Sql& sql, const ProductCatalogQuery& query, ProductSaleIndex* index) {
    product_search_index::ensure(sql);
    if (index && !sql.inTransaction()) ProductSaleIndex::ensureLog(sql);
    // The index's rowids are read back in the transaction that found them.
    return sql.readTransaction([&] {
        const auto answer = catalogueFromIndex(sql, index, query);
        const SearchSql statement = answer ? byRowids(QStringLiteral("p.id"), answer->rowids)
                                           : catalogStatement(query, QStringLiteral("p.id"), true, catalogInSortOrder(sql, query));
        std::vector<QString> ids;
        // An answer without rowids is still an answer, namely no matches, so it ends here instead
        // of running a statement over an empty array.
        if (answer && answer->rowids.empty()) return ids;
        Query q = sql.query(statement.text, statement.variables);
        while (q.next()) ids.push_back(sqlValueText(q.value(QStringLiteral("id"))));
        return ids;
    });
}

std::vector<qint64> ProductSearchDao::searchCatalogRows(Sql& sql, const ProductCatalogQuery& query, ProductSaleIndex* index) {
    product_search_index::ensure(sql);
    if (index && !sql.inTransaction()) ProductSaleIndex::ensureLog(sql);
    return sql.readTransaction([&] {
        // The rowids are already the result, in order, so they are moved out without reading the
        // products table.
        if (auto answer = catalogueFromIndex(sql, index, query)) return std::move(answer->rowids);
        const SearchSql statement = catalogStatement(query, QStringLiteral("p.rowid"), true, catalogInSortOrder(sql, query));
        std::vector<qint64> rows;
        Query q = sql.query(statement.text, statement.variables);
        while (q.next()) rows.push_back(std::get<qint64>(q.value(0)));
        return rows;
    });
}

QCoro::Task<std::vector<ProductSnapshot>> ProductSearchDao::searchCatalog(ProductCatalogQuery query) {
    // The task may outlive this object, so the lambda holds its own share of the index and a copy
    // of the query instead of capturing this. The raw pointer it passes on is valid for as long as
    // the lambda lives.
    auto index = _saleIndex;
    return _db.read([query, index](Sql& sql) { return searchCatalog(sql, query, index.get()); });
}

QCoro::Task<qint64> ProductSearchDao::countCatalog(ProductCatalogQuery query) {
    auto index = _saleIndex;
    return _db.read([query, index](Sql& sql) { return countCatalog(sql, query, index.get()); });
}

QCoro::Task<std::vector<QString>> ProductSearchDao::searchCatalogIds(ProductCatalogQuery query) {
    auto index = _saleIndex;
    return _db.read([query, index](Sql& sql) { return searchCatalogIds(sql, query, index.get()); });
}

}  // namespace marvo
