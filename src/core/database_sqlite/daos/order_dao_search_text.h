#pragma once

#include <QString>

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
// text is there and not empty, else the stored null or empty text.
//
// Triggers on orders keep both, whoever writes, and only after a row went in: an insert or an
// update writes the row's entry and copy anew, first removing those of the row with the same id
// and another rowid (an INSERT OR REPLACE drops that row without firing a delete trigger; its
// copy, found by id, tells the entry's rowid); a delete removes them. An insert that is ignored
// fires nothing and so removes nothing, and an entry removed by rowid is harmless when there is
// none, so no form of write (replace, upsert, ignore) leaves them at odds with the orders.
namespace order_search_text {

// Makes the index, the copy and their triggers when any is missing, with an entry for every
// stored order.
void ensure(Sql& sql);
// True when the index, the copy and every trigger are there.
[[nodiscard]] bool present(Sql& sql);
// The FTS5 query that finds the orders whose names may hold `loweredText`, or an empty text
// when the index cannot narrow it (under three characters).
[[nodiscard]] QString matchOf(const QString& loweredText);
// The same for an order number alone.
[[nodiscard]] QString numberMatchOf(const QString& loweredText);

}  // namespace order_search_text

}  // namespace marvo
