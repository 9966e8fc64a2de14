/*
 * Keeps product properties in memory as columns indexed by the product's rowid, so that a
 * catalogue filter can be tested row by row without a statement. Columns come in parts, named by
 * bits: partsOf() tells which ones a filter needs, readWhole() fills them slice by slice, and
 * readAgain() refreshes changed rows. testOf() then turns the filter into a Test whose passes()
 * looks only at the columns. _held and _reading say which parts are complete or under way, and
 * _odd collects those with stored values of an unexpected type. Readers add to what a row already
 * holds, so a row must be empty before it is read.
 */
#include "features/catalog/data/catalog_filter_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/raw_rows.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

namespace {

// Marks a product without price rows, which a price of 0 could not do. It equals nothing, itself
// included, so it has to be tested with std::isnan.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

QByteArray textOf(sqlite3_stmt* stmt, int column) {
    // The text is asked for before its length, so that the length is that of the UTF-8 form. The
    // bytes are copied because SQLite's pointer does not outlast the next step; NULL becomes an
    // empty array.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QByteArray(bytes ? bytes : "", sqlite3_column_bytes(stmt, column));
}

// The products of the rows changed (`json_each` of a list of rows) or every product.
QString productsOf(const QString* rows) {
    // With a list, the statement's first `?` is that list. In SQLite a CROSS JOIN keeps the left
    // table outermost, so only the listed products are looked up.
    return rows ? QStringLiteral(" FROM json_each(?) j CROSS JOIN products p ON p.rowid = j.value")
                : QStringLiteral(" FROM products p");
}

// The products from the row `from` on, up to `to` (not included) when given. (Their rows of the
// other tables are joined to them by CROSS JOIN, so that each product looks its own up by the
// product's key rather than a slice walking every row of a shop.)
QString productsFrom(std::size_t from, std::optional<std::size_t> to) {
    if (from == 0 && !to) return productsOf(nullptr);
    QString where = QStringLiteral("rowid >= %1").arg(qulonglong(from));
    if (to) where += QStringLiteral(" AND rowid < %1").arg(qulonglong(*to));
    // A subquery has no rowid of its own, so it is selected by name for the callers' p.rowid. From
    // 1000 to 2000 the condition is "rowid >= 1000 AND rowid < 2000".
    return QStringLiteral(" FROM (SELECT rowid AS rowid, * FROM products WHERE ") + where + QStringLiteral(") p");
}

using F = CatalogFilterColumns;
constexpr unsigned priceParts[] = {F::supplyPrices,      F::retailPrices,      F::wholesalePrices,
                                   F::supplyPricesThere, F::retailPricesThere, F::wholesalePricesThere};
constexpr unsigned pricesThere = F::supplyPricesThere | F::retailPricesThere | F::wholesalePricesThere;
// Expects a single bit, not a set of parts: whatever is neither supply nor retail comes out as
// wholesale.
const char* priceColumnOf(unsigned part) {
    return part == F::supplyPrices || part == F::supplyPricesThere   ? "supply_price"
           : part == F::retailPrices || part == F::retailPricesThere ? "retail_price"
                                                                     : "wholesale_price";
}

constexpr unsigned pricesEverywhere = F::supplyPrices | F::retailPrices | F::wholesalePrices;
// A price in every shop and the same price in the chosen shops.
unsigned everywhereOf(unsigned part) { return part & pricesThere ? part >> 5 : part; }
// Both shifts rest on each price's "There" bit lying five places above its bit for every shop;
// flags with other distances would break them. A part that is already of the wanted sort comes
// back unchanged.
unsigned thereOf(unsigned part) { return part & pricesEverywhere ? part << 5 : part; }
// The kept rows' columns of a price: "<kind>_min" and "<kind>_max".
const char* keptPriceOf(unsigned part) {
    return part == F::supplyPrices || part == F::supplyPricesThere   ? "supply"
           : part == F::retailPrices || part == F::retailPricesThere ? "retail"
                                                                     : "wholesale";
}

// Asks whether a bound is present, not whether it differs from 0: a maximum of 0 is a real limit,
// while a range with neither bound filters nothing.
bool rangeApplies(const std::optional<CatalogPriceRange>& r) { return r && (r->min || r->max); }

}  // namespace

