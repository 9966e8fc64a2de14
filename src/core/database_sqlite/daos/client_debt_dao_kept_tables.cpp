#include "core/database_sqlite/daos/client_debt_dao.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"

namespace marvo {

namespace client_debt_kept_figures {
namespace {

// The figures of the whole debt list of each company, kept as the debts are written, so that the
// statistics of the unfiltered list read a few rows instead of every debt: the sums of the listed
// debts (those with an amount), the number of their debts per customer and per unpaid sale (the
// distinct counts are the numbers of rows), and the sums of their repayments' payments by payment
// type name and by whether the type has an id. Beside them, the same payment sums for each debt
// (listed or not), so that the statistics of any filtered list read one row per debt and kind of
// payment instead of every payment.
//
// Triggers keep them, so every writer of the debt tables does, whatever it writes through. A
// debt's figures are taken out while its old row is still there (BEFORE triggers of an update or a
// delete) and put in once the new one is (AFTER triggers). A debt's payments count under the debt's
// company while the debt is listed: taking a debt out also takes out the payments it still has,
// which a cascade then removes without the company's figures seeing them again (SQLite runs those
// after the debt row has gone, also for a replaced row).
//
// An insert of a stored id (or rowid) may replace the stored row without firing its delete
// triggers, and it may as well be ignored (OR IGNORE, ON CONFLICT DO NOTHING), fail, or become an
// update (ON CONFLICT DO UPDATE, whose update triggers deal with the figures). A BEFORE INSERT
// trigger cannot tell which will happen, so it only notes what the rows the insert may replace add
// up to (client_debt_kept_pending and its payment sums, client_debt_kept_pending_payment_rows for
// the payments); the AFTER INSERT trigger, which runs only once the row went in, takes out the
// noted rows that are gone and forgets the notes. A delete of a noted row (a replace with recursive
// triggers on) takes its figures out itself and forgets the note. Notes left by inserts that did
// not go in are of rows still stored: the next insert drops them first, and the AFTER INSERT
// trigger takes out no row that still stands. (A trigger's statements take the conflict rule of
// the statement that fires them, so none of them may rely on one of its own.)
//
// A writer of many whole debts at once lists their ids in client_debt_kept_batch: the triggers
// leave those debts and their payments alone, and the writer takes out the figures of what they
// replace and puts in those of what it wrote in a few statements over the whole batch. The rows
// live only inside the writer's transaction.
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
CREATE TABLE IF NOT EXISTS client_debt_kept_debt_payments (
    debt_id TEXT NOT NULL, name TEXT NOT NULL, system INTEGER NOT NULL, payments INTEGER NOT NULL,
    amounts INTEGER NOT NULL, total REAL NOT NULL, PRIMARY KEY (debt_id, name, system)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_debt_kept_batch (id TEXT NOT NULL PRIMARY KEY) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_debt_kept_pending (
    id TEXT NOT NULL PRIMARY KEY, company_id, amount, paid_amount, customer_id, order_id) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_debt_kept_pending_payments (
    debt_id TEXT NOT NULL, name TEXT NOT NULL, system INTEGER NOT NULL, payments INTEGER NOT NULL,
    amounts INTEGER NOT NULL, total REAL NOT NULL, PRIMARY KEY (debt_id, name, system)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS client_debt_kept_pending_payment_rows (
    entry INTEGER PRIMARY KEY, debt_id, amount, company_payment_type_id, company_payment_type_name);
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

constexpr auto figuresUpsert =
    " ON CONFLICT (company_id) DO UPDATE SET debts = debts + excluded.debts, paid_amounts = paid_amounts + excluded.paid_amounts, "
    "paid_total = paid_total + excluded.paid_total, amount_total = amount_total + excluded.amount_total, "
    "fully_paid = fully_paid + excluded.fully_paid;\n";
constexpr auto countUpsert = " DO UPDATE SET debts = debts + excluded.debts;\n";
constexpr auto sumsUpsert = " DO UPDATE SET payments = payments + excluded.payments, amounts = amounts + excluded.amounts, "
                            "total = total + excluded.total;\n";

constexpr auto debtRows = "client_debts";
constexpr auto notedDebtRows = "client_debt_kept_pending";

// The debt rows of `table` (client_debts or the notes) that `where` selects, added (s = 1) or
// taken out (s = -1).
QString debtDeltas(const QString& where, int s, const char* table = debtRows) {
    const QString m = sign(s);
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_figures (company_id, debts, paid_amounts, paid_total, amount_total, fully_paid) "
        "SELECT company_id, %1count(*), %1count(paid_amount), %1total(paid_amount), %1total(amount), "
        "%1sum(coalesce(paid_amount, 0) >= amount) FROM %5 WHERE %2 AND amount IS NOT NULL GROUP BY company_id%3"
        "INSERT INTO client_debt_kept_customers (company_id, customer_key, debts) "
        "SELECT company_id, coalesce(customer_id, ''), %1count(*) FROM %5 WHERE %2 AND amount IS NOT NULL GROUP BY 1, 2 "
        "ON CONFLICT (company_id, customer_key)%4"
        "INSERT INTO client_debt_kept_unpaid_sales (company_id, order_key, debts) "
        "SELECT company_id, coalesce(order_id, ''), %1count(*) FROM %5 WHERE %2 AND amount IS NOT NULL AND paid_amount = 0 "
        "GROUP BY 1, 2 ON CONFLICT (company_id, order_key)%4")
                      .arg(m, where, QLatin1String(figuresUpsert), QLatin1String(countUpsert), QLatin1String(table));
    if (s < 0)
        out += QStringLiteral(
                   "DELETE FROM client_debt_kept_figures WHERE debts = 0 AND company_id IN (SELECT company_id FROM %2 WHERE %1);\n"
                   "DELETE FROM client_debt_kept_customers WHERE debts = 0 AND (company_id, customer_key) IN "
                   "(SELECT company_id, coalesce(customer_id, '') FROM %2 WHERE %1);\n"
                   "DELETE FROM client_debt_kept_unpaid_sales WHERE debts = 0 AND (company_id, order_key) IN "
                   "(SELECT company_id, coalesce(order_id, '') FROM %2 WHERE %1);\n")
                   .arg(where, QLatin1String(table));
    return out;
}

// The same for the one row `r` of a trigger (NEW or OLD), from its values: no lookup.
QString rowDeltas(const char* row, int s) {
    const QString m = sign(s);
    const QLatin1String r(row);
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_figures (company_id, debts, paid_amounts, paid_total, amount_total, fully_paid) "
        "SELECT %2.company_id, %1 1, %1(%2.paid_amount IS NOT NULL), %1coalesce(%2.paid_amount, 0.0), %1%2.amount, "
        "%1(coalesce(%2.paid_amount, 0) >= %2.amount) WHERE %2.amount IS NOT NULL%3"
        "INSERT INTO client_debt_kept_customers (company_id, customer_key, debts) "
        "SELECT %2.company_id, coalesce(%2.customer_id, ''), %1 1 WHERE %2.amount IS NOT NULL ON CONFLICT (company_id, customer_key)%4"
        "INSERT INTO client_debt_kept_unpaid_sales (company_id, order_key, debts) "
        "SELECT %2.company_id, coalesce(%2.order_id, ''), %1 1 WHERE %2.amount IS NOT NULL AND %2.paid_amount = 0 "
        "ON CONFLICT (company_id, order_key)%4")
                      .arg(m, r, QLatin1String(figuresUpsert), QLatin1String(countUpsert));
    if (s < 0)
        out += QStringLiteral(
                   "DELETE FROM client_debt_kept_figures WHERE company_id = %1.company_id AND debts = 0;\n"
                   "DELETE FROM client_debt_kept_customers WHERE company_id = %1.company_id AND customer_key = coalesce(%1.customer_id, '') "
                   "AND debts = 0;\n"
                   "DELETE FROM client_debt_kept_unpaid_sales WHERE company_id = %1.company_id AND order_key = coalesce(%1.order_id, '') "
                   "AND debts = 0;\n")
                   .arg(r);
    return out;
}

// The kept payment sums of the debts d of client_debts that `where` selects, added to their
// companies' figures or taken out of them; or of the noted debts, from the sums noted with them.
QString debtPaymentDeltas(const QString& where, int s, bool noted = false) {
    const auto from = noted ? "client_debt_kept_pending d JOIN client_debt_kept_pending_payments k"
                            : "client_debts d JOIN client_debt_kept_debt_payments k";
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_repayments (company_id, name, system, payments, amounts, total) "
        "SELECT d.company_id, k.name, k.system, %1sum(k.payments), %1sum(k.amounts), %1total(k.total) "
        "FROM %4 ON k.debt_id = d.id WHERE %2 AND d.amount IS NOT NULL "
        "GROUP BY 1, 2, 3 ON CONFLICT (company_id, name, system)%3")
                      .arg(sign(s), where, QLatin1String(sumsUpsert), QLatin1String(from));
    // The table holds a row per company, name and kind: looking for emptied rows costs nothing.
    if (s < 0) out += QStringLiteral("DELETE FROM client_debt_kept_repayments WHERE payments = 0;\n");
    return out;
}

constexpr auto paymentRows = "client_debt_transaction_payments";
constexpr auto notedPaymentRows = "client_debt_kept_pending_payment_rows";

// The payment rows p of `table` (the payments or the notes) that `where` selects, added to their
// debts' own sums or taken out of them.
QString ownPaymentDeltas(const QString& where, int s, const char* table = paymentRows) {
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_debt_payments (debt_id, name, system, payments, amounts, total) "
        "SELECT p.debt_id, coalesce(p.company_payment_type_name, ''), coalesce(p.company_payment_type_id, '') = '', "
        "%1count(*), %1count(p.amount), %1total(p.amount) FROM %4 p WHERE %2 "
        "GROUP BY 1, 2, 3 ON CONFLICT (debt_id, name, system)%3")
                      .arg(sign(s), where, QLatin1String(sumsUpsert), QLatin1String(table));
    if (s < 0)
        out += QStringLiteral("DELETE FROM client_debt_kept_debt_payments WHERE payments = 0 AND debt_id IN "
                              "(SELECT p.debt_id FROM %2 p WHERE %1);\n")
                   .arg(where, QLatin1String(table));
    return out;
}

// The same rows added to their companies' figures while their debt is listed, or taken out.
QString companyPaymentDeltas(const QString& where, int s, const char* table = paymentRows) {
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_repayments (company_id, name, system, payments, amounts, total) "
        "SELECT d.company_id, coalesce(p.company_payment_type_name, ''), coalesce(p.company_payment_type_id, '') = '', "
        "%1count(*), %1count(p.amount), %1total(p.amount) "
        "FROM %4 p JOIN client_debts d ON d.id = p.debt_id WHERE %2 AND d.amount IS NOT NULL "
        "GROUP BY 1, 2, 3 ON CONFLICT (company_id, name, system)%3")
                      .arg(sign(s), where, QLatin1String(sumsUpsert), QLatin1String(table));
    if (s < 0) out += QStringLiteral("DELETE FROM client_debt_kept_repayments WHERE payments = 0;\n");
    return out;
}

