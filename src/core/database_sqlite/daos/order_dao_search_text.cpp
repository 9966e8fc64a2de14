#include "core/database_sqlite/daos/order_dao_search_text.h"

#include <QStringList>

#include <sqlite3.h>

#include <charconv>

#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo::order_search_text {

namespace {

// The text `text` (an expression) as the sets and sums keep it: char(31) parts the kept values, so
// it is written as char(30) char(29) inside one, and char(30) itself doubled.
QString escapedSql(const QString& text) {
    return QStringLiteral("replace(replace(") + text +
           QStringLiteral(", char(30), char(30) || char(30)), char(31), char(30) || char(29))");
}

// The columns of order_search_rows after its rowid, with their types (those of orders, so that
// they compare alike) and what each is made of for the orders row "R".
struct RowColumn {
    const char* name;
    const char* type;
    const char* value;
};
constexpr RowColumn rowColumns[] = {
    {"id", "TEXT NOT NULL", "R.id"},
    {"company_id", "TEXT", "R.company_id"},
    {"sale_day", "TEXT", nullptr},  // the order's sale day (orderSaleDaySql)
    {"display_sold_at", "TEXT", "R.display_sold_at"},
    {"order_number_lower", "TEXT", "R.order_number_lower"},
    {"customer_name_lower", "TEXT", "R.customer_name_lower"},
    {"user_name_lower", "TEXT", "R.user_name_lower"},
    {"future_time", "TEXT", "R.future_time"},
    {"is_paid", "INTEGER", "R.is_paid"},
    {"park_status", "TEXT", "R.park_status"},
    {"order_type", "TEXT", "R.order_type"},
    {"deleted", "INTEGER", "R.deleted"},
    {"total_price", "REAL", "R.total_price"},
    {"detail_order_id", "INTEGER", "nullif(R.detail_order_id IS NOT NULL, 0)"},
    {"user_id", "TEXT", "R.user_id"},
    {"epos_qr_code_url", "TEXT",
     "CASE WHEN R.epos_qr_code_url IS NULL OR R.epos_qr_code_url = '' THEN R.epos_qr_code_url ELSE '1' END"},
    {"has_epos_info", "INTEGER", "R.has_epos_info"},
    {"shop_id", "TEXT", "R.shop_id"},
    {"created_offline", "INTEGER", "R.created_offline"},
    {"server_confirmed_at_ms", "INTEGER", "R.server_confirmed_at_ms"},
    {"total_products_measurement_value", "REAL", "R.total_products_measurement_value"},
    {"total_services_measurement_value", "REAL", "R.total_services_measurement_value"},
    // What the payment-type and seller filters ask of the order's other rows (idSetSql()).
    {"payment_type_ids", "TEXT", nullptr},
    {"seller_ids", "TEXT", nullptr},
    // What the statistics sum of the order's lines and payments (lineSoldOf(), paymentSumsOf()).
    {"line_sold", "REAL", nullptr},
    {"line_returned", "REAL", nullptr},
    {"payment_sums", "TEXT", nullptr},
};

// The columns of orders the copy's own columns are made of (all but the sets and sums).
constexpr const char* copiedColumns[] = {
    "id", "company_id", "display_sold_at", "order_number_lower", "customer_name_lower", "user_name_lower",
    "future_time", "is_paid", "park_status", "order_type", "deleted", "total_price", "detail_order_id", "user_id",
    "epos_qr_code_url", "has_epos_info", "shop_id", "created_offline", "server_confirmed_at_ms",
    "total_products_measurement_value", "total_services_measurement_value"};
constexpr const char* searchedNames[] = {"order_number_lower", "customer_name_lower", "user_name_lower"};

// The sets kept in payment_type_ids and seller_ids, of the order with id `orderId` (an
// expression): the payment types of its payments, and the seller of each of its lines' first
// seller row (the least rowid of the line's sellers), each an idSetSql() of those ids.
QString paymentTypesOf(const QString& orderId) {
    return QStringLiteral("(SELECT ") + idSetSql(QStringLiteral("p.company_payment_type_id")) +
           QStringLiteral(" FROM order_payments p WHERE p.order_id = ") + orderId + u')';
}
QString sellersOf(const QString& orderId) {
    // With one min() in the select, SQLite takes the bare seller from the row of the least rowid.
    return QStringLiteral("(SELECT ") + idSetSql(QStringLiteral("seller_id")) +
           QStringLiteral(" FROM (SELECT seller_id, min(rowid) FROM order_item_sellers WHERE order_id = ") + orderId +
           QStringLiteral(" GROUP BY item_id))");
}

// The sums kept in line_sold and line_returned, of the order `orderId`: its lines' sold and
// returned measures, as order_line_sums keeps them (0 for an order without lines).
QString lineSoldOf(const QString& orderId) {
    return QStringLiteral("(SELECT total(measurement_value) FROM order_items WHERE order_id = ") + orderId + u')';
}
QString lineReturnedOf(const QString& orderId) {
    return QStringLiteral("(SELECT total(returned_measurement_value) FROM order_items WHERE order_id = ") + orderId + u')';
}

// The sums kept in payment_sums, of the order `orderId`, as order_payment_sums keeps them: per
// payment type name, the name (escaped as idSetSql() escapes an id), the number of payments and
// their amount written with every digit a double needs, the three joined by char(31) and the
// names' triples joined by char(31) too (null when the order has no payment).
QString paymentSumsOf(const QString& orderId) {
    return QStringLiteral("(SELECT group_concat(") + escapedSql(QStringLiteral("n")) +
           QStringLiteral(" || char(31) || c || char(31) || printf('%!.17g', a), char(31)) FROM "
                          "(SELECT coalesce(t.name, '') AS n, count(*) AS c, total(abs(coalesce(p.paid_amount, 0)) - "
                          "abs(coalesce(p.returned_amount, 0))) AS a FROM order_payments p LEFT JOIN "
                          "order_payment_company_payment_types t ON t.order_id = p.order_id AND t.payment_id = p.payment_id "
                          "WHERE p.order_id = ") +
           orderId + QStringLiteral(" GROUP BY coalesce(t.name, '')))");
}

// The value of a column of the copy for the orders row `row`.
QString valueOf(const RowColumn& c, const QString& row) {
    if (c.value) return QString::fromLatin1(c.value).replace(QStringLiteral("R."), row + u'.');
    const QLatin1String name(c.name);
    const QString id = row + QStringLiteral(".id");
    if (name == QLatin1String("payment_type_ids")) return paymentTypesOf(id);
    if (name == QLatin1String("seller_ids")) return sellersOf(id);
    if (name == QLatin1String("line_sold")) return lineSoldOf(id);
    if (name == QLatin1String("line_returned")) return lineReturnedOf(id);
    if (name == QLatin1String("payment_sums")) return paymentSumsOf(id);
    return QString::fromLatin1(orderSaleDaySql).replace(QStringLiteral("display_sold_at"), row + QStringLiteral(".display_sold_at"));
}

// "col = value" of every column of the copy made of the orders row `row` alone, for an update
// of the copy in place.
QString ownColumnsSet(const QString& row) {
    QStringList set;
    for (const RowColumn& c : rowColumns) {
        const QLatin1String name(c.name);
        if (!c.value && name != QLatin1String("sale_day")) continue;
        set << name + QStringLiteral(" = ") + valueOf(c, row);
    }
    return set.join(QStringLiteral(", "));
}

// True when one of `columns` differs between OLD and NEW.
QString anyChanged(const char* const* first, const char* const* last) {
    QStringList changed;
    for (auto* c = first; c != last; ++c)
        changed << QStringLiteral("OLD.") + QLatin1String(*c) + QStringLiteral(" IS NOT NEW.") + QLatin1String(*c);
    return u'(' + changed.join(QStringLiteral(" OR ")) + u')';
}

QString columnList(const char* const* first, const char* const* last) {
    QStringList names;
    for (auto* c = first; c != last; ++c) names << QLatin1String(*c);
    return names.join(QStringLiteral(", "));
}

// The copy of the orders row `row` (NEW, or an alias of orders when `select`) written.
QString rowCopy(const QString& row, bool select) {
    QStringList names{QStringLiteral("rowid")};
    QStringList values{row + QStringLiteral(".rowid")};
    for (const RowColumn& c : rowColumns) {
        names << QLatin1String(c.name);
        values << valueOf(c, row);
    }
    return QStringLiteral("INSERT INTO order_search_rows (") + names.join(QStringLiteral(", ")) +
           (select ? QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM orders ") + row
                   : QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')') +
           QStringLiteral(";\n");
}

// The index's entry of the orders row `row` (NEW or an alias), written.
QString entryOf(const QString& row, bool select) {
    const QString names = QStringLiteral("order_number_lower, customer_name_lower, user_name_lower");
    const QString values = row + QStringLiteral(".rowid, ") + row + QStringLiteral(".order_number_lower, ") + row +
                           QStringLiteral(".customer_name_lower, ") + row + QStringLiteral(".user_name_lower");
    return QStringLiteral("INSERT INTO order_search_text (rowid, ") + names +
           (select ? QStringLiteral(") SELECT ") + values + QStringLiteral(" FROM orders ") + row
                   : QStringLiteral(") VALUES (") + values + u')') +
           QStringLiteral(";\n");
}

// The index's entry and the copy of the orders row `row` (NEW or an alias), written.
QString entryAndCopyOf(const QString& row, bool select) { return entryOf(row, select) + rowCopy(row, select); }

// The index's entry and the copy of the stored row with id `id` other than rowid `rowid`: the
// row an INSERT OR REPLACE (or an UPDATE OR REPLACE) dropped, which fired no delete trigger.
// The copy, found by id, tells the entry's rowid; the entry goes first.
QString removeReplaced(const QString& id, const QString& rowid) {
    const QString other = QStringLiteral("(SELECT rowid FROM order_search_rows WHERE id = ") + id +
                          QStringLiteral(" AND rowid <> ") + rowid + u')';
    return QStringLiteral("DELETE FROM order_search_text WHERE rowid = ") + other +
           QStringLiteral(";\nDELETE FROM order_search_rows WHERE id = ") + id + QStringLiteral(" AND rowid <> ") + rowid +
           QStringLiteral(";\n");
}

// The entry and the copy of rowid `rowid`.
QString removeRow(const QString& rowid) {
    return QStringLiteral("DELETE FROM order_search_text WHERE rowid = ") + rowid +
           QStringLiteral(";\nDELETE FROM order_search_rows WHERE rowid = ") + rowid + QStringLiteral(";\n");
}

// The copy's index of sale days, through which a search reads the rows of a short range of days.
// A copy made before it had none: it is added to that copy alone.
constexpr const char* dayIndexSql = "CREATE INDEX IF NOT EXISTS order_search_rows_day ON order_search_rows (sale_day)";

// The triggers of an earlier make of the index, which removed an entry before the insert: an
// insert then ignored (INSERT OR IGNORE over a stored id) lost the stored order's entry.
const char* const formerTriggers[] = {"order_search_text_before_insert", "order_search_text_after_insert",
                                      "order_search_text_after_update", "order_search_text_after_delete"};
const char* const triggers[] = {"order_search_after_insert",
                                "order_search_after_update",
                                "order_search_after_update_names",
                                "order_search_after_update_row",
                                "order_search_after_delete",
                                "order_search_payments_after_insert",
                                "order_search_payments_after_update",
                                "order_search_payments_after_delete",
                                "order_search_payment_types_after_insert",
                                "order_search_payment_types_after_update",
                                "order_search_payment_types_after_delete",
                                "order_search_items_after_insert",
                                "order_search_items_after_update",
                                "order_search_items_after_delete",
                                "order_search_sellers_after_insert",
                                "order_search_sellers_after_update",
                                "order_search_sellers_after_delete"};

// What the copy keeps of each child table's rows: "col = value" of the order `orderId`.
QString paymentsSet(const QString& orderId) {
    return QStringLiteral("payment_type_ids = ") + paymentTypesOf(orderId) + QStringLiteral(", payment_sums = ") +
           paymentSumsOf(orderId);
}
QString paymentTypesSet(const QString& orderId) { return QStringLiteral("payment_sums = ") + paymentSumsOf(orderId); }
QString itemsSet(const QString& orderId) {
    return QStringLiteral("line_sold = ") + lineSoldOf(orderId) + QStringLiteral(", line_returned = ") + lineReturnedOf(orderId);
}
QString sellersSet(const QString& orderId) { return QStringLiteral("seller_ids = ") + sellersOf(orderId); }

// The triggers that keep the copy's columns of `table` (set by `setOf`) as its rows change, but
// for an order whose sets are deferred (deferSets()).
QString childTriggers(const char* name, const char* table, QString (*setOf)(const QString&)) {
    const auto update = [&](const QString& orderId) {
        return QStringLiteral("UPDATE order_search_rows SET ") + setOf(orderId) + QStringLiteral(" WHERE id = ") + orderId +
               QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM order_search_deferred d WHERE d.id = ") + orderId +
               QStringLiteral(");\n");
    };
    // Said again before the trigger runs, so that a deferred order's rows cost a lookup alone.
    const auto unless = [](const QString& orderId) {
        return QStringLiteral("NOT EXISTS (SELECT 1 FROM order_search_deferred d WHERE d.id = ") + orderId + u')';
    };
    const QString head = QStringLiteral("CREATE TRIGGER order_search_") + QLatin1String(name);
    const QString on = QStringLiteral(" ON ") + QLatin1String(table) + QStringLiteral(" WHEN ");
    const QString newId = QStringLiteral("NEW.order_id");
    const QString oldId = QStringLiteral("OLD.order_id");
    return head + QStringLiteral("_after_insert AFTER INSERT") + on + unless(newId) + QStringLiteral(" BEGIN\n") + update(newId) +
           QStringLiteral("END;\n") + head + QStringLiteral("_after_update AFTER UPDATE") + on + unless(oldId) +
           QStringLiteral(" OR ") + unless(newId) + QStringLiteral(" BEGIN\n") + update(oldId) + update(newId) +
           QStringLiteral("END;\n") + head + QStringLiteral("_after_delete AFTER DELETE") + on + unless(oldId) +
           QStringLiteral(" BEGIN\n") + update(oldId) + QStringLiteral("END;\n");
}

// The copy's change log: a row for every write that adds, changes or removes a row of the copy,
// whichever connection makes it, numbered in the order of the writes (`seq`), so that a reader
// that holds the copy's rows (OrderKeptRows) reads again only the rows logged since it last read.
// (A write is logged even when the last row logged names the same row: a reader may have taken
// that one in before this write. A bulk write of orders works their sets out once, deferSets(),
// so an order stored costs two or three rows.) The token names this log: it is drawn again
// whenever the log is made (with the copy, or for a copy of an earlier build), and a reader that
// held another token reads the copy whole. The log keeps its last logKept rows (the prune trigger).
constexpr qint64 logKept = 100000;
const char* const logTriggers[] = {"order_search_rows_log_insert", "order_search_rows_log_update",
                                   "order_search_rows_log_delete", "order_search_rows_log_prune"};

QString logged(const char* row) {
    return QStringLiteral("INSERT INTO order_search_rows_log (row) VALUES (%1);\n").arg(QLatin1String(row));
}

QString logScript() {
    QString s;
    for (const char* name : logTriggers) s += QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name) + QStringLiteral(";\n");
    s += QStringLiteral(
        "DROP TABLE IF EXISTS order_search_rows_log;\n"
        "CREATE TABLE order_search_rows_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, row INTEGER NOT NULL);\n"
        "DROP TABLE IF EXISTS order_search_rows_token;\n"
        "CREATE TABLE order_search_rows_token (token TEXT NOT NULL);\n"
        "INSERT INTO order_search_rows_token (token) VALUES (lower(hex(randomblob(16))));\n");
    s += QStringLiteral("CREATE TRIGGER order_search_rows_log_insert AFTER INSERT ON order_search_rows BEGIN\n") +
         logged("NEW.rowid") + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER order_search_rows_log_update AFTER UPDATE ON order_search_rows BEGIN\n") +
         logged("OLD.rowid") + QStringLiteral("INSERT INTO order_search_rows_log (row) SELECT NEW.rowid WHERE NEW.rowid IS NOT OLD.rowid;\n") +
         QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER order_search_rows_log_delete AFTER DELETE ON order_search_rows BEGIN\n") +
         logged("OLD.rowid") + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER order_search_rows_log_prune AFTER INSERT ON order_search_rows_log WHEN NEW.seq % 4096 = 0 "
                        "BEGIN\nDELETE FROM order_search_rows_log WHERE seq <= NEW.seq - %1;\nEND;\n")
             .arg(logKept);
    return s;
}

