#pragma once

#include <QString>

namespace marvo {

class Sql;

// A trigram index over the lower-case search copies of products and over the additional
// barcodes, kept in step by triggers. The searches use it only to narrow the rows they then test
// with their own substring conditions, so it can never change what a search answers.
namespace product_search_index {

// Creates the index tables and triggers when they are missing and fills them from the stored
// rows. Cheap when they exist.
void ensure(Sql& sql);

// The index can narrow a word of at least this many characters (code points).
inline constexpr int minimumWordLength = 3;
[[nodiscard]] bool canNarrow(const QString& loweredWord);
// The MATCH operand that finds the word as a substring.
[[nodiscard]] QString matchOperand(const QString& loweredWord);

// " and (p.rowid in (...) [or p.id in (...)])": products whose search copies (or, with
// additional barcodes, whose additional barcodes) may contain the word; binds the operand once
// or twice. Append only when canNarrow(word).
[[nodiscard]] QString candidateCondition(bool includeAdditionalBarcodes);

}  // namespace product_search_index

}  // namespace marvo