// The same for the one payment row of a trigger (NEW or OLD), from its values.
QString paymentRowDeltas(const char* row, int s) {
    const QLatin1String r(row);
    const QString kind = QStringLiteral("coalesce(%1.company_payment_type_name, ''), coalesce(%1.company_payment_type_id, '') = ''").arg(r);
    const QString sums = QStringLiteral("%1 1, %1(%2.amount IS NOT NULL), %1coalesce(%2.amount, 0.0)").arg(sign(s), r);
    QString out = QStringLiteral(
        "INSERT INTO client_debt_kept_debt_payments (debt_id, name, system, payments, amounts, total) "
        "SELECT %1.debt_id, %2, %3 WHERE true ON CONFLICT (debt_id, name, system)%4"
        "INSERT INTO client_debt_kept_repayments (company_id, name, system, payments, amounts, total) "
        "SELECT d.company_id, %2, %3 FROM client_debts d WHERE d.id = %1.debt_id AND d.amount IS NOT NULL "
        "ON CONFLICT (company_id, name, system)%4")
                      .arg(r, kind, sums, QLatin1String(sumsUpsert));
    if (s < 0)
        out += QStringLiteral(
                   "DELETE FROM client_debt_kept_debt_payments WHERE (debt_id, name, system) = (%1.debt_id, %2) AND payments = 0;\n"
                   "DELETE FROM client_debt_kept_repayments WHERE payments = 0 AND (company_id, name, system) IN "
                   "(SELECT d.company_id, %2 FROM client_debts d WHERE d.id = %1.debt_id);\n")
                   .arg(r, kind);
    return out;
}

