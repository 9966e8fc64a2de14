#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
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
// answered from the same rows when it asks only for a text and excluded types, in any of its
// orders (creation time, name, sku, barcode, brand name, description).
//
// It answers exactly what the plain statements answer (a substring of one of the four lower-case
// columns or, when asked, of an additional barcode, for every word; the stock rule of the shop; the
// catalogue's order with its id tie-break and NULLs where SQLite puts them).
// Writes to the product tables leave the ids they touch in a log that triggers keep; each search
// first takes in what the log holds since the last one, inside the caller's read transaction, so an
// answer never lags behind a committed write. A log pruned past what the index has seen, or a burst
// of changes larger than a fresh read, rebuilds it. The catalogue query reads nothing of the stock,
// so it takes in nothing when every change since is to stock rows: those are left to the reader in
// the background (or to the next search).
//
// With a reader in the background (readInBackground), no search ever waits for a full read or a
// long catch-up: those run in refresh() on a connection of their own, and a search that finds the
// index not ready (not read yet, being brought up to date, or too far behind) answers nothing, so
// that the caller answers from the statements.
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
    // types, in creation order or by name, sku, barcode, brand name or description.
    struct CatalogueRequest {
        QString loweredText;
        std::vector<QString> excludedTypes;
        // By creation time, or by one of the columns whose order the index keeps.
        enum class Order { createdAt, name, sku, barcode, brandName, description };
        Order order = Order::createdAt;
        bool descending = true;
        // As the statement's LIMIT and OFFSET: no limit reads every row and ignores the offset.
        std::optional<qint64> limit;
        qint64 offset = 0;
        // Whether the answer's total is asked (when not, it may be left 0: the page alone is
        // then sought).
        bool totalWanted = true;
    };
    // Nothing when the index cannot answer (as for search), also when a matching product's name or
    // type has a stored type whose order or comparison the index does not keep.
    [[nodiscard]] std::optional<Answer> catalogue(Sql& sql, const CatalogueRequest& request);

    // How many visible products there are (every one the index holds), brought up to date as for
    // catalogue(); nothing when the index cannot answer. Inside a transaction of `sql`.
    [[nodiscard]] std::optional<qint64> visibleProducts(Sql& sql);

    // The change log and its triggers, made when missing. Cheap when they exist.
    static void ensureLog(Sql& sql);
    // Whether the log and its current triggers exist (a search inside a caller's read transaction
    // goes through the index only then).
    [[nodiscard]] static bool hasLog(Sql& sql);

    // From now on full reads and long catch-ups are left to `requestRefresh`, which must arrange
    // for refresh() to run soon on another connection (and return at once). It is called from the
    // thread of a search, at most once until that refresh starts.
    void readInBackground(std::function<void()> requestRefresh);
    // Brings the index up to date in a read transaction of its own on `sql`: a full read when it
    // has none or its log has a gap, else the changes logged since. A full read is made apart and
    // put in place at the end, so searches meanwhile are not held up; a catch-up reads the changed
    // products before it takes the index, which it holds only to put them in place. Nothing when
    // the change log does not exist yet. (The connection's view must never be newer than that of
    // the searches' connection: true for any other connection of this process, whose writes all go
    // through the first one, one job at a time.)
    void refresh(Sql& sql);
    // refresh() when the index is read and further behind its log than a search takes in itself
    // (after a write of many products, so that the next search finds it caught up); otherwise a
    // look at the log's end and nothing more. On the same connection as refresh().
    void catchUpIfFarBehind(Sql& sql);
    // Keeps a copy of the index in this file (written whole or not at all after a full read, and
    // again once many changes were taken in since): the first refresh of a later opening reads it
    // back when it belongs to the same database and the change log still holds every change since,
    // and takes in only those, instead of reading every product again. Set before any refresh.
    void keepOnDisk(QString path);
    // Removes the copy on disk (the products were wiped: it would only hold stale rows), also one a
    // refresh is writing now: that one is never put in place. Later full reads write it again.
    void dropDiskCopy();
    // For a search that the statements answer while the index is not ready (on another connection
    // than the searches'): asks the reader in the background for what a search through the index
    // would ask (its full read, or a catch-up), without waiting for the index. Inside a transaction
    // of `sql`.
    void askIfNotReady(Sql& sql);
    // Whether a search now would be answered from the index without a full read.
    [[nodiscard]] bool ready() const;
    // Whether a refresh is reading the copy on disk back or taking in logged changes right now: the
    // index is then about to answer (at a restart sooner than the statements would over a large
    // catalogue), unlike during a full read. Any thread.
    [[nodiscard]] bool comingUp() const { return _comingUp.load(); }
    // ready() without waiting for a search or a catch-up that holds the index (true meanwhile).
    [[nodiscard]] bool mayBeRead() const;
    // Called in the middle of each full read, on the reading thread, inside its transaction (tests
    // hold a full read there).
    void setDuringFullRead(std::function<void()> hook);
    // Called in each catch-up of a refresh, on the reading thread, once the changed products are
    // read and before they are put in place (tests hold a catch-up there).
    void setDuringCatchUp(std::function<void()> hook);
    // Called as each copy for disk starts to be written, on the reading thread, after the read's
    // transaction (tests hold the writing there).
    void setDuringSave(std::function<void()> hook);

    // Counters for tests: full reads of the products, and changes taken in one by one.
    struct Stats {
        int rebuilds = 0;
        // Copies read back from disk instead of a full read.
        int readsFromDisk = 0;
        qint64 changesApplied = 0;
        // Sale searches and catalogue queries answered (not left to the statements).
        qint64 saleAnswers = 0;
        qint64 catalogueAnswers = 0;
    };
    [[nodiscard]] Stats stats() const;

private:
    struct State;
    // Takes in the logged changes before a search; false when the search is left to the statements.
    bool catchUpForSearch(Sql& sql);
    // The same before a catalogue question, which stock changes alone leave to the reader.
    bool catchUpForCatalogue(Sql& sql);
    // A refresh's catch-up: the logged changes are read without the lock, which is taken only to
    // find where they go and to put them there; false when a full read is due instead.
    bool catchUpApart(Sql& sql);
    void askForRefresh();
    // The index held for a question: not held (owns_lock() false) when the reader in the background
    // holds it, so that the question goes to the statements instead of waiting.
    [[nodiscard]] std::unique_lock<std::mutex> lockForAnswer() const;
    std::unique_ptr<State> _state;
    mutable std::mutex _mutex;
    std::function<void()> _requestRefresh;  // set once, before any search
    std::atomic<bool> _refreshAsked{false};
    std::atomic<bool> _comingUp{false};
    std::function<void()> _duringFullRead;  // under _mutex
    std::function<void()> _duringCatchUp;   // under _mutex
    std::function<void()> _duringSave;      // under _mutex
    QString _diskPath;                      // under _mutex
    std::uint64_t _diskDrops = 0;           // under _mutex: dropDiskCopy() calls so far
};

}  // namespace marvo
