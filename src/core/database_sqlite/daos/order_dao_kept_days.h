#pragma once

#include <QString>

namespace marvo {

class Sql;

// The sales history's figures kept per company and sale day, so that a range of days with no
// other filter is summed from a few rows instead of every order in it.
//
// order_day_figures and order_day_payment_figures hold a day's sums as the search with no filter
// but that day works them out. Triggers on the orders, their lines, their payments and the
// payments' types note in order_days_changed every day whose orders any write touches (whoever
// writes), and a noted day's kept row is never read: its orders are summed again, and the kept
// row made anew, by the next statistics read that spans it. So the kept sums can be behind,
// never wrong.
//
// order_line_sums and order_payment_sums hold each order's sums of its lines and of its payments
// by payment type name, made anew by the same triggers whenever one of those rows changes, so
// that the statistics of a search that walks the orders read one row per order (and name) instead
// of every line and every payment with its type. (A search the text index narrows reads the same
// sums from its copy of the rows: order_dao_search_text.h.)
namespace order_kept_days {

// Makes the tables and triggers when any is missing, with every stored day noted as changed and
// every stored order's sums made.
void ensure(Sql& sql);
// True when the tables and every trigger are there.
[[nodiscard]] bool present(Sql& sql);

}  // namespace order_kept_days

}  // namespace marvo
