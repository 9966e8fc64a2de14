#include "features/catalog/data/catalog_kept_sums.h"

#include "core/database_sqlite/after_answer.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/unsynced_write.h"
#include "features/catalog/data/catalog_schema_answers.h"
#include "features/catalog/data/catalog_sql_numbers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace marvo::catalog_kept_sums {

namespace {

// What one kept row adds to the totals, column by column of `catalog_kept_totals`.
struct Share {
    const char* column;
    const char* of;  // over the row "%1"
};
constexpr Share shares[] = {
    {"products", "%1.visible"},
    {"weighed", "(%1.visible AND %1.scalable)"},
    {"active", "(%1.visible AND %1.active > 0)"},
    {"inactive", "(%1.visible AND %1.inactive > 0)"},
    {"small_left", "(%1.visible AND %1.small_rows > 0)"},
    {"zero", "(%1.visible AND %1.goods AND %1.zero_rows > 0)"},
    {"negative", "(%1.visible AND %1.goods AND %1.below_zero > 0)"},
    {"weighed_stocked", "(%1.visible AND %1.scalable AND %1.stock_rows > 0)"},
    {"all_quantity", "(%1.visible AND %1.goods) * %1.positive"},
    {"active_quantity", "(%1.visible AND %1.goods) * %1.active"},
    {"inactive_quantity", "(%1.visible AND %1.goods) * %1.inactive"},
    {"negative_quantity", "(%1.visible AND %1.goods) * %1.below_zero"},
    {"total_quantity", "(%1.visible AND %1.goods) * %1.quantity"},
    {"retail_value", "%1.visible * %1.retail_value"},
    {"supply_value", "%1.visible * %1.supply_value"},
};

// The totals less (`sign` "-") or plus ("+") the shares of the kept rows `k` that `rows` keeps
// (a condition over `k`), in one statement.
QString totalsChange(const char* sign, const QString& rows) {
    QString set;
    QString sums;
    for (const auto& s : shares) {
        if (!set.isEmpty()) set += QStringLiteral(", ");
        if (!sums.isEmpty()) sums += QStringLiteral(", ");
        const QString column = QLatin1String(s.column);
        set += column;
        sums += QStringLiteral("catalog_kept_totals.") + column + QLatin1Char(' ') + QLatin1String(sign) + QStringLiteral(" coalesce(sum(") +
                QString::fromLatin1(s.of).arg(QStringLiteral("k")) + QStringLiteral("), 0)");
    }
    return QStringLiteral("UPDATE catalog_kept_totals SET (") + set + QStringLiteral(") = (SELECT ") + sums +
           QStringLiteral(" FROM catalog_product_sums k WHERE ") + rows + QStringLiteral(");\n");
}

QString goodsOf(const QString& row) {
    return QStringLiteral("coalesce(%1.product_type_id, '') = '%2'").arg(row, QLatin1String(product_types::product));
}

// Which products' kept rows a statement makes: those a condition over the product `p` keeps, with
// the ids of the same products (for the stock and price rows' lookups through their product-keyed
// keys).
struct Products {
    QString ids;        // a subquery of product ids
    QString condition;  // over `p`
};

// A condition over the rowid `column` for the rows `from` up to `to` (not included; none: to the end).
QString rowsFrom(const QString& column, qint64 from, std::optional<qint64> to) {
    QString c = column + QStringLiteral(" >= ") + QString::number(from);
    if (to) c += QStringLiteral(" AND ") + column + QStringLiteral(" < ") + QString::number(*to);
    return c;
}

// The products of the rows `from` up to `to`.
Products productRange(qint64 from, std::optional<qint64> to) {
    return {QStringLiteral("(SELECT d2.id FROM products d2 WHERE ") + rowsFrom(QStringLiteral("d2.rowid"), from, to) + u')',
            rowsFrom(QStringLiteral("p.rowid"), from, to)};
}

// The kept rows of `products`, each from its grouped stock and price rows, inserted into the kept
// rows' table.
QString keptRowsInsert(const Products& products) {
    const QString ofStocks = QStringLiteral(" WHERE s.product_id IN ") + products.ids;
    const QString ofPrices = QStringLiteral(" WHERE product_id IN ") + products.ids;
    const QString ofProducts = QStringLiteral(" WHERE ") + products.condition;
    return QStringLiteral(
               "INSERT INTO catalog_product_sums (rowid, visible, goods, scalable, stock_rows, shop_rows, quantity, positive, active,"
               " inactive, below_zero, small_rows, zero_rows, retail_value, supply_value, supply_min, supply_max, retail_min,"
               " retail_max, wholesale_min, wholesale_max, promo_min, promo_max, price_rows, price_shops)"
               " SELECT p.rowid, coalesce(p.is_visible, 0) = 1, %1, coalesce(p.is_scalable, 0) = 1,"
               " coalesce(st.stock_rows, 0), coalesce(st.shop_rows, 0), coalesce(st.quantity, 0), coalesce(st.positive, 0), coalesce(st.active, 0),"
               " coalesce(st.inactive, 0), coalesce(st.below_zero, 0), coalesce(st.small_rows, 0), coalesce(st.zero_rows, 0),"
               " coalesce(st.retail_value, 0), coalesce(st.supply_value, 0), coalesce(pr.supply_min, 0),"
               " coalesce(pr.supply_max, 0), coalesce(pr.retail_min, 0), coalesce(pr.retail_max, 0),"
               " coalesce(pr.wholesale_min, 0), coalesce(pr.wholesale_max, 0), coalesce(pr.promo_min, 0),"
               " coalesce(pr.promo_max, 0), coalesce(pr.price_rows, 0), coalesce(pr.price_shops, 0) FROM products p"
               " LEFT JOIN (SELECT s.product_id AS product_id, count(*) AS stock_rows, count(s.shop_id) AS shop_rows,"
               " sum(coalesce(s.total_measurement_value, 0)) AS quantity,"
               " coalesce(sum(CASE WHEN s.total_measurement_value > 0 THEN s.total_measurement_value END), 0) AS positive,"
               " coalesce(sum(CASE WHEN s.total_active_measurement_value > 0 THEN s.total_active_measurement_value END), 0) AS active,"
               " coalesce(sum(CASE WHEN s.total_inactive_measurement_value > 0 THEN s.total_inactive_measurement_value END), 0)"
               " AS inactive,"
               " coalesce(sum(CASE WHEN s.total_active_measurement_value < 0 THEN -s.total_active_measurement_value END), 0)"
               " AS below_zero,"
               " count(CASE WHEN coalesce(s.small_left_measurement_value, 0) > 0 AND"
               "   s.small_left_measurement_value >= coalesce(s.total_measurement_value, 0) THEN 1 END) AS small_rows,"
               " count(CASE WHEN coalesce(s.total_active_measurement_value, 0) = 0 THEN 1 END) AS zero_rows,"
               " sum(coalesce(s.total_measurement_value, 0) * coalesce(r.retail_price, 0)) AS retail_value,"
               " sum(coalesce(s.total_measurement_value, 0) * coalesce(r.supply_price, 0)) AS supply_value"
               " FROM product_shop_stocks s LEFT JOIN product_shop_prices r ON r.product_id = s.product_id AND"
               " r.shop_id = s.shop_id%2 GROUP BY s.product_id) st ON st.product_id = p.id"
               " LEFT JOIN (SELECT product_id, min(coalesce(supply_price, 0)) AS supply_min,"
               " max(coalesce(supply_price, 0)) AS supply_max, min(coalesce(retail_price, 0)) AS retail_min,"
               " max(coalesce(retail_price, 0)) AS retail_max, min(coalesce(wholesale_price, 0)) AS wholesale_min,"
               " max(coalesce(wholesale_price, 0)) AS wholesale_max, min(coalesce(promo_price, 0)) AS promo_min,"
               " max(coalesce(promo_price, 0)) AS promo_max, count(*) AS price_rows, count(shop_id) AS price_shops"
               " FROM product_shop_prices%3 GROUP BY product_id) pr"
               " ON pr.product_id = p.id%4;\n")
        .arg(goodsOf(QStringLiteral("p")), ofStocks, ofPrices, ofProducts);
}

// The sort keys and their indexes (each holds the rowid after the key: ties go by the product's
// row, the other way round when the sort goes down).
struct Key {
    CatalogSortColumn column;
    const char* up;
    const char* down;
};
constexpr Key keys[] = {
    {CatalogSortColumn::quantity, "quantity", "quantity"},
    {CatalogSortColumn::supplyPrice, "supply_min", "supply_max"},
    {CatalogSortColumn::retailPrice, "retail_min", "retail_max"},
    {CatalogSortColumn::wholesalePrice, "wholesale_min", "wholesale_max"},
    {CatalogSortColumn::discountPrice, "promo_min", "promo_max"},
};
// Each sort key's index, and that of the number of shops a product has stock rows in (which
// finds the products a shop may lack).
constexpr const char* indexed[] = {"quantity",      "supply_min",    "supply_max", "retail_min", "retail_max",
                                   "wholesale_min", "wholesale_max", "promo_min",  "promo_max",  "shop_rows"};

// The totals row with every share at nought and a new state.
QString noughtTotals() {
    QString columns;
    QString noughts;
    for (const auto& c : shares) {
        columns += QStringLiteral(", ") + QLatin1String(c.column);
        noughts += QStringLiteral(", 0");
    }
    return QStringLiteral("DELETE FROM kept.catalog_kept_totals;\nINSERT INTO kept.catalog_kept_totals (id, state") + columns +
           QStringLiteral(") VALUES (1, random()") + noughts + QStringLiteral(");\n");
}

// The mark of a making under way from the product row `firstRow` on.
QString makingMark(qint64 firstRow) {
    return QStringLiteral("CREATE TABLE kept.catalog_sums_making (id INTEGER PRIMARY KEY CHECK (id = 1), next_row INTEGER);\n"
                          "INSERT INTO kept.catalog_sums_making (id, next_row) VALUES (1, %1);\n")
        .arg(firstRow);
}

// The tables made empty, without their indexes (built whole once the table is filled: kept row by
// row, each range's rows would land on a page of every index each, ten times the table's own
// writes), a totals row of noughts and the mark of a making under way (`catalog_sums_making`: the rows from
// `next_row` on are still to be made; none once every range is made and the noted products are
// left to catch up).
// The columns of a kept row (of `catalog_product_sums` and of the rows a catch-up works out anew).
constexpr const char* keptColumns =
    "(product_row INTEGER PRIMARY KEY, visible INTEGER NOT NULL, goods INTEGER NOT NULL,"
    " scalable INTEGER NOT NULL, stock_rows INTEGER NOT NULL DEFAULT 0, shop_rows INTEGER NOT NULL DEFAULT 0,"
    " quantity REAL NOT NULL DEFAULT 0,"
    " positive REAL NOT NULL DEFAULT 0, active REAL NOT NULL DEFAULT 0, inactive REAL NOT NULL DEFAULT 0,"
    " below_zero REAL NOT NULL DEFAULT 0, small_rows INTEGER NOT NULL DEFAULT 0, zero_rows INTEGER NOT NULL DEFAULT 0,"
    " retail_value REAL NOT NULL DEFAULT 0, supply_value REAL NOT NULL DEFAULT 0,"
    " supply_min REAL NOT NULL DEFAULT 0, supply_max REAL NOT NULL DEFAULT 0,"
    " retail_min REAL NOT NULL DEFAULT 0, retail_max REAL NOT NULL DEFAULT 0,"
    " wholesale_min REAL NOT NULL DEFAULT 0, wholesale_max REAL NOT NULL DEFAULT 0,"
    " promo_min REAL NOT NULL DEFAULT 0, promo_max REAL NOT NULL DEFAULT 0,"
    " price_rows INTEGER NOT NULL DEFAULT 0, price_shops INTEGER NOT NULL DEFAULT 0)";

// The kept totals' state copied into the main file's `catalog_sums_link` by every write of it on
// this connection (temporary triggers: the main file's own cannot reach another file), in the
// same transaction as the notes that write takes away. The two files commit apart, so a power cut
// between them leaves the two states apart, and the kept sums are then made again (found()).
QString linkTriggers() {
    QString s;
    for (const auto& [name, when] : {std::pair{"insert", "INSERT"}, std::pair{"update", "UPDATE OF state"}})
        s += QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS catalog_sums_link_%1 AFTER %2 ON kept.catalog_kept_totals BEGIN"
                            " UPDATE catalog_sums_link SET state = NEW.state; END;\n")
                 .arg(QLatin1String(name), QLatin1String(when));
    return s;
}

