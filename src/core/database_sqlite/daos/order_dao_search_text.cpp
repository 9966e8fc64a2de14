#include "core/database_sqlite/daos/order_dao_search_text.h"

#include "core/database_sqlite/sql.h"

namespace marvo::order_search_text {

namespace {

constexpr const char* script = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS order_search_text USING fts5(
    order_number_lower, customer_name_lower, user_name_lower, columnsize = 0, tokenize = 'trigram case_sensitive 1');
CREATE TRIGGER IF NOT EXISTS order_search_text_before_insert BEFORE INSERT ON orders BEGIN
    DELETE FROM order_search_text WHERE rowid = (SELECT rowid FROM orders WHERE id = NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS order_search_text_after_insert AFTER INSERT ON orders BEGIN
    DELETE FROM order_search_text WHERE rowid = NEW.rowid;
    INSERT INTO order_search_text (rowid, order_number_lower, customer_name_lower, user_name_lower)
    VALUES (NEW.rowid, NEW.order_number_lower, NEW.customer_name_lower, NEW.user_name_lower);
END;
CREATE TRIGGER IF NOT EXISTS order_search_text_after_update AFTER UPDATE ON orders BEGIN
    DELETE FROM order_search_text WHERE rowid = OLD.rowid;
    DELETE FROM order_search_text WHERE rowid = NEW.rowid;
    INSERT INTO order_search_text (rowid, order_number_lower, customer_name_lower, user_name_lower)
    VALUES (NEW.rowid, NEW.order_number_lower, NEW.customer_name_lower, NEW.user_name_lower);
END;
CREATE TRIGGER IF NOT EXISTS order_search_text_after_delete AFTER DELETE ON orders BEGIN
    DELETE FROM order_search_text WHERE rowid = OLD.rowid;
END;
DELETE FROM order_search_text;
INSERT INTO order_search_text (rowid, order_number_lower, customer_name_lower, user_name_lower)
SELECT rowid, order_number_lower, customer_name_lower, user_name_lower FROM orders;
)sql";

// The index and its four triggers.
constexpr qint64 objects = 1 + 4;

}  // namespace

bool present(Sql& sql) {
    const auto found = sql.scalar(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name IN ('order_search_text_before_insert', "
        "'order_search_text_after_insert', 'order_search_text_after_update', 'order_search_text_after_delete')) "
        "OR (type = 'table' AND name = 'order_search_text')"));
    return found && std::holds_alternative<qint64>(*found) && std::get<qint64>(*found) == objects;
}

void ensure(Sql& sql) {
    if (present(sql)) return;
    sql.transaction([&] { sql.execScript(QString::fromLatin1(script)); });
}

QString matchOf(const QString& loweredText) { return trigramPhrase(loweredText); }

QString numberMatchOf(const QString& loweredText) {
    const QString phrase = trigramPhrase(loweredText);
    return phrase.isEmpty() ? phrase : QStringLiteral("order_number_lower : ") + phrase;
}

}  // namespace marvo::order_search_text