QString trigger(const char* name, const QString& when, const QString& body) {
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 BEGIN\n%3END;\n").arg(QLatin1String(name), when, body);
}

// The trigger's debt is not one a batch writer is writing.
QString notInBatch(const char* debtId) {
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM client_debt_kept_batch WHERE id = %1)").arg(QLatin1String(debtId));
}

QString triggers() {
    const QString ofFigures = QStringLiteral("UPDATE OF %1 ON client_debts").arg(QLatin1String(figureColumns));
    // An update that leaves every figure column as it was changes no figure.
    QStringList changes;
    for (const QString& column : QString::fromLatin1(figureColumns).split(QStringLiteral(", ")))
        changes << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
    const QString changed = u'(' + changes.join(QStringLiteral(" OR ")) + u')';
    // The debt's payments move only with its company or with its being listed.
    const QString paymentsMove = QStringLiteral("(OLD.company_id IS NOT NEW.company_id OR (OLD.amount IS NULL) <> (NEW.amount IS NULL))");
    // The stored rows an insert may replace: the one of its id and the one of its rowid.
    const QString replacedDebts = QStringLiteral(
        "INSERT INTO client_debt_kept_pending (id, company_id, amount, paid_amount, customer_id, order_id) "
        "SELECT id, company_id, amount, paid_amount, customer_id, order_id FROM client_debts WHERE id = NEW.id UNION ALL "
        "SELECT id, company_id, amount, paid_amount, customer_id, order_id FROM client_debts WHERE rowid = NEW.rowid AND id IS NOT NEW.id;\n"
        "INSERT INTO client_debt_kept_pending_payments (debt_id, name, system, payments, amounts, total) "
        "SELECT k.debt_id, k.name, k.system, k.payments, k.amounts, k.total FROM client_debt_kept_pending n "
        "JOIN client_debt_kept_debt_payments k ON k.debt_id = n.id;\n");
    const QString forgetDebtNotes = QStringLiteral(
        "DELETE FROM client_debt_kept_pending WHERE id IS NOT NULL;\n"
        "DELETE FROM client_debt_kept_pending_payments WHERE debt_id IS NOT NULL;\n");
    // Of the noted rows, those the insert replaced (none stands but the new one, by id).
    const QString replaced = QStringLiteral(
        "(client_debt_kept_pending.id = NEW.id OR NOT EXISTS (SELECT 1 FROM client_debts x WHERE x.id = client_debt_kept_pending.id))");
    const QString replacedNoted = QStringLiteral("(d.id = NEW.id OR NOT EXISTS (SELECT 1 FROM client_debts x WHERE x.id = d.id))");
    const QString samePaymentKey = QStringLiteral(
        "p.debt_id IS NEW.debt_id AND p.transaction_id IS NEW.transaction_id AND p.payment_id IS NEW.payment_id");
    const QString replacedPayments = QStringLiteral(
        "INSERT INTO client_debt_kept_pending_payment_rows (entry, debt_id, amount, company_payment_type_id, company_payment_type_name) "
        "SELECT p.rowid, p.debt_id, p.amount, p.company_payment_type_id, p.company_payment_type_name "
        "FROM client_debt_transaction_payments p WHERE %1 UNION ALL "
        "SELECT p.rowid, p.debt_id, p.amount, p.company_payment_type_id, p.company_payment_type_name "
        "FROM client_debt_transaction_payments p WHERE p.rowid = NEW.rowid AND NOT (%1);\n")
                                         .arg(samePaymentKey);
    const QString forgetPaymentNotes = QStringLiteral("DELETE FROM client_debt_kept_pending_payment_rows WHERE entry IS NOT NULL;\n");
    const QString replacedPayment = QStringLiteral(
        "(p.entry = NEW.rowid OR NOT EXISTS (SELECT 1 FROM client_debt_transaction_payments x WHERE x.rowid = p.entry))");
    QString out;
    out += trigger("client_debt_kept_before_insert", QStringLiteral("BEFORE INSERT ON client_debts WHEN ") + notInBatch("NEW.id"),
                   forgetDebtNotes + replacedDebts);
    out += trigger("client_debt_kept_after_insert", QStringLiteral("AFTER INSERT ON client_debts WHEN ") + notInBatch("NEW.id"),
                   debtDeltas(replaced, -1, notedDebtRows) + debtPaymentDeltas(replacedNoted, -1, true) + forgetDebtNotes +
                       rowDeltas("NEW", 1) + debtPaymentDeltas(QStringLiteral("d.id = NEW.id"), 1));
    out += trigger("client_debt_kept_before_delete", QStringLiteral("BEFORE DELETE ON client_debts WHEN ") + notInBatch("OLD.id"),
                   rowDeltas("OLD", -1) + debtPaymentDeltas(QStringLiteral("d.id = OLD.id"), -1) +
                       QStringLiteral("DELETE FROM client_debt_kept_pending WHERE id = OLD.id;\n"
                                      "DELETE FROM client_debt_kept_pending_payments WHERE debt_id = OLD.id;\n"));
    out += trigger("client_debt_kept_before_update",
                   QStringLiteral("BEFORE ") + ofFigures + QStringLiteral(" WHEN ") + notInBatch("OLD.id") + QStringLiteral(" AND ") + changed,
                   rowDeltas("OLD", -1) + debtPaymentDeltas(QStringLiteral("d.id = OLD.id AND ") + paymentsMove, -1));
    out += trigger("client_debt_kept_after_update",
                   QStringLiteral("AFTER ") + ofFigures + QStringLiteral(" WHEN ") + notInBatch("NEW.id") + QStringLiteral(" AND ") + changed,
                   rowDeltas("NEW", 1) + debtPaymentDeltas(QStringLiteral("d.id = NEW.id AND ") + paymentsMove, 1));
    out += trigger("client_debt_kept_payment_before_insert",
                   QStringLiteral("BEFORE INSERT ON client_debt_transaction_payments WHEN ") + notInBatch("NEW.debt_id"),
                   forgetPaymentNotes + replacedPayments);
    out += trigger("client_debt_kept_payment_after_insert",
                   QStringLiteral("AFTER INSERT ON client_debt_transaction_payments WHEN ") + notInBatch("NEW.debt_id"),
                   ownPaymentDeltas(replacedPayment, -1, notedPaymentRows) + companyPaymentDeltas(replacedPayment, -1, notedPaymentRows) +
                       forgetPaymentNotes + paymentRowDeltas("NEW", 1));
    out += trigger("client_debt_kept_payment_before_delete",
                   QStringLiteral("BEFORE DELETE ON client_debt_transaction_payments WHEN ") + notInBatch("OLD.debt_id"),
                   paymentRowDeltas("OLD", -1) + QStringLiteral("DELETE FROM client_debt_kept_pending_payment_rows WHERE entry = OLD.rowid;\n"));
    out += trigger("client_debt_kept_payment_before_update",
                   QStringLiteral("BEFORE UPDATE ON client_debt_transaction_payments WHEN ") + notInBatch("OLD.debt_id"),
                   paymentRowDeltas("OLD", -1));
    out += trigger("client_debt_kept_payment_after_update",
                   QStringLiteral("AFTER UPDATE ON client_debt_transaction_payments WHEN ") + notInBatch("NEW.debt_id"),
                   paymentRowDeltas("NEW", 1));
    return out;
}

