/*
 * Keeps a copy in memory of the rows of catalog_product_sums, as arrays indexed by the row's
 * rowid: a word of flags, two counts of price rows and the number columns asked for so far.
 * Temporary triggers note the products written on this connection, and follow() reads those rows
 * again, or the whole table when the notes cannot tell what changed. It must run, asking for the
 * columns and filter parts needed, before the const methods, which throw when what they need is
 * not held. These pick rows by flags and filter columns, sort a page or add up the statistics, all
 * without a statement.
 */
#include "features/catalog/data/catalog_kept_columns.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <sqlite3.h>

#include "core/database_sqlite/connection_copies.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/raw_rows.h"
#include "core/database_sqlite/sql.h"
#include "features/catalog/data/catalog_sql_numbers.h"

namespace marvo {

namespace {

// What the flags of a product's row say.
enum Flag : std::uint16_t {
    // Zero flags mean no kept row. Each mask the selections below build contains this bit, so such
    // a row never passes, and the figures skip it.
    held = 1,  // the product has a kept row
    // From here on the values follow flagsSelect: its expression number b sets the bit goods << b,
    // so b = 2 (k.active > 0) gives 2 << 2 = 8, activeStock. A flag added or moved must be added
    // or moved in both places.
    goods = 2,
    scalable = 4,
    activeStock = 8,      // k.active > 0
    inactiveStock = 16,   // k.inactive > 0
    smallLeft = 32,       // k.small_rows > 0
    zeroRows = 64,        // k.zero_rows > 0
    belowZero = 128,      // k.below_zero > 0
    stocked = 256,        // k.stock_rows > 0
    visible = 512,        // k.visible
};
// The flags after `held`, in that order.
constexpr const char* flagsSelect =
    "k.goods <> 0, k.scalable <> 0, k.active > 0, k.inactive > 0, k.small_rows > 0, k.zero_rows > 0,"
    " k.below_zero > 0, k.stock_rows > 0, k.visible <> 0";
// Counts the expressions of flagsSelect. The statement's later columns are read by position after
// them, so a wrong count would take a flag for a price count and shift every value behind it.
constexpr int flagCount = 9;
// After the flags: the product's price rows, and those naming a shop (the filter's prices read them).
constexpr const char* priceRowsSelect = ", k.price_rows, k.price_shops";

// The columns the figures add up.
constexpr const char* figureColumns[] = {"positive", "active", "inactive", "below_zero", "quantity", "retail_value", "supply_value"};
// Every column a copy may hold: the sort keys and the figures' columns.
constexpr const char* knownColumns[] = {"quantity",   "supply_min", "supply_max", "retail_min",   "retail_max",
                                        "wholesale_min", "wholesale_max", "promo_min", "promo_max", "positive",
                                        "active",     "inactive",   "below_zero", "retail_value", "supply_value"};

// follow() looks this name up in sqlite_temp_master to learn whether the notes are still being
// taken; start() and releaseUnheld() spell the same name out in their SQL.
const QString trigger = QStringLiteral("catalog_kept_columns_note");

// The tables whose writes change what the filter's columns hold of a product without noting it
// for the kept rows: its category and supplier links (by the product's id).
constexpr const char* linkTables[] = {"product_category_link", "product_suppliers"};

// The temporary triggers that note a product whose own filter columns or links change.
QString filterTriggers() {
    // The links hold a product's id while the copy goes by row, hence the look-up in products. NOT
    // EXISTS keeps a product written twice from breaking the primary key; an OR IGNORE would give
    // way to the conflict clause of the statement that fired the trigger.
    const auto noteOf = [](const char* id) {
        return QStringLiteral(" INSERT INTO catalog_kept_columns_changed (product_row) SELECT p.rowid FROM main.products p"
                              " WHERE p.id = %1 AND NOT EXISTS (SELECT 1 FROM catalog_kept_columns_changed c"
                              " WHERE c.product_row = p.rowid);")
            .arg(QLatin1String(id));
    };
    // IS NOT also tells NULL from a value, which <> would not, so a brand set for the first time
    // is noted. An update that writes the same values notes nothing.
    QString s = QStringLiteral(
        " CREATE TEMP TRIGGER IF NOT EXISTS catalog_kept_columns_own AFTER UPDATE OF brand_id, measurement_unit_id, free_price"
        " ON main.products WHEN OLD.brand_id IS NOT NEW.brand_id OR OLD.measurement_unit_id IS NOT NEW.measurement_unit_id"
        " OR OLD.free_price IS NOT NEW.free_price BEGIN INSERT INTO catalog_kept_columns_changed (product_row) SELECT NEW.rowid"
        " WHERE NOT EXISTS (SELECT 1 FROM catalog_kept_columns_changed WHERE product_row = NEW.rowid); END;");
    for (const char* table : linkTables) {
        const QString name = QString::fromLatin1(table);
        s += QStringLiteral(" CREATE TEMP TRIGGER IF NOT EXISTS catalog_kept_columns_%1_insert AFTER INSERT ON main.%1 BEGIN")
                 .arg(name) +
             noteOf("NEW.product_id") + QStringLiteral(" END;");
        // An update can move a link to another product: from product 5 to product 8 both are
        // noted, since one loses the category or supplier and the other gains it.
        s += QStringLiteral(" CREATE TEMP TRIGGER IF NOT EXISTS catalog_kept_columns_%1_update AFTER UPDATE ON main.%1 BEGIN")
                 .arg(name) +
             noteOf("OLD.product_id") + noteOf("NEW.product_id") + QStringLiteral(" END;");
        s += QStringLiteral(" CREATE TEMP TRIGGER IF NOT EXISTS catalog_kept_columns_%1_delete AFTER DELETE ON main.%1 BEGIN")
                 .arg(name) +
             noteOf("OLD.product_id") + QStringLiteral(" END;");
    }
    return s;
}

// The names must match those filterTriggers() makes; a trigger left behind would go on writing to
// a table that releaseUnheld() drops.
QString droppedFilterTriggers() {
    QString s = QStringLiteral(" DROP TRIGGER IF EXISTS temp.catalog_kept_columns_own;");
    for (const char* table : linkTables)
        for (const char* what : {"insert", "update", "delete"})
            s += QStringLiteral(" DROP TRIGGER IF EXISTS temp.catalog_kept_columns_%1_%2;")
                     .arg(QLatin1String(table), QLatin1String(what));
    return s;
}

using catalog_sql::whole;

// One registry for the whole process, made at the first call; the copies in it are told apart by
// connection handle.
ConnectionCopies<CatalogKeptColumns>& copies() {
    static ConnectionCopies<CatalogKeptColumns> held;
    return held;
}

}  // namespace

std::shared_ptr<CatalogKeptColumns> CatalogKeptColumns::of(Sql& sql) { return copies().of(sql.handle()); }

// Drops the triggers before the table they insert into, as a write firing one of them without the
// table would fail. A later follow() on the connection finds no trigger and starts afresh.
void CatalogKeptColumns::releaseUnheld(Sql& sql) {
    if (!copies().disarmUnheld(sql.handle())) return;
    sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS temp.catalog_kept_columns_note;") + droppedFilterTriggers() +
                   QStringLiteral(" DROP TABLE IF EXISTS temp.catalog_kept_columns_changed;"));
}

