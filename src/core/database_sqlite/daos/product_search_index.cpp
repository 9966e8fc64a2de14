#include "core/database_sqlite/daos/product_search_index.h"

#include <QStringList>

#include "core/database_sqlite/sql.h"

namespace marvo::product_search_index {

namespace {

// Keyed by the rowid of products and of product_barcodes. An INSERT OR REPLACE of a product
// removes the old row without firing delete triggers, so the BEFORE INSERT trigger drops the
// entry of the row about to be replaced.
constexpr const char* schema = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS product_search_text USING fts5(
    name, base_name, sku, barcode, tokenize = 'trigram case_sensitive 1');
CREATE VIRTUAL TABLE IF NOT EXISTS product_search_barcode USING fts5(
    barcode, tokenize = 'trigram case_sensitive 1');
CREATE TRIGGER IF NOT EXISTS product_search_text_before_insert BEFORE INSERT ON products BEGIN
    DELETE FROM product_search_text WHERE rowid = (SELECT rowid FROM products WHERE id = NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS product_search_text_after_insert AFTER INSERT ON products BEGIN
    INSERT INTO product_search_text (rowid, name, base_name, sku, barcode)
    VALUES (NEW.rowid, NEW.name_lower, NEW.base_name_lower, NEW.sku_lower, NEW.barcode_lower);
END;
CREATE TRIGGER IF NOT EXISTS product_search_text_after_search_update AFTER UPDATE ON products
WHEN OLD.rowid IS NOT NEW.rowid OR OLD.name_lower IS NOT NEW.name_lower OR OLD.base_name_lower IS NOT NEW.base_name_lower
    OR OLD.sku_lower IS NOT NEW.sku_lower OR OLD.barcode_lower IS NOT NEW.barcode_lower BEGIN
    DELETE FROM product_search_text WHERE rowid = OLD.rowid;
    INSERT INTO product_search_text (rowid, name, base_name, sku, barcode)
    VALUES (NEW.rowid, NEW.name_lower, NEW.base_name_lower, NEW.sku_lower, NEW.barcode_lower);
END;
CREATE TRIGGER IF NOT EXISTS product_search_text_after_delete AFTER DELETE ON products BEGIN
    DELETE FROM product_search_text WHERE rowid = OLD.rowid;
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_before_insert BEFORE INSERT ON product_barcodes BEGIN
    DELETE FROM product_search_barcode WHERE rowid =
        (SELECT rowid FROM product_barcodes WHERE product_id = NEW.product_id AND barcode = NEW.barcode);
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_after_insert AFTER INSERT ON product_barcodes BEGIN
    INSERT INTO product_search_barcode (rowid, barcode) VALUES (NEW.rowid, NEW.barcode_lower);
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_after_update AFTER UPDATE ON product_barcodes BEGIN
    DELETE FROM product_search_barcode WHERE rowid = OLD.rowid;
    INSERT INTO product_search_barcode (rowid, barcode) VALUES (NEW.rowid, NEW.barcode_lower);
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_after_delete AFTER DELETE ON product_barcodes BEGIN
    DELETE FROM product_search_barcode WHERE rowid = OLD.rowid;
END;
)sql";

constexpr const char* fill = R"sql(
DELETE FROM product_search_text;
DELETE FROM product_search_barcode;
INSERT INTO product_search_text (rowid, name, base_name, sku, barcode)
    SELECT rowid, name_lower, base_name_lower, sku_lower, barcode_lower FROM products;
INSERT INTO product_search_barcode (rowid, barcode) SELECT rowid, barcode_lower FROM product_barcodes;
)sql";

}  // namespace

void ensure(Sql& sql) {
    // The last trigger of the script stands for the whole set, together with the update trigger
    // that replaced the first one (which rewrote the entry on every update of a product, even one
    // that left its search copies alone).
    const auto present = sql.scalar(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (?, ?)"),
        {QStringLiteral("product_search_barcode_after_delete"), QStringLiteral("product_search_text_after_search_update")});
    if (present && std::get<qint64>(*present) == 2) return;
    sql.transaction([&] {
        sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS product_search_text_after_update;"));
        sql.execScript(QString::fromLatin1(schema));
        sql.execScript(QString::fromLatin1(fill));
    });
}

bool canNarrow(const QString& loweredWord) {
    int codePoints = 0;
    for (auto it = loweredWord.cbegin(); it != loweredWord.cend(); ++it) {
        if (!it->isLowSurrogate()) ++codePoints;
        if (codePoints >= minimumWordLength) return true;
    }
    return false;
}

namespace {
// A quoted phrase finds the word as a substring; inside the quotes only '"' needs escaping.
QString phrase(const QString& word) {
    QString escaped = word;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}
}  // namespace

void appendCandidates(QString& text, std::vector<SqlValue>& values, const std::vector<QString>& loweredWords,
                      bool includeAdditionalBarcodes) {
    QStringList phrases;
    for (const auto& w : loweredWords)
        if (canNarrow(w)) phrases << phrase(w);
    if (phrases.isEmpty()) return;
    // Words may match in different columns, so the text side asks for all of them at once; a word
    // found only in an additional barcode makes its product a candidate through the barcode side.
    text += QStringLiteral(" and (p.rowid in (select rowid from product_search_text where product_search_text match ?)");
    values.emplace_back(phrases.join(QStringLiteral(" AND ")));
    if (includeAdditionalBarcodes) {
        text += QStringLiteral(
            " or p.id in (select b.product_id from product_barcodes b where b.rowid in "
            "(select rowid from product_search_barcode where product_search_barcode match ?))");
        values.emplace_back(phrases.join(QStringLiteral(" OR ")));
    }
    text += u')';
}

}  // namespace marvo::product_search_index