// The list's text search: the lower-case order number, shop name and customer name of every debt
// as trigrams, keyed by the debt's rowid (the debt rows are the content, the index keeps only its
// trigram lists). An entry is removed by giving the index the values it was made from, which the
// triggers take from the old rows. As with the figures above, an insert over a stored id or rowid
// may replace the row without delete triggers, or be ignored, fail or become an update: the BEFORE
// INSERT trigger only notes the entries of the rows it may replace, and the AFTER INSERT trigger
// removes those whose rows are gone or whose rowid the new row took. A delete forgets the note of
// its row (a replace with recursive triggers on), as its own trigger removes the entry.
constexpr const char* textIndex = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS client_debt_search_text USING fts5(
    order_number_lower, shop_name_lower, customer_name_lower,
    content = 'client_debts', columnsize = 0, tokenize = 'trigram case_sensitive 1');
CREATE TABLE IF NOT EXISTS client_debt_search_text_pending (
    entry INTEGER PRIMARY KEY, order_number_lower, shop_name_lower, customer_name_lower);
CREATE TRIGGER client_debt_search_text_before_insert BEFORE INSERT ON client_debts BEGIN
    DELETE FROM client_debt_search_text_pending WHERE entry IS NOT NULL;
    INSERT INTO client_debt_search_text_pending (entry, order_number_lower, shop_name_lower, customer_name_lower)
    SELECT rowid, order_number_lower, shop_name_lower, customer_name_lower FROM client_debts WHERE id = NEW.id
    UNION ALL
    SELECT rowid, order_number_lower, shop_name_lower, customer_name_lower FROM client_debts WHERE rowid = NEW.rowid AND id IS NOT NEW.id;