// Empty flags are enough to make the next follow() read everything again. Sort columns read
// earlier go too and come back only when a call asks for them.
void CatalogKeptColumns::forget() {
    _flags = {};
    _priceRows = {};
    _priceShopRows = {};
    _columns = {};
    _filter.forget();
    _dataVersion = -1;
}

// The temporary table of the products worked out again and the trigger that notes them, both of
// this connection only (other connections and the file never see them).
void CatalogKeptColumns::start(Sql& sql) {
    // The table may be left from an earlier start, so it is emptied: the whole read that comes
    // next covers whatever it noted. A product is noted when its row leaves catalog_sums_dirty,
    // and since a table with triggers is deleted from row by row, clearing it without a WHERE
    // notes every product too.
    sql.execScript(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS catalog_kept_columns_changed (product_row INTEGER PRIMARY KEY);"
        " DELETE FROM temp.catalog_kept_columns_changed;"
        " CREATE TEMP TRIGGER IF NOT EXISTS catalog_kept_columns_note AFTER DELETE ON main.catalog_sums_dirty BEGIN"
        " INSERT INTO catalog_kept_columns_changed (product_row) SELECT OLD.product_row WHERE NOT EXISTS"
        " (SELECT 1 FROM catalog_kept_columns_changed WHERE product_row = OLD.product_row); END;") +
                   filterTriggers());
    copies().armed(sql.handle());
}