// The tables made empty (but for the kept rows when their table is as made: see start()), a
// totals row of noughts and the mark of a making under way from `firstRow` on.
QString emptyTables(qint64 firstRow, bool keepRows) {
    QString s = QStringLiteral(
        // (Those of the main file are an earlier layout's: they would hide the kept file's.)
        "DROP TABLE IF EXISTS main.catalog_sums_making;\n"
        "DROP TABLE IF EXISTS main.catalog_product_sums;\n"
        "DROP TABLE IF EXISTS main.catalog_kept_totals;\n"
        "DROP TABLE IF EXISTS kept.catalog_sums_making;\n"
        "DROP TABLE IF EXISTS kept.catalog_kept_totals;\n"
        "DROP TABLE IF EXISTS main.catalog_sums_dirty;\n"
        "DROP TABLE IF EXISTS main.catalog_sums_link;\n"
        "CREATE TABLE main.catalog_sums_dirty (product_row INTEGER PRIMARY KEY);\n"
        "CREATE TABLE main.catalog_sums_link (id INTEGER PRIMARY KEY CHECK (id = 1), state INTEGER);\n"
        "INSERT INTO main.catalog_sums_link (id, state) VALUES (1, NULL);\n"
        "CREATE TABLE kept.catalog_kept_totals (id INTEGER PRIMARY KEY CHECK (id = 1), state INTEGER NOT NULL, products INTEGER NOT NULL,"
        " weighed INTEGER NOT NULL, active INTEGER NOT NULL, inactive INTEGER NOT NULL, small_left INTEGER NOT NULL,"
        " zero INTEGER NOT NULL, negative INTEGER NOT NULL, weighed_stocked INTEGER NOT NULL, all_quantity REAL NOT NULL,"
        " active_quantity REAL NOT NULL, inactive_quantity REAL NOT NULL, negative_quantity REAL NOT NULL,"
        " total_quantity REAL NOT NULL, retail_value REAL NOT NULL, supply_value REAL NOT NULL);\n");
    if (!keepRows)
        s += QStringLiteral("DROP TABLE IF EXISTS kept.catalog_product_sums;\nCREATE TABLE kept.catalog_product_sums ") +
             QLatin1String(keptColumns) + QStringLiteral(";\n");
    return s + QStringLiteral("DROP TRIGGER IF EXISTS temp.catalog_sums_link_insert;\nDROP TRIGGER IF EXISTS temp.catalog_sums_link_update;\n") +
           linkTriggers() + noughtTotals() + makingMark(firstRow);
}