// Brand, unit and free price share the part `own`, since one statement reads all three. When shops
// are chosen, a price range needs the price in those shops instead of the one in every shop. The
// parts `stocked` and `shopFigures` do not follow from the filter here, so a caller that needs
// them has to add them.
unsigned CatalogFilterColumns::partsOf(const CatalogSearchFilter& f) {
    unsigned parts = 0;
    if (!f.brandIds.empty() || !f.measurementUnitIds.empty() || f.showFreePrice != ShowFreePrice::all) parts |= own;
    if (!f.categoryIds.empty()) parts |= categories;
    if (!f.supplierIds.empty()) parts |= suppliers;
    const bool there = !f.shopIds.empty();
    if (rangeApplies(f.supplyPrice)) parts |= there ? supplyPricesThere : supplyPrices;
    if (rangeApplies(f.retailPrice)) parts |= there ? retailPricesThere : retailPrices;
    if (rangeApplies(f.wholesalePrice)) parts |= there ? wholesalePricesThere : wholesalePrices;
    return parts;
}

std::uint32_t CatalogFilterColumns::Numbers::numberOf(const QByteArray& text) {
    const auto it = of.constFind(text);
    if (it != of.constEnd()) return *it;
    // Numbers begin at 1, which leaves 0 to mean "no value" in the columns. The first text gets 1,
    // the next new one 2, and a known text keeps its number.
    const auto number = std::uint32_t(of.size() + 1);
    of.insert(text, number);
    return number;
}

// Most of the work is to avoid a list for a product with one link. Adding 4 stores 4 in `first`;
// adding 7 moves both to more[row] = {4, 7} and leaves the marker `many`; adding 9 then only
// appends. A repeated link is kept twice, which does not change the answer of passes().
void CatalogFilterColumns::Links::add(std::size_t row, std::uint32_t number) {
    std::uint32_t& f = first[row];
    if (f == 0) {
        f = number;
    } else if (f == many) {
        more[std::uint32_t(row)].push_back(number);
    } else {
        // Must come before the marker is set: `f` refers to first[row], so the first number would
        // otherwise be lost.
        more[std::uint32_t(row)] = {f, number};
        f = many;
    }
}

// A row beyond the column has no links, so there is nothing to remove.
void CatalogFilterColumns::Links::clear(std::size_t row) {
    if (row >= first.size()) return;
    if (first[row] == many) more.erase(std::uint32_t(row));
    first[row] = 0;
}

void CatalogFilterColumns::forget() { *this = CatalogFilterColumns{}; }

// Makes room for rowids up to size - 1 in the columns that are held or being read, and never
// shrinks. New rows get the value for "nothing known": 0 for numbers and sums, 2 for the free
// price, `none` for prices. Readers call it before they write to a row. Since it returns early
// when the size is not larger, readWhole() sets _size to 0 first to give newly added parts their
// columns.
void CatalogFilterColumns::grow(std::size_t size) {
    if (size <= _size) return;
    _size = size;
    const unsigned held = _held | _reading;
    if (held & own) {
        _brand.resize(size, 0);
        _unit.resize(size, 0);
        _free.resize(size, 2);
    }
    if (held & stocked) _stocked.resize(size, 0);
    if (held & shopFigures) {
        for (auto* v : {&_figures.positive, &_figures.active, &_figures.inactive, &_figures.below, &_figures.retailValue,
                        &_figures.supplyValue})
            v->resize(size, 0);
        _figures.flags.resize(size, 0);
    }
    if (held & categories) _categories.first.resize(size, 0);
    if (held & suppliers) _suppliers.first.resize(size, 0);
    for (const unsigned part : priceParts)
        if (held & part) {
            pricesOf(part).low.resize(size, none);
            pricesOf(part).high.resize(size, none);
        }
}

// Fills brand, unit and free price from the product's own row. A NULL brand stays 0, the number no
// text has, while a NULL unit comes out of coalesce() as a text and gets a number of its own.
void CatalogFilterColumns::readOwn(Sql& sql, const QString& from, const QString* rows) {
    forEachRawRow(sql, QStringLiteral("SELECT p.rowid, p.brand_id, coalesce(p.measurement_unit_id, ''), p.free_price") + from, rows,
               [&](sqlite3_stmt* stmt) {
                   const qint64 row = sqlite3_column_int64(stmt, 0);
                   // The rowid is the index into the columns, so a negative one has no place; the
                   // other readers skip it too.
                   if (row < 0) return;
                   grow(std::size_t(row) + 1);
                   const auto r = std::size_t(row);
                   switch (sqlite3_column_type(stmt, 1)) {
                       case SQLITE_NULL: _brand[r] = 0; break;
                       case SQLITE_TEXT: _brand[r] = _brandNumbers.numberOf(textOf(stmt, 1)); break;
                       // A value that is neither text nor NULL cannot be numbered the way the
                       // statements compare it, so the whole part is marked.
                       default: _odd |= own;
                   }
                   if (sqlite3_column_type(stmt, 2) == SQLITE_TEXT) _unit[r] = _unitNumbers.numberOf(textOf(stmt, 2));
                   else _odd |= own;
                   // As "free_price = 1" and "free_price = 0 or free_price is null" read it.
                   switch (sqlite3_column_type(stmt, 3)) {
                       case SQLITE_NULL: _free[r] = 0; break;
                       case SQLITE_INTEGER:
                       case SQLITE_FLOAT: {
                           const double v = sqlite3_column_double(stmt, 3);
                           // The value 2 is neither on nor off: a stored 5 passes no free-price
                           // filter, but still passes when none is set.
                           _free[r] = v == 1 ? 1 : v == 0 ? 0 : 2;
                           break;
                       }
                       default: _free[r] = 2;
                   }
               });
}