// Keeps all arrays at one length, so that a check against _flags.size() holds for each of them.
// They never shrink here: row 9 in a copy of 5 rows makes 10, and rows 5 to 9 have zero flags,
// thus no kept row, until read.
void CatalogKeptColumns::grow(qint64 row) {
    if (row < 0 || std::size_t(row) < _flags.size()) return;
    const std::size_t size = std::size_t(row) + 1;
    _flags.resize(size, 0);
    _priceRows.resize(size, 0);
    _priceShopRows.resize(size, 0);
    for (auto& c : _columns) c.values.resize(size, 0);
}

// Null when the column was not asked for yet. The pointer leads into _columns, which follow() adds
// to and may empty, so it must not be kept across that call.
const std::vector<double>* CatalogKeptColumns::column(const QString& name) const {
    for (const auto& c : _columns)
        if (c.name == name) return &c.values;
    return nullptr;
}

// Fills the columns at the given places in _columns, and the flags and price counts too when
// `flags` is set; columns not named keep their values.
void CatalogKeptColumns::readWhole(Sql& sql, bool flags, const std::vector<std::size_t>& columns) {
    ++_wholeReads;
    // Sizes the arrays before the pass instead of growing them row by row. An empty table gives
    // NULL, so top is -1 and the size 0; a highest rowid of 99 gives 100 entries, the gaps between
    // rowids staying zero.
    const auto highest = sql.scalar(QStringLiteral("SELECT max(rowid) FROM catalog_product_sums"));
    const qint64 top = highest && !isNull(*highest) ? whole(*highest) : -1;
    QString select = QStringLiteral("SELECT k.rowid");
    if (flags) select += QStringLiteral(", ") + QLatin1String(flagsSelect) + QLatin1String(priceRowsSelect);
    for (const std::size_t i : columns) select += QStringLiteral(", k.") + _columns[i].name;
    const std::size_t size = std::max<std::size_t>(_flags.size(), std::size_t(top + 1));
    if (flags) {
        _flags.assign(size, 0);
        _priceRows.assign(size, 0);
        _priceShopRows.assign(size, 0);
    }
    // Lengthens the held arrays when only new columns are read. After the flags were assigned it
    // does nothing, which suffices because follow() has then emptied _columns and every column in
    // it is assigned next.
    grow(qint64(size) - 1);
    for (const std::size_t i : columns) _columns[i].values.assign(size, 0);
    forEachRawRow(sql, select + QStringLiteral(" FROM catalog_product_sums k"), nullptr, [&](sqlite3_stmt* stmt) {
        const qint64 row = sqlite3_column_int64(stmt, 0);
        if (row < 0) return;
        grow(row);
        // Walks the result in the order the SELECT was put together: flags, the two price counts,
        // then the columns.
        int at = 1;
        if (flags) {
            std::uint16_t f = held;
            for (int b = 0; b < flagCount; ++b)
                if (sqlite3_column_int(stmt, at++) != 0) f |= std::uint16_t(goods << b);
            _flags[std::size_t(row)] = f;
            _priceRows[std::size_t(row)] = std::uint32_t(sqlite3_column_int64(stmt, at++));
            _priceShopRows[std::size_t(row)] = std::uint32_t(sqlite3_column_int64(stmt, at++));
        }
        // SQLite gives 0 for a NULL here, so a product without a value sorts and adds up as 0.
        for (const std::size_t i : columns) _columns[i].values[std::size_t(row)] = sqlite3_column_double(stmt, at++);
    });
}

