#include "core/database_sqlite/daos/order_dao_kept_days.h"

#include <QStringList>

#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/tables/order_table.h"

namespace marvo::order_kept_days {

namespace kept_days_sql {

// The sale day of the orders row `row` (NEW, OLD or an alias), as the sales list's index has it.
QString saleDayOf(const QString& row) {
    return QString::fromLatin1(orderSaleDaySql).replace(QStringLiteral("display_sold_at"), row + QStringLiteral(".display_sold_at"));
}

// A day already noted is left out by the statement itself: "OR IGNORE" would not do, as the
// conflict rule of the statement that fires a trigger replaces those of the trigger's statements
// (an upsert of an order would then fail on the note).
QString note(const QString& dayOfRow) {
    return QStringLiteral("INSERT INTO order_days_changed (company_id, sale_day) SELECT c, d FROM (") + dayOfRow +
           QStringLiteral(") WHERE c IS NOT NULL AND d IS NOT NULL AND NOT EXISTS (SELECT 1 FROM order_days_changed n "
                          "WHERE n.company_id = c AND n.sale_day = d);\n");
}

// Notes the day of orders row `row`, when it has a company and a readable day.
QString noteRow(const QString& row) {
    return note(QStringLiteral("SELECT ") + row + QStringLiteral(".company_id AS c, ") + saleDayOf(row) + QStringLiteral(" AS d"));
}

// Notes the day of the stored order `orderId` (an expression).
QString noteOrder(const QString& orderId) {
    return note(QStringLiteral("SELECT o.company_id AS c, ") + saleDayOf(QStringLiteral("o")) +
                QStringLiteral(" AS d FROM orders o WHERE o.id = ") + orderId);
}

// The child tables whose rows the sums read.
const char* const childTables[] = {"order_items", "order_payments", "order_payment_company_payment_types"};

// The sums of the lines of order `orderId` (an expression; every order when empty) made anew.
QString sumLines(const QString& orderId) {
    const QString which = orderId.isEmpty() ? QString() : QStringLiteral(" WHERE order_id = ") + orderId;
    return QStringLiteral("DELETE FROM order_line_sums") + which +
           QStringLiteral(";\nINSERT INTO order_line_sums (order_id, sold, returned) SELECT order_id, total(measurement_value), "
                          "total(returned_measurement_value) FROM order_items") +
           which + QStringLiteral(" GROUP BY order_id;\n");
}

// The sums of the payments of order `orderId` by payment type name, made anew in the same way.
QString sumPayments(const QString& orderId) {
    return QStringLiteral("DELETE FROM order_payment_sums") +
           (orderId.isEmpty() ? QString() : QStringLiteral(" WHERE order_id = ") + orderId) +
           QStringLiteral(";\nINSERT INTO order_payment_sums (order_id, name, payments, amount) SELECT p.order_id, "
                          "coalesce(t.name, ''), count(*), total(abs(coalesce(p.paid_amount, 0)) - "
                          "abs(coalesce(p.returned_amount, 0))) FROM order_payments p LEFT JOIN "
                          "order_payment_company_payment_types t ON t.order_id = p.order_id AND t.payment_id = p.payment_id") +
           (orderId.isEmpty() ? QString() : QStringLiteral(" WHERE p.order_id = ") + orderId) +
           QStringLiteral(" GROUP BY p.order_id, coalesce(t.name, '');\n");
}

// What a change of a child table's rows of order `orderId` makes anew.
QString sumsOf(const QString& table, const QString& orderId) {
    return table == QLatin1String("order_items") ? sumLines(orderId) : sumPayments(orderId);
}

QString script() {
    QString s = QStringLiteral(
        // A day's figures of an earlier build lack the orders made here: made again.
        "DROP TABLE IF EXISTS order_day_figures;\n"
        "CREATE TABLE order_day_figures (company_id TEXT NOT NULL, sale_day TEXT NOT NULL, "
        "orders INTEGER NOT NULL, recorded INTEGER NOT NULL, returns INTEGER NOT NULL, returns_total REAL NOT NULL, "
        "exchanges INTEGER NOT NULL, exchanges_total REAL NOT NULL, products REAL NOT NULL, services REAL NOT NULL, "
        "report_sales INTEGER NOT NULL, report_sales_total REAL NOT NULL, report_returns INTEGER NOT NULL, "
        "report_returns_total REAL NOT NULL, report_exchanges INTEGER NOT NULL, report_exchanges_total REAL NOT NULL, "
        "sold_measurement REAL NOT NULL, returned_measurement REAL NOT NULL, made_here INTEGER NOT NULL, "
        "PRIMARY KEY (company_id, sale_day)) WITHOUT ROWID;\n"
        "CREATE TABLE IF NOT EXISTS order_day_payment_figures (company_id TEXT NOT NULL, sale_day TEXT NOT NULL, "
        "name TEXT NOT NULL, payments INTEGER NOT NULL, amount REAL NOT NULL, first_sold TEXT, first_id TEXT NOT NULL, "
        "PRIMARY KEY (company_id, sale_day, name)) WITHOUT ROWID;\n"
        "CREATE TABLE IF NOT EXISTS order_days_changed (company_id TEXT NOT NULL, sale_day TEXT NOT NULL, "
        "PRIMARY KEY (company_id, sale_day)) WITHOUT ROWID;\n"
        "CREATE TABLE IF NOT EXISTS order_line_sums (order_id TEXT NOT NULL PRIMARY KEY, sold REAL NOT NULL, "
        "returned REAL NOT NULL) WITHOUT ROWID;\n"
        "CREATE TABLE IF NOT EXISTS order_payment_sums (order_id TEXT NOT NULL, name TEXT NOT NULL, "
        "payments INTEGER NOT NULL, amount REAL NOT NULL, PRIMARY KEY (order_id, name)) WITHOUT ROWID;\n"
        "DELETE FROM order_day_figures;\nDELETE FROM order_day_payment_figures;\nDELETE FROM order_days_changed;\n"
        // The orders on credit, which the statistics sum from the orders' rows: few beside the
        // others. Made with the kept tables, it also marks their making as this build's: the days
        // an earlier build kept counted a sale's returned lines beside the return's, or left an
        // exchange's goods out of those sold, and a store without it has every day made again.
        "CREATE INDEX IF NOT EXISTS order_debts_owed ON order_debts (order_id) WHERE kind = 'debt' AND amount <> 0;\n");
    s += sumLines({}) + sumPayments({});
    s += QStringLiteral("INSERT OR IGNORE INTO order_days_changed (company_id, sale_day) SELECT company_id, d FROM (SELECT company_id, ") +
         QLatin1String(orderSaleDaySql) + QStringLiteral(" AS d FROM orders) WHERE company_id IS NOT NULL AND d IS NOT NULL;\n");
    // INSERT OR REPLACE removes the row it replaces without firing delete triggers: its day is
    // noted before the insert.
    s += QStringLiteral("CREATE TRIGGER IF NOT EXISTS order_days_changed_order_before_insert BEFORE INSERT ON orders BEGIN\n") +
         noteOrder(QStringLiteral("NEW.id")) + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER IF NOT EXISTS order_days_changed_order_after_insert AFTER INSERT ON orders BEGIN\n") +
         noteRow(QStringLiteral("NEW")) + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER IF NOT EXISTS order_days_changed_order_after_update AFTER UPDATE ON orders BEGIN\n") +
         noteRow(QStringLiteral("OLD")) + noteRow(QStringLiteral("NEW")) + QStringLiteral("END;\n");
    s += QStringLiteral("CREATE TRIGGER IF NOT EXISTS order_days_changed_order_after_delete AFTER DELETE ON orders BEGIN\n") +
         noteRow(QStringLiteral("OLD")) + QStringLiteral("END;\n");
    for (const char* table : childTables) {
        const QString t = QLatin1String(table);
        const QString name = QStringLiteral("order_days_changed_") + t;
        const QString newId = QStringLiteral("NEW.order_id");
        const QString oldId = QStringLiteral("OLD.order_id");
        s += QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + name + QStringLiteral("_after_insert AFTER INSERT ON ") + t +
             QStringLiteral(" BEGIN\n") + noteOrder(newId) + sumsOf(t, newId) + QStringLiteral("END;\n");
        s += QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + name + QStringLiteral("_after_update AFTER UPDATE ON ") + t +
             QStringLiteral(" BEGIN\n") + noteOrder(oldId) + noteOrder(newId) + sumsOf(t, oldId) + sumsOf(t, newId) +
             QStringLiteral("END;\n");
        s += QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + name + QStringLiteral("_after_delete AFTER DELETE ON ") + t +
             QStringLiteral(" BEGIN\n") + noteOrder(oldId) + sumsOf(t, oldId) + QStringLiteral("END;\n");
    }
    return s;
}

// The five tables, the four triggers on orders and three on each child table, and the index of
// the sales on credit: a table made again (its triggers go with it) makes everything again.
constexpr qint64 objects = 5 + 4 + 3 * 3 + 1;

}  // namespace kept_days_sql

bool present(Sql& sql) {
    const auto found = sql.scalar(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name LIKE 'order\\_days\\_changed\\_%' ESCAPE '\\')"
        " OR (type = 'table' AND name IN ('order_day_figures', 'order_day_payment_figures', 'order_days_changed', "
        "'order_line_sums', 'order_payment_sums')) OR (type = 'index' AND name = 'order_debts_owed')"));
    if (!found || !std::holds_alternative<qint64>(*found) || std::get<qint64>(*found) != kept_days_sql::objects) return false;
    const auto current = sql.scalar(
        QStringLiteral("SELECT count(*) FROM pragma_table_info('order_day_figures') WHERE name = 'made_here'"));
    return current && std::holds_alternative<qint64>(*current) && std::get<qint64>(*current) == 1;
}

void ensure(Sql& sql) {
    if (present(sql)) return;
    sql.transaction([&] { sql.execScript(kept_days_sql::script()); });
}

}  // namespace marvo::order_kept_days
