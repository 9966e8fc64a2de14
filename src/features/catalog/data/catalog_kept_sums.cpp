#include "features/catalog/data/catalog_kept_sums.h"

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/sql.h"

namespace marvo::catalog_kept_sums {

namespace {

// The stock columns of a product's kept row, worked out from its stock rows (and, for the stock
// value, the price row of each stock row's shop), for the product whose id `%1` gives.
QString stockColumnsOf(const QString& id) {
    return QStringLiteral(
               "(stock_rows, quantity, positive, active, inactive, below_zero, small_rows, zero_rows, retail_value,"
               " supply_value) = (SELECT count(*), coalesce(sum(coalesce(s.total_measurement_value, 0)), 0),"
               " coalesce(sum(CASE WHEN s.total_measurement_value > 0 THEN s.total_measurement_value END), 0),"
               " coalesce(sum(CASE WHEN s.total_active_measurement_value > 0 THEN s.total_active_measurement_value END), 0),"
               " coalesce(sum(CASE WHEN s.total_inactive_measurement_value > 0 THEN s.total_inactive_measurement_value END), 0),"
               " coalesce(sum(CASE WHEN s.total_active_measurement_value < 0 THEN -s.total_active_measurement_value END), 0),"
               " count(CASE WHEN coalesce(s.small_left_measurement_value, 0) > 0 AND"
               "   s.small_left_measurement_value >= coalesce(s.total_measurement_value, 0) THEN 1 END),"
               " count(CASE WHEN coalesce(s.total_active_measurement_value, 0) = 0 THEN 1 END),"
               " coalesce(sum(coalesce(s.total_measurement_value, 0) * coalesce(r.retail_price, 0)), 0),"
               " coalesce(sum(coalesce(s.total_measurement_value, 0) * coalesce(r.supply_price, 0)), 0)"
               " FROM product_shop_stocks s LEFT JOIN product_shop_prices r ON r.product_id = s.product_id AND"
               " r.shop_id = s.shop_id WHERE s.product_id = %1)")
        .arg(id);
}

// The price columns, from the product's price rows (and the stock value, which needs both).
QString priceColumnsOf(const QString& id) {
    return QStringLiteral(
               "(supply_min, supply_max, retail_min, retail_max, wholesale_min, wholesale_max, promo_min, promo_max) ="
               " (SELECT coalesce(min(coalesce(supply_price, 0)), 0), coalesce(max(coalesce(supply_price, 0)), 0),"
               " coalesce(min(coalesce(retail_price, 0)), 0), coalesce(max(coalesce(retail_price, 0)), 0),"
               " coalesce(min(coalesce(wholesale_price, 0)), 0), coalesce(max(coalesce(wholesale_price, 0)), 0),"
               " coalesce(min(coalesce(promo_price, 0)), 0), coalesce(max(coalesce(promo_price, 0)), 0)"
               " FROM product_shop_prices WHERE product_id = %1),"
               " (retail_value, supply_value) = (SELECT"
               " coalesce(sum(coalesce(s.total_measurement_value, 0) * coalesce(r.retail_price, 0)), 0),"
               " coalesce(sum(coalesce(s.total_measurement_value, 0) * coalesce(r.supply_price, 0)), 0)"
               " FROM product_shop_stocks s JOIN product_shop_prices r ON r.product_id = s.product_id AND"
               " r.shop_id = s.shop_id WHERE s.product_id = %1)")
        .arg(id);
}

QString rowOf(const QString& id) { return QStringLiteral("rowid = (SELECT rowid FROM products WHERE id = %1)").arg(id); }

QString stockUpdateOf(const QString& id, const QString& when = {}) {
    return QStringLiteral("UPDATE catalog_product_sums SET ") + stockColumnsOf(id) + QStringLiteral(" WHERE ") + rowOf(id) +
           when + QStringLiteral(";\n");
}

QString priceUpdateOf(const QString& id, const QString& when = {}) {
    return QStringLiteral("UPDATE catalog_product_sums SET ") + priceColumnsOf(id) + QStringLiteral(" WHERE ") + rowOf(id) +
           when + QStringLiteral(";\n");
}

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

QString totalsChange(bool adding, bool removing) {
    QString set;
    for (const auto& s : shares) {
        if (!set.isEmpty()) set += QStringLiteral(", ");
        const QString column = QLatin1String(s.column);
        set += column + QStringLiteral(" = ") + column;
        if (adding) set += QStringLiteral(" + ") + QString::fromLatin1(s.of).arg(QStringLiteral("NEW"));
        if (removing) set += QStringLiteral(" - ") + QString::fromLatin1(s.of).arg(QStringLiteral("OLD"));
    }
    return QStringLiteral("UPDATE catalog_kept_totals SET ") + set + QStringLiteral(";\n");
}

QString goodsOf(const QString& row) {
    return QStringLiteral("coalesce(%1.product_type_id, '') = '%2'").arg(row, QLatin1String(product_types::product));
}

// The store's rows taken into the tables: every product's kept row from its grouped stock and price
// rows, then the totals summed from them (before any trigger is made).
QString fill() {
    QString totals;
    for (const auto& s : shares) {
        if (!totals.isEmpty()) totals += QStringLiteral(", ");
        totals += QStringLiteral("coalesce(sum(") + QString::fromLatin1(s.of).arg(QStringLiteral("k")) + QStringLiteral("), 0)");
    }
    QString columns;
    for (const auto& s : shares) columns += QStringLiteral(", ") + QLatin1String(s.column);
    return QStringLiteral(
               "INSERT INTO catalog_product_sums (rowid, visible, goods, scalable, stock_rows, quantity, positive, active,"
               " inactive, below_zero, small_rows, zero_rows, retail_value, supply_value, supply_min, supply_max, retail_min,"
               " retail_max, wholesale_min, wholesale_max, promo_min, promo_max)"
               " SELECT p.rowid, coalesce(p.is_visible, 0) = 1, %1, coalesce(p.is_scalable, 0) = 1,"
               " coalesce(st.stock_rows, 0), coalesce(st.quantity, 0), coalesce(st.positive, 0), coalesce(st.active, 0),"
               " coalesce(st.inactive, 0), coalesce(st.below_zero, 0), coalesce(st.small_rows, 0), coalesce(st.zero_rows, 0),"
               " coalesce(st.retail_value, 0), coalesce(st.supply_value, 0), coalesce(pr.supply_min, 0),"
               " coalesce(pr.supply_max, 0), coalesce(pr.retail_min, 0), coalesce(pr.retail_max, 0),"
               " coalesce(pr.wholesale_min, 0), coalesce(pr.wholesale_max, 0), coalesce(pr.promo_min, 0),"
               " coalesce(pr.promo_max, 0) FROM products p"
               " LEFT JOIN (SELECT s.product_id AS product_id, count(*) AS stock_rows,"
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
               " r.shop_id = s.shop_id GROUP BY s.product_id) st ON st.product_id = p.id"
               " LEFT JOIN (SELECT product_id, min(coalesce(supply_price, 0)) AS supply_min,"
               " max(coalesce(supply_price, 0)) AS supply_max, min(coalesce(retail_price, 0)) AS retail_min,"
               " max(coalesce(retail_price, 0)) AS retail_max, min(coalesce(wholesale_price, 0)) AS wholesale_min,"
               " max(coalesce(wholesale_price, 0)) AS wholesale_max, min(coalesce(promo_price, 0)) AS promo_min,"
               " max(coalesce(promo_price, 0)) AS promo_max FROM product_shop_prices GROUP BY product_id) pr"
               " ON pr.product_id = p.id;\n")
               .arg(goodsOf(QStringLiteral("p"))) +
           QStringLiteral("INSERT INTO catalog_kept_totals (id") + columns + QStringLiteral(") SELECT 1, ") + totals +
           QStringLiteral(" FROM catalog_product_sums k;\n");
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
constexpr const char* indexed[] = {"quantity",      "supply_min",    "supply_max", "retail_min", "retail_max",
                                   "wholesale_min", "wholesale_max", "promo_min",  "promo_max"};

QString schema() {
    QString s = QStringLiteral(
        "DROP TABLE IF EXISTS catalog_product_sums;\n"
        "DROP TABLE IF EXISTS catalog_kept_totals;\n"
        "DROP TABLE IF EXISTS catalog_sums_replacing;\n"
        "CREATE TABLE catalog_sums_replacing (old_row INTEGER PRIMARY KEY);\n"
        "CREATE TABLE catalog_product_sums (product_row INTEGER PRIMARY KEY, visible INTEGER NOT NULL, goods INTEGER NOT NULL,"
        " scalable INTEGER NOT NULL, stock_rows INTEGER NOT NULL DEFAULT 0, quantity REAL NOT NULL DEFAULT 0,"
        " positive REAL NOT NULL DEFAULT 0, active REAL NOT NULL DEFAULT 0, inactive REAL NOT NULL DEFAULT 0,"
        " below_zero REAL NOT NULL DEFAULT 0, small_rows INTEGER NOT NULL DEFAULT 0, zero_rows INTEGER NOT NULL DEFAULT 0,"
        " retail_value REAL NOT NULL DEFAULT 0, supply_value REAL NOT NULL DEFAULT 0,"
        " supply_min REAL NOT NULL DEFAULT 0, supply_max REAL NOT NULL DEFAULT 0,"
        " retail_min REAL NOT NULL DEFAULT 0, retail_max REAL NOT NULL DEFAULT 0,"
        " wholesale_min REAL NOT NULL DEFAULT 0, wholesale_max REAL NOT NULL DEFAULT 0,"
        " promo_min REAL NOT NULL DEFAULT 0, promo_max REAL NOT NULL DEFAULT 0);\n"
        "CREATE TABLE catalog_kept_totals (id INTEGER PRIMARY KEY CHECK (id = 1), products INTEGER NOT NULL,"
        " weighed INTEGER NOT NULL, active INTEGER NOT NULL, inactive INTEGER NOT NULL, small_left INTEGER NOT NULL,"
        " zero INTEGER NOT NULL, negative INTEGER NOT NULL, weighed_stocked INTEGER NOT NULL, all_quantity REAL NOT NULL,"
        " active_quantity REAL NOT NULL, inactive_quantity REAL NOT NULL, negative_quantity REAL NOT NULL,"
        " total_quantity REAL NOT NULL, retail_value REAL NOT NULL, supply_value REAL NOT NULL);\n");
    s += fill();
    for (const char* column : indexed)
        s += QStringLiteral("CREATE INDEX catalog_product_sums_%1 ON catalog_product_sums (%1);\n").arg(QLatin1String(column));

    // A product replaced whole (INSERT OR REPLACE removes the old row without delete triggers)
    // leaves no kept row behind: its old row is noted before the insert and its kept row removed
    // after it once that row is gone (an insert ignored on conflict leaves the product, and its
    // kept row, in place). A new product starts with its flags, and with its rows' sums when it
    // already has rows.
    s += QStringLiteral(
        "CREATE TRIGGER catalog_sums_product_before_insert BEFORE INSERT ON products"
        " WHEN EXISTS (SELECT 1 FROM products WHERE id = NEW.id) BEGIN\n"
        "INSERT OR IGNORE INTO catalog_sums_replacing (old_row) SELECT rowid FROM products WHERE id = NEW.id;\nEND;\n");
    s += QStringLiteral(
             "CREATE TRIGGER catalog_sums_product_after_insert AFTER INSERT ON products BEGIN\n"
             "DELETE FROM catalog_product_sums WHERE rowid IN (SELECT old_row FROM catalog_sums_replacing c"
             " WHERE NOT EXISTS (SELECT 1 FROM products WHERE rowid = c.old_row));\n"
             "DELETE FROM catalog_sums_replacing;\n"
             "DELETE FROM catalog_product_sums WHERE rowid = NEW.rowid;\n"
             "INSERT INTO catalog_product_sums (rowid, visible, goods, scalable) VALUES (NEW.rowid,"
             " coalesce(NEW.is_visible, 0) = 1, %1, coalesce(NEW.is_scalable, 0) = 1);\n")
             .arg(goodsOf(QStringLiteral("NEW"))) +
         stockUpdateOf(QStringLiteral("NEW.id"),
                       QStringLiteral(" AND EXISTS (SELECT 1 FROM product_shop_stocks WHERE product_id = NEW.id)")) +
         priceUpdateOf(QStringLiteral("NEW.id"),
                       QStringLiteral(" AND EXISTS (SELECT 1 FROM product_shop_prices WHERE product_id = NEW.id)")) +
         QStringLiteral("END;\n");
    s += QStringLiteral(
             "CREATE TRIGGER catalog_sums_product_after_update AFTER UPDATE OF is_visible, product_type_id, is_scalable"
             " ON products BEGIN\n"
             "UPDATE catalog_product_sums SET visible = coalesce(NEW.is_visible, 0) = 1, goods = %1,"
             " scalable = coalesce(NEW.is_scalable, 0) = 1 WHERE rowid = NEW.rowid AND"
             " (visible, goods, scalable) IS NOT (coalesce(NEW.is_visible, 0) = 1, %1, coalesce(NEW.is_scalable, 0) = 1);\n"
             "END;\n")
             .arg(goodsOf(QStringLiteral("NEW")));
    s += QStringLiteral(
        "CREATE TRIGGER catalog_sums_product_after_delete AFTER DELETE ON products BEGIN\n"
        "DELETE FROM catalog_product_sums WHERE rowid = OLD.rowid;\nEND;\n");

    const QString stockColumns = QStringLiteral(
        "product_id, shop_id, total_measurement_value, total_active_measurement_value, total_inactive_measurement_value,"
        " small_left_measurement_value");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_stock_after_insert AFTER INSERT ON product_shop_stocks BEGIN\n") +
         stockUpdateOf(QStringLiteral("NEW.product_id")) + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_stock_after_update AFTER UPDATE OF ") + stockColumns +
         QStringLiteral(" ON product_shop_stocks BEGIN\n") + stockUpdateOf(QStringLiteral("NEW.product_id")) +
         stockUpdateOf(QStringLiteral("OLD.product_id"), QStringLiteral(" AND OLD.product_id IS NOT NEW.product_id")) +
         QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_stock_after_delete AFTER DELETE ON product_shop_stocks BEGIN\n") +
         stockUpdateOf(QStringLiteral("OLD.product_id")) + QStringLiteral("END;\n");

    const QString priceColumns = QStringLiteral("product_id, shop_id, supply_price, retail_price, wholesale_price, promo_price");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_price_after_insert AFTER INSERT ON product_shop_prices BEGIN\n") +
         priceUpdateOf(QStringLiteral("NEW.product_id")) + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_price_after_update AFTER UPDATE OF ") + priceColumns +
         QStringLiteral(" ON product_shop_prices BEGIN\n") + priceUpdateOf(QStringLiteral("NEW.product_id")) +
         priceUpdateOf(QStringLiteral("OLD.product_id"), QStringLiteral(" AND OLD.product_id IS NOT NEW.product_id")) +
         QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_price_after_delete AFTER DELETE ON product_shop_prices BEGIN\n") +
         priceUpdateOf(QStringLiteral("OLD.product_id")) + QStringLiteral("END;\n");

    // The totals follow the kept rows (the price keys alone change no total).
    s += QStringLiteral("CREATE TRIGGER catalog_sums_totals_after_insert AFTER INSERT ON catalog_product_sums BEGIN\n") +
         totalsChange(true, false) + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER catalog_sums_totals_after_delete AFTER DELETE ON catalog_product_sums BEGIN\n") +
         totalsChange(false, true) + QStringLiteral("END;\n");
    s += QStringLiteral(
             "CREATE TRIGGER catalog_sums_totals_after_update AFTER UPDATE OF visible, goods, scalable, stock_rows,"
             " quantity, positive, active, inactive, below_zero, small_rows, zero_rows, retail_value, supply_value"
             " ON catalog_product_sums BEGIN\n") +
         totalsChange(true, true) + QStringLiteral("END;\n");
    return s;
}

// 3 tables, 9 indexes, 13 triggers.
constexpr int objects = 25;

}  // namespace

bool present(Sql& sql) {
    const auto found = sql.scalar(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name LIKE 'catalog\\_sums\\_%' ESCAPE '\\')"
        " OR (type = 'index' AND name LIKE 'catalog\\_product\\_sums\\_%' ESCAPE '\\')"
        " OR (type = 'table' AND name IN ('catalog_product_sums', 'catalog_kept_totals', 'catalog_sums_replacing'))"));
    return found && std::get<qint64>(*found) == objects;
}

