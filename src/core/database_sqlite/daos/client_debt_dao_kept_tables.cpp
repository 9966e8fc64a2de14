#include "core/database_sqlite/daos/client_debt_dao.h"

#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"

namespace marvo {

namespace client_debt_kept_figures {
namespace {

// The figures of the whole debt list of each company, kept as the debts are written, so that the
// statistics of the unfiltered list read a few rows instead of every debt: the sums of the listed
// debts (those with an amount), the number of their debts per customer and per unpaid sale (the
// distinct counts are the numbers of rows), and the sums of their repayments' payments by payment
// type name and by whether the type has an id.
//
// Triggers keep them, so every writer of the debt tables does, whatever it writes through. A
// debt's figures are taken out while its old row is still there (BEFORE triggers) and put in once
// the new one is (AFTER triggers). A debt's payments count under the debt's company while the debt
// is listed: taking a debt out also takes out the payments it still has, which a cascade then
// removes without their own triggers seeing the debt (SQLite runs those after the debt row has
// gone, also for a replaced row).
//
// Beside them, indexes for what the kept figures cannot hold: a creation range's count and figures
// from the index alone, and the overdue count (which depends on the present) over the debts still
// owed by due moment and due day.
constexpr const char* keptTables = R"sql(
CREATE TABLE IF NOT EXISTS client_debt_kept_figures (
    company_id TEXT NOT NULL PRIMARY KEY, debts INTEGER NOT NULL, paid_amounts INTEGER NOT NULL,
    paid_total REAL NOT NULL, amount_total REAL NOT NULL, fully_paid INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_debt_kept_customers (
    company_id TEXT NOT NULL, customer_key TEXT NOT NULL, debts INTEGER NOT NULL,
    PRIMARY KEY (company_id, customer_key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_debt_kept_unpaid_sales (
    company_id TEXT NOT NULL, order_key TEXT NOT NULL, debts INTEGER NOT NULL,
    PRIMARY KEY (company_id, order_key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_debt_kept_repayments (
    company_id TEXT NOT NULL, name TEXT NOT NULL, system INTEGER NOT NULL, payments INTEGER NOT NULL,
    amounts INTEGER NOT NULL, total REAL NOT NULL, PRIMARY KEY (company_id, name, system)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS client_debt_company_created_figures ON client_debts
    (company_id, created_at_ms, amount, paid_amount, repayment_at_ms, repayment_day, customer_id, order_id, id);
CREATE INDEX IF NOT EXISTS client_debt_owed_due_at ON client_debts (company_id, coalesce(paid_amount, 0) < amount, repayment_at_ms);
CREATE INDEX IF NOT EXISTS client_debt_owed_due_day ON client_debts (company_id, coalesce(paid_amount, 0) < amount, repayment_day);
)sql";

constexpr const char* triggerNames[] = {
    "client_debt_kept_before_insert", "client_debt_kept_after_insert",  "client_debt_kept_before_delete",
    "client_debt_kept_before_update", "client_debt_kept_after_update",  "client_debt_kept_payment_before_insert",
    "client_debt_kept_payment_after_insert", "client_debt_kept_payment_before_delete",
    "client_debt_kept_payment_before_update", "client_debt_kept_payment_after_update",
};

// The columns whose change moves a debt's figures.
constexpr auto figureColumns = "company_id, amount, paid_amount, customer_id, order_id";

QString sign(int s) { return s < 0 ? QStringLiteral("-") : QString(); }

// The debt rows of client_debts that `where` selects, added (s = 1) or taken out (s = -1).
QString debtDeltas(const QString& where, int s) {
    const QString m = sign(s);
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_figures (company_id, debts, paid_amounts, paid_total, amount_total, fully_paid) "
        "SELECT company_id, %1count(*), %1count(paid_amount), %1total(paid_amount), %1total(amount), "
        "%1sum(coalesce(paid_amount, 0) >= amount) FROM client_debts WHERE %2 AND amount IS NOT NULL GROUP BY company_id "
        "ON CONFLICT (company_id) DO UPDATE SET debts = debts + excluded.debts, paid_amounts = paid_amounts + excluded.paid_amounts, "
        "paid_total = paid_total + excluded.paid_total, amount_total = amount_total + excluded.amount_total, "
        "fully_paid = fully_paid + excluded.fully_paid;\n"
        "INSERT INTO client_debt_kept_customers (company_id, customer_key, debts) "
        "SELECT company_id, coalesce(customer_id, ''), %1count(*) FROM client_debts WHERE %2 AND amount IS NOT NULL GROUP BY 1, 2 "
        "ON CONFLICT (company_id, customer_key) DO UPDATE SET debts = debts + excluded.debts;\n"
        "INSERT INTO client_debt_kept_unpaid_sales (company_id, order_key, debts) "
        "SELECT company_id, coalesce(order_id, ''), %1count(*) FROM client_debts WHERE %2 AND amount IS NOT NULL AND paid_amount = 0 "
        "GROUP BY 1, 2 ON CONFLICT (company_id, order_key) DO UPDATE SET debts = debts + excluded.debts;\n")
                      .arg(m, where);
    if (s < 0)
        out += QStringLiteral(
                   "DELETE FROM client_debt_kept_figures WHERE debts = 0 AND company_id IN (SELECT company_id FROM client_debts WHERE %1);\n"
                   "DELETE FROM client_debt_kept_customers WHERE debts = 0 AND (company_id, customer_key) IN "
                   "(SELECT company_id, coalesce(customer_id, '') FROM client_debts WHERE %1);\n"
                   "DELETE FROM client_debt_kept_unpaid_sales WHERE debts = 0 AND (company_id, order_key) IN "
                   "(SELECT company_id, coalesce(order_id, '') FROM client_debts WHERE %1);\n")
                   .arg(where);
    return out;
}

// The payment rows p (joined to their debt d) that `where` selects, added or taken out.
QString paymentDeltas(const QString& where, int s) {
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_repayments (company_id, name, system, payments, amounts, total) "
        "SELECT d.company_id, coalesce(p.company_payment_type_name, ''), coalesce(p.company_payment_type_id, '') = '', "
        "%1count(*), %1count(p.amount), %1total(p.amount) "
        "FROM client_debt_transaction_payments p JOIN client_debts d ON d.id = p.debt_id WHERE %2 AND d.amount IS NOT NULL "
        "GROUP BY 1, 2, 3 ON CONFLICT (company_id, name, system) DO UPDATE SET payments = payments + excluded.payments, "
        "amounts = amounts + excluded.amounts, total = total + excluded.total;\n")
                      .arg(sign(s), where);
    // The table holds a row per company, name and kind: looking for emptied rows costs nothing.
    if (s < 0) out += QStringLiteral("DELETE FROM client_debt_kept_repayments WHERE payments = 0;\n");
    return out;
}

QString trigger(const char* name, const QString& when, const QString& body) {
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 BEGIN\n%3END;\n").arg(QLatin1String(name), when, body);
}

QString triggers() {
    const QString ofFigures = QStringLiteral("UPDATE OF %1 ON client_debts").arg(QLatin1String(figureColumns));
    const QString samePayment = QStringLiteral(
        "p.debt_id = NEW.debt_id AND p.transaction_id = NEW.transaction_id AND p.payment_id = NEW.payment_id");
    QString out;
    // An INSERT OR REPLACE removes the old row without delete triggers: the insert takes it out.
    // A new row (the common case of a sync) costs one lookup.
    out += trigger("client_debt_kept_before_insert",
                   QStringLiteral("BEFORE INSERT ON client_debts WHEN EXISTS (SELECT 1 FROM client_debts WHERE id = NEW.id)"),
                   debtDeltas(QStringLiteral("id = NEW.id"), -1) + paymentDeltas(QStringLiteral("d.id = NEW.id"), -1));
    out += trigger("client_debt_kept_after_insert", QStringLiteral("AFTER INSERT ON client_debts"),
                   debtDeltas(QStringLiteral("id = NEW.id"), 1) + paymentDeltas(QStringLiteral("d.id = NEW.id"), 1));
    out += trigger("client_debt_kept_before_delete", QStringLiteral("BEFORE DELETE ON client_debts"),
                   debtDeltas(QStringLiteral("id = OLD.id"), -1) + paymentDeltas(QStringLiteral("d.id = OLD.id"), -1));
    out += trigger("client_debt_kept_before_update", QStringLiteral("BEFORE ") + ofFigures,
                   debtDeltas(QStringLiteral("id = OLD.id"), -1) + paymentDeltas(QStringLiteral("d.id = OLD.id"), -1));
    out += trigger("client_debt_kept_after_update", QStringLiteral("AFTER ") + ofFigures,
                   debtDeltas(QStringLiteral("id = NEW.id"), 1) + paymentDeltas(QStringLiteral("d.id = NEW.id"), 1));
    out += trigger("client_debt_kept_payment_before_insert",
                   QStringLiteral("BEFORE INSERT ON client_debt_transaction_payments WHEN EXISTS "
                                  "(SELECT 1 FROM client_debt_transaction_payments p WHERE ") +
                       samePayment + u')',
                   paymentDeltas(samePayment, -1));
    out += trigger("client_debt_kept_payment_after_insert", QStringLiteral("AFTER INSERT ON client_debt_transaction_payments"),
                   paymentDeltas(QStringLiteral("p.rowid = NEW.rowid"), 1));
    out += trigger("client_debt_kept_payment_before_delete", QStringLiteral("BEFORE DELETE ON client_debt_transaction_payments"),
                   paymentDeltas(QStringLiteral("p.rowid = OLD.rowid"), -1));
    out += trigger("client_debt_kept_payment_before_update", QStringLiteral("BEFORE UPDATE ON client_debt_transaction_payments"),
                   paymentDeltas(QStringLiteral("p.rowid = OLD.rowid"), -1));
    out += trigger("client_debt_kept_payment_after_update", QStringLiteral("AFTER UPDATE ON client_debt_transaction_payments"),
                   paymentDeltas(QStringLiteral("p.rowid = NEW.rowid"), 1));
    return out;
}

// The list's text search: the lower-case order number, shop name and customer name of every debt
// as trigrams, keyed by the debt's rowid (the debt rows are the content, the index keeps only its
// trigram lists). An entry is removed by giving the index the values it was made from.
constexpr const char* textIndex = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS client_debt_search_text USING fts5(
    order_number_lower, shop_name_lower, customer_name_lower,
    content = 'client_debts', columnsize = 0, tokenize = 'trigram case_sensitive 1');
CREATE TRIGGER IF NOT EXISTS client_debt_search_text_before_insert BEFORE INSERT ON client_debts BEGIN
    INSERT INTO client_debt_search_text (client_debt_search_text, rowid, order_number_lower, shop_name_lower, customer_name_lower)
    SELECT 'delete', rowid, order_number_lower, shop_name_lower, customer_name_lower FROM client_debts WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS client_debt_search_text_after_insert AFTER INSERT ON client_debts BEGIN
    INSERT INTO client_debt_search_text (rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES (NEW.rowid, NEW.order_number_lower, NEW.shop_name_lower, NEW.customer_name_lower);
END;
CREATE TRIGGER IF NOT EXISTS client_debt_search_text_after_update AFTER UPDATE ON client_debts
WHEN OLD.rowid IS NOT NEW.rowid OR OLD.order_number_lower IS NOT NEW.order_number_lower
    OR OLD.shop_name_lower IS NOT NEW.shop_name_lower OR OLD.customer_name_lower IS NOT NEW.customer_name_lower BEGIN
    INSERT INTO client_debt_search_text (client_debt_search_text, rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES ('delete', OLD.rowid, OLD.order_number_lower, OLD.shop_name_lower, OLD.customer_name_lower);
    INSERT INTO client_debt_search_text (rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES (NEW.rowid, NEW.order_number_lower, NEW.shop_name_lower, NEW.customer_name_lower);
END;
CREATE TRIGGER IF NOT EXISTS client_debt_search_text_after_delete AFTER DELETE ON client_debts BEGIN
    INSERT INTO client_debt_search_text (client_debt_search_text, rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES ('delete', OLD.rowid, OLD.order_number_lower, OLD.shop_name_lower, OLD.customer_name_lower);
END;
INSERT INTO client_debt_search_text (client_debt_search_text) VALUES ('rebuild');
)sql";

// The figures worked out anew from the stored debts.
constexpr const char* refill = R"sql(
DELETE FROM client_debt_kept_figures;
DELETE FROM client_debt_kept_customers;
DELETE FROM client_debt_kept_unpaid_sales;
DELETE FROM client_debt_kept_repayments;
INSERT INTO client_debt_kept_figures (company_id, debts, paid_amounts, paid_total, amount_total, fully_paid)
SELECT company_id, count(*), count(paid_amount), total(paid_amount), total(amount), sum(coalesce(paid_amount, 0) >= amount)
FROM client_debts WHERE amount IS NOT NULL GROUP BY company_id;
INSERT INTO client_debt_kept_customers (company_id, customer_key, debts)
SELECT company_id, coalesce(customer_id, ''), count(*) FROM client_debts WHERE amount IS NOT NULL GROUP BY 1, 2;
INSERT INTO client_debt_kept_unpaid_sales (company_id, order_key, debts)
SELECT company_id, coalesce(order_id, ''), count(*) FROM client_debts WHERE amount IS NOT NULL AND paid_amount = 0 GROUP BY 1, 2;
INSERT INTO client_debt_kept_repayments (company_id, name, system, payments, amounts, total)
SELECT d.company_id, coalesce(p.company_payment_type_name, ''), coalesce(p.company_payment_type_id, '') = '',
       count(*), count(p.amount), total(p.amount)
FROM client_debt_transaction_payments p JOIN client_debts d ON d.id = p.debt_id WHERE d.amount IS NOT NULL GROUP BY 1, 2, 3;
)sql";

qint64 integerOf(const std::optional<SqlValue>& v) {
    return (v && std::holds_alternative<qint64>(*v)) ? std::get<qint64>(*v) : 0;
}

}  // namespace
}  // namespace client_debt_kept_figures

void ClientDebtDao::keepListTables(Sql& sql) {
    using namespace client_debt_kept_figures;
    sql.transaction([&] {
        sql.execScript(QString::fromLatin1(keptTables));
        for (const char* name : triggerNames) sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name));
        sql.execScript(triggers());
        sql.execScript(QString::fromLatin1(refill));
        sql.execScript(QString::fromLatin1(textIndex));
    });
}

QString ClientDebtDao::textMatchOf(const QString& loweredText) {
    int codePoints = 0;
    for (const QChar c : loweredText)
        if (!c.isLowSurrogate()) ++codePoints;
    if (codePoints < 3) return {};  // a trigram index finds nothing shorter
    QString escaped = loweredText;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

ClientDebtListFigures ClientDebtDao::keptFigures(Sql& sql, const QString& companyId, qint64 nowMs, const QString& today) {
    using namespace client_debt_kept_figures;
    ClientDebtListFigures out;
    {
        Query q = sql.query(QStringLiteral("SELECT debts, paid_amounts, paid_total, amount_total, fully_paid "
                                           "FROM client_debt_kept_figures WHERE company_id = ?"),
                            {companyId});
        if (!q.next()) return out;
        out.debts = readColumn<qint64>(q, 0, "debts");
        out.debtAmounts = out.debts;  // a listed debt has an amount
        out.paidAmounts = readColumn<qint64>(q, 1, "paid amounts");
        out.paidTotal = readColumn<double>(q, 2, "paid total");
        out.debtTotal = readColumn<double>(q, 3, "amount total");
        out.fullyPaid = readColumn<qint64>(q, 4, "fully paid");
    }
    if (out.debts == 0) return {};
    out.customers = integerOf(sql.scalar(QStringLiteral("SELECT count(*) FROM client_debt_kept_customers WHERE company_id = ?"), {companyId}));
    out.unpaidSales =
        integerOf(sql.scalar(QStringLiteral("SELECT count(*) FROM client_debt_kept_unpaid_sales WHERE company_id = ?"), {companyId}));
    // Overdue depends on the present: counted over the indexes of the debts still owed by their
    // due moment and due day (a debt has one of them at most).
    out.overdue = integerOf(sql.scalar(
        QStringLiteral("SELECT (SELECT count(*) FROM client_debts WHERE company_id = ?1 AND (coalesce(paid_amount, 0) < amount) = 1 "
                       "AND repayment_at_ms < ?2) + (SELECT count(*) FROM client_debts WHERE company_id = ?1 "
                       "AND (coalesce(paid_amount, 0) < amount) = 1 AND repayment_day < ?3)"),
        {companyId, nowMs, today}));
    Query q = sql.query(QStringLiteral("SELECT name, system, amounts, total FROM client_debt_kept_repayments WHERE company_id = ? "
                                       "ORDER BY name, system"),
                        {companyId});
    while (q.next()) {
        const QString name = readColumn<QString>(q, 0, "name");
        const bool system = readColumn<qint64>(q, 1, "system") != 0;
        const qint64 amounts = readColumn<qint64>(q, 2, "amounts");
        const double total = readColumn<double>(q, 3, "total");
        out.addPayments(name, system, amounts, total);
    }
    return out;
}

}  // namespace marvo