// Gives one row per link, so a product in three categories comes three times and Links::add()
// collects them. Nothing is reset here: a row that was not cleared beforehand would get its links
// a second time.
void CatalogFilterColumns::readLinks(Sql& sql, unsigned part, const QString& from, const QString* rows) {
    Links& links = linksOf(part);
    Numbers& numbers = part == categories ? _categoryNumbers : _supplierNumbers;
    const QString select = part == categories
                               ? QStringLiteral("SELECT p.rowid, l.category_id") + from +
                                     QStringLiteral(" CROSS JOIN product_category_link l ON l.product_id = p.id")
                               : QStringLiteral("SELECT p.rowid, l.supplier_id") + from +
                                     QStringLiteral(" CROSS JOIN product_suppliers l ON l.product_id = p.id");
    forEachRawRow(sql, select, rows, [&](sqlite3_stmt* stmt) {
        const qint64 row = sqlite3_column_int64(stmt, 0);
        if (row < 0) return;
        grow(std::size_t(row) + 1);
        switch (sqlite3_column_type(stmt, 1)) {
            case SQLITE_NULL: return;  // in no list
            case SQLITE_TEXT: links.add(std::size_t(row), numbers.numberOf(textOf(stmt, 1))); return;
            default: _odd |= part;
        }
    });
}

// Folds a product's price rows into its lowest, its highest and a list of the values in between.
void CatalogFilterColumns::readPrices(Sql& sql, unsigned parts, const QString& from, const QString* rows) {
    // Every shop's price rows in one pass, the chosen shops' in another.
    const unsigned everyShop = parts & (F::supplyPrices | F::retailPrices | F::wholesalePrices);
    // The chosen shops need a condition on the join that would cut off the other shops' rows. Each
    // of the two calls below has one sort of price only, so the split does not repeat.
    if (everyShop && (parts & pricesThere)) {
        readPrices(sql, everyShop, from, rows);
        readPrices(sql, parts & pricesThere, from, rows);
        return;
    }
    std::vector<unsigned> reading;
    QString select = QStringLiteral("SELECT p.rowid");
    for (const unsigned part : priceParts)
        if (parts & part) {
            // The order in `reading` is the order of the selected columns: entry i is column i +
            // 1, after the rowid.
            reading.push_back(part);
            select += QStringLiteral(", r.") + QLatin1String(priceColumnOf(part));
        }
    if (reading.empty()) return;
    const bool there = parts & pricesThere;
    // When there is a list of rows, its `?` stands in `from` and so comes before the one for the
    // shops; the arguments of forEachRawRow() follow that order.
    select += from + QStringLiteral(" CROSS JOIN product_shop_prices r ON r.product_id = p.id") +
              (there ? QStringLiteral(" AND r.shop_id IN (SELECT value FROM json_each(?))") : QString());
    forEachRawRow(sql, select, rows, [&](sqlite3_stmt* stmt) {
        const qint64 row = sqlite3_column_int64(stmt, 0);
        if (row < 0) return;
        grow(std::size_t(row) + 1);
        const auto r = std::size_t(row);
        for (std::size_t i = 0; i < reading.size(); ++i) {
            const int column = int(i) + 1;
            const int type = sqlite3_column_type(stmt, column);
            if (type == SQLITE_TEXT || type == SQLITE_BLOB) _odd |= reading[i];
            // coalesce(price, 0), as the statements compare it.
            const double v = type == SQLITE_NULL ? 0.0 : sqlite3_column_double(stmt, column);
            Prices& p = pricesOf(reading[i]);
            double& low = p.low[r];
            double& high = p.high[r];
            // With the prices 5, 9, 7, 3 the first makes low = high = 5 and the 9 raises high. The
            // 7 goes to `between`; the 3 sends the old low, 5, there too and takes its place. The
            // result is 3 to 9 with {7, 5} between.
            if (std::isnan(low)) {
                low = high = v;
            } else if (v < low) {
                // While low equals high there is a single value, which the other end still holds,
                // so nothing needs to be moved to the list.
                if (low < high) p.between[std::uint32_t(r)].push_back(low);
                low = v;
            } else if (v > high) {
                if (low < high) p.between[std::uint32_t(r)].push_back(high);
                high = v;
            } else if (v > low && v < high) {
                p.between[std::uint32_t(r)].push_back(v);
            }
        }
    }, there ? &_chosenShops : nullptr);
}

