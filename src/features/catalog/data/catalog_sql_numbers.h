#pragma once

#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/sql_value_types.h"

// The catalogue's sums and counts as SQLite gives them back: an integer or a real, either way
// round, and 0 for a NULL (a sum over no rows).
namespace marvo::catalog_sql {

[[nodiscard]] inline qint64 whole(const SqlValue& v) { return SqlTraits<qint64>::read(v, nullptr).value_or(0); }
[[nodiscard]] inline double real(const SqlValue& v) { return SqlTraits<double>::read(v, nullptr).value_or(0.0); }

}  // namespace marvo::catalog_sql