END;
CREATE TRIGGER client_debt_search_text_after_insert AFTER INSERT ON client_debts BEGIN
    INSERT INTO client_debt_search_text (client_debt_search_text, rowid, order_number_lower, shop_name_lower, customer_name_lower)
    SELECT 'delete', n.entry, n.order_number_lower, n.shop_name_lower, n.customer_name_lower FROM client_debt_search_text_pending n
    WHERE n.entry = NEW.rowid OR NOT EXISTS (SELECT 1 FROM client_debts d WHERE d.rowid = n.entry);
    DELETE FROM client_debt_search_text_pending WHERE entry IS NOT NULL;
    INSERT INTO client_debt_search_text (rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES (NEW.rowid, NEW.order_number_lower, NEW.shop_name_lower, NEW.customer_name_lower);
END;
CREATE TRIGGER client_debt_search_text_after_update AFTER UPDATE ON client_debts
WHEN OLD.rowid IS NOT NEW.rowid OR OLD.order_number_lower IS NOT NEW.order_number_lower
    OR OLD.shop_name_lower IS NOT NEW.shop_name_lower OR OLD.customer_name_lower IS NOT NEW.customer_name_lower BEGIN
    INSERT INTO client_debt_search_text (client_debt_search_text, rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES ('delete', OLD.rowid, OLD.order_number_lower, OLD.shop_name_lower, OLD.customer_name_lower);
    INSERT INTO client_debt_search_text (rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES (NEW.rowid, NEW.order_number_lower, NEW.shop_name_lower, NEW.customer_name_lower);
END;
CREATE TRIGGER client_debt_search_text_after_delete AFTER DELETE ON client_debts BEGIN
    INSERT INTO client_debt_search_text (client_debt_search_text, rowid, order_number_lower, shop_name_lower, customer_name_lower)
    VALUES ('delete', OLD.rowid, OLD.order_number_lower, OLD.shop_name_lower, OLD.customer_name_lower);
    DELETE FROM client_debt_search_text_pending WHERE entry = OLD.rowid;
END;
DELETE FROM client_debt_search_text_pending;
INSERT INTO client_debt_search_text (client_debt_search_text) VALUES ('rebuild');
)sql";

constexpr const char* textTriggerNames[] = {
    "client_debt_search_text_before_insert", "client_debt_search_text_after_insert", "client_debt_search_text_after_update",
    "client_debt_search_text_after_delete",
};

// The tables that only the current form of the triggers has: a store without one of them (or
// without one of the triggers) has the triggers of an earlier form.
constexpr const char* currentFormTables[] = {
    "client_debt_kept_pending", "client_debt_kept_pending_payments", "client_debt_kept_pending_payment_rows",
    "client_debt_search_text_pending",
};

// A debt's searched texts as one, a line break between them, and the listed debts' ones by company:
// a text too short for the text index is looked for in that index alone, one text a debt. The
// writer of the debts writes the text with them; the triggers mend it for any other writer.
constexpr const char* searchText = R"sql(
CREATE INDEX IF NOT EXISTS client_debt_company_search_text ON client_debts (company_id, search_text_lower) WHERE amount IS NOT NULL;
DROP TRIGGER IF EXISTS client_debt_search_text_lower_after_insert;
DROP TRIGGER IF EXISTS client_debt_search_text_lower_after_update;
CREATE TRIGGER client_debt_search_text_lower_after_insert AFTER INSERT ON client_debts
WHEN NEW.search_text_lower IS NOT coalesce(NEW.order_number_lower, '') || char(10) || coalesce(NEW.shop_name_lower, '') || char(10) ||
    coalesce(NEW.customer_name_lower, '') BEGIN
    UPDATE client_debts SET search_text_lower = coalesce(order_number_lower, '') || char(10) || coalesce(shop_name_lower, '') ||
        char(10) || coalesce(customer_name_lower, '') WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER client_debt_search_text_lower_after_update AFTER UPDATE OF order_number_lower, shop_name_lower, customer_name_lower,
    search_text_lower ON client_debts
WHEN NEW.search_text_lower IS NOT coalesce(NEW.order_number_lower, '') || char(10) || coalesce(NEW.shop_name_lower, '') || char(10) ||
    coalesce(NEW.customer_name_lower, '') BEGIN
    UPDATE client_debts SET search_text_lower = coalesce(order_number_lower, '') || char(10) || coalesce(shop_name_lower, '') ||
        char(10) || coalesce(customer_name_lower, '') WHERE rowid = NEW.rowid;
END;
UPDATE client_debts SET search_text_lower = coalesce(order_number_lower, '') || char(10) || coalesce(shop_name_lower, '') || char(10) ||
    coalesce(customer_name_lower, '') WHERE search_text_lower IS NOT coalesce(order_number_lower, '') || char(10) ||
    coalesce(shop_name_lower, '') || char(10) || coalesce(customer_name_lower, '');
)sql";

// The figures worked out anew from the stored debts.
constexpr const char* refill = R"sql(
DELETE FROM client_debt_kept_batch;
DELETE FROM client_debt_kept_pending;
DELETE FROM client_debt_kept_pending_payments;
DELETE FROM client_debt_kept_pending_payment_rows;
DELETE FROM client_debt_kept_figures;
DELETE FROM client_debt_kept_customers;
DELETE FROM client_debt_kept_unpaid_sales;
DELETE FROM client_debt_kept_repayments;
DELETE FROM client_debt_kept_debt_payments;
INSERT INTO client_debt_kept_figures (company_id, debts, paid_amounts, paid_total, amount_total, fully_paid)
SELECT company_id, count(*), count(paid_amount), total(paid_amount), total(amount), sum(coalesce(paid_amount, 0) >= amount)
FROM client_debts WHERE amount IS NOT NULL GROUP BY company_id;
INSERT INTO client_debt_kept_customers (company_id, customer_key, debts)
SELECT company_id, coalesce(customer_id, ''), count(*) FROM client_debts WHERE amount IS NOT NULL GROUP BY 1, 2;
INSERT INTO client_debt_kept_unpaid_sales (company_id, order_key, debts)
SELECT company_id, coalesce(order_id, ''), count(*) FROM client_debts WHERE amount IS NOT NULL AND paid_amount = 0 GROUP BY 1, 2;
INSERT INTO client_debt_kept_debt_payments (debt_id, name, system, payments, amounts, total)
SELECT debt_id, coalesce(company_payment_type_name, ''), coalesce(company_payment_type_id, '') = '',
       count(*), count(amount), total(amount)
FROM client_debt_transaction_payments GROUP BY 1, 2, 3;
INSERT INTO client_debt_kept_repayments (company_id, name, system, payments, amounts, total)
SELECT d.company_id, k.name, k.system, sum(k.payments), sum(k.amounts), total(k.total)
FROM client_debt_kept_debt_payments k JOIN client_debts d ON d.id = k.debt_id WHERE d.amount IS NOT NULL GROUP BY 1, 2, 3;
)sql";