// Takes the lowest and highest price in every shop from catalog_product_sums, which has one row
// per product, and goes to the price rows only for products where these two do not settle the
// matter. The prices in the chosen shops are derived from the same two values, so theirs must be
// held or be read in the same call.
void CatalogFilterColumns::readPricesKept(Sql& sql, unsigned parts, const PriceRows& priceRows, std::size_t from,
                                          std::optional<std::size_t> to) {
    std::vector<unsigned> kinds;  // the prices in every shop read from the kept rows
    QString select = QStringLiteral("SELECT k.rowid");
    for (const unsigned part : priceParts)
        if (parts & part & pricesEverywhere) {
            kinds.push_back(part);
            select += QStringLiteral(", k.%1_min, k.%1_max").arg(QLatin1String(keptPriceOf(part)));
        }
    if (!kinds.empty()) {
        select += QStringLiteral(" FROM catalog_product_sums k WHERE k.rowid >= %1").arg(qulonglong(from));
        if (to) select += QStringLiteral(" AND k.rowid < %1").arg(qulonglong(*to));
        forEachRawRow(sql, select, nullptr, [&](sqlite3_stmt* stmt) {
            const qint64 row = sqlite3_column_int64(stmt, 0);
            if (row < 0) return;
            grow(std::size_t(row) + 1);
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                const int column = 1 + 2 * int(i);
                // (A price stored as a text is the largest of a product's prices.)
                const int type = sqlite3_column_type(stmt, column + 1);
                // SQLite sorts texts and blobs after numbers, so checking the maximum finds them.
                // The price in the chosen shops is marked too because it is derived from this one.
                if (type == SQLITE_TEXT || type == SQLITE_BLOB) _odd |= kinds[i] | thereOf(kinds[i]);
                Prices& p = pricesOf(kinds[i]);
                p.low[std::size_t(row)] = sqlite3_column_double(stmt, column);
                p.high[std::size_t(row)] = sqlite3_column_double(stmt, column + 1);
            }
        });
    }
    std::vector<qint64> rowsRead;
    // Without an upper end the range goes to _size, which by now includes the rows that reading
    // the slice has added.
    tellPrices(parts, priceRows, from, to.value_or(_size), rowsRead);
    readPriceRows(sql, parts, std::move(rowsRead));
}

// Settles what it can from the counts and the lowest and highest price, and puts the other rows
// into `rowsRead` for the caller to read. A row may be added once per part, so the list can hold
// duplicates and need not be in order.
void CatalogFilterColumns::tellPrices(unsigned parts, const PriceRows& priceRows, std::size_t from, std::size_t to,
                                      std::vector<qint64>& rowsRead) {
    const auto countOf = [](const std::vector<std::uint32_t>* counts, std::size_t row) {
        // A list that is missing, or too short for the row, counts as 0 price rows.
        return counts && row < counts->size() ? (*counts)[row] : 0u;
    };
    for (const unsigned part : priceParts) {
        if (!(parts & part)) continue;
        Prices& p = pricesOf(part);
        const Prices& everywhere = pricesOf(everywhereOf(part));
        for (std::size_t row = from; row < std::min(to, p.low.size()); ++row) {
            const std::uint32_t all = countOf(priceRows.all, row);
            if (all == 0) {
                p.low[row] = p.high[row] = none;  // no price, in any shop
                continue;
            }
            const double low = everywhere.low[row];
            const double high = everywhere.high[row];
            // With two price rows, low and high are already both prices; from three on, a value
            // such as 7 between 5 and 9 would be missed. For the chosen shops, a product priced at
            // 10 in all 4 of 4 priced shops must cost 10 there as well, provided one of the chosen
            // shops is among the 4.
            if (part & pricesEverywhere) {
                // Values between the two only with three rows or more.
                if (all >= 3 && low < high) rowsRead.push_back(qint64(row));
            } else if (low == high && countOf(priceRows.inShops, row) == std::uint32_t(_pricedShops)) {
                // A row in every shop priced at all, each of that one value.
                p.low[row] = p.high[row] = _chosenPriced ? low : none;
            } else {
                rowsRead.push_back(qint64(row));
            }
        }
    }
}

