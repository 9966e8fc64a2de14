#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace marvo {

class Sql;

// The sales history's text search over the orders' lower-case order number, customer name and
// cashier name, as trigrams (FTS5), so that a typed text reads only the orders whose names hold
// every trigram of it instead of every order of the range.
//
// The index keeps its own copy of the three texts, keyed by the order's rowid. Its candidates are
// only candidates: the search still checks the texts of every order it reads.
//
// The candidates are read from order_search_rows, a narrow copy of the orders' columns the sales
// search reads (the texts, the sale day worked out once, the columns its filters and figures
// test), keyed by the same rowid, so a candidate costs a lookup of a short row instead of the
// order's wide one. Two columns keep only what the search asks of them: detail_order_id is 1 where
// the order has a detail and null where it has none, and epos_qr_code_url is "1" where the order's
// text is there and not empty, else the stored null or empty text. Two columns keep what the
// payment-type and seller filters ask of the order's other rows: payment_type_ids, the payment
// types of its payments, and seller_ids, the seller of each of its lines' first seller row, each
// a set of ids as idSetSql() makes it (null when there is none). Three keep what the statistics
// sum of them: line_sold and line_returned, the totals of its lines' sold and returned measures
// (0 without lines), and payment_sums, per payment type name the number and amount of its
// payments (PaymentSumsReader), so that the statistics of a candidate read its row alone. A
// search that the index cannot narrow reads the copy alone: all of it, or the rows of a short
// range of days through its index of sale days (order_search_rows_day).
//
// Triggers on orders keep both, whoever writes, and only after a row went in: an insert or an
// update that gives the row another rowid or id writes the row's entry and copy anew, first
// removing those of the row with the same id and another rowid (an INSERT OR REPLACE drops that
// row without firing a delete trigger; its copy, found by id, tells the entry's rowid); an update
// that keeps both changes the entry and the copy's own columns in place, only when a column they
// are made of changed; a delete removes them. An insert that is ignored
// fires nothing and so removes nothing, and an entry removed by rowid is harmless when there is
// none, so no form of write (replace, upsert, ignore) leaves them at odds with the orders. Any
// write to an order's lines, payments (and their types) or sellers works its sets and sums anew in
// the copy, and a copy written for an order reads the sets and sums of the rows there are.
namespace order_search_text {

// SQL that makes, of the ids `id` (an expression over the rows of a group, nulls left out), the
// text of char(31)-separated ids, opened and closed by char(31), each with char(30) written as
// char(30) char(30) and char(31) as char(30) char(29): no id holds a char(31), so one found
// between two of them is an id of the set and no part of another. Null for no id.
[[nodiscard]] QString idSetSql(const QString& id);
// The text instr() finds in such a set when `id` is one of its ids.
[[nodiscard]] QString idInSet(const QString& id);

// A writer that rewrites or deletes orders whole (their lines, payments and sellers row by row)
// has the sets and sums of those orders worked out once at its end instead of at every row:
// deferSets() before the rows change (false, and nothing done, when there is no copy),
// makeDeferredSets() after, in the same transaction. Meanwhile the child tables' triggers leave
// those orders' sets and sums alone.
bool deferSets(Sql& sql, const QStringList& orderIds);
void makeDeferredSets(Sql& sql, const QStringList& orderIds);

// Makes the index, the copy, its change log and their triggers when any is missing, with an entry
// for every stored order.
void ensure(Sql& sql);
// True when the index, the copy, its change log and every trigger are there.
[[nodiscard]] bool present(Sql& sql);

// Where the copy's change log stands, as the connection sees it: the token drawn when the log was
// made, the number of the last change ever logged (0 for none), and that of the first change it
// still keeps (0 when it keeps none; the earlier ones are pruned). The numbers run on without a
// gap, so end - n changes came after change n.
struct CopyLog {
    QString token;
    qint64 end = 0;
    qint64 first = 0;
};
[[nodiscard]] CopyLog copyLogOf(Sql& sql);
// The rows of the copy that the changes after number `after` wrote, sorted, each once.
[[nodiscard]] std::vector<qint64> rowsLoggedAfter(Sql& sql, qint64 after);
// Reads a payment_sums text: per payment type name, its name as kept (escaped as in idSetSql();
// equal names are equal bytes), the number of its payments and their amount.
class PaymentSumsReader {
public:
    explicit PaymentSumsReader(QByteArrayView packed) : _rest(packed) {}
    // The next name's sums; false at the end (or at a part that is not such sums).
    bool next();
    [[nodiscard]] QByteArrayView name() const { return _name; }
    [[nodiscard]] qint64 payments() const { return _payments; }
    [[nodiscard]] double amount() const { return _amount; }
    // A kept name as it was stored.
    [[nodiscard]] static QString nameOf(QByteArrayView kept);

private:
    QByteArrayView _rest;
    QByteArrayView _name;
    qint64 _payments = 0;
    double _amount = 0;
};

// The FTS5 query that finds the orders whose names may hold `loweredText`, or an empty text
// when the index cannot narrow it (under three characters).
[[nodiscard]] QString matchOf(const QString& loweredText);
// The same for an order number alone.
[[nodiscard]] QString numberMatchOf(const QString& loweredText);

}  // namespace order_search_text

}  // namespace marvo
