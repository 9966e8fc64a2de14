#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace marvo {

class Sql;

// The sale search's answer kept in memory: every visible product's searchable texts, its place in
// the sale order (newest first, then by id) and the shops that hold it, so that a typed text of any
// length is answered, page and total, by one pass over compact rows instead of by statements whose
// time grows with the catalogue or the number of matches.
//
// It answers exactly what the plain statements answer (a substring of one of the four lower-case
// columns or, when asked, of an additional barcode, for every word; the stock rule of the shop).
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

    // The change log and its triggers, made when missing. Cheap when they exist.
    static void ensureLog(Sql& sql);

    // Counters for tests: full reads of the products, and changes taken in one by one.
    struct Stats {
        int rebuilds = 0;
        qint64 changesApplied = 0;
    };
    [[nodiscard]] Stats stats() const;

private:
    struct State;
    std::unique_ptr<State> _state;
    mutable std::mutex _mutex;
};

}  // namespace marvo