void CatalogFilterColumns::readPriceRows(Sql& sql, unsigned parts, std::vector<qint64> rows) {
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    // Several parts may have asked for the same row; read twice, its values would be folded in
    // twice.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // readPrices() widens what a row holds, so the values taken from the kept rows have to go
    // first.
    clearRows(parts, rows);
    const QString list = jsonRowList(rows);
    readPrices(sql, parts, productsOf(&list), &list);
}

// Counts the distinct shops that have price rows and notes whether a chosen one is among them;
// tellPrices() relies on both.
void CatalogFilterColumns::countPricedShops(Sql& sql, const std::vector<QString>& chosenShops) {
    // One look-up in the index of shops per shop.
    _pricedShops = 0;
    _chosenPriced = false;
    std::optional<SqlValue> shop = sql.scalar(QStringLiteral(
        "SELECT shop_id FROM product_shop_prices INDEXED BY product_shop_price_shop WHERE shop_id IS NOT NULL ORDER BY shop_id LIMIT 1"));
    // Each turn jumps to the smallest shop id above the last one. With shops a, b and c that makes
    // four look-ups, the last finding nothing, however many price rows each shop has.
    while (shop && !std::holds_alternative<std::monostate>(*shop)) {
        const QString* id = std::get_if<QString>(&*shop);
        if (!id) {
            // (A shop that is no text: the statements compare it.)
            _odd |= pricesThere;
            return;
        }
        ++_pricedShops;
        if (std::find(chosenShops.begin(), chosenShops.end(), *id) != chosenShops.end()) _chosenPriced = true;
        shop = sql.scalar(QStringLiteral("SELECT shop_id FROM product_shop_prices INDEXED BY product_shop_price_shop WHERE shop_id > ?"
                                         " ORDER BY shop_id LIMIT 1"),
                          {*id});
    }
}

// EXISTS gives a product once, however many of the shops stock it. Only 1 is ever written here;
// the 0 of the others comes from grow() or clearRows().
void CatalogFilterColumns::readStocked(Sql& sql, const QString& from, const QString* rows) {
    const QString text = QStringLiteral("SELECT p.rowid") + from +
                         QStringLiteral(" WHERE EXISTS (SELECT 1 FROM product_shop_stocks s WHERE s.product_id = p.id"
                                        " AND s.shop_id IN (SELECT value FROM json_each(?)))");
    forEachRawRow(
        sql, text, rows,
        [&](sqlite3_stmt* stmt) {
            const qint64 row = sqlite3_column_int64(stmt, 0);
            if (row < 0) return;
            grow(std::size_t(row) + 1);
            _stocked[std::size_t(row)] = 1;
        },
        &_stockShops);
}

// As the chosen shops' statement sums them (readTabFigures and readTotals of the catalogue's
// reads): absent values read as the statement's case expressions and coalesce() read them.
void CatalogFilterColumns::readShopFigures(Sql& sql, const QString& from, const QString* rows) {
    // One row per product and chosen shop. The LEFT JOIN keeps a stock row that has no price,
    // which then adds to the quantities but nothing to the values.
    const QString text = QStringLiteral("SELECT p.rowid, s.total_measurement_value, s.total_active_measurement_value,"
                                        " s.total_inactive_measurement_value, s.small_left_measurement_value, r.retail_price,"
                                        " r.supply_price") +
                         from +
                         QStringLiteral(" CROSS JOIN product_shop_stocks s ON s.product_id = p.id LEFT JOIN product_shop_prices r"
                                        " ON r.product_id = s.product_id AND r.shop_id = s.shop_id"
                                        " WHERE s.shop_id IN (SELECT value FROM json_each(?))");
    forEachRawRow(
        sql, text, rows,
        [&](sqlite3_stmt* stmt) {
            const qint64 row = sqlite3_column_int64(stmt, 0);
            if (row < 0) return;
            grow(std::size_t(row) + 1);
            const auto r = std::size_t(row);
            std::optional<double> v[6];
            for (int c = 0; c < 6; ++c) {
                const int type = sqlite3_column_type(stmt, c + 1);
                if (type == SQLITE_TEXT || type == SQLITE_BLOB) _odd |= shopFigures;
                if (type != SQLITE_NULL) v[c] = sqlite3_column_double(stmt, c + 1);
            }
            const auto& [total, active, inactive, small, retail, supply] = v;
            ShopFigures& f = _figures;
            // Quantities are split by sign: an active stock of -3 adds 3 to `below` and nothing to
            // `active`. The values use the total with its sign, so a total of 5 at a retail price
            // of 10 adds 50, and one of -2 takes 20 away.
            if (total && *total > 0) f.positive[r] += *total;
            if (active && *active > 0) f.active[r] += *active;
            if (inactive && *inactive > 0) f.inactive[r] += *inactive;
            if (active && *active < 0) f.below[r] += -*active;
            f.retailValue[r] += total.value_or(0) * retail.value_or(0);
            f.supplyValue[r] += total.value_or(0) * supply.value_or(0);
            // Flags are combined over the shops, so one shop is enough to set them. A small-stock
            // limit of 3 with a total of 2 sets smallLeftThere; a limit that is absent or 0 does
            // not. An absent active stock counts as nought.
            std::uint8_t flags = stockedThere;
            if (small.value_or(0) > 0 && *small >= total.value_or(0)) flags |= smallLeftThere;
            if (active.value_or(0) == 0) flags |= noughtActiveThere;
            f.flags[r] |= flags;
        },
        &_chosenShops);
}