QString triggers() {
    QString s;

    // The writes only note the products they touch (one small insert per row written, into
    // catalog_sums_dirty); catchUp() works out the noted products' kept rows again before a read.
    // A product replaced whole (INSERT OR REPLACE removes the old row without delete triggers) has
    // its old row noted before the insert; one whose insert is ignored or turned into an update is
    // noted too and worked out as it stands.
    // (Not INSERT OR IGNORE: a statement's own conflict handling, an upsert's say, overrides that
    // of the statements of the triggers it fires.)
    const auto noteRow = [](const char* row) {
        return QStringLiteral("INSERT INTO catalog_sums_dirty (product_row) SELECT %1 WHERE NOT EXISTS"
                              " (SELECT 1 FROM catalog_sums_dirty WHERE product_row = %1);\n")
            .arg(QLatin1String(row));
    };
    const auto noteOf = [](const char* id) {
        return QStringLiteral("INSERT INTO catalog_sums_dirty (product_row) SELECT p.rowid FROM products p WHERE p.id = %1"
                              " AND NOT EXISTS (SELECT 1 FROM catalog_sums_dirty WHERE product_row = p.rowid);\n")
            .arg(QLatin1String(id));
    };
    s += QStringLiteral("CREATE TRIGGER catalog_sums_product_before_insert BEFORE INSERT ON products"
                        " WHEN EXISTS (SELECT 1 FROM products WHERE id = NEW.id) BEGIN\n") +
         noteOf("NEW.id") + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_product_after_insert AFTER INSERT ON products BEGIN\n") +
         noteRow("NEW.rowid") + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_product_after_update AFTER UPDATE OF id, is_visible, product_type_id,"
                        " is_scalable ON products WHEN OLD.rowid IS NOT NEW.rowid OR OLD.id IS NOT NEW.id OR"
                        " OLD.is_visible IS NOT NEW.is_visible OR OLD.product_type_id IS NOT NEW.product_type_id OR"
                        " OLD.is_scalable IS NOT NEW.is_scalable BEGIN\n") +
         noteRow("OLD.rowid") + noteRow("NEW.rowid") + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_product_after_delete AFTER DELETE ON products BEGIN\n") +
         noteRow("OLD.rowid") + QStringLiteral("END;\n");

    const auto changedOf = [](const char* columns) {
        QString when;
        for (const auto& c : QString::fromLatin1(columns).split(u',')) {
            if (!when.isEmpty()) when += QStringLiteral(" OR ");
            when += QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(c.trimmed());
        }
        return when;
    };
    const char* stockColumns =
        "product_id, shop_id, total_measurement_value, total_active_measurement_value, total_inactive_measurement_value,"
        " small_left_measurement_value";
    const char* priceColumns = "product_id, shop_id, supply_price, retail_price, wholesale_price, promo_price";
    for (const auto& [table, name, columns] : {std::tuple{"product_shop_stocks", "stock", stockColumns},
                                               std::tuple{"product_shop_prices", "price", priceColumns}}) {
        s += QStringLiteral("CREATE TRIGGER catalog_sums_%1_after_insert AFTER INSERT ON %2 BEGIN\n")
                 .arg(QLatin1String(name), QLatin1String(table)) +
             noteOf("NEW.product_id") + QStringLiteral("END;\n");
        s += QStringLiteral("CREATE TRIGGER catalog_sums_%1_after_update AFTER UPDATE OF %3 ON %2 WHEN %4 BEGIN\n")
                 .arg(QLatin1String(name), QLatin1String(table), QLatin1String(columns), changedOf(columns)) +
             noteOf("OLD.product_id") + noteOf("NEW.product_id") + QStringLiteral("END;\n");
        s += QStringLiteral("CREATE TRIGGER catalog_sums_%1_after_delete AFTER DELETE ON %2 BEGIN\n")
                 .arg(QLatin1String(name), QLatin1String(table)) +
             noteOf("OLD.product_id") + QStringLiteral("END;\n");
    }
    return s;
}

QString indexName(const char* column) { return QStringLiteral("catalog_product_sums_") + QLatin1String(column); }

// Every table and trigger of the script in the main file by name (an earlier set of other names is
// made again).
QStringList objectNames() {
    QStringList names{QStringLiteral("catalog_sums_dirty"), QStringLiteral("catalog_sums_link")};
    for (const char* table : {"product", "stock", "price"})
        for (const char* when : {"after_insert", "after_update", "after_delete"})
            names << QStringLiteral("catalog_sums_%1_%2").arg(QLatin1String(table), QLatin1String(when));
    names << QStringLiteral("catalog_sums_product_before_insert");
    return names;
}

}  // namespace

