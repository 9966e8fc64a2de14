#pragma once

#include <QString>

namespace marvo {

class Sql;

// The sales history's text search over the orders' lower-case order number, customer name and
// cashier name, as trigrams (FTS5), so that a typed text reads only the orders whose names hold
// every trigram of it instead of every order of the range.
//
// The index keeps its own copy of the three texts, with the order's company and sale day, keyed
// by the order's rowid. Triggers on orders
// keep it: an insert and an update write the row's entry anew, a delete removes it, and an insert
// first removes the entry of the stored row with the same id, as INSERT OR REPLACE removes that
// row without firing a delete trigger. Removing an entry by rowid is harmless when there is none,
// so no form of write (replace, upsert, ignore) can leave the index inconsistent with itself.
// Candidates are only candidates: the search still checks the texts of every order it reads.
namespace order_search_text {

// Makes the index and its triggers when any is missing, with an entry for every stored order.
void ensure(Sql& sql);
// True when the index and every trigger are there.
[[nodiscard]] bool present(Sql& sql);
// The FTS5 query that finds the orders whose names may hold `loweredText`, or an empty text
// when the index cannot narrow it (under three characters).
[[nodiscard]] QString matchOf(const QString& loweredText);
// The same for an order number alone.
[[nodiscard]] QString numberMatchOf(const QString& loweredText);

}  // namespace order_search_text

}  // namespace marvo
