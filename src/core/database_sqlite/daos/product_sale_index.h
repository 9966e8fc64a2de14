#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace marvo {

class Sql;

// The sale search's answer kept in memory: every visible product's searchable texts, its place in
// the sale order (newest first, then by id), its name and type and the shops that hold it, so that a
// typed text of any length is answered, page and total, by one pass over compact rows instead of by
// statements whose time grows with the catalogue or the number of matches. The catalogue query is
// answered from the same rows when it asks only for a text and excluded types, in creation or name
// order.
//
// It answers exactly what the plain statements answer (a substring of one of the four lower-case
// columns or, when asked, of an additional barcode, for every word; the stock rule of the shop; the
// catalogue's order with its id tie-break and NULLs where SQLite puts them).
// Writes to the product tables leave the ids they touch in a log that triggers keep; each search
// first takes in what the log holds since the last one, inside the caller's read transaction, so an
// answer never lags behind a committed write. A log pruned past what the index has seen, or a burst
// of changes larger than a fresh read, rebuilds it.
class ProductSaleIndex {
public:
    ProductSaleIndex();
    ~ProductSaleIndex();
    ProductSaleIndex(const ProductSaleIndex&) = delete;
    ProductSaleIndex& operator=(const ProductSaleIndex&) = delete;

    struct Request {
        std::vector<QString> loweredWords;
        std::optional<QString> shopId;
        bool includeOutOfStock = false;
        bool includeAdditionalBarcodes = false;
        // SQLite's LIMIT and OFFSET: a negative limit is none, a negative offset is 0.
        qint64 offset = 0;
        qint64 limit = 10;
    };
    struct Answer {
        qint64 total = 0;
        // The rows of the page, in the sale order.
        std::vector<qint64> rowids;
    };

    // Nothing when the index cannot answer this request (the caller falls back to statements):
    // a word with a character the index uses as a separator, or stored values of a type whose
    // order it does not keep. Must run inside a transaction of `sql` (read or write).
    [[nodiscard]] std::optional<Answer> search(Sql& sql, const Request& request);

    // The catalogue query's text condition (the whole lower-cased text as one word, additional
    // barcodes included; an empty text matches every product with any text) with its excluded
    // types, in creation or name order.
    struct CatalogueRequest {
        QString loweredText;
        std::vector<QString> excludedTypes;
        bool byName = false;  // false: by creation time
        bool descending = true;
        // As the statement's LIMIT and OFFSET: no limit reads every row and ignores the offset.
        std::optional<qint64> limit;
        qint64 offset = 0;
    };
    // Nothing when the index cannot answer (as for search), also when a matching product's name or
    // type has a stored type whose order or comparison the index does not keep.
    [[nodiscard]] std::optional<Answer> catalogue(Sql& sql, const CatalogueRequest& request);

    // The change log and its triggers, made when missing. Cheap when they exist.
    static void ensureLog(Sql& sql);
    // Whether the log and its current triggers exist (a search inside a caller's read transaction
    // goes through the index only then).
    [[nodiscard]] static bool hasLog(Sql& sql);

    // Counters for tests: full reads of the products, and changes taken in one by one.
    struct Stats {
        int rebuilds = 0;
        qint64 changesApplied = 0;
        // Catalogue queries answered (not left to the statements).
        qint64 catalogueAnswers = 0;
    };
    [[nodiscard]] Stats stats() const;

private:
    struct State;
    std::unique_ptr<State> _state;
    mutable std::mutex _mutex;
};

}  // namespace marvo
