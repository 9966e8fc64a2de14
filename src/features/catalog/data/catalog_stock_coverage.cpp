#include "features/catalog/data/catalog_stock_coverage.h"

#include "core/database_sqlite/sql.h"
#include "features/catalog/data/catalog_schema_answers.h"

namespace marvo::catalog_stock_coverage {

namespace {

// "products" counts the product rows, "s:" + a shop id that shop's stock rows (rows without a
// shop are not counted: no catalogue condition asks for them). A row about to be replaced (INSERT
// OR REPLACE removes it without firing delete triggers; an upsert turns the insert into an update)
// is marked before the insert and the mark taken away after it, so that it is counted once.
// Products that REPLACE removes take their stock rows with them through the foreign key, whose
// deletes fire the stock triggers.
// The counts start from nought and the triggers count every write from then on (a row a count
// loses before it has one is counted below nought), so that what the rows held when counting
// began can be added later.
constexpr const char* schema = R"sql(
DROP TABLE IF EXISTS catalog_row_counting;
DROP TABLE IF EXISTS catalog_row_counts;
DROP TABLE IF EXISTS catalog_row_replacing;
CREATE TABLE catalog_row_counts (name TEXT PRIMARY KEY, rows INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE catalog_row_replacing (product_id TEXT NOT NULL, shop_id TEXT NOT NULL,
    PRIMARY KEY (product_id, shop_id)) WITHOUT ROWID;
INSERT INTO catalog_row_counts (name, rows) VALUES ('products', 0);
CREATE TRIGGER catalog_row_counts_product_before_insert BEFORE INSERT ON products
WHEN EXISTS (SELECT 1 FROM products WHERE id = NEW.id) BEGIN
    INSERT OR IGNORE INTO catalog_row_replacing (product_id, shop_id) VALUES (NEW.id, '');
END;
CREATE TRIGGER catalog_row_counts_product_after_insert AFTER INSERT ON products BEGIN
    UPDATE catalog_row_counts SET rows = rows + 1 WHERE name = 'products'
        AND NOT EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id = NEW.id AND shop_id = '');
    DELETE FROM catalog_row_replacing WHERE product_id = NEW.id AND shop_id = '';
END;
CREATE TRIGGER catalog_row_counts_product_after_update AFTER UPDATE ON products
WHEN EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id IN (OLD.id, NEW.id) AND shop_id = '') BEGIN
    DELETE FROM catalog_row_replacing WHERE product_id IN (OLD.id, NEW.id) AND shop_id = '';
END;
CREATE TRIGGER catalog_row_counts_product_after_delete AFTER DELETE ON products BEGIN
    UPDATE catalog_row_counts SET rows = rows - 1 WHERE name = 'products';
    DELETE FROM catalog_row_replacing WHERE product_id = OLD.id AND shop_id = '';
END;
CREATE TRIGGER catalog_row_counts_stock_before_insert BEFORE INSERT ON product_shop_stocks
WHEN NEW.shop_id IS NOT NULL
    AND EXISTS (SELECT 1 FROM product_shop_stocks WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id) BEGIN
    INSERT OR IGNORE INTO catalog_row_replacing (product_id, shop_id) VALUES (NEW.product_id, NEW.shop_id);
END;
CREATE TRIGGER catalog_row_counts_stock_after_insert AFTER INSERT ON product_shop_stocks
WHEN NEW.shop_id IS NOT NULL BEGIN
    INSERT INTO catalog_row_counts (name, rows) SELECT 's:' || NEW.shop_id, 1
        WHERE NOT EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id)
        ON CONFLICT (name) DO UPDATE SET rows = rows + 1;
    DELETE FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id;
END;
CREATE TRIGGER catalog_row_counts_stock_after_move AFTER UPDATE ON product_shop_stocks
WHEN OLD.shop_id IS NOT NEW.shop_id BEGIN
    INSERT INTO catalog_row_counts (name, rows) SELECT 's:' || OLD.shop_id, -1 WHERE OLD.shop_id IS NOT NULL
        ON CONFLICT (name) DO UPDATE SET rows = rows - 1;
    INSERT INTO catalog_row_counts (name, rows) SELECT 's:' || NEW.shop_id, 1 WHERE NEW.shop_id IS NOT NULL
        ON CONFLICT (name) DO UPDATE SET rows = rows + 1;
END;
CREATE TRIGGER catalog_row_counts_stock_after_update AFTER UPDATE ON product_shop_stocks
WHEN NEW.shop_id IS NOT NULL
    AND EXISTS (SELECT 1 FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id) BEGIN
    DELETE FROM catalog_row_replacing WHERE product_id = NEW.product_id AND shop_id = NEW.shop_id;
END;
CREATE TRIGGER catalog_row_counts_stock_after_delete AFTER DELETE ON product_shop_stocks
WHEN OLD.shop_id IS NOT NULL BEGIN
    INSERT INTO catalog_row_counts (name, rows) SELECT 's:' || OLD.shop_id, -1 WHERE true
        ON CONFLICT (name) DO UPDATE SET rows = rows - 1;
