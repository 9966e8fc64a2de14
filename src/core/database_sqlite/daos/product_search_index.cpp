#include "core/database_sqlite/daos/product_search_index.h"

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
CREATE TRIGGER IF NOT EXISTS product_search_text_after_update AFTER UPDATE ON products BEGIN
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
    // The last trigger of the script stands for the whole set.
    const auto present = sql.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                                    {QStringLiteral("product_search_barcode_after_delete")});
    if (present) return;
    sql.transaction([&] {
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

QString matchOperand(const QString& loweredWord) {
    QString escaped = loweredWord;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString candidateCondition(bool includeAdditionalBarcodes) {
    QString sql = QStringLiteral(
        " and (p.rowid in (select rowid from product_search_text where product_search_text match ?)");
    if (includeAdditionalBarcodes)
        sql += QStringLiteral(
            " or p.id in (select b.product_id from product_barcodes b where b.rowid in "
            "(select rowid from product_search_barcode where product_search_barcode match ?))");
    return sql + u')';
}

}  // namespace marvo::product_search_index