// Clears the rows first, then fills in those still found. A product whose kept row is gone returns
// nothing from the statement, keeps zero flags and so drops out of every selection.
void CatalogKeptColumns::readAgain(Sql& sql, const std::vector<qint64>& rows) {
    if (!rows.empty()) grow(*std::max_element(rows.begin(), rows.end()));
    for (const qint64 row : rows) {
        if (row < 0) continue;
        grow(row);
        _flags[std::size_t(row)] = 0;
        _priceRows[std::size_t(row)] = _priceShopRows[std::size_t(row)] = 0;
        for (auto& c : _columns) c.values[std::size_t(row)] = 0;
    }
    QString select = QStringLiteral("SELECT k.rowid, ") + QLatin1String(flagsSelect) + QLatin1String(priceRowsSelect);
    // Takes every held column, not only those of the present call, since a column left out would
    // keep the zero just written.
    for (const auto& c : _columns) select += QStringLiteral(", k.") + c.name;
    const QString list = jsonRowList(rows);
    // CROSS JOIN makes SQLite take the list as the outer loop, so each changed product is one
    // look-up by rowid rather than a pass over the table.
    forEachRawRow(sql, select + QStringLiteral(" FROM json_each(?) j CROSS JOIN catalog_product_sums k ON k.rowid = j.value"), &list,
               [&](sqlite3_stmt* stmt) {
                   const qint64 row = sqlite3_column_int64(stmt, 0);
                   if (row < 0) return;
                   grow(row);
                   std::uint16_t f = held;
                   int at = 1;
                   for (int b = 0; b < flagCount; ++b)
                       if (sqlite3_column_int(stmt, at++) != 0) f |= std::uint16_t(goods << b);
                   _flags[std::size_t(row)] = f;
                   _priceRows[std::size_t(row)] = std::uint32_t(sqlite3_column_int64(stmt, at++));
                   _priceShopRows[std::size_t(row)] = std::uint32_t(sqlite3_column_int64(stmt, at++));
                   for (auto& c : _columns) c.values[std::size_t(row)] = sqlite3_column_double(stmt, at++);
               });
}

// Brings the copy up to date, then reads the columns and filter parts asked for. False means that
// the filter's parts need more slices and the call must be repeated; the flags, `key` and figures
// asked for are ready even then.
bool CatalogKeptColumns::follow(Sql& sql, bool figures, const QString& key, unsigned filterParts,
                                const std::vector<QString>& stockShops, const std::vector<QString>& chosenShops,
                                std::size_t sliceRows) {
    // The temporary table, its triggers and data_version all belong to one connection, so on
    // another one the notes and the version would say nothing about this copy.
    if (sql.handle() != _connection) throw std::logic_error("a copy of the kept rows read on another connection than its own");
    // The kept rows live in a file of their own (attached as "kept"), written aside while they are made.
    qint64 version = whole(sql.scalar(QStringLiteral("PRAGMA data_version")).value_or(SqlValue{}));
    // data_version moves only when another connection commits; this connection's own writes come
    // through the notes. The name is null when no "kept" database is attached. Otherwise both
    // versions go into one number: 3 and 5 give (3 << 32) ^ 5 = 12884901893, so a change in either
    // shows.
    if (sqlite3_db_filename(sql.handle(), "kept"))
        version = (version << 32) ^ whole(sql.scalar(QStringLiteral("PRAGMA kept.data_version")).value_or(SqlValue{}));
    const bool armed =
        whole(sql.scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?"), {trigger})
                  .value_or(SqlValue{})) == 1;
    // Read again whole when nothing is held yet, when the kept tables were made again (the
    // temporary trigger went with them) or when another connection wrote to the file.
    bool afresh = _flags.empty() || !armed || version != _dataVersion;
    // Read only when the trigger is there, as the table may be missing otherwise. The limit for
    // reading row by row is an eighth of the rows but at least 4096: 125000 notes for 1000000
    // rows, 4096 for 8000.
    std::vector<qint64> changed;
    if (!afresh) {
        Query q = sql.query(QStringLiteral("SELECT product_row FROM temp.catalog_kept_columns_changed ORDER BY product_row"));
        while (q.next()) changed.push_back(whole(q.value(0)));
        // After a bulk write (a category given to every product, say) a whole read costs less than
        // looking each product up, and the filter's columns are then read only when asked again.
        afresh = changed.size() > std::max<std::size_t>(4096, _flags.size() / 8);
    }
    if (afresh) {
        forget();
        start(sql);
    } else if (!changed.empty()) {
        readAgain(sql, changed);
        _filter.readAgain(sql, changed);
        // Cleared only after both reads, so that if one of them throws the notes remain for the
        // next call.
        sql.exec(QStringLiteral("DELETE FROM temp.catalog_kept_columns_changed"));
    }
    // This version was taken before the reads, so a commit by another connection in the meantime
    // shows up as a difference at the next call.
    _dataVersion = version;
    std::vector<QString> wanted;
    // A whole read takes the figures' columns as well: the page asks for a new text's figures
    // beside its first page, and one pass over the table costs about as much as one for fewer
    // columns.
    if (figures || afresh)
        for (const char* c : figureColumns) wanted.push_back(QLatin1String(c));
    // The key becomes part of the SQL text as a column name, so only the listed names get through.
    // An empty key asks for no sort column.
    if (!key.isEmpty()) {
        if (std::none_of(std::begin(knownColumns), std::end(knownColumns), [&](const char* c) { return key == QLatin1String(c); }))
            throw std::logic_error("not a column of the kept rows a copy holds");
        wanted.push_back(key);
    }
    std::vector<std::size_t> reading;
    for (const auto& name : wanted) {
        // Also true of a name added a step earlier, so a key of "quantity" beside the figures is
        // read once.
        if (column(name)) continue;
        if (std::any_of(reading.begin(), reading.end(), [&](std::size_t i) { return _columns[i].name == name; })) continue;
        _columns.push_back({name, {}});
        reading.push_back(_columns.size() - 1);
    }
    if (afresh || !reading.empty()) readWhole(sql, afresh, reading);
    // Comes after the kept rows are read, because it needs their final number and the price counts
    // by row.
    const bool held = _filter.readWhole(sql, filterParts, _flags.size(), {&_priceRows, &_priceShopRows}, stockShops, chosenShops, sliceRows);
    // Gives the filter's columns a place for every row of _flags, which the selections rely on
    // when they test by the same index.
    _filter.grow(_flags.size());
    return held;
}

