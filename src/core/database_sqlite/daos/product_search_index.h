#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/sql.h"

namespace marvo {

// A trigram index over the lower-case search copies of products and over the additional
// barcodes, kept in step by triggers. The searches use it only to narrow the rows they then test
// with their own substring conditions, so it can never change what a search answers.
namespace product_search_index {

// Creates the index tables and triggers when they are missing and fills them from the stored
// rows. Cheap when they exist.
void ensure(Sql& sql);
// Whether the index is in place as ensure() leaves it (so that ensure() would write nothing).
[[nodiscard]] bool inPlace(Sql& sql);

// The number of candidates for the words (as appendCandidates gives them), counted up to `enough`;
// nothing when no word can be narrowed.
[[nodiscard]] std::optional<qint64> countCandidates(Sql& sql, const QString& loweredWord, bool includeAdditionalBarcodes,
                                                    qint64 enough);

// How many entries of the indexes appendCandidates asks for the words (the text index's entries
// holding every narrowable word, and with additional barcodes those of the barcode index holding
// one of them): at least as many as its candidates, read from the indexes alone. 0 when no word
// can be narrowed.
[[nodiscard]] qint64 countEntries(Sql& sql, const std::vector<QString>& loweredWords, bool includeAdditionalBarcodes);

// The index can narrow a word of at least this many characters (code points).
inline constexpr int minimumWordLength = 3;
[[nodiscard]] bool canNarrow(const QString& loweredWord);
// The full-text query that finds the word as a substring (a quoted phrase).
[[nodiscard]] QString phrase(const QString& loweredWord);
// " and (p.rowid in (...) [or p.id in (...)])": the products whose search copies hold every
// narrowable word, or (with additional barcodes) one of whose additional barcodes holds one of
// them. Every product that passes the words' own conditions is among them. Nothing when no word
// can be narrowed. Binds one or two values.
void appendCandidates(QString& text, std::vector<SqlValue>& values, const std::vector<QString>& loweredWords,
                      bool includeAdditionalBarcodes);

}  // namespace product_search_index

}  // namespace marvo