namespace {

bool attached(Sql& sql) { return sqlite3_db_filename(sql.handle(), "kept") != nullptr; }

bool queryOnly(Sql& sql) {
    return catalog_sql::whole(sql.scalar(QStringLiteral("PRAGMA query_only")).value_or(SqlValue{})) != 0;
}

std::optional<qint64> wholeOrNone(const std::optional<SqlValue>& v) {
    if (!v || std::holds_alternative<std::monostate>(*v)) return std::nullopt;
    return catalog_sql::whole(*v);
}

struct Found {
    bool objects = false;  // every table and trigger
    bool indexes = false;  // every index
    bool making = false;   // a making under way
};
QString quotedList(const QStringList& names) {
    QString list;
    for (const auto& name : names) list += (list.isEmpty() ? QStringLiteral("'") : QStringLiteral(", '")) + name + u'\'';
    return list;
}
QStringList indexNames() {
    QStringList names;
    for (const char* column : indexed) names << indexName(column);
    return names;
}
// The kept file's tables (an earlier layout had them in the main file, where they would hide these).
const QString keptTables = QStringLiteral("'catalog_product_sums', 'catalog_kept_totals'");

bool tableAsMade(Sql& sql, const char* schema, const char* name, const char* columns);

Found found(Sql& sql) {
    if (!attached(sql)) return {};
    static const QStringList names = objectNames();
    static const QStringList indexes = indexNames();
    static const QString text =
        QStringLiteral("SELECT (SELECT count(*) FROM main.sqlite_master WHERE name IN (") + quotedList(names) +
        QStringLiteral(")) + (SELECT count(*) FROM kept.sqlite_master WHERE type = 'table' AND name IN (") + keptTables +
        QStringLiteral(")) - 2 * (SELECT count(*) FROM main.sqlite_master WHERE name IN (") + keptTables +
        QStringLiteral(", 'catalog_sums_making')), (SELECT count(*) FROM kept.sqlite_master WHERE type = 'index' AND name IN (") +
        quotedList(indexes) +
        QStringLiteral(")), EXISTS (SELECT 1 FROM kept.sqlite_master WHERE type = 'table' AND name = 'catalog_sums_making')");
    const qint64 bits = catalog_schema_answers::answer(sql, catalog_schema_answers::Question::keptSums, [](Sql& asked) -> qint64 {
        Query q = asked.query(text);
        if (!q.next()) return 0;
        // (Kept rows of another layout, an earlier build's, are made again.)
        const bool asMade = tableAsMade(asked, "kept", "catalog_product_sums", keptColumns);
        return (catalog_sql::whole(q.value(0)) == names.size() + 2 && asMade ? 1 : 0) | (catalog_sql::whole(q.value(1)) == indexes.size() ? 2 : 0) |
               (catalog_sql::whole(q.value(2)) != 0 ? 4 : 0);
    });
    Found f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    // The two files' states apart: a write of the kept file lost (or made by a connection without
    // the link) while the main file kept its end, the notes it took away among it.
    if (f.objects)
        f.objects = catalog_sql::whole(sql.scalar(QStringLiteral("SELECT (SELECT state FROM main.catalog_sums_link WHERE id = 1) IS"
                                                                 " (SELECT state FROM kept.catalog_kept_totals WHERE id = 1)"))
                                           .value_or(SqlValue{})) != 0;
    return f;
}

// The link of the kept totals' state to the main file's in place on this connection (a connection
// that only reads never writes the state).
void linkStates(Sql& sql) {
    const auto there = sql.scalar(QStringLiteral(
        "SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name IN ('catalog_sums_link_insert', 'catalog_sums_link_update')"));
    if (catalog_sql::whole(there.value_or(SqlValue{})) == 2) return;
    sql.execScript(linkTriggers());
}

// The column of the first index of the kept rows missing (`there` false), or standing (true);
// none when every one is there, or none is.
const char* firstIndex(Sql& sql, bool there) {
    for (const char* column : indexed) {
        const auto found = sql.scalar(QStringLiteral("SELECT count(*) FROM kept.sqlite_master WHERE type = 'index' AND name = ?"),
                                      {indexName(column)});
        if ((catalog_sql::whole(found.value_or(SqlValue{})) != 0) == there) return column;
    }
    return nullptr;
}
const char* missingIndex(Sql& sql) { return firstIndex(sql, false); }

// The noted products from which every kept row is made again instead: `from`, and half the catalogue.
qint64 wholePassOf(Sql& sql, qint64 from) {
    const qint64 highest = wholeOrNone(sql.scalar(QStringLiteral("SELECT max(rowid) FROM products"))).value_or(0);
    return std::max<qint64>(from, highest / 2);
}

// The noted products, counted up to `limit`.
qint64 notedUpTo(Sql& sql, qint64 limit) {
    // (A count of every note reads the table's pages alone; one up to a limit walks its rows, which
    // at a whole pass's half a million takes tens of milliseconds against one.)
    if (limit > wholePassFrom)
        return std::min(limit,
                        catalog_sql::whole(sql.scalar(QStringLiteral("SELECT count(*) FROM catalog_sums_dirty")).value_or(SqlValue{})));
    return catalog_sql::whole(
        sql.scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM catalog_sums_dirty LIMIT ?)"), {limit}).value_or(SqlValue{}));
}

// Whether the table `name` of `schema` is there as `columns` makes it.
bool tableAsMade(Sql& sql, const char* schema, const char* name, const char* columns) {
    const auto text = sql.scalar(
        QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(QLatin1String(schema)),
        {QString::fromLatin1(name)});
    return text && sqlValueText(*text) == QStringLiteral("CREATE TABLE %1 %2").arg(QLatin1String(name), QLatin1String(columns));
}

// The first row of a making that makes every kept row again over the table as it stands: that of
// the first product or kept row (or nought), so that the ranges cover the rows of products gone too.
qint64 firstOfEveryRow(Sql& sql) {
    return wholeOrNone(sql.scalar(QStringLiteral("SELECT min(coalesce((SELECT min(rowid) FROM products), 0),"
                                                 " coalesce((SELECT min(rowid) FROM kept.catalog_product_sums), 0), 0)")))
        .value_or(0);
}

// The tables made with their triggers, and a making under way from the first row. The kept rows'
// table stays when it has the layout of this code: dropping it (a million rows and ten indexes)
// would hold the till's connection for seconds, and the making makes every one of its rows again
// anyway (its indexes go first, aside, one a step: see makeSlice()), so that what it held, of
// another store or behind this one, is never read. (The notes' table is made again: the copies of
// the kept rows in memory on this connection follow it, and read the kept rows again whole once
// it is gone; see CatalogKeptColumns.)
void start(Sql& sql) {
    // Triggers left of an earlier set would count twice: every one goes before the tables are made again.
    sql.transaction([&] {
        std::vector<QString> stale;
        Query q = sql.query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'catalog\\_sums\\_%' ESCAPE '\\'"));
        while (q.next()) stale.push_back(sqlValueText(q.value(0)));
        for (const auto& name : stale) sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
        const bool keepRows = tableAsMade(sql, "kept", "catalog_product_sums", keptColumns);
        const qint64 first = keepRows ? firstOfEveryRow(sql)
                                      : wholeOrNone(sql.scalar(QStringLiteral("SELECT min(min(rowid), 0) FROM products"))).value_or(0);
        sql.execScript(emptyTables(first, keepRows) + triggers());
    });
}

// Every kept row to be made again over the kept tables as they stand: the totals start from
// nought and each range's rows are made again (those of products gone with them), the indexes
// dropped first (see makeSlice()).
void startWholePass(Sql& sql) {
    sql.transaction([&] { sql.execScript(noughtTotals() + makingMark(firstOfEveryRow(sql))); });
}

// The catch-ups of this process, from one state of the kept totals to the next, with the products
// each worked out again (the last ones, of every file).
struct CaughtUp {
    std::string file;  // the file's name, or the connection's address for a database in memory
    qint64 from = 0;
    qint64 to = 0;
    std::vector<qint64> rows;  // sorted
};
constexpr std::size_t caughtUpKept = 64;     // catch-ups remembered
constexpr qint64 caughtUpRowsKept = 4096;    // a catch-up of more products is not remembered
struct CatchUps {
    std::mutex lock;
    std::deque<CaughtUp> last;  // the newest first
};
CatchUps& catchUps() {
    static CatchUps c;
    return c;
}

std::string fileOf(Sql& sql) {
    const char* name = sqlite3_db_filename(sql.handle(), "main");
    if (name && *name) return name;
    return "memory:" + std::to_string(reinterpret_cast<std::uintptr_t>(sql.handle()));
}

// The files whose kept file the second connection writes now (beginAside): the store's own
// connection leaves it unattached meanwhile, as every write transaction there (BEGIN IMMEDIATE)
// would take the write lock of each file attached, and so wait for the making's.
struct HeldOff {
    std::mutex lock;
    std::set<std::string> files;
};
HeldOff& heldOff() {
    static HeldOff h;
    return h;
}

qint64 stateOf(Sql& sql) {
    return wholeOrNone(sql.scalar(QStringLiteral("SELECT state FROM catalog_kept_totals WHERE id = 1"))).value_or(0);
}

// Remembers that the state `from` went to `to` by working out `rows` again. A state is left once:
// an earlier catch-up from the same state was rolled back, so that its end never held.
void remember(Sql& sql, qint64 from, qint64 to, std::vector<qint64> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    CaughtUp made{fileOf(sql), from, to, std::move(rows)};
    CatchUps& c = catchUps();
    const std::lock_guard guard(c.lock);
    std::erase_if(c.last, [&](const CaughtUp& u) { return u.file == made.file && u.from == from; });
    c.last.push_front(std::move(made));
    if (c.last.size() > caughtUpKept) c.last.pop_back();
}

// One statement of a script's text (without its closing semicolon).
QString statementOf(QString text) {
    text = text.trimmed();
    if (text.endsWith(u';')) text.chop(1);
    return text;
}

// The columns of a kept row that no index holds.
constexpr const char* unindexed[] = {"visible",      "goods",        "scalable",   "stock_rows", "positive",
                                     "active",       "inactive",     "below_zero", "small_rows", "zero_rows",
                                     "retail_value", "supply_value", "price_rows", "price_shops"};

// The statements of a catch-up, over the noted products it takes (`temp.catalog_sums_batch`) and
// their kept rows worked out anew (`temp.catalog_sums_new`), both tables of the connection alone.
// The stored kept rows are changed only where a value changed, an indexed column only in the rows
// where it moved: a changed stock leaves the price keys' indexes untouched, so that a catch-up
// writes the pages of the one or two indexes whose key moved rather than of all ten (deleting and
// inserting a kept row writes them all). The unindexed columns go with the stock key, which most
// writes move (a row rewritten once), and the other keys are looked at one by one only when one of
// them moved in some row.
struct CatchUpStatements {
    QString batch = QStringLiteral(
        "INSERT INTO temp.catalog_sums_batch (product_row) SELECT product_row FROM main.catalog_sums_dirty WHERE product_row <= ?");
    QString batchRows = QStringLiteral("SELECT product_row FROM temp.catalog_sums_batch ORDER BY product_row LIMIT ?");
    QString less = statementOf(totalsChange("-", QStringLiteral("k.rowid IN (SELECT product_row FROM temp.catalog_sums_batch)")));
    QString more = statementOf(totalsChange("+", QStringLiteral("k.rowid IN (SELECT product_row FROM temp.catalog_sums_batch)")));
    // Products gone, then new ones.
    QString gone = QStringLiteral(
        "DELETE FROM kept.catalog_product_sums WHERE rowid IN (SELECT product_row FROM temp.catalog_sums_batch)"
        " AND rowid NOT IN (SELECT product_row FROM temp.catalog_sums_new)");
    QString added = QStringLiteral(
        "INSERT INTO kept.catalog_product_sums SELECT * FROM temp.catalog_sums_new n WHERE NOT EXISTS"
        " (SELECT 1 FROM kept.catalog_product_sums k WHERE k.rowid = n.product_row)");
    // Rows whose stock key stayed: their unindexed columns in one statement. Rows whose stock key
    // moved (a stock change): those and the key in one, so that the row is rewritten once.
    QString unindexedOnly;
    QString withQuantity;
    // Whether any other indexed column moved (not for a stock change), and each of them apart.
    QString othersMoved;
    std::vector<QString> others;
    QString state = QStringLiteral("UPDATE kept.catalog_kept_totals SET state = random()");
    QString done = QStringLiteral("DELETE FROM main.catalog_sums_dirty WHERE product_row IN (SELECT product_row FROM temp.catalog_sums_batch)");
    CatchUpStatements() {
        QString set, values, differ;
        for (const char* c : unindexed) {
            const QString column = QLatin1String(c);
            set += (set.isEmpty() ? QString() : QStringLiteral(", ")) + column;
            values += (values.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("n.") + column;
            differ += (differ.isEmpty() ? QString() : QStringLiteral(" OR ")) + QStringLiteral("k.%1 IS NOT n.%1").arg(column);
        }
        // (The batch's rows lead: by the join alone the planner walks every kept row.)
        const QString from = QStringLiteral(
            " FROM temp.catalog_sums_new n WHERE k.rowid = n.product_row AND k.rowid IN (SELECT product_row FROM temp.catalog_sums_batch) AND ");
        const QString quantityMoved = QStringLiteral("k.quantity IS NOT n.quantity");
        unindexedOnly = QStringLiteral("UPDATE kept.catalog_product_sums AS k SET (") + set + QStringLiteral(") = (") + values + u')' +
                        from + QStringLiteral("NOT (") + quantityMoved + QStringLiteral(") AND (") + differ + u')';
        withQuantity = QStringLiteral("UPDATE kept.catalog_product_sums AS k SET (") + set + QStringLiteral(", quantity) = (") + values +
                       QStringLiteral(", n.quantity)") + from + quantityMoved;
        QString othersDiffer;
        for (const char* c : indexed) {
            if (QLatin1String(c) == QLatin1String("quantity")) continue;
            const QString moved = QStringLiteral("k.%1 IS NOT n.%1").arg(QLatin1String(c));
            othersDiffer += (othersDiffer.isEmpty() ? QString() : QStringLiteral(" OR ")) + moved;
            others.push_back(QStringLiteral("UPDATE kept.catalog_product_sums AS k SET %1 = n.%1").arg(QLatin1String(c)) + from + moved);
        }
        othersMoved = QStringLiteral("SELECT EXISTS (SELECT 1 FROM kept.catalog_product_sums k, temp.catalog_sums_new n WHERE k.rowid = "
                                     "n.product_row AND k.rowid IN (SELECT product_row FROM temp.catalog_sums_batch) AND (") +
                      othersDiffer + QStringLiteral("))");
    }
};

// The kept rows of the batch's products (`temp.catalog_sums_batch`) worked out anew into
// `temp.catalog_sums_new`, as keptRowsInsert() has them, but summed here from the rows read once
// (the products, their price rows, their stock rows, each stock row priced from its shop's price
// row read before) rather than grouped by the statement: a catch-up after a server page works out
// hundreds of products inside the read that waits for it, and the statement reads every price
// row twice and groups at about three times the cost of reading.
struct WorkedOut {
    qint64 row = 0;
    bool visible = false;
    bool goods = false;
    bool scalable = false;
    qint64 stockRows = 0;
    qint64 shopRows = 0;
    double quantity = 0;
    double positive = 0;
    double active = 0;
    double inactive = 0;
    double belowZero = 0;
    qint64 smallRows = 0;
    qint64 zeroRows = 0;
    double retailValue = 0;
    double supplyValue = 0;
    bool priced = false;
    double prices[8] = {};  // supply, retail, wholesale, promo: smallest and largest each
    qint64 priceRows = 0;
    qint64 priceShops = 0;  // price rows with a shop
    struct ShopPrice {
        QString shop;
        double retail = 0;
        double supply = 0;
    };
    std::vector<ShopPrice> shopPrices;  // of the price rows with a shop
};

bool isNull(const Query::Cell& c) { return c.type == SqlType::null; }
// A number as the statements read it (NULL none; text, which a REAL column never keeps, 0).
double numberOf(const Query::Cell& c) {
    if (c.type == SqlType::integer) return double(c.integer);
    return c.type == SqlType::real ? c.real : 0.0;
}
double orNought(const Query::Cell& c) { return isNull(c) ? 0.0 : numberOf(c); }

// The products of the batch (those still in the store), each with its row in `at`.
std::vector<WorkedOut> batchProducts(Sql& sql, std::unordered_map<qint64, std::size_t>& at) {
    std::vector<WorkedOut> rows;
    Query q = sql.query(QStringLiteral("SELECT p.rowid, p.is_visible, p.product_type_id = ?, p.is_scalable FROM temp.catalog_sums_batch b"
                                       " CROSS JOIN main.products p ON p.rowid = b.product_row"),
                        {QString::fromLatin1(product_types::product)});
    while (q.next()) {
        WorkedOut w;
        w.row = q.cell(0).integer;
        w.visible = !isNull(q.cell(1)) && numberOf(q.cell(1)) == 1;
        w.goods = !isNull(q.cell(2)) && q.cell(2).integer != 0;
        w.scalable = !isNull(q.cell(3)) && numberOf(q.cell(3)) == 1;
        at.emplace(w.row, rows.size());
        rows.push_back(std::move(w));
    }
    return rows;
}

void addPrices(Sql& sql, std::vector<WorkedOut>& rows, const std::unordered_map<qint64, std::size_t>& at) {
    Query q = sql.query(QStringLiteral(
        "SELECT b.product_row, r.shop_id, r.supply_price, r.retail_price, r.wholesale_price, r.promo_price"
        " FROM temp.catalog_sums_batch b CROSS JOIN main.products p ON p.rowid = b.product_row"
        " CROSS JOIN product_shop_prices r ON r.product_id = p.id"));
    while (q.next()) {
        WorkedOut& w = rows[at.at(q.cell(0).integer)];
        for (int i = 0; i < 4; ++i) {
            const double price = orNought(q.cell(2 + i));
            w.prices[2 * i] = w.priced ? std::min(w.prices[2 * i], price) : price;
            w.prices[2 * i + 1] = w.priced ? std::max(w.prices[2 * i + 1], price) : price;
        }
        w.priced = true;
        ++w.priceRows;
        const Query::Cell shop = q.cell(1);
        if (!isNull(shop)) {
            ++w.priceShops;
            w.shopPrices.push_back({q.text(1, shop), orNought(q.cell(3)), orNought(q.cell(2))});
        }
    }
}

void addStocks(Sql& sql, std::vector<WorkedOut>& rows, const std::unordered_map<qint64, std::size_t>& at) {
    Query q = sql.query(QStringLiteral(
        "SELECT b.product_row, s.shop_id, s.total_measurement_value, s.total_active_measurement_value,"
        " s.total_inactive_measurement_value, s.small_left_measurement_value"
        " FROM temp.catalog_sums_batch b CROSS JOIN main.products p ON p.rowid = b.product_row"
        " CROSS JOIN product_shop_stocks s ON s.product_id = p.id"));
    while (q.next()) {
        WorkedOut& w = rows[at.at(q.cell(0).integer)];
        const Query::Cell shop = q.cell(1);
        const Query::Cell total = q.cell(2);
        const Query::Cell active = q.cell(3);
        const Query::Cell inactive = q.cell(4);
        const Query::Cell small = q.cell(5);
        ++w.stockRows;
        if (!isNull(shop)) ++w.shopRows;
        w.quantity += orNought(total);
        if (!isNull(total) && numberOf(total) > 0) w.positive += numberOf(total);
        if (!isNull(active) && numberOf(active) > 0) w.active += numberOf(active);
        if (!isNull(inactive) && numberOf(inactive) > 0) w.inactive += numberOf(inactive);
        if (!isNull(active) && numberOf(active) < 0) w.belowZero += -numberOf(active);
        if (orNought(small) > 0 && numberOf(small) >= orNought(total)) ++w.smallRows;
        if (orNought(active) == 0) ++w.zeroRows;
        // (A stock row without a shop has no price row: NULL matches nothing.)
        if (isNull(shop)) continue;
        const QString shopId = q.text(1, shop);
        for (const auto& price : w.shopPrices) {
            if (price.shop != shopId) continue;
            w.retailValue += orNought(total) * price.retail;
            w.supplyValue += orNought(total) * price.supply;
            break;
        }
    }
}

void workOutBatch(Sql& sql) {
    std::unordered_map<qint64, std::size_t> at;
    std::vector<WorkedOut> rows = batchProducts(sql, at);
    addPrices(sql, rows, at);
    addStocks(sql, rows, at);
    const QString insert = QStringLiteral(
        "INSERT INTO temp.catalog_sums_new (rowid, visible, goods, scalable, stock_rows, shop_rows, quantity, positive, active,"
        " inactive, below_zero, small_rows, zero_rows, retail_value, supply_value, supply_min, supply_max, retail_min,"
        " retail_max, wholesale_min, wholesale_max, promo_min, promo_max, price_rows, price_shops) VALUES (") +
                           placeholders(25) + u')';
    for (const WorkedOut& w : rows) {
        SqlValues v{w.row,          qint64(w.visible), qint64(w.goods), qint64(w.scalable), w.stockRows, w.shopRows,
                    w.quantity,     w.positive,        w.active,        w.inactive,         w.belowZero, w.smallRows,
                    w.zeroRows,     w.retailValue,     w.supplyValue};
        for (double price : w.prices) v.emplace_back(price);
        v.emplace_back(w.priceRows);
        v.emplace_back(w.priceShops);
        sql.exec(insert, v);
    }
}

// Works out again the kept rows of the first `limit` noted products (all when none), and the
// totals with them; whether any noted product is left. Inside a transaction.
bool catchUpSome(Sql& sql, std::optional<qint64> limit) {
    static const CatchUpStatements statements;
    qint64 last = std::numeric_limits<qint64>::max();
    if (limit) {
        const auto at = wholeOrNone(sql.scalar(
            QStringLiteral("SELECT product_row FROM catalog_sums_dirty ORDER BY product_row LIMIT 1 OFFSET ?"), {*limit - 1}));
        if (at) last = *at;
    }
    sql.execScript(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS catalog_sums_batch (product_row INTEGER PRIMARY KEY);\n"
                                  "CREATE TEMP TABLE IF NOT EXISTS catalog_sums_new ") +
                   QLatin1String(keptColumns) +
                   QStringLiteral(";\nDELETE FROM temp.catalog_sums_batch;\nDELETE FROM temp.catalog_sums_new;\n"));
    sql.exec(statements.batch, {last});
    // The products worked out again, remembered with the states before and after (a few only).
    const qint64 before = stateOf(sql);
    std::vector<qint64> rows;
    {
        Query q = sql.query(statements.batchRows, {caughtUpRowsKept + 1});
        while (q.next()) rows.push_back(catalog_sql::whole(q.value(0)));
    }
    const bool few = qint64(rows.size()) <= caughtUpRowsKept;
    // The totals lose the noted products' old shares and gain their new ones.
    sql.exec(statements.less);
    workOutBatch(sql);
    sql.exec(statements.gone);
    sql.exec(statements.added);
    sql.exec(statements.unindexedOnly);
    sql.exec(statements.withQuantity);
    if (catalog_sql::whole(sql.scalar(statements.othersMoved).value_or(SqlValue{})) != 0)
        for (const QString& change : statements.others) sql.exec(change);
    sql.exec(statements.more);
    sql.exec(statements.state);
    sql.exec(statements.done);
    sql.execScript(QStringLiteral("DELETE FROM temp.catalog_sums_batch;\nDELETE FROM temp.catalog_sums_new;\n"));
    if (few) remember(sql, before, stateOf(sql), std::move(rows));
    return catalog_sql::whole(sql.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM catalog_sums_dirty)")).value_or(SqlValue{})) != 0;
}

// Where the next range of a making under way ends: the row of the range's last product and one
// (none: the last range, to the end).
std::optional<qint64> rangeEnd(Sql& sql, qint64 next, const Slices& slices) {
    return wholeOrNone(sql.scalar(QStringLiteral("SELECT rowid FROM products WHERE rowid >= ? ORDER BY rowid LIMIT 1 OFFSET ?"),
                                  {next, std::max<qint64>(1, slices.products)}));
}

// The next row of a making's ranges (none once every range is made).
std::optional<qint64> nextRow(Sql& sql) { return wholeOrNone(sql.scalar(QStringLiteral("SELECT next_row FROM kept.catalog_sums_making"))); }

// The range's kept rows made again as its rows stand, the totals gaining their shares, and the
// making's mark moved past it.
void makeRange(Sql& sql, qint64 next, std::optional<qint64> to) {
    sql.execScript(QStringLiteral("DELETE FROM kept.catalog_product_sums WHERE ") + rowsFrom(QStringLiteral("rowid"), next, to) +
                   QStringLiteral(";\n") + keptRowsInsert(productRange(next, to)) + totalsChange("+", rowsFrom(QStringLiteral("k.rowid"), next, to)) +
                   QStringLiteral("UPDATE kept.catalog_sums_making SET next_row = %1;\n").arg(to ? QString::number(*to) : QStringLiteral("NULL")));
}

// The notes of the range's products taken away (the range is then made as its rows stand).
void takeNotes(Sql& sql, qint64 next, std::optional<qint64> to) {
    sql.execScript(QStringLiteral("DELETE FROM main.catalog_sums_dirty WHERE ") + rowsFrom(QStringLiteral("product_row"), next, to) +
                   QStringLiteral(";\n"));
}

// The next index still standing while ranges are left to make, dropped, each in a job of its own
// (a range's rows would land on a page of every index each; an index of a million rows takes
// some tens of milliseconds to drop). False: none stands.
bool dropIndex(Sql& sql) {
    const char* column = firstIndex(sql, true);
    if (!column) return false;
    sql.execScript(QStringLiteral("DROP INDEX kept.%1;\n").arg(indexName(column)));
    return true;
}

// The next index, each in a job of its own, from the filled table in one sort (false: every one is there).
bool makeIndex(Sql& sql) {
    const char* column = missingIndex(sql);
    if (!column) return false;
    sql.execScript(QStringLiteral("CREATE INDEX kept.%1 ON catalog_product_sums (%2);\n").arg(indexName(column), QLatin1String(column)));
    return true;
}

// One step of a making under way: an index left standing from the kept rows made before (a whole
// pass), dropped; the next range of products' kept rows (made again, their notes taken away as they
// now stand, the totals gaining their shares); or, once every range is made, the next index, then
// the next batch of the products noted meanwhile; the last batch ends the making.
void makeSlice(Sql& sql, const Slices& slices) {
    sql.transaction([&] {
        const auto next = nextRow(sql);
        if (!next) {
            if (makeIndex(sql)) return;
            if (catchUpSome(sql, slices.noted)) return;
            sql.execScript(QStringLiteral("DROP TABLE kept.catalog_sums_making;\nUPDATE kept.catalog_kept_totals SET state = random();\n"));
            return;
        }
        if (dropIndex(sql)) return;
        const auto to = rangeEnd(sql, *next, slices);
        takeNotes(sql, *next, to);
        makeRange(sql, *next, to);
    });
}

}  // namespace