// The debts of the running batch.
constexpr auto inBatch = "id IN (SELECT id FROM client_debt_kept_batch)";

qint64 integerOf(const std::optional<SqlValue>& v) {
    return (v && std::holds_alternative<qint64>(*v)) ? std::get<qint64>(*v) : 0;
}

}  // namespace
}  // namespace client_debt_kept_figures

void ClientDebtDao::keepListTables(Sql& sql) {
    using namespace client_debt_kept_figures;
    sql.transaction([&] {
        sql.execScript(QString::fromLatin1(searchText));
        sql.execScript(QString::fromLatin1(keptTables));
        for (const char* name : triggerNames) sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name));
        for (const char* name : textTriggerNames) sql.execScript(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name));
        sql.execScript(triggers());
        sql.execScript(QString::fromLatin1(refill));
        sql.execScript(QString::fromLatin1(textIndex));
    });
}

void ClientDebtDao::ensureListTables(Sql& sql) {
    using namespace client_debt_kept_figures;
    QStringList names;
    for (const char* name : triggerNames) names << QLatin1String(name);
    for (const char* name : textTriggerNames) names << QLatin1String(name);
    for (const char* name : currentFormTables) names << QLatin1String(name);
    const auto found = sql.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'trigger') AND name IN "
                                                 "(SELECT value FROM json_each(?))"),
                                  {jsonArrayOf(names)});
    if (integerOf(found) == names.size()) return;
    keepListTables(sql);
}