// Leaves the given parts with columns of length 0. They must be grown again before a row in them
// is touched.
void CatalogFilterColumns::clear(unsigned parts) {
    if (parts & own) {
        _brand.clear();
        _unit.clear();
        _free.clear();
    }
    if (parts & stocked) _stocked.clear();
    if (parts & shopFigures) _figures = ShopFigures{};
    if (parts & categories) _categories = Links{};
    if (parts & suppliers) _suppliers = Links{};
    for (const unsigned part : priceParts)
        if (parts & part) pricesOf(part) = Prices{};
}

// Puts the rows back to the same empty values that grow() gives. The columns are indexed without a
// check, so they must already reach the highest row.
void CatalogFilterColumns::clearRows(unsigned parts, const std::vector<qint64>& rows) {
    for (const qint64 row : rows) {
        if (row < 0) continue;
        const auto r = std::size_t(row);
        if (parts & own) {
            _brand[r] = 0;
            _unit[r] = 0;
            _free[r] = 2;
        }
        if (parts & stocked) _stocked[r] = 0;
        if (parts & shopFigures) {
            for (auto* v : {&_figures.positive, &_figures.active, &_figures.inactive, &_figures.below, &_figures.retailValue,
                            &_figures.supplyValue})
                (*v)[r] = 0;
            _figures.flags[r] = 0;
        }
        if (parts & categories) _categories.clear(r);
        if (parts & suppliers) _suppliers.clear(r);
        for (const unsigned part : priceParts)
            if (parts & part) {
                Prices& p = pricesOf(part);
                p.low[r] = p.high[r] = none;
                p.between.erase(std::uint32_t(r));
            }
    }
}

// Passes all parts on to readPrices(), which picks out the price bits and returns at once when
// there are none.
void CatalogFilterColumns::readParts(Sql& sql, unsigned parts, const QString& from, const QString* rows) {
    if (parts & own) readOwn(sql, from, rows);
    if (parts & stocked) readStocked(sql, from, rows);
    if (parts & shopFigures) readShopFigures(sql, from, rows);
    if (parts & categories) readLinks(sql, categories, from, rows);
    if (parts & suppliers) readLinks(sql, suppliers, from, rows);
    readPrices(sql, parts, from, rows);
}