void ensure(Sql& sql) {
    if (present(sql)) return;
    // Triggers left of an earlier set would count twice: every one goes before the tables are made again.
    sql.transaction([&] {
        std::vector<QString> stale;
        Query q = sql.query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'catalog\\_sums\\_%' ESCAPE '\\'"));
        while (q.next()) stale.push_back(sqlValueText(q.value(0)));
        for (const auto& name : stale) sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
        sql.execScript(schema());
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
        "SELECT products, weighed, active, inactive, small_left, zero, negative, weighed_stocked, all_quantity,"
        " active_quantity, inactive_quantity, negative_quantity, total_quantity, retail_value, supply_value"
        " FROM catalog_kept_totals WHERE id = 1"));
    if (!q.next()) return std::nullopt;
    const auto whole = [&](int i) {
        const SqlValue v = q.value(i);
        if (const auto* n = std::get_if<qint64>(&v)) return *n;
        if (const auto* d = std::get_if<double>(&v)) return qint64(*d);
        return qint64(0);
    };
    const auto real = [&](int i) {
        const SqlValue v = q.value(i);
        if (const auto* n = std::get_if<qint64>(&v)) return double(*n);
        if (const auto* d = std::get_if<double>(&v)) return *d;
        return 0.0;
    };
    Totals t;
    t.products = whole(0);
    t.weighed = whole(1);
    t.active = whole(2);
    t.inactive = whole(3);
    t.smallLeft = whole(4);
    t.zero = whole(5);
    t.negative = whole(6);
    CatalogStatistics& s = t.statistics;
    s.totalCount = t.products;
    s.scalableProductsCount = whole(7);
    s.smallLeftProductsCount = t.smallLeft;
    s.zeroLeftProductsCount = t.zero;
    s.allQuantity = real(8);
    s.activeQuantity = real(9);
    s.inactiveQuantity = real(10);
    s.negativeQuantity = real(11);
    s.totalQuantity = real(12);
    s.totalRetailPrice = real(13);
    s.totalSupplyPrice = real(14);
    return t;
}

}  // namespace marvo::catalog_kept_sums