bool attach(Sql& sql) {
    if (attached(sql)) return true;
    if (sqlite3_get_autocommit(sql.handle()) == 0) return false;
    if (!queryOnly(sql)) {
        HeldOff& h = heldOff();
        const std::lock_guard guard(h.lock);
        if (h.files.contains(fileOf(sql))) return false;
    }
    const char* main = sqlite3_db_filename(sql.handle(), "main");
    const QString file = main && *main ? QString::fromUtf8(main) + QStringLiteral("-kept") : QStringLiteral(":memory:");
    sql.exec(QStringLiteral("ATTACH DATABASE ? AS kept"), {file});
    // The log lets the till's connection read the file while the making writes it on the other.
    // The till's commits of it need not wait for the disk: one lost leaves the two files' states
    // apart (found()), and the kept sums are made again. The making's do, on its own thread: a
    // making leaves no hundreds of megabytes unsynced for the till's next synced commit to wait
    // for. Half the main file's cache: the catalogue's reads walk its indexes and rows. What the
    // file frees is not overwritten with zeros (SQLite's builds often do that by default): it holds
    // counts worked out of the store's rows, nothing to hide, and zeroing a dropped index's pages
    // would write them all to the log for the till's next synced commit to wait behind.
    const bool aside = queryOnly(sql);  // the second connection, the making's
    if (!aside) sql.execScript(QStringLiteral("PRAGMA kept.journal_mode = WAL;"));
    sql.execScript(QStringLiteral("PRAGMA kept.synchronous = %1; PRAGMA kept.cache_size = -32768; PRAGMA kept.secure_delete = OFF;")
                       .arg(aside ? QLatin1String("FULL") : QLatin1String("NORMAL")));
    return true;
}