void ClientDebtDao::beginKeptBatch(Sql& sql, const QStringList& ids) {
    using namespace client_debt_kept_figures;
    sql.exec(QStringLiteral("INSERT OR IGNORE INTO client_debt_kept_batch (id) SELECT value FROM json_each(?)"),
             {jsonArrayOf(ids)});
    // What the stored debts of the batch add up to goes out now: their rows and payments are about
    // to be replaced.
    sql.execScript(debtDeltas(QLatin1String(inBatch), -1) + debtPaymentDeltas(QStringLiteral("d.") + QLatin1String(inBatch), -1) +
                   QStringLiteral("DELETE FROM client_debt_kept_debt_payments WHERE debt_") + QLatin1String(inBatch) + u';');
}

void ClientDebtDao::endKeptBatch(Sql& sql) {
    using namespace client_debt_kept_figures;
    sql.execScript(ownPaymentDeltas(QStringLiteral("p.debt_") + QLatin1String(inBatch), 1) +
                   debtDeltas(QLatin1String(inBatch), 1) + debtPaymentDeltas(QStringLiteral("d.") + QLatin1String(inBatch), 1) +
                   QStringLiteral("DELETE FROM client_debt_kept_batch;"));
}

QString ClientDebtDao::textMatchOf(const QString& loweredText) { return trigramPhrase(loweredText); }

