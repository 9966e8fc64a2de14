#include "core/database_sqlite/daos/product_search_index.h"

#include <QStringList>

#include "core/database_sqlite/sql.h"

namespace marvo::product_search_index {

namespace {

// Keyed by the rowid of products and of product_barcodes, whose rows are the indexed content: the
// index keeps no copy of the texts and no sizes, only its trigram lists. Entries are removed by
// giving the index the values they were made from, which the triggers take from the old rows.
//
// An INSERT OR REPLACE removes the old row without firing delete triggers, and an insert of an id
// already stored may also be ignored (OR IGNORE, ON CONFLICT DO NOTHING), fail, or become an
// update (ON CONFLICT DO UPDATE). A BEFORE INSERT trigger cannot tell which will happen, so it
// leaves the index alone and only notes the entry of the row the insert may replace in a
// "pending" table. The AFTER INSERT trigger (which only runs if the row went in) removes the
// noted entries whose rows are gone or whose rowid the new row took, then adds the new row's;
// an update or a delete of a row forgets its note, as its own trigger has dealt with the entry
// (a replaced row fires the delete trigger when recursive triggers are on). Notes left by inserts
// that did not go in are of rows still stored, so their entries stand and the next insert drops
// them first. (A trigger's statements take the conflict rule of the statement that fires them,
// so no statement here may rely on one of its own.)
constexpr const char* schema = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS product_search_text USING fts5(
    name_lower, base_name_lower, sku_lower, barcode_lower,
    content = 'products', columnsize = 0, tokenize = 'trigram case_sensitive 1');
CREATE VIRTUAL TABLE IF NOT EXISTS product_search_barcode USING fts5(
    barcode_lower, content = 'product_barcodes', columnsize = 0, tokenize = 'trigram case_sensitive 1');
CREATE TABLE IF NOT EXISTS product_search_text_pending (
    entry INTEGER PRIMARY KEY, name_lower, base_name_lower, sku_lower, barcode_lower);
CREATE TABLE IF NOT EXISTS product_search_barcode_pending (entry INTEGER PRIMARY KEY, barcode_lower);
CREATE TRIGGER IF NOT EXISTS product_search_text_before_insert BEFORE INSERT ON products BEGIN
    DELETE FROM product_search_text_pending WHERE entry IS NOT NULL;
    INSERT INTO product_search_text_pending (entry, name_lower, base_name_lower, sku_lower, barcode_lower)
    SELECT rowid, name_lower, base_name_lower, sku_lower, barcode_lower FROM products WHERE id = NEW.id
    UNION ALL
    SELECT rowid, name_lower, base_name_lower, sku_lower, barcode_lower FROM products WHERE rowid = NEW.rowid AND id IS NOT NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS product_search_text_after_insert AFTER INSERT ON products BEGIN
    INSERT INTO product_search_text (product_search_text, rowid, name_lower, base_name_lower, sku_lower, barcode_lower)
    SELECT 'delete', n.entry, n.name_lower, n.base_name_lower, n.sku_lower, n.barcode_lower FROM product_search_text_pending n
    WHERE n.entry = NEW.rowid OR NOT EXISTS (SELECT 1 FROM products p WHERE p.rowid = n.entry);
    DELETE FROM product_search_text_pending WHERE entry IS NOT NULL;
    INSERT INTO product_search_text (rowid, name_lower, base_name_lower, sku_lower, barcode_lower)
    VALUES (NEW.rowid, NEW.name_lower, NEW.base_name_lower, NEW.sku_lower, NEW.barcode_lower);
END;
CREATE TRIGGER IF NOT EXISTS product_search_text_after_search_update AFTER UPDATE ON products
WHEN OLD.rowid IS NOT NEW.rowid OR OLD.name_lower IS NOT NEW.name_lower OR OLD.base_name_lower IS NOT NEW.base_name_lower
    OR OLD.sku_lower IS NOT NEW.sku_lower OR OLD.barcode_lower IS NOT NEW.barcode_lower BEGIN
    INSERT INTO product_search_text (product_search_text, rowid, name_lower, base_name_lower, sku_lower, barcode_lower)
    VALUES ('delete', OLD.rowid, OLD.name_lower, OLD.base_name_lower, OLD.sku_lower, OLD.barcode_lower);
    INSERT INTO product_search_text (rowid, name_lower, base_name_lower, sku_lower, barcode_lower)
    VALUES (NEW.rowid, NEW.name_lower, NEW.base_name_lower, NEW.sku_lower, NEW.barcode_lower);
END;
CREATE TRIGGER IF NOT EXISTS product_search_text_pending_update AFTER UPDATE ON products
WHEN EXISTS (SELECT 1 FROM product_search_text_pending) BEGIN
    DELETE FROM product_search_text_pending WHERE entry IN (OLD.rowid, NEW.rowid);
END;
CREATE TRIGGER IF NOT EXISTS product_search_text_after_delete AFTER DELETE ON products BEGIN
    INSERT INTO product_search_text (product_search_text, rowid, name_lower, base_name_lower, sku_lower, barcode_lower)
    VALUES ('delete', OLD.rowid, OLD.name_lower, OLD.base_name_lower, OLD.sku_lower, OLD.barcode_lower);
    DELETE FROM product_search_text_pending WHERE entry = OLD.rowid;
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_before_insert BEFORE INSERT ON product_barcodes BEGIN
    DELETE FROM product_search_barcode_pending WHERE entry IS NOT NULL;
    INSERT INTO product_search_barcode_pending (entry, barcode_lower)
    SELECT rowid, barcode_lower FROM product_barcodes WHERE product_id = NEW.product_id AND barcode = NEW.barcode
    UNION ALL
    SELECT rowid, barcode_lower FROM product_barcodes
    WHERE rowid = NEW.rowid AND (product_id IS NOT NEW.product_id OR barcode IS NOT NEW.barcode);
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_after_insert AFTER INSERT ON product_barcodes BEGIN
    INSERT INTO product_search_barcode (product_search_barcode, rowid, barcode_lower)
    SELECT 'delete', n.entry, n.barcode_lower FROM product_search_barcode_pending n
    WHERE n.entry = NEW.rowid OR NOT EXISTS (SELECT 1 FROM product_barcodes b WHERE b.rowid = n.entry);
    DELETE FROM product_search_barcode_pending WHERE entry IS NOT NULL;
    INSERT INTO product_search_barcode (rowid, barcode_lower) VALUES (NEW.rowid, NEW.barcode_lower);
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_after_update AFTER UPDATE ON product_barcodes BEGIN
    INSERT INTO product_search_barcode (product_search_barcode, rowid, barcode_lower) VALUES ('delete', OLD.rowid, OLD.barcode_lower);
    INSERT INTO product_search_barcode (rowid, barcode_lower) VALUES (NEW.rowid, NEW.barcode_lower);
    DELETE FROM product_search_barcode_pending WHERE entry IN (OLD.rowid, NEW.rowid);
END;
CREATE TRIGGER IF NOT EXISTS product_search_barcode_after_delete AFTER DELETE ON product_barcodes BEGIN
    INSERT INTO product_search_barcode (product_search_barcode, rowid, barcode_lower) VALUES ('delete', OLD.rowid, OLD.barcode_lower);
    DELETE FROM product_search_barcode_pending WHERE entry = OLD.rowid;
END;
DELETE FROM product_search_text_pending;
DELETE FROM product_search_barcode_pending;
INSERT INTO product_search_text (product_search_text) VALUES ('rebuild');
INSERT INTO product_search_barcode (product_search_barcode) VALUES ('rebuild');
)sql";

// How the indexes merge the segments that every statement changing them writes. By default FTS5
// merges the segments of a level once there are 4, so at a large catalogue an entry is rewritten
// once on each of many levels: a server page of 500 renamed products at a million paid for merges
// larger than its own writes in every other page (its product rows 10 ms in one page, 37 in the
// next). Merged 16 at a time, an entry is rewritten on fewer levels (a search reads up to 15
// segments a level instead of 3, on fewer levels; at a million products the statements' text
// search takes as long as with 4 or 8, and a page of 500 takes 10-20 % less than with 8). FTS5
// merges a whole level in one go, however large, once it holds the "crisis" count of segments: 64
// instead of 16 keeps that far above the 16 at which the gradual merges start.
constexpr int segmentsMergedAtOnce = 16;
QString mergeSettings() {
    return QStringLiteral(
               "INSERT INTO product_search_text (product_search_text, rank) VALUES ('automerge', %1);"
               "INSERT INTO product_search_text (product_search_text, rank) VALUES ('crisismerge', 64);"
               "INSERT INTO product_search_barcode (product_search_barcode, rank) VALUES ('automerge', %1);"
               "INSERT INTO product_search_barcode (product_search_barcode, rank) VALUES ('crisismerge', 64);")
        .arg(segmentsMergedAtOnce);
}

// Every trigger of the index, also those of earlier forms, dropped before the index is made anew.
constexpr const char* dropAll = R"sql(
DROP TRIGGER IF EXISTS product_search_text_before_insert;
DROP TRIGGER IF EXISTS product_search_text_after_insert;
DROP TRIGGER IF EXISTS product_search_text_after_update;
DROP TRIGGER IF EXISTS product_search_text_after_search_update;
DROP TRIGGER IF EXISTS product_search_text_pending_update;
DROP TRIGGER IF EXISTS product_search_text_after_delete;
DROP TRIGGER IF EXISTS product_search_barcode_before_insert;
DROP TRIGGER IF EXISTS product_search_barcode_after_insert;
DROP TRIGGER IF EXISTS product_search_barcode_after_update;
DROP TRIGGER IF EXISTS product_search_barcode_after_delete;
DROP TABLE IF EXISTS product_search_text;
DROP TABLE IF EXISTS product_search_barcode;
DROP TABLE IF EXISTS product_search_text_pending;
DROP TABLE IF EXISTS product_search_barcode_pending;
)sql";

}  // namespace

