#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/product_catalog_query.h"
#include "core/database_sqlite/models/product_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class ProductSaleIndex;
class Sql;

// Fixed product types: services and kits are sold without stock of their own.
namespace product_types {
inline constexpr const char* product = "69e939aa-9b8f-46a9-b605-8b2675475b7b";
inline constexpr const char* service = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
inline constexpr const char* kit = "864c77c7-5407-45dc-8289-3162b71dc653";
}  // namespace product_types

// A statement under construction: text with "?" placeholders and the values bound to them, in
// the same order. Values never enter the text.
struct SearchSql {
    QString text;
    SqlValues variables;
    void add(const QString& fragment) { text += fragment; }
    void bind(SqlValue value) { variables.push_back(std::move(value)); }
};

// The sale search and the catalogue query over products.
class ProductSearchDao {
public:
    struct SaleSearch {
        QString text;
        std::optional<QString> shopId;
        qint64 limit = 10;
        qint64 page = 1;
        bool includeOutOfStock = false;
        bool includeAdditionalBarcodes = false;
        // Which exact barcode matches are answered (the caller's stock test).
        std::function<bool(const ProductSnapshot&)> exactMatchFilter;
    };
    struct SaleResult {
        qint64 total = 0;
        std::vector<ProductSnapshot> products;
        // The total is a lower bound, more than the page reaches, not the count: while the in-memory
        // index is not ready, the statements count the matches of a text that many products hold
        // only as far as the page needs (boundedWordSearch).
        bool totalIsLowerBound = false;
    };

    explicit ProductSearchDao(MarvoSqliteDatabase& db);
    ~ProductSearchDao();

    QCoro::Task<SaleResult> searchForSale(SaleSearch search);
    // Reads the sale search's index (or brings it up to date) on the database's index connection;
    // searches meanwhile answer from the statements. A search asks for the same when it finds the
    // index not ready.
    QCoro::Task<> prepareSaleSearch();
    QCoro::Task<std::vector<ProductSnapshot>> searchCatalog(ProductCatalogQuery query);
    QCoro::Task<qint64> countCatalog(ProductCatalogQuery query);
    QCoro::Task<std::vector<QString>> searchCatalogIds(ProductCatalogQuery query);
    // The catalogue query inside a transaction the caller holds (so a count and a page can share one).
    // With the sale index, a query it can answer (a text and excluded types, in any order) goes
    // through it; any other, and any without the index, through the statements.
    static std::vector<ProductSnapshot> searchCatalog(Sql& sql, const ProductCatalogQuery& query,
                                                      ProductSaleIndex* index = nullptr);
    static qint64 countCatalog(Sql& sql, const ProductCatalogQuery& query, ProductSaleIndex* index = nullptr);
    static std::vector<QString> searchCatalogIds(Sql& sql, const ProductCatalogQuery& query, ProductSaleIndex* index = nullptr);
    // The same matches as their products' rows (a long list costs 8 bytes a product).
    static std::vector<qint64> searchCatalogRows(Sql& sql, const ProductCatalogQuery& query, ProductSaleIndex* index = nullptr);
    // Called on a database thread right before the sale search's statements run (tests hold a
    // search there, to see what waits behind it).
    void setDuringStatements(std::function<void()> hook);
    // The in-memory index this object's sale search and catalogue query use (for reads that run
    // inside another access object's transaction).
    [[nodiscard]] std::shared_ptr<ProductSaleIndex> saleIndex() const { return _saleIndex; }
    // The tables a catalogue statement reads (watch these to follow a catalogue page).
    [[nodiscard]] static const QStringList& catalogTables();

