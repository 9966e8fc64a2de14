#include "features/catalog/data/catalog_stock_coverage.h"

#include "core/database_sqlite/sql.h"

namespace marvo::catalog_stock_coverage {

namespace {

// "products" counts the product rows, "s:" + a shop id that shop's stock rows (rows without a
// shop are not counted: no catalogue condition asks for them). A row about to be replaced (INSERT
// OR REPLACE removes it without firing delete triggers; an upsert turns the insert into an update)
// is marked before the insert and the mark taken away after it, so that it is counted once.
// Products that REPLACE removes take their stock rows with them through the foreign key, whose
// deletes fire the stock triggers.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS catalog_row_counts (name TEXT PRIMARY KEY, rows INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS catalog_row_replacing (product_id TEXT NOT NULL, shop_id TEXT NOT NULL,
    PRIMARY KEY (product_id, shop_id)) WITHOUT ROWID;
DELETE FROM catalog_row_counts;
DELETE FROM catalog_row_replacing;
INSERT INTO catalog_row_counts (name, rows) SELECT 'products', count(*) FROM products;
INSERT INTO catalog_row_counts (name, rows)
    SELECT 's:' || s.shop_id, count(*) FROM product_shop_stocks s
    WHERE s.shop_id IS NOT NULL AND EXISTS (SELECT 1 FROM products p WHERE p.id = s.product_id) GROUP BY s.shop_id;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_product_before_insert BEFORE INSERT ON products
WHEN EXISTS (SELECT 1 FROM products WHERE id = NEW.id) BEGIN
    INSERT OR IGNORE INTO catalog_row_replacing (product_id, shop_id) VALUES (NEW.id, '');
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_product_after_insert AFTER INSERT ON products BEGIN
    UPDATE catalog_row_counts SET rows = rows + 1 WHERE name = 'products'
        AND NOT EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id = NEW.id AND shop_id = '');
    DELETE FROM catalog_row_replacing WHERE product_id = NEW.id AND shop_id = '';
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_product_after_update AFTER UPDATE ON products
WHEN EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id IN (OLD.id, NEW.id) AND shop_id = '') BEGIN
    DELETE FROM catalog_row_replacing WHERE product_id IN (OLD.id, NEW.id) AND shop_id = '';
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_product_after_delete AFTER DELETE ON products BEGIN
    UPDATE catalog_row_counts SET rows = rows - 1 WHERE name = 'products';
    DELETE FROM catalog_row_replacing WHERE product_id = OLD.id AND shop_id = '';
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_stock_before_insert BEFORE INSERT ON product_shop_stocks
WHEN NEW.shop_id IS NOT NULL
    AND EXISTS (SELECT 1 FROM product_shop_stocks WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id) BEGIN
    INSERT OR IGNORE INTO catalog_row_replacing (product_id, shop_id) VALUES (NEW.product_id, NEW.shop_id);
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_stock_after_insert AFTER INSERT ON product_shop_stocks
WHEN NEW.shop_id IS NOT NULL BEGIN
    INSERT INTO catalog_row_counts (name, rows) SELECT 's:' || NEW.shop_id, 1
        WHERE NOT EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id)
        ON CONFLICT (name) DO UPDATE SET rows = rows + 1;
    DELETE FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id;
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_stock_after_move AFTER UPDATE ON product_shop_stocks
WHEN OLD.shop_id IS NOT NEW.shop_id BEGIN
    UPDATE catalog_row_counts SET rows = rows - 1 WHERE OLD.shop_id IS NOT NULL AND name = 's:' || OLD.shop_id;
    INSERT INTO catalog_row_counts (name, rows) SELECT 's:' || NEW.shop_id, 1 WHERE NEW.shop_id IS NOT NULL
        ON CONFLICT (name) DO UPDATE SET rows = rows + 1;
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_stock_after_update AFTER UPDATE ON product_shop_stocks
WHEN NEW.shop_id IS NOT NULL
    AND EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id) BEGIN
    DELETE FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id;
END;
CREATE TRIGGER IF NOT EXISTS catalog_row_counts_stock_after_delete AFTER DELETE ON product_shop_stocks
WHEN OLD.shop_id IS NOT NULL BEGIN
    UPDATE catalog_row_counts SET rows = rows - 1 WHERE name = 's:' || OLD.shop_id;
END;
)sql";

// Every trigger of the script and both tables: a table made again (its triggers go with it)
// makes the counts again from the rows.
constexpr int objects = 11;

bool present(Sql& sql) {
    const auto found = sql.scalar(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name LIKE 'catalog\\_row\\_counts\\_%' ESCAPE '\\')"
        " OR (type = 'table' AND name IN ('catalog_row_counts', 'catalog_row_replacing'))"));
    return found && std::get<qint64>(*found) == objects;
}

}  // namespace

void ensure(Sql& sql) {
    if (present(sql)) return;
    sql.transaction([&] { sql.execScript(QString::fromLatin1(schema)); });
}

std::optional<Counts> read(Sql& sql) {
    if (!present(sql)) return std::nullopt;
    Counts counts;
    Query q = sql.query(QStringLiteral("SELECT name, rows FROM catalog_row_counts"));
    while (q.next()) {
        const QString name = sqlValueText(q.value(0));
        const SqlValue value = q.value(1);
        const auto* rows = std::get_if<qint64>(&value);
        if (!rows) continue;
        if (name == QLatin1String("products")) counts.products = *rows;
        else if (name.startsWith(QLatin1String("s:"))) counts.stockRowsByShop.insert(name.mid(2), *rows);
    }
    return counts;
}

}  // namespace marvo::catalog_stock_coverage