namespace {

// The flags a product of the filter's tab (when `inTab`) has.
std::uint16_t flagsOf(const CatalogSearchFilter& filter, bool inTab) {
    // The mask lists bits that must all be set. For the zero tab it is held | visible | goods |
    // zeroRows = 1 + 512 + 2 + 64 = 579. Without `inTab` the scalable condition is left out along
    // with the tab.
    std::uint16_t all = held | visible;
    if (!inTab) return all;
    switch (filter.productQuantityTab) {
        case ProductQuantityTab::all: break;
        case ProductQuantityTab::active: all |= activeStock; break;
        case ProductQuantityTab::noneActive: all |= inactiveStock; break;
        case ProductQuantityTab::smallReminded: all |= smallLeft; break;
        case ProductQuantityTab::zero: all |= goods | zeroRows; break;
        case ProductQuantityTab::negative: all |= goods | belowZero; break;
    }
    if (filter.isScalable) all |= scalable;
    return all;
}

}  // namespace

// One pass over all rows, giving them in ascending order. It throws rather than answer from parts
// not read. The flags are compared first, so the filter's test runs only for rows that pass them.
std::vector<qint64> CatalogKeptColumns::filtered(const CatalogSearchFilter& filter, bool inTab, bool inStockShops) const {
    if (!answers(CatalogFilterColumns::partsOf(filter) | (inStockShops ? CatalogFilterColumns::stocked : 0u)))
        throw std::logic_error("the filter's columns not read in");
    const std::uint16_t all = flagsOf(filter, inTab);
    const CatalogFilterColumns::Test test = _filter.testOf(filter, inStockShops);
    std::vector<qint64> rows;
    for (std::size_t r = 0; r < _flags.size(); ++r)
        if ((_flags[r] & all) == all && test.passes(r)) rows.push_back(qint64(r));
    return rows;
}