    // Statement pieces, public for tests that compare them with the unindexed form.
    // The word's substring condition over the search copies (and additional barcodes).
    static void appendSearch(SearchSql& sql, const QString& word, bool includeAdditionalBarcodes = true);
    // The same condition as the indexed statements state it: the additional barcodes as one set.
    static void appendIndexedSearch(SearchSql& sql, const QString& word, bool includeAdditionalBarcodes);
    // The index narrowing for the words (nothing when none is long enough).
    static void appendCandidates(SearchSql& sql, const std::vector<QString>& words, bool includeAdditionalBarcodes);
    // stopsEarly: for a statement that reads a few rows and stops (boundedWordSearch), a short word's
    // additional barcodes are probed row by row.
    static SearchSql saleConditions(const std::vector<QString>& words, const std::optional<QString>& shopId,
                                    bool includeOutOfStock, bool includeAdditionalBarcodes, bool useIndex,
                                    bool stopsEarly = false);
    static SearchSql catalogConditions(const ProductCatalogQuery& query, bool useIndex);
    // inSortOrder reads the rows through the creation-time index (for that order only) and stops
    // when the page is full; the answer is the same either way.
    static SearchSql catalogStatement(const ProductCatalogQuery& query, const QString& columns, bool useIndex,
                                      bool inSortOrder = false);
    // Whether a catalogue page is cheaper read in sort order than from the index's candidates.
    static bool catalogInSortOrder(Sql& sql, const ProductCatalogQuery& query);
    // Lower-cased, trimmed and split at single spaces, empty pieces dropped.
    [[nodiscard]] static std::vector<QString> wordsOf(const QString& text);
    // Runs the word search (count and page) inside the caller's transaction.
    // inCreationOrder forces the page's reading plan (tests compare both); by default the cheaper
    // one for the number of matches is taken.
    static SaleResult wordSearch(Sql& sql, const std::vector<QString>& words, const SaleSearch& search, bool useIndex,
                                 std::optional<bool> inCreationOrder = std::nullopt);

    // The word search as the statements answer it while the in-memory index is not ready: the page
    // of wordSearch, and the matches counted only up to a bound, the page's end and one more or the
    // count past which a page read in creation order visits fewer rows than the count would
    // (whichever is more). A count that reaches the bound is answered as the bound, with
    // totalIsLowerBound; one below it is the total. A text that many products hold is so answered
    // from the first rows of the sale order instead of by visiting every match.
    static SaleResult boundedWordSearch(Sql& sql, const std::vector<QString>& words, const SaleSearch& search,
                                        bool useIndex);

    // The word search through the in-memory sale index (falling back to wordSearch where the index
    // cannot answer), in a read transaction of its own.
    static SaleResult indexedSearch(Sql& sql, ProductSaleIndex& index, const std::vector<QString>& words,
                                    const SaleSearch& search);

private:
    // wordSearch, its count bounded as boundedWordSearch's when `bounded`.
    static SaleResult searchWords(Sql& sql, const std::vector<QString>& words, const SaleSearch& search, bool useIndex,
                                  std::optional<bool> inCreationOrder, bool bounded);
    // The word search through the in-memory sale index alone: nothing when the index cannot answer.
    // Inside the caller's transaction or one of its own; the change log must exist.
    static std::optional<SaleResult> answerFromIndex(Sql& sql, ProductSaleIndex& index, const std::vector<QString>& words,
                                                     const SaleSearch& search);

    // The change log made on the main connection and the index read, once, for a search that found
    // no log (a store the sale page has not prepared yet).
    void askForLog();

    struct StatementHook;
    MarvoSqliteDatabase& _db;
    std::shared_ptr<ProductSaleIndex> _saleIndex;
    std::shared_ptr<StatementHook> _duringStatements;
    std::shared_ptr<std::atomic<bool>> _logAsked = std::make_shared<std::atomic<bool>>(false);
    // The index's own jobs queued or running on its connection (a full read, a catch-up, a look
    // after a write): while there are none, a search the index answers goes there alone.
    std::shared_ptr<std::atomic<int>> _indexWork;
    // Writes to the index's tables, each followed by a look at how far behind the index is.
    Subscription _writes;
};

}  // namespace marvo
