#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>

namespace marvo {

class Sql;

// Answers to questions about the file's schema (whether the catalogue's kept tables, triggers and
// indexes are there), kept for each connection while the schema stays as it was, so that a
// catalogue read does not look every one of them up in sqlite_master again (each lookup a pass
// over several hundred entries).
//   - An answer belongs to its connection and goes when the connection closes (a function of the
//     connection holds them and SQLite lets it go with the connection), so that no other
//     connection made later at the same address ever finds it.
//   - It is taken again whenever the file's schema version differs from the one it was taken at
//     (any connection's CREATE or DROP raises it), or that of the kept sums' own file (attached as
//     "kept") when the connection has it.
//   - Inside a write transaction the question is always asked: a schema changed and rolled back
//     would leave its version to a different schema.
namespace catalog_schema_answers {

// Which question (each caller its own number).
enum class Question { keptSums, stockCoverage };

// `ask(sql)`'s answer, from what the connection kept for `question` at the schema version it has
// now, or asked and kept.
[[nodiscard]] qint64 answer(Sql& sql, Question question, const std::function<qint64(Sql&)>& ask);

// The connections that keep answers now (for tests: a closed one is never among them).
[[nodiscard]] std::size_t connectionsKeeping();

}  // namespace catalog_schema_answers

}  // namespace marvo