bool present(Sql& sql) {
    attach(sql);
    const Found f = found(sql);
    return f.objects && f.indexes && !f.making;
}

bool makeStep(Sql& sql, const Slices& slices) {
    // (Not while the second connection makes them: see beginAside().)
    if (!attach(sql)) return false;
    const Found f = found(sql);
    if (!f.objects || (!f.making && !f.indexes)) {
        start(sql);
        return false;
    }
    linkStates(sql);
    if (f.making) {
        makeSlice(sql, slices);
        return false;
    }
    const qint64 enough = wholePassOf(sql, slices.wholePass);
    const qint64 noted = notedUpTo(sql, enough);
    if (noted >= enough) {
        startWholePass(sql);
        return false;
    }
    if (noted <= slices.noted) return true;
    sql.transaction([&] { catchUpSome(sql, slices.noted); });
    return false;
}

std::optional<std::string> beginAside(Sql& sql) {
    if (!attach(sql)) return std::nullopt;
    const Found f = found(sql);
    if (!f.objects || !f.making || (!nextRow(sql) && !missingIndex(sql))) return std::nullopt;
    std::string file = fileOf(sql);
    {
        HeldOff& h = heldOff();
        const std::lock_guard guard(h.lock);
        h.files.insert(file);
    }
    // (The link's temporary triggers would outlive the file's schema, pointing nowhere: they go
    // first, and come again with the file.)
    sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS temp.catalog_sums_link_insert;\n"
                                  "DROP TRIGGER IF EXISTS temp.catalog_sums_link_update;\nDETACH DATABASE kept;"));
    return file;
}

