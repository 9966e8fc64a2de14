/*
 * Loads a batch of products for the catalogue sheet with a handful of set-wide statements instead
 * of separate reads per product. The head rows come first and fix each product's place in the
 * result; the child reads then join on the ids of the products found, and the key of each returned
 * row is that place. All the steps fill one shared SheetRead inside a single read transaction.
 * Currency prices must be loaded before shop prices, which look their match up in memory.
 */
#include "features/catalog/data/catalog_sheet_products.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"

namespace marvo {

namespace {

using Text = std::optional<QString>;
using Number = std::optional<double>;

// A shop's currency price as far as the sheet reads it.
struct CurrencyRange {
    // Stays null when the row has no shop, so that a missing shop and an empty shop id do not
    // match each other.
    Text shopId;
    Number min;
    Number max;
};

// The products read so far; the child rows below find theirs by its place (the first column of
// their statements).
struct SheetRead {
    std::vector<CatalogProductEntity> products;
    // Runs parallel to `products`: the entry at a place holds that product's currency rows in
    // stored order. It must be sized before any child read indexes it.
    std::vector<std::vector<CurrencyRange>> currencies;

    // Turns a child row's key into its product, or null when the key is out of range; `at` is
    // written only on success. The pointer goes into the vector, so it holds only while `products`
    // does not grow, which is so once the heads are read.
    CatalogProductEntity* of(const Query& q, std::size_t* at = nullptr) {
        const auto index = readColumn<qint64>(q, 0, "key");
        if (index < 0 || std::size_t(index) >= products.size()) return nullptr;
        if (at) *at = std::size_t(index);
        return &products[std::size_t(index)];
    }
};

// `table`'s rows of the products read, by their ids in that order (a JSON array), each product's
// in the order they were stored (as the whole read lists them). The join goes in the order
// written: a part is a few hundred lookups of the table's index, never a scan of the table.
QString childStatement(const char* table, const char* columns) {
    // The key takes column 0, so the callers' own columns count from 1. Only the ids are bound;
    // table and column names go into the text and must be fixed literals.
    return QStringLiteral("SELECT j.key, %1 FROM json_each(?) j CROSS JOIN \"%2\" c WHERE c.product_id = j.value "
                          "ORDER BY j.key, c.rowid")
        .arg(QLatin1String(columns), QLatin1String(table));
}

void readHeads(Sql& sql, const QString& rows, SheetRead& read) {
    // The key here only sorts. A missing product yields no row and later ones move up: for rows 7,
    // 9, 12 with 9 gone, 12 lands at place 1 although its key is 2.
    Query q = sql.query(QStringLiteral("SELECT j.key, p.id, p.name, p.sku, p.barcode, p.brand_name, p.product_type_id, "
                                       "p.measurement_unit_short_name, p.description FROM json_each(?) j "
                                       "CROSS JOIN products p WHERE p.rowid = j.value ORDER BY j.key"),
                        {rows});
    while (q.next()) {
        CatalogProductEntity p;
        p.id = readColumn<QString>(q, 1, "id");
        p.name = readColumn<Text>(q, 2, "name");
        p.sku = readColumn<Text>(q, 3, "sku");
        p.barcode = readColumn<Text>(q, 4, "barcode");
        p.brandName = readColumn<Text>(q, 5, "brand_name");
        p.productTypeId = readColumn<Text>(q, 6, "product_type_id");
        p.unitShortName = readColumn<Text>(q, 7, "measurement_unit_short_name");
        p.description = readColumn<Text>(q, 8, "description");
        read.products.push_back(std::move(p));
    }
}

void readStocks(Sql& sql, const QString& ids, SheetRead& read) {
    Query q = sql.query(childStatement("product_shop_stocks",
                                       "c.shop_id, c.total_measurement_value, c.total_active_measurement_value, "
                                       "c.total_inactive_measurement_value, c.small_left_measurement_value"),
                        {ids});
    while (q.next()) {
        CatalogProductEntity* p = read.of(q);
        if (!p) continue;
        // A null shop becomes an empty id, while the amounts stay optional, so an unknown stock
        // remains distinct from zero.
        p->shopMeasurementValues.push_back({readColumn<Text>(q, 1, "shop_id").value_or(QString()),
                                            readColumn<Number>(q, 2, "total_measurement_value"),
                                            readColumn<Number>(q, 3, "total_active_measurement_value"),
                                            readColumn<Number>(q, 4, "total_inactive_measurement_value"),
                                            readColumn<Number>(q, 5, "small_left_measurement_value")});
    }
}

void readCurrencies(Sql& sql, const QString& ids, SheetRead& read) {
    Query q = sql.query(childStatement("product_currency_prices", "c.shop_id, c.min_supply_price, c.max_supply_price"), {ids});
    while (q.next()) {
        std::size_t at = 0;
        if (!read.of(q, &at)) continue;
        read.currencies[at].push_back({readColumn<Text>(q, 1, "shop_id"), readColumn<Number>(q, 2, "min_supply_price"),
                                       readColumn<Number>(q, 3, "max_supply_price")});
    }
}

// After the currency prices: each shop price takes the first currency price of its shop (a shop
// of none matches only a currency price of none, as the stored rows compare).
void readPrices(Sql& sql, const QString& ids, SheetRead& read) {
    Query q = sql.query(childStatement("product_shop_prices",
                                       "c.shop_id, c.supply_price, c.min_supply_price, c.max_supply_price, c.retail_price, "
                                       "c.wholesale_price, c.promo_price, c.supply_currency"),
                        {ids});
    while (q.next()) {
        std::size_t at = 0;
        CatalogProductEntity* p = read.of(q, &at);
        if (!p) continue;
        // Kept as read for the comparison below, because the entity's own shop id has already
        // turned null into empty text.
        const Text shopId = readColumn<Text>(q, 1, "shop_id");
        CatalogProductShopPriceEntity price{shopId.value_or(QString()),
                                            readColumn<Number>(q, 2, "supply_price"),
                                            readColumn<Number>(q, 3, "min_supply_price"),
                                            readColumn<Number>(q, 4, "max_supply_price"),
                                            readColumn<Number>(q, 5, "retail_price"),
                                            readColumn<Number>(q, 6, "wholesale_price"),
                                            readColumn<Number>(q, 7, "promo_price"),
                                            {}};
        price.supplyCurrency = readColumn<Text>(q, 8, "supply_currency");
        const auto& currencies = read.currencies[at];
        // With two currency rows for one shop, 2 to 3 stored before 4 to 5, the price gets 2 and
        // 3.
        const auto first = std::find_if(currencies.begin(), currencies.end(),
                                        [&shopId](const CurrencyRange& c) { return c.shopId == shopId; });
        if (first != currencies.end()) {
            price.currencyMinSupplyPrice = first->min;
            price.currencyMaxSupplyPrice = first->max;
            // Set by the match itself, so it is true even when both bounds are null.
            price.hasCurrencyPrices = true;
        }
        p->shopPrices.push_back(std::move(price));
    }
}

void readNames(Sql& sql, const QString& ids, SheetRead& read, const char* table,
               std::vector<QString> CatalogProductEntity::*names) {
    Query q = sql.query(childStatement(table, "c.name"), {ids});
    // A null name is added as empty text, so the list has one entry for each linked row.
    while (q.next())
        if (CatalogProductEntity* p = read.of(q)) (p->*names).push_back(readColumn<Text>(q, 1, "name").value_or(QString()));
}

}  // namespace

std::vector<CatalogProductEntity> catalogSheetProductsOfRows(Sql& sql, const std::vector<qint64>& rows) {
    if (rows.empty()) return {};
    SheetRead read;
    read.products.reserve(rows.size());
    // One transaction makes heads and child rows come from the same state of the database;
    // otherwise a write in between could pair a product with prices of a later state.
    sql.readTransaction([&] {
        readHeads(sql, jsonRowList(rows), read);
        if (read.products.empty()) return;
        QStringList found;
        found.reserve(qsizetype(read.products.size()));
        // The ids come from the products found, not from `rows`, so that the keys of the child
        // statements equal the places in `products` even after gaps.
        for (const auto& p : read.products) found << p.id;
        const QString ids = jsonArrayOf(found);
        read.currencies.resize(read.products.size());
        readStocks(sql, ids, read);
        readCurrencies(sql, ids, read);
        readPrices(sql, ids, read);
        readNames(sql, ids, read, "product_category_link", &CatalogProductEntity::categoryNames);
        readNames(sql, ids, read, "product_suppliers", &CatalogProductEntity::supplierNames);
    });
    // The explicit move is needed because a member of a local is not moved implicitly on return;
    // without it the whole vector would be copied.
    return std::move(read.products);
}

}  // namespace marvo