// The same conditions as filtered(), tried on the given rows alone. Their order and any duplicates
// stay; rows outside the copy are dropped.
std::vector<qint64> CatalogKeptColumns::kept(const std::vector<qint64>& rows, const CatalogSearchFilter& filter, bool inTab,
                                             bool inStockShops) const {
    if (!answers(CatalogFilterColumns::partsOf(filter) | (inStockShops ? CatalogFilterColumns::stocked : 0u)))
        throw std::logic_error("the filter's columns not read in");
    const std::uint16_t all = flagsOf(filter, inTab);
    const CatalogFilterColumns::Test test = _filter.testOf(filter, inStockShops);
    std::vector<qint64> out;
    for (const qint64 row : rows)
        if (row >= 0 && std::size_t(row) < _flags.size() && (_flags[std::size_t(row)] & all) == all && test.passes(std::size_t(row)))
            out.push_back(row);
    return out;
}

// Tests the tab and the weighed flag only. Neither `visible` nor the filter's columns are looked
// at, so those conditions must already have been applied to `matches`.
std::vector<qint64> CatalogKeptColumns::inTab(const std::vector<qint64>& matches, ProductQuantityTab tab, bool weighedOnly) const {
    std::uint16_t all = held;
    switch (tab) {
        case ProductQuantityTab::all: break;
        case ProductQuantityTab::active: all |= activeStock; break;
        case ProductQuantityTab::noneActive: all |= inactiveStock; break;
        case ProductQuantityTab::smallReminded: all |= smallLeft; break;
        case ProductQuantityTab::zero: all |= goods | zeroRows; break;
        case ProductQuantityTab::negative: all |= goods | belowZero; break;
    }
    if (weighedOnly) all |= scalable;
    std::vector<qint64> kept;
    kept.reserve(matches.size());
    for (const qint64 row : matches)
        if (row >= 0 && std::size_t(row) < _flags.size() && (_flags[std::size_t(row)] & all) == all) kept.push_back(row);
    return kept;
}

// Returns places `from` up to but not including `to`: with 45 rows, 40 to 60 gives the last 5, and
// a start past the end gives none. The rows must lie within the copy, as they index the column
// directly.
std::vector<qint64> CatalogKeptColumns::sortedPage(std::vector<qint64> rows, const QString& key, bool down, std::size_t from,
                                                   std::size_t to) const {
    const std::vector<double>* values = column(key);
    if (!values) throw std::logic_error("a sort key not read in");
    to = std::min(to, rows.size());
    if (from >= to) return {};
    // Pairing the value with the row settles ties, so pages cut from the same rows neither repeat
    // nor miss a product. With equal values, rows 3 and 7 come as 3, 7 going up and 7, 3 going
    // down.
    std::vector<std::pair<double, qint64>> keyed;
    keyed.reserve(rows.size());
    for (const qint64 row : rows) keyed.emplace_back((*values)[std::size_t(row)], row);
    const auto before = [down](const auto& a, const auto& b) { return down ? b < a : a < b; };
    // Orders only the first `to` entries, which is all the page needs, and leaves the rest
    // unsorted.
    std::partial_sort(keyed.begin(), keyed.begin() + std::ptrdiff_t(to), keyed.end(), before);
    std::vector<qint64> page;
    page.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) page.push_back(keyed[i].second);
    return page;
}