END;
)sql";

// What the store's rows hold, counted as the counts are.
constexpr const char* counted = R"sql(
SELECT 'products', count(*) FROM products
UNION ALL
SELECT 's:' || s.shop_id, count(*) FROM product_shop_stocks s
    WHERE s.shop_id IS NOT NULL AND EXISTS (SELECT 1 FROM products p WHERE p.id = s.product_id) GROUP BY s.shop_id
)sql";

// Every trigger of the script and both tables: a table made again (its triggers go with it)
// makes the counts again from the rows.
constexpr int objects = 11;

struct Found {
    bool objects = false;
    std::optional<qint64> counting;  // the mark of a counting under way
};
Found found(Sql& sql) {
    const qint64 bits = catalog_schema_answers::answer(sql, catalog_schema_answers::Question::stockCoverage, [](Sql& asked) -> qint64 {
        Query q = asked.query(QStringLiteral(
            "SELECT (SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name LIKE 'catalog\\_row\\_counts\\_%' ESCAPE '\\')"
            " OR (type = 'table' AND name IN ('catalog_row_counts', 'catalog_row_replacing'))),"
            " EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'catalog_row_counting')"));
        if (!q.next()) return 0;
        return (std::get<qint64>(q.value(0)) == objects ? 1 : 0) | (std::get<qint64>(q.value(1)) != 0 ? 2 : 0);
    });
    Found f;
    f.objects = (bits & 1) != 0;
    if ((bits & 2) != 0) {
        const auto mark = sql.scalar(QStringLiteral("SELECT mark FROM catalog_row_counting WHERE id = 1"));
        if (mark && std::holds_alternative<qint64>(*mark)) f.counting = std::get<qint64>(*mark);
        else f.counting = 0;  // a damaged mark: counted again
    }
    return f;
}

bool present(Sql& sql) {
    const Found f = found(sql);
    return f.objects && !f.counting;
}

QHash<QString, qint64> rowsOf(Sql& sql, const QString& text) {
    QHash<QString, qint64> rows;
    Query q = sql.query(text);
    while (q.next()) {
        const SqlValue value = q.value(1);
        if (const auto* n = std::get_if<qint64>(&value)) rows.insert(sqlValueText(q.value(0)), *n);
    }
    return rows;
}

}  // namespace

std::optional<qint64> begin(Sql& sql) {
    if (present(sql)) return std::nullopt;
    return sql.transaction([&]() -> std::optional<qint64> {
        const Found f = found(sql);
        if (f.objects && f.counting && *f.counting != 0) return f.counting;
        if (f.objects && !f.counting) return std::nullopt;
        // Triggers of another table's set would count on: every one goes with the tables.
        std::vector<QString> stale;
        Query q = sql.query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'catalog\\_row\\_counts\\_%' ESCAPE '\\'"));
        while (q.next()) stale.push_back(sqlValueText(q.value(0)));
        for (const auto& name : stale) sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
        sql.execScript(QString::fromLatin1(schema));
        sql.execScript(QStringLiteral("CREATE TABLE catalog_row_counting (id INTEGER PRIMARY KEY CHECK (id = 1), mark INTEGER NOT NULL);"
                                      " INSERT INTO catalog_row_counting (id, mark) VALUES (1, 1 + abs(random() % 1000000000000))"));
        return found(sql).counting;
    });
}

std::optional<Counting> countFrom(Sql& sql, qint64 mark) {
    return sql.readTransaction([&]() -> std::optional<Counting> {
        if (found(sql).counting != mark) return std::nullopt;
        Counting c;
        c.mark = mark;
        c.rows = rowsOf(sql, QString::fromLatin1(counted));
        // Less what the triggers counted of the writes this view already holds.
        const QHash<QString, qint64> since = rowsOf(sql, QStringLiteral("SELECT name, rows FROM catalog_row_counts"));
        for (auto it = since.begin(); it != since.end(); ++it) c.rows[it.key()] -= it.value();
        return c;
    });
}

void finish(Sql& sql, const Counting& counting) {
    sql.transaction([&] {
        if (found(sql).counting != counting.mark) return;
        for (auto it = counting.rows.begin(); it != counting.rows.end(); ++it)
            sql.exec(QStringLiteral("INSERT INTO catalog_row_counts (name, rows) VALUES (?, ?)"
                                    " ON CONFLICT (name) DO UPDATE SET rows = rows + excluded.rows"),
                     {it.key(), it.value()});
        sql.execScript(QStringLiteral("DROP TABLE catalog_row_counting"));
    });
}

void ensure(Sql& sql) {
    if (present(sql)) return;
    sql.transaction([&] {
        if (const auto mark = begin(sql))
            if (const auto counting = countFrom(sql, *mark)) finish(sql, *counting);
    });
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