QString script() {
    QString s = QStringLiteral(
        "CREATE VIRTUAL TABLE IF NOT EXISTS order_search_text USING fts5(order_number_lower, customer_name_lower, "
        "user_name_lower, columnsize = 0, tokenize = 'trigram case_sensitive 1');\n");
    for (const char* name : formerTriggers) s += QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name) + QStringLiteral(";\n");
    for (const char* name : triggers) s += QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name) + QStringLiteral(";\n");
    s += QStringLiteral("DROP TABLE IF EXISTS order_search_deferred;\nCREATE TABLE order_search_deferred (id TEXT NOT NULL "
                        "PRIMARY KEY) WITHOUT ROWID;\n");
    s += QStringLiteral("DROP TABLE IF EXISTS order_search_rows;\nCREATE TABLE order_search_rows (rowid INTEGER PRIMARY KEY");
    for (const RowColumn& c : rowColumns) s += QStringLiteral(", ") + QLatin1String(c.name) + u' ' + QLatin1String(c.type);
    s += QStringLiteral(");\nDELETE FROM order_search_text;\n") + entryAndCopyOf(QStringLiteral("o"), true);
    s += QStringLiteral("CREATE INDEX order_search_rows_id ON order_search_rows (id);\n");
    s += QLatin1String(dayIndexSql) + QStringLiteral(";\n");
    s += QStringLiteral("CREATE TRIGGER order_search_after_insert AFTER INSERT ON orders BEGIN\n") +
         removeReplaced(QStringLiteral("NEW.id"), QStringLiteral("NEW.rowid")) + removeRow(QStringLiteral("NEW.rowid")) +
         entryAndCopyOf(QStringLiteral("NEW"), false) + QStringLiteral("END;\n");
    // An update that gives the row another rowid or id writes its entry and copy anew (its sets
    // and sums read again); one that keeps both changes in place what it changed, and an update
    // that changes nothing the search reads (a sync state, a column of the detail) fires nothing.
    s += QStringLiteral("CREATE TRIGGER order_search_after_update AFTER UPDATE ON orders WHEN OLD.rowid IS NOT NEW.rowid "
                        "OR OLD.id IS NOT NEW.id BEGIN\n") +
         removeRow(QStringLiteral("OLD.rowid")) + removeReplaced(QStringLiteral("NEW.id"), QStringLiteral("NEW.rowid")) +
         removeRow(QStringLiteral("NEW.rowid")) + entryAndCopyOf(QStringLiteral("NEW"), false) + QStringLiteral("END;\n");
    const QString same = QStringLiteral(" WHEN OLD.rowid IS NEW.rowid AND OLD.id IS NEW.id AND ");
    s += QStringLiteral("CREATE TRIGGER order_search_after_update_names AFTER UPDATE OF ") +
         columnList(std::begin(searchedNames), std::end(searchedNames)) + QStringLiteral(" ON orders") + same +
         anyChanged(std::begin(searchedNames), std::end(searchedNames)) + QStringLiteral(" BEGIN\n") +
         QStringLiteral("DELETE FROM order_search_text WHERE rowid = NEW.rowid;\n") + entryOf(QStringLiteral("NEW"), false) +
         QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER order_search_after_update_row AFTER UPDATE OF ") +
         columnList(std::begin(copiedColumns), std::end(copiedColumns)) + QStringLiteral(" ON orders") + same +
         anyChanged(std::begin(copiedColumns), std::end(copiedColumns)) + QStringLiteral(" BEGIN\n") +
         QStringLiteral("UPDATE order_search_rows SET ") + ownColumnsSet(QStringLiteral("NEW")) +
         QStringLiteral(" WHERE rowid = NEW.rowid;\nEND;\n");
    s += QStringLiteral("CREATE TRIGGER order_search_after_delete AFTER DELETE ON orders BEGIN\n") +
         removeRow(QStringLiteral("OLD.rowid")) + QStringLiteral("END;\n");
    s += childTriggers("payments", "order_payments", paymentsSet);
    s += childTriggers("payment_types", "order_payment_company_payment_types", paymentTypesSet);
    s += childTriggers("items", "order_items", itemsSet);
    s += childTriggers("sellers", "order_item_sellers", sellersSet);
    return s + logScript();
}