namespace {

bool formPresent(Sql& sql) {
    // The last trigger of the script, the update trigger and the notes of the current form stand
    // for the whole set; the text index's own definition tells the current form (which reads the
    // products' rows as its content) from the earlier one, which kept a copy of every text.
    const auto present = sql.scalar(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name IN (?, ?, ?)) OR "
                       "(type = 'table' AND name = 'product_search_text' AND sql LIKE '%columnsize%')"),
        {QStringLiteral("product_search_barcode_after_delete"), QStringLiteral("product_search_text_after_search_update"),
         QStringLiteral("product_search_text_pending_update")});
    return present && std::get<qint64>(*present) == 4;
}

bool hasMergeSettings(Sql& sql) {
    const auto settings = sql.scalar(
        QStringLiteral("SELECT (SELECT count(*) FROM product_search_text_config WHERE k = 'automerge' AND v = ?1) + "
                       "(SELECT count(*) FROM product_search_barcode_config WHERE k = 'automerge' AND v = ?1)"),
        {qint64{segmentsMergedAtOnce}});
    return settings && std::get<qint64>(*settings) == 2;
}

}  // namespace

bool inPlace(Sql& sql) { return formPresent(sql) && hasMergeSettings(sql); }

void ensure(Sql& sql) {
    // A store of the form before the notes is made anew: its inserts of stored ids may have lost
    // entries.
    if (formPresent(sql)) {
        // An index of the current form made before the merge settings gets them (no rebuild).
        if (hasMergeSettings(sql)) return;
        sql.transaction([&] { sql.execScript(mergeSettings()); });
        return;
    }
    sql.transaction([&] {
        sql.execScript(QString::fromLatin1(dropAll));
        sql.execScript(QString::fromLatin1(schema));
        sql.execScript(mergeSettings());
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

QString phrase(const QString& word) {
    QString escaped = word;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

std::optional<qint64> countCandidates(Sql& sql, const QString& loweredWord, bool includeAdditionalBarcodes, qint64 enough) {
    if (!canNarrow(loweredWord)) return std::nullopt;
    QString text = QStringLiteral("select count(*) from (select 1 from products p where 1");
    std::vector<SqlValue> values;
    appendCandidates(text, values, {loweredWord}, includeAdditionalBarcodes);
    text += QStringLiteral(" limit ?)");
    values.emplace_back(enough);
    const auto n = sql.scalar(text, values);
    return n && std::holds_alternative<qint64>(*n) ? std::get<qint64>(*n) : 0;
}

qint64 countEntries(Sql& sql, const std::vector<QString>& loweredWords, bool includeAdditionalBarcodes) {
    QStringList phrases;
    for (const auto& w : loweredWords)
        if (canNarrow(w)) phrases << phrase(w);
    if (phrases.isEmpty()) return 0;
    const auto count = [&sql](const QString& statement, const QString& query) {
        const auto n = sql.scalar(statement, {query});
        return n && std::holds_alternative<qint64>(*n) ? std::get<qint64>(*n) : 0;
    };
    qint64 entries = count(QStringLiteral("select count(*) from product_search_text where product_search_text match ?"),
                           phrases.join(QStringLiteral(" AND ")));
    if (includeAdditionalBarcodes)
        entries += count(QStringLiteral("select count(*) from product_search_barcode where product_search_barcode match ?"),
                         phrases.join(QStringLiteral(" OR ")));
    return entries;
}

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