ClientDebtListFigures ClientDebtDao::keptFigures(Sql& sql, const QString& companyId, qint64 nowMs, const QString& today,
                                                const ClientDebtLeftOut& leftOut) {
    using namespace client_debt_kept_figures;
    ClientDebtListFigures out;
    {
        Query q = sql.query(QStringLiteral("SELECT debts, paid_amounts, paid_total, amount_total, fully_paid "
                                           "FROM client_debt_kept_figures WHERE company_id = ?"),
                            {companyId});
        if (!q.next()) return out;
        out.debts = readColumn<qint64>(q, 0, "debts") - leftOut.debts;
        out.debtAmounts = out.debts;  // a listed debt has an amount
        out.paidAmounts = readColumn<qint64>(q, 1, "paid amounts") - leftOut.paidAmounts;
        out.paidTotal = readColumn<double>(q, 2, "paid total") - leftOut.paidTotal;
        out.debtTotal = readColumn<double>(q, 3, "amount total") - leftOut.debtTotal;
        out.fullyPaid = readColumn<qint64>(q, 4, "fully paid") - leftOut.fullyPaid;
    }
    if (out.debts <= 0) return {};
    // A customer or unpaid sale drops out of the count when every one of its debts is left out.
    const auto emptied = [&](const char* table, const char* key, const QHash<QString, qint64>& counts) -> qint64 {
        if (counts.isEmpty()) return 0;
        QJsonObject byKey;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) byKey.insert(it.key(), it.value());
        // (The list leads: led by the company's kept rows instead, SQLite would read the whole list
        // again for each of them.)
        return integerOf(sql.scalar(QStringLiteral("SELECT count(*) FROM json_each(?2) j CROSS JOIN %1 k ON k.company_id = ?1 "
                                                   "AND k.%2 = j.key AND k.debts = j.value")
                                        .arg(QLatin1String(table), QLatin1String(key)),
                                    {companyId, QString::fromUtf8(QJsonDocument(byKey).toJson(QJsonDocument::Compact))}));
    };
    out.customers = integerOf(sql.scalar(QStringLiteral("SELECT count(*) FROM client_debt_kept_customers WHERE company_id = ?"), {companyId})) -
                    emptied("client_debt_kept_customers", "customer_key", leftOut.customers);
    out.unpaidSales =
        integerOf(sql.scalar(QStringLiteral("SELECT count(*) FROM client_debt_kept_unpaid_sales WHERE company_id = ?"), {companyId})) -
        emptied("client_debt_kept_unpaid_sales", "order_key", leftOut.unpaidSales);
    // Overdue depends on the present: counted over the indexes of the debts still owed by their
    // due moment and due day (a debt has one of them at most).
    out.overdue = integerOf(sql.scalar(
                      QStringLiteral("SELECT (SELECT count(*) FROM client_debts WHERE company_id = ?1 AND (coalesce(paid_amount, 0) < amount) = 1 "
                                     "AND repayment_at_ms < ?2) + (SELECT count(*) FROM client_debts WHERE company_id = ?1 "
                                     "AND (coalesce(paid_amount, 0) < amount) = 1 AND repayment_day < ?3)"),
                      {companyId, nowMs, today})) -
                  leftOut.overdue;
    // The payments of the debts left out are summed from their own kept sums.
    Query q = sql.query(QStringLiteral("SELECT k.name, k.system, k.payments - coalesce(x.payments, 0), k.amounts - coalesce(x.amounts, 0), "
                                       "k.total - coalesce(x.total, 0) FROM client_debt_kept_repayments k LEFT JOIN "
                                       "(SELECT name, system, sum(payments) AS payments, sum(amounts) AS amounts, total(total) AS total "
                                       "FROM client_debt_kept_debt_payments WHERE debt_id IN (SELECT value FROM json_each(?2)) GROUP BY 1, 2) x "
                                       "ON x.name = k.name AND x.system = k.system WHERE k.company_id = ?1 ORDER BY k.name, k.system"),
                        {companyId, jsonArrayOf(leftOut.ids)});
    while (q.next()) {
        if (readColumn<qint64>(q, 2, "payments") <= 0) continue;
        const QString name = readColumn<QString>(q, 0, "name");
        const bool system = readColumn<qint64>(q, 1, "system") != 0;
        const qint64 amounts = readColumn<qint64>(q, 3, "amounts");
        const double total = readColumn<double>(q, 4, "total");
        out.addPayments(name, system, amounts, total);
    }
    return out;
}

}  // namespace marvo