void endAside(const std::string& file) {
    HeldOff& h = heldOff();
    const std::lock_guard guard(h.lock);
    h.files.erase(file);
}

void takeNotesOf(Sql& sql, const AsideStep& step) {
    sql.transaction([&] { takeNotes(sql, step.from, step.to); });
}

AsideStep makeAside(Sql& sql, const Slices& slices) {
    if (!attach(sql)) return {};
    const Found f = found(sql);
    if (!f.objects || !f.making) return {};
    // The connection only reads, but for these writes of the kept file (the main file's lock is
    // never taken: the transaction begins deferred, and reads the store's rows).
    const bool readOnly = queryOnly(sql);
    if (readOnly) sql.execScript(QStringLiteral("PRAGMA query_only = 0;"));
    const auto step = [&] {
        return sql.readTransaction([&]() -> AsideStep {
            const auto next = nextRow(sql);
            if (!next) return {makeIndex(sql) ? AsideStep::Did::made : AsideStep::Did::none};
            if (dropIndex(sql)) return {AsideStep::Did::made};
            Slices aside = slices;
            aside.products = slices.asideProducts;
            const auto to = rangeEnd(sql, *next, aside);
            const auto noted = sql.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.catalog_sums_dirty WHERE ") +
                                          rowsFrom(QStringLiteral("product_row"), *next, to) + u')');
            if (catalog_sql::whole(noted.value_or(SqlValue{})) != 0) {
                // (The first of them only, when many: a whole pass notes every product.)
                const auto past = wholeOrNone(sql.scalar(QStringLiteral("SELECT product_row FROM main.catalog_sums_dirty WHERE ") +
                                                             rowsFrom(QStringLiteral("product_row"), *next, to) +
                                                             QStringLiteral(" ORDER BY product_row LIMIT 1 OFFSET ?"),
                                                         {std::max<qint64>(1, slices.takenNotes)}));
                return {AsideStep::Did::notesFirst, *next, past ? past : to};
            }
            makeRange(sql, *next, to);
            return {AsideStep::Did::made};
        });
    };
    AsideStep done;
    try {
        done = step();
    } catch (...) {
        if (readOnly) sql.execScript(QStringLiteral("PRAGMA query_only = 1;"));
        throw;
    }
    if (readOnly) sql.execScript(QStringLiteral("PRAGMA query_only = 1;"));
    return done;
}