// Reads one slice per call and returns false until every asked part is held, so the caller repeats
// the call. sliceRows must be above 0, or the reading would not advance. Parts already held cost
// nothing.
bool CatalogFilterColumns::readWhole(Sql& sql, unsigned parts, std::size_t size, const PriceRows& priceRows,
                                     const std::vector<QString>& stockShops, const std::vector<QString>& chosenShops,
                                     std::size_t sliceRows) {
    // Parts of other shops than those asked go (their memory with them).
    const auto shopsOf = [&](unsigned mask, const std::vector<QString>& ids, QString& held) {
        if (!(parts & mask)) return;
        QJsonArray shops;
        for (const auto& id : ids) shops.append(id);
        const QString list = QString::fromUtf8(QJsonDocument(shops).toJson(QJsonDocument::Compact));
        // The lists are compared as text, so the same shops in another order count as a change and
        // the parts are read anew.
        if (list == held) return;
        // Noted before the bits are removed; clear() needs to know which columns had been filled.
        const unsigned gone = (_held | _reading) & mask;
        _held &= ~mask;
        _reading &= ~mask;
        _odd &= ~mask;
        held = list;
        clear(gone);
    };
    shopsOf(stocked, stockShops, _stockShops);
    shopsOf(shopFigures | pricesThere, chosenShops, _chosenShops);
    for (;;) {
        if (!(parts & ~_held)) return true;
        // (Parts asked while others are read wait for them.)
        if (!_reading) {
            _reading = parts & ~_held;
            clear(_reading);
            _nextRow = 0;
            // Every column to the same size (the new ones empty at every row), growing with the rows read.
            const std::size_t rows = std::max(size, _size);
            _size = 0;
            grow(rows);
            if (const unsigned there = _reading & pricesThere) {
                countPricedShops(sql, chosenShops);
                // A price there is made of the same price in every shop: when that is held, at once
                // (a pass in memory), else from the kept rows along with it.
                unsigned fromHeld = 0;
                for (const unsigned part : priceParts)
                    if (there & part) {
                        if (!(_held & everywhereOf(part))) {
                            // The price in every shop was not asked for, but the one in the chosen
                            // shops is derived from it, so it is read in the same slices and held
                            // afterwards.
                            _reading |= everywhereOf(part);
                            continue;
                        }
                        fromHeld |= part;
                        // A price derived from an odd one is odd too.
                        if (_odd & everywhereOf(part)) _odd |= part;
                    }
                if (fromHeld) {
                    std::vector<qint64> rowsRead;
                    tellPrices(fromHeld, priceRows, 0, _size, rowsRead);
                    readPriceRows(sql, fromHeld, std::move(rowsRead));
                    _held |= fromHeld;
                    _reading &= ~fromHeld;
                    // Everything that was started could be told from held prices; the loop goes
                    // round to see whether all the asked parts are there.
                    if (!_reading) continue;
                }
                // The parts added above were not in _reading when the columns were first grown, so
                // they are emptied and the sizing is repeated for them.
                clear(_reading & pricesEverywhere & ~_held);
                _size = 0;
                grow(rows);
            }
        }
        const std::size_t from = _nextRow;
        // The last slice reads every row from its first on, products added since among them.
        const bool last = sliceRows >= std::max(size, _size) - std::min(from, std::max(size, _size));
        const std::optional<std::size_t> to = last ? std::nullopt : std::optional(from + sliceRows);
        readParts(sql, _reading & ~(pricesEverywhere | pricesThere), productsFrom(from, to), nullptr);
        readPricesKept(sql, _reading & (pricesEverywhere | pricesThere), priceRows, from, to);
        if (last) {
            _held |= _reading;
            _reading = 0;
            _nextRow = 0;
        } else {
            // Rows below _nextRow count as read; readAgain() uses this limit for changes that come
            // in between two slices.
            _nextRow = from + sliceRows;
            return false;
        }
    }
}

// Refreshes rows whose products have changed: they are emptied and then read anew, so a product
// that was deleted simply stays empty. The rows must be in ascending order, because the last one
// is taken as the highest when the columns are grown.
void CatalogFilterColumns::readAgain(Sql& sql, const std::vector<qint64>& rows) {
    if (!(_held | _reading) || rows.empty()) return;
    if (rows.back() >= 0) grow(std::size_t(rows.back()) + 1);
    if (_held) {
        clearRows(_held, rows);
        const QString list = jsonRowList(rows);
        readParts(sql, _held, productsOf(&list), &list);
    }
    // The parts being read, for the rows their slices have read (the others are read as they stand
    // by the slices to come).
    std::vector<qint64> read;
    for (const qint64 row : rows)
        if (row >= 0 && std::size_t(row) < _nextRow) read.push_back(row);
    if (_reading && !read.empty()) {
        clearRows(_reading, read);
        const QString list = jsonRowList(read);
        readParts(sql, _reading, productsOf(&list), &list);
    }
}