qint64 countOf(Sql& sql, const QString& text) {
    const auto found = sql.scalar(text);
    return found && std::holds_alternative<qint64>(*found) ? std::get<qint64>(*found) : -1;
}

QString quotedNames(const char* const* first, const char* const* last) {
    QStringList names;
    for (auto* n = first; n != last; ++n) names << u'\'' + QLatin1String(*n) + u'\'';
    return names.join(QStringLiteral(", "));
}

// True when the index, the copy, its index of ids and the triggers are there, and none of the
// former triggers.
bool presentButTheDays(Sql& sql) {
    const QString wanted = QStringLiteral("'order_search_text', 'order_search_rows', 'order_search_rows_id', "
                                          "'order_search_deferred', ") +
                           quotedNames(std::begin(triggers), std::end(triggers));
    const qint64 objects = 4 + qint64(std::size(triggers));
    return countOf(sql, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (") + wanted + u')') == objects &&
           countOf(sql, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (") +
                            quotedNames(std::begin(formerTriggers), std::end(formerTriggers)) + u')') == 0;
}

bool dayIndexPresent(Sql& sql) {
    return countOf(sql, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'order_search_rows_day'")) == 1;
}

bool logPresent(Sql& sql) {
    return countOf(sql, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('order_search_rows_log', "
                                       "'order_search_rows_token', ") +
                            quotedNames(std::begin(logTriggers), std::end(logTriggers)) + u')') ==
           2 + qint64(std::size(logTriggers));
}

}  // namespace

bool present(Sql& sql) { return presentButTheDays(sql) && dayIndexPresent(sql) && logPresent(sql); }

void ensure(Sql& sql) {
    if (!presentButTheDays(sql)) {
        sql.transaction([&] { sql.execScript(script()); });
        return;
    }
    // A copy of an earlier build gets what it lacks alone.
    if (!dayIndexPresent(sql)) sql.transaction([&] { sql.exec(QLatin1String(dayIndexSql)); });
    if (!logPresent(sql)) sql.transaction([&] { sql.execScript(logScript()); });
}

CopyLog copyLogOf(Sql& sql) {
    CopyLog log;
    const auto token = sql.scalar(QStringLiteral("SELECT token FROM order_search_rows_token LIMIT 1"));
    if (token && std::holds_alternative<QString>(*token)) log.token = std::get<QString>(*token);
    log.end = countOf(sql, QStringLiteral("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'order_search_rows_log'), 0)"));
    log.first = countOf(sql, QStringLiteral("SELECT coalesce(min(seq), 0) FROM order_search_rows_log"));
    return log;
}

std::vector<qint64> rowsLoggedAfter(Sql& sql, qint64 after) {
    std::vector<qint64> rows;
    Query q = sql.query(QStringLiteral("SELECT DISTINCT row FROM order_search_rows_log WHERE seq > ?1 ORDER BY row"), {after});
    while (q.next()) rows.push_back(q.cell(0).integer);
    return rows;
}

bool deferSets(Sql& sql, const QStringList& orderIds) {
    // Looked up in the connection's schema, not read from the file: this runs at every write.
    if (orderIds.isEmpty() || sqlite3_table_column_metadata(sql.handle(), "main", "order_search_deferred", nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sql.exec(QStringLiteral("INSERT OR IGNORE INTO order_search_deferred (id) SELECT value FROM json_each(?1)"),
             {jsonArrayOf(orderIds)});
    return true;
}

void makeDeferredSets(Sql& sql, const QStringList& orderIds) {
    const QString ids = jsonArrayOf(orderIds);
    const QString row = QStringLiteral("order_search_rows.id");
    sql.exec(QStringLiteral("UPDATE order_search_rows SET ") + paymentsSet(row) + QStringLiteral(", ") + itemsSet(row) +
                 QStringLiteral(", ") + sellersSet(row) + QStringLiteral(" WHERE id IN (SELECT value FROM json_each(?1))"),
             {ids});
    sql.exec(QStringLiteral("DELETE FROM order_search_deferred WHERE id IN (SELECT value FROM json_each(?1))"), {ids});
}

QString idSetSql(const QString& id) {
    return QStringLiteral("char(31) || group_concat(") + escapedSql(id) + QStringLiteral(", char(31)) || char(31)");
}

QString idInSet(const QString& id) {
    QString escaped = id;
    escaped.replace(QChar(30), QStringLiteral("\x1e\x1e")).replace(QChar(31), QStringLiteral("\x1e\x1d"));
    return QChar(31) + escaped + QChar(31);
}

bool PaymentSumsReader::next() {
    if (_rest.isNull()) return false;
    QByteArrayView field[3];
    for (int i = 0; i < 3; ++i) {
        const qsizetype end = _rest.indexOf('\x1f');
        if (end < 0 && i < 2) {
            _rest = {};
            return false;
        }
        field[i] = end < 0 ? _rest : _rest.first(end);
        _rest = end < 0 ? QByteArrayView() : _rest.sliced(end + 1);
    }
    const char* const countEnd = field[1].data() + field[1].size();
    const char* const amountEnd = field[2].data() + field[2].size();
    const auto count = std::from_chars(field[1].data(), countEnd, _payments);
    const auto amount = std::from_chars(field[2].data(), amountEnd, _amount);
    if (count.ptr != countEnd || amount.ptr != amountEnd) {
        _rest = {};
        return false;
    }
    _name = field[0];
    return true;
}

QString PaymentSumsReader::nameOf(QByteArrayView kept) {
    QByteArray name;
    name.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i] == '\x1e' && i + 1 < kept.size()) {
            ++i;
            name += kept[i] == '\x1d' ? '\x1f' : kept[i];
        } else {
            name += kept[i];
        }
    }
    return QString::fromUtf8(name);
}

QString matchOf(const QString& loweredText) { return trigramPhrase(loweredText); }

QString numberMatchOf(const QString& loweredText) {
    const QString phrase = trigramPhrase(loweredText);
    return phrase.isEmpty() ? phrase : QStringLiteral("order_number_lower : ") + phrase;
}

}  // namespace marvo::order_search_text