bool readable(Sql& sql, const Slices& slices) {
    const qint64 most = std::max(slices.noted, slices.caughtUpByARead);
    return present(sql) && notedUpTo(sql, most + 1) <= most;
}

void ensure(Sql& sql) {
    if (!attach(sql) || (present(sql) && notedUpTo(sql, 1) == 0)) return;
    while (!makeStep(sql)) {
    }
}

namespace {

// Whether any product is noted, once a making of every kept row again is done when half the
// catalogue is (a wipe and a fresh download note every product: making every kept row again range
// by range then costs less than working the noted ones out one by one).
bool notedAfterAWholePass(Sql& sql) {
    if (!attach(sql) || notedUpTo(sql, 1) == 0) return false;
    if (found(sql).objects) linkStates(sql);
    const qint64 enough = wholePassOf(sql, wholePassFrom);
    const qint64 noted = notedUpTo(sql, enough);
    if (noted == 0) return false;
    if (noted >= enough) ensure(sql);
    return true;
}

}  // namespace

void catchUp(Sql& sql) {
    if (!notedAfterAWholePass(sql)) return;
    // Like the making's steps, the catch-up is the store's rows worked out again: its commit does
    // not wait for the disk (a power cut takes it back with the notes it took away).
    withUnsyncedCommits(sql, [&] { sql.transaction([&] { catchUpSome(sql, std::nullopt); }); });
}

void catchUpAndRead(Sql& sql, const std::function<void()>& read) {
    if (!notedAfterAWholePass(sql)) {
        read();
        return;
    }
    // (Ended in this order: the transaction, then the connection's synced commits.)
    auto unsynced = std::make_shared<UnsyncedCommits>(sql);
    auto open = std::make_shared<Sql::Open>(sql.openTransaction());
    catchUpSome(sql, std::nullopt);
    read();
    afterTheAnswer([open, unsynced] {
        open->commit();
        unsynced->end();
    });
}

std::optional<SortKey> sortKeyOf(const CatalogTableSorting& sort) {
    if (sort.direction == SortDirection::none) return std::nullopt;
    for (const auto& k : keys) {
        if (k.column != sort.column) continue;
        const QString column = QLatin1String(sort.direction == SortDirection::asc ? k.up : k.down);
        return SortKey{QStringLiteral("k.") + column, QStringLiteral("catalog_product_sums_") + column};
    }
    return std::nullopt;
}

QString tabCondition(ProductQuantityTab tab) {
    switch (tab) {
        case ProductQuantityTab::all: return {};
        case ProductQuantityTab::active: return QStringLiteral(" and k.active > 0");
        case ProductQuantityTab::noneActive: return QStringLiteral(" and k.inactive > 0");
        case ProductQuantityTab::smallReminded: return QStringLiteral(" and k.small_rows > 0");
        case ProductQuantityTab::zero: return QStringLiteral(" and k.goods and k.zero_rows > 0");
        case ProductQuantityTab::negative: return QStringLiteral(" and k.goods and k.below_zero > 0");
    }
    return {};
}

std::optional<qint64> Totals::countOf(ProductQuantityTab tab, bool weighedOnly) const {
    if (weighedOnly) return tab == ProductQuantityTab::all ? std::optional<qint64>(weighed) : std::nullopt;
    switch (tab) {
        case ProductQuantityTab::all: return products;
        case ProductQuantityTab::active: return active;
        case ProductQuantityTab::noneActive: return inactive;
        case ProductQuantityTab::smallReminded: return smallLeft;
        case ProductQuantityTab::zero: return zero;
        case ProductQuantityTab::negative: return negative;
    }
    return std::nullopt;
}

std::optional<Totals> readTotals(Sql& sql) {
    if (!present(sql)) return std::nullopt;
    Query q = sql.query(QStringLiteral(
        "SELECT state, products, weighed, active, inactive, small_left, zero, negative, weighed_stocked, all_quantity,"
        " active_quantity, inactive_quantity, negative_quantity, total_quantity, retail_value, supply_value"
        " FROM catalog_kept_totals WHERE id = 1"));
    if (!q.next()) return std::nullopt;
    const auto whole = [&](int i) { return catalog_sql::whole(q.value(i)); };
    const auto real = [&](int i) { return catalog_sql::real(q.value(i)); };
    Totals t;
    t.state = whole(0);
    t.products = whole(1);
    t.weighed = whole(2);
    t.active = whole(3);
    t.inactive = whole(4);
    t.smallLeft = whole(5);
    t.zero = whole(6);
    t.negative = whole(7);
    CatalogStatistics& s = t.statistics;
    s.totalCount = t.products;
    s.scalableProductsCount = whole(8);
    s.smallLeftProductsCount = t.smallLeft;
    s.zeroLeftProductsCount = t.zero;
    s.allQuantity = real(9);
    s.activeQuantity = real(10);
    s.inactiveQuantity = real(11);
    s.negativeQuantity = real(12);
    s.totalQuantity = real(13);
    s.totalRetailPrice = real(14);
    s.totalSupplyPrice = real(15);
    return t;
}

std::optional<std::vector<qint64>> caughtUpBetween(Sql& sql, qint64 from, qint64 to, std::size_t most) {
    if (from == to) return std::vector<qint64>{};
    const std::string file = fileOf(sql);
    std::vector<qint64> rows;
    CatchUps& c = catchUps();
    const std::lock_guard guard(c.lock);
    qint64 at = from;
    // Each state is left once, so the path from `from` is one: at most as many steps as catch-ups kept.
    for (std::size_t step = 0; step < c.last.size() && at != to; ++step) {
        const auto next = std::find_if(c.last.begin(), c.last.end(), [&](const CaughtUp& u) { return u.file == file && u.from == at; });
        if (next == c.last.end()) return std::nullopt;
        rows.insert(rows.end(), next->rows.begin(), next->rows.end());
        if (rows.size() > most) return std::nullopt;
        at = next->to;
    }
    if (at != to) return std::nullopt;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace marvo::catalog_kept_sums