// Translates the filter's texts into numbers once, so that passes() compares no strings. The Test
// points to these columns and does not copy them, so it must not outlive them.
CatalogFilterColumns::Test CatalogFilterColumns::testOf(const CatalogSearchFilter& f, bool inStockShops) const {
    Test t;
    t._of = this;
    t._stocked = inStockShops;
    const auto asked = [](const Numbers& numbers, const std::vector<QString>& texts, std::vector<bool>& wanted) {
        // One place more than there are texts, because numbers start at 1. Place 0 stays false, so
        // a product without a brand or a link does not pass such a filter.
        wanted.assign(std::size_t(numbers.of.size()) + 1, false);
        for (const auto& text : texts)
            if (const std::uint32_t n = numbers.find(text)) wanted[n] = true;
    };
    if ((t._brandAsked = !f.brandIds.empty())) asked(_brandNumbers, f.brandIds, t._brands);
    if ((t._unitAsked = !f.measurementUnitIds.empty())) asked(_unitNumbers, f.measurementUnitIds, t._units);
    if ((t._categoryAsked = !f.categoryIds.empty())) asked(_categoryNumbers, f.categoryIds, t._categories);
    if ((t._supplierAsked = !f.supplierIds.empty())) asked(_supplierNumbers, f.supplierIds, t._suppliers);
    if (f.showFreePrice != ShowFreePrice::all) t._free = f.showFreePrice == ShowFreePrice::on ? 1 : 0;
    // A missing minimum is 0, as the statements bind it; supply prices of 0 never count.
    const auto range = [&](const std::optional<CatalogPriceRange>& r, unsigned part, bool positiveOnly) {
        if (rangeApplies(r)) t._ranges.push_back({part, r->min.value_or(0.0), r->max, positiveOnly});
    };
    const bool there = !f.shopIds.empty();
    range(f.supplyPrice, there ? supplyPricesThere : supplyPrices, true);
    range(f.retailPrice, there ? retailPricesThere : retailPrices, false);
    range(f.wholesalePrice, there ? wholesalePricesThere : wholesalePrices, false);
    return t;
}

// Every condition that was asked must hold, and the first that fails ends the test. The row must
// lie inside the columns of the parts concerned, and those parts must be held.
bool CatalogFilterColumns::Test::passes(std::size_t row) const {
    const CatalogFilterColumns& c = *_of;
    // A text numbered after the Test was made lies beyond the end of `wanted` and counts as not
    // asked for.
    const auto in = [](const std::vector<bool>& wanted, std::uint32_t n) { return n < wanted.size() && wanted[n]; };
    if (_brandAsked && !in(_brands, c._brand[row])) return false;
    if (_unitAsked && !in(_units, c._unit[row])) return false;
    if (_free >= 0 && c._free[row] != _free) return false;
    if (_stocked && !c._stocked[row]) return false;
    const auto linked = [&](const Links& links, const std::vector<bool>& wanted) {
        const std::uint32_t n = links.first[row];
        if (n != Links::many) return in(wanted, n);
        const auto it = links.more.find(std::uint32_t(row));
        return it != links.more.end() &&
               std::any_of(it->second.begin(), it->second.end(), [&](std::uint32_t m) { return in(wanted, m); });
    };
    if (_categoryAsked && !linked(c._categories, _categories)) return false;
    if (_supplierAsked && !linked(c._suppliers, _suppliers)) return false;
    for (const Range& r : _ranges) {
        const Prices& p = c.pricesOf(r.part);
        const double low = p.low[row];
        const double high = p.high[row];
        if (std::isnan(low)) return false;  // no price rows
        // A price range passes when at least one of the product's prices lies in it, and the two
        // ends are tried first. For 6 to 8, prices of 5, 7 and 9 fail at both ends and pass by the
        // 7 in `between`; prices of 5 and 9 alone do not pass.
        if (r.holds(low) || r.holds(high)) continue;
        if (!(low < high)) return false;
        const auto it = p.between.find(std::uint32_t(row));
        if (it == p.between.end() || std::none_of(it->second.begin(), it->second.end(), [&](double v) { return r.holds(v); }))
            return false;
    }
    return true;
}

// An estimate of the memory in use. It goes by capacity, which also counts room that was reserved
// but is not filled, and adds a flat 32 bytes for each map entry.
std::size_t CatalogFilterColumns::bytes() const {
    std::size_t n = _brand.capacity() * 4 + _unit.capacity() * 4 + _free.capacity() + _stocked.capacity();
    for (const auto* v : {&_figures.positive, &_figures.active, &_figures.inactive, &_figures.below, &_figures.retailValue,
                          &_figures.supplyValue})
        n += v->capacity() * sizeof(double);
    n += _figures.flags.capacity();
    for (const Links* l : {&_categories, &_suppliers}) {
        n += l->first.capacity() * 4;
        for (const auto& [row, numbers] : l->more) n += 32 + numbers.capacity() * 4;
    }
    for (const Prices* p : {&_supply, &_retail, &_wholesale, &_supplyThere, &_retailThere, &_wholesaleThere}) {
        n += (p->low.capacity() + p->high.capacity()) * sizeof(double);
        for (const auto& [row, values] : p->between) n += 32 + values.capacity() * sizeof(double);
    }
    return n;
}

}  // namespace marvo