// Takes its own copy of the matches because it sorts them: sums of doubles can differ in their
// last digits with the order of adding.
void CatalogKeptColumns::figures(std::vector<qint64> matches, CatalogStatistics& stats) const {
    const std::vector<double>* positive = column(QStringLiteral("positive"));
    const std::vector<double>* active = column(QStringLiteral("active"));
    const std::vector<double>* inactive = column(QStringLiteral("inactive"));
    const std::vector<double>* below = column(QStringLiteral("below_zero"));
    const std::vector<double>* quantity = column(QStringLiteral("quantity"));
    const std::vector<double>* retail = column(QStringLiteral("retail_value"));
    const std::vector<double>* supply = column(QStringLiteral("supply_value"));
    if (!positive || !active || !inactive || !below || !quantity || !retail || !supply)
        throw std::logic_error("the figures' columns not read in");
    // Added up in the rows' order, one value after the other, as the statement over them does.
    std::sort(matches.begin(), matches.end());
    qint64 count = 0, small = 0, zero = 0, weighed = 0;
    double all = 0, up = 0, down = 0, negative = 0, total = 0, retailValue = 0, supplyValue = 0;
    for (const qint64 row : matches) {
        if (row < 0 || std::size_t(row) >= _flags.size()) continue;
        const std::size_t r = std::size_t(row);
        const std::uint16_t f = _flags[r];
        if (!(f & held)) continue;
        ++count;
        // Quantities are added for goods only, while the retail and supply values below are added
        // for every kept row.
        if (f & goods) {
            all += (*positive)[r];
            up += (*active)[r];
            down += (*inactive)[r];
            negative += (*below)[r];
            total += (*quantity)[r];
        }
        if (f & smallLeft) ++small;
        if ((f & goods) && (f & zeroRows)) ++zero;
        if ((f & scalable) && (f & stocked)) ++weighed;
        retailValue += (*retail)[r];
        supplyValue += (*supply)[r];
    }
    stats.totalCount = count;
    stats.allQuantity = all;
    stats.activeQuantity = up;
    stats.inactiveQuantity = down;
    stats.negativeQuantity = negative;
    stats.smallLeftProductsCount = small;
    stats.zeroLeftProductsCount = zero;
    stats.scalableProductsCount = weighed;
    stats.totalQuantity = total;
    stats.totalRetailPrice = retailValue;
    stats.totalSupplyPrice = supplyValue;
}

// As figures(), but with the sums and row flags of the chosen shops, which follow() must have read
// as the part shopFigures. Only the quantity still comes from the kept rows. The matches are not
// sorted here, so they are added up in the caller's order.
void CatalogKeptColumns::figuresInShops(const std::vector<qint64>& matches, CatalogStatistics& stats) const {
    const std::vector<double>* quantity = column(QStringLiteral("quantity"));
    if (!quantity || !_filter.answers(CatalogFilterColumns::shopFigures)) throw std::logic_error("the shops' figures not read in");
    const CatalogFilterColumns::ShopFigures& s = _filter.shopFiguresHeld();
    qint64 count = 0, small = 0, zero = 0, weighed = 0;
    double all = 0, up = 0, down = 0, negative = 0, total = 0, retailValue = 0, supplyValue = 0;
    for (const qint64 row : matches) {
        if (row < 0 || std::size_t(row) >= _flags.size()) continue;
        const std::size_t r = std::size_t(row);
        const std::uint16_t f = _flags[r];
        if (!(f & held)) continue;
        const std::uint8_t there = s.flags[r];
        ++count;
        if (f & goods) {
            all += s.positive[r];
            up += s.active[r];
            down += s.inactive[r];
            negative += s.below[r];
            total += (*quantity)[r];
            if (there & CatalogFilterColumns::noughtActiveThere) ++zero;
        }
        if (there & CatalogFilterColumns::smallLeftThere) ++small;
        // The product must be scalable by its kept row and have a stock row in one of the chosen
        // shops; stock elsewhere does not count.
        if ((f & scalable) && (there & CatalogFilterColumns::stockedThere)) ++weighed;
        retailValue += s.retailValue[r];
        supplyValue += s.supplyValue[r];
    }
    stats.totalCount = count;
    stats.allQuantity = all;
    stats.activeQuantity = up;
    stats.inactiveQuantity = down;
    stats.negativeQuantity = negative;
    stats.smallLeftProductsCount = small;
    stats.zeroLeftProductsCount = zero;
    stats.scalableProductsCount = weighed;
    stats.totalQuantity = total;
    stats.totalRetailPrice = retailValue;
    stats.totalSupplyPrice = supplyValue;
}

// Counts capacity rather than size, so room the arrays reserved but do not use is included.
std::size_t CatalogKeptColumns::bytes() const {
    std::size_t n = _flags.capacity() * sizeof(std::uint16_t) + (_priceRows.capacity() + _priceShopRows.capacity()) * sizeof(std::uint32_t);
    for (const auto& c : _columns) n += c.values.capacity() * sizeof(double);
    return n + _filter.bytes();
}

}  // namespace marvo
