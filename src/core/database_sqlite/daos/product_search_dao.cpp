#include "core/database_sqlite/daos/product_search_dao.h"

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_index.h"
#include "core/database_sqlite/daos/product_search_rows.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/read_race.h"
#include "core/database_sqlite/tables/product_child_tables.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "core/database_sqlite/tables/product_table.h"
#include "core/services/logging/log.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

namespace marvo {

namespace {

using product_search_rows::readCount;
using product_search_rows::readProducts;

// The exact barcode answer for the normalised text, in id order.
std::vector<ProductSnapshot> exactBarcodeMatches(Sql& sql, const QString& code, bool includeAdditionalBarcodes) {
    const QString text =
        includeAdditionalBarcodes
            ? QStringLiteral("select p.* from products p where p.is_visible = 1 and (p.barcode_lower = ?1 or p.id in "
                             "(select b.product_id from product_barcodes b where b.barcode_lower = ?1)) order by p.id")
            : QStringLiteral("select p.* from products p where p.is_visible = 1 and p.barcode_lower = ?1 order by p.id");
    return sql.readTransaction([&] { return ProductDao::hydrate(sql, readProducts(sql, SearchSql{text, {code}})); });
}

// A read cut short or refused because the database closed: nothing to report.
bool closedUnderIt(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DbException& e) {
        return e.primaryCode() == 9 /* SQLITE_INTERRUPT */ || e.operation() == QLatin1String("submit") ||
               e.operation() == QLatin1String("deliver");
    } catch (...) {
        return false;
    }
}

// While it lives, the statements of `sql` are cut short (SQLite's INTERRUPT) once `enough` holds,
// asked every few thousand steps of theirs.
class CutShortWhen {
public:
    CutShortWhen(Sql& sql, std::function<bool()> enough) : _sql(sql), _enough(std::move(enough)) {
        sqlite3_progress_handler(_sql.handle(), 4000, &CutShortWhen::ask, this);
    }
    ~CutShortWhen() { sqlite3_progress_handler(_sql.handle(), 0, nullptr, nullptr); }
    CutShortWhen(const CutShortWhen&) = delete;
    CutShortWhen& operator=(const CutShortWhen&) = delete;

private:
    static int ask(void* self) { return static_cast<CutShortWhen*>(self)->_enough() ? 1 : 0; }
    Sql& _sql;
    std::function<bool()> _enough;
};

// Counts a job of the index's own (a full read, a catch-up, a look after a write) from its posting
// until the job is gone: while one is queued or running, the index's connection may be busy for long.
std::shared_ptr<void> countedIn(const std::shared_ptr<std::atomic<int>>& work) {
    work->fetch_add(1);
    return std::shared_ptr<void>(nullptr, [work](void*) { work->fetch_sub(1); });
}

}  // namespace

struct ProductSearchDao::StatementHook {
    std::mutex mutex;
    std::function<void()> hook;
    void operator()() {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex);
            call = hook;
        }
        if (call) call();
    }
};

ProductSearchDao::ProductSearchDao(MarvoSqliteDatabase& db)
    : _db(db),
      _saleIndex(std::make_shared<ProductSaleIndex>()),
      _duringStatements(std::make_shared<StatementHook>()),
      _indexWork(std::make_shared<std::atomic<int>>(0)) {
    // The index is read and brought up to date on a connection of its own (readIndex): scans,
    // searches and writes never queue behind it, nor it behind the long jobs of the second
    // connection (the catalogue's making steps, statistics), and the statements answer until it is
    // ready.
    // A file database keeps the index beside it, so that a later start reads it back instead of
    // every product.
    if (db.readsBeside()) _saleIndex->keepOnDisk(db.path() + QStringLiteral("-sale-index"));
    std::weak_ptr<ProductSaleIndex> weak = _saleIndex;
    _saleIndex->readInBackground([&db, weak, work = _indexWork] {
        db.submit(
            DbJobKind::readIndex,
            [weak, counted = countedIn(work)](Sql& sql) {
                if (auto index = weak.lock()) index->refresh(sql);
            },
            [](std::exception_ptr error) {
                if (error && !closedUnderIt(error)) Log::w(QStringLiteral("ProductSearchDao: the sale index could not be read"), error);
            });
    });
    // After each write to the products, their barcodes or their stock, a look at how far behind the
    // index is, on its own connection: more changes than a search takes in itself are taken in at
    // once, so that the next search (a cashier typing after a sync's page) is answered by the index,
    // and a bulk write that no search comes between is taken in while the log still holds it. One
    // look at a time: a look asked while another waits to start would see the same writes.
    auto lookQueued = std::make_shared<std::atomic<bool>>(false);
    _writes = db.tableChanges().listen([&db, weak, lookQueued, work = _indexWork](const QSet<QString>& tables) {
        static const QSet<QString> indexed{QString::fromLatin1(TableOf<ProductTableData>::name),
                                           QString::fromLatin1(TableOf<ProductBarcodeTableData>::name),
                                           QString::fromLatin1(TableOf<ProductShopStockTableData>::name)};
        // (An index not read yet has nothing to catch up.)
        const auto current = weak.lock();
        if (!tables.intersects(indexed) || !current || !current->mayBeRead() || lookQueued->exchange(true)) return;
        db.submit(
            DbJobKind::readIndex,
            [weak, lookQueued, counted = countedIn(work)](Sql& sql) {
                lookQueued->store(false);
                if (auto index = weak.lock()) index->catchUpIfFarBehind(sql);
            },
            [lookQueued](std::exception_ptr error) {
                if (!error) return;
                lookQueued->store(false);
                if (!closedUnderIt(error)) Log::w(QStringLiteral("ProductSearchDao: the sale index could not be caught up"), error);
            });
    });
}
ProductSearchDao::~ProductSearchDao() = default;

const QStringList& ProductSearchDao::catalogTables() {
    static const QStringList names = tablesOf<ProductTableData, ProductBarcodeTableData, ProductShopStockTableData,
                                              ProductShopPriceTableData, ProductCategoryLinkTableData,
                                              ProductSupplierTableData, ProductImportItemTableData>();
    return names;
}

std::vector<QString> ProductSearchDao::wordsOf(const QString& text) {
    std::vector<QString> words;
    for (const auto& piece : ProductDao::lowered(text).trimmed().split(u' ', Qt::SkipEmptyParts)) words.push_back(piece);
    return words;
}

void ProductSearchDao::appendSearch(SearchSql& sql, const QString& word, bool includeAdditionalBarcodes) {
    const QString w = ProductDao::lowered(word);
    sql.add(QStringLiteral(" and (instr(p.name_lower, ?) > 0 or instr(p.base_name_lower, ?) > 0 or instr(p.sku_lower, ?) > 0 "
                           "or instr(p.barcode_lower, ?) > 0"));
    if (includeAdditionalBarcodes)
        sql.add(QStringLiteral(" or exists (select 1 from product_barcodes b where b.product_id = p.id and "
                               "instr(b.barcode_lower, ?) > 0)"));
    sql.add(QStringLiteral(")"));
    for (int i = 0; i < (includeAdditionalBarcodes ? 5 : 4); ++i) sql.bind(w);
}

void ProductSearchDao::appendIndexedSearch(SearchSql& sql, const QString& word, bool includeAdditionalBarcodes) {
    const QString w = ProductDao::lowered(word);
    sql.add(QStringLiteral(" and (instr(p.name_lower, ?) > 0 or instr(p.base_name_lower, ?) > 0 or instr(p.sku_lower, ?) > 0 "
                           "or instr(p.barcode_lower, ?) > 0"));
    for (int i = 0; i < 4; ++i) sql.bind(w);
    if (includeAdditionalBarcodes) {
        // The products whose additional barcodes hold the word, found once for the statement
        // rather than probed for every row the other columns leave out.
        if (product_search_index::canNarrow(w)) {
            sql.add(QStringLiteral(" or p.id in (select b.product_id from product_barcodes b where b.rowid in "
                                   "(select rowid from product_search_barcode where product_search_barcode match ?) and "
                                   "instr(b.barcode_lower, ?) > 0)"));
            sql.bind(product_search_index::phrase(w));
        } else {
            sql.add(QStringLiteral(" or p.id in (select b.product_id from product_barcodes b where instr(b.barcode_lower, ?) > 0)"));
        }
        sql.bind(w);
    }
    sql.add(QStringLiteral(")"));
}

void ProductSearchDao::appendCandidates(SearchSql& sql, const std::vector<QString>& words, bool includeAdditionalBarcodes) {
    std::vector<QString> lowered;
    for (const auto& w : words) lowered.push_back(ProductDao::lowered(w));
    product_search_index::appendCandidates(sql.text, sql.variables, lowered, includeAdditionalBarcodes);
}

namespace {

// The stock condition of the sale search: a stock row of the shop with quantity above 0, or a
// service or a kit.
void appendStockCondition(SearchSql& sql, const std::optional<QString>& shopId) {
    sql.add(QStringLiteral(" and (exists (select 1 from product_shop_stocks s where s.product_id = p.id and "));
    if (shopId) {
        sql.add(QStringLiteral("s.shop_id = ?"));
        sql.bind(*shopId);
    } else {
        sql.add(QStringLiteral("s.shop_id is null"));
    }
    sql.add(QStringLiteral(" and s.total_active_measurement_value > 0) or p.product_type_id = ? or p.product_type_id = ?)"));
    sql.bind(QString::fromLatin1(product_types::service));
    sql.bind(QString::fromLatin1(product_types::kit));
}

// Holds the connection's page cache to `kib` until it goes, then gives it back its size. Lowering
// it drops the least recently used pages beyond it; raising it again reads nothing.
class SmallPageCache {
public:
    SmallPageCache(Sql& sql, qint64 kib) : _sql(sql) {
        const auto size = sql.scalar(QStringLiteral("pragma cache_size"));
        if (!size || !std::holds_alternative<qint64>(*size)) return;
        _was = std::get<qint64>(*size);
        sql.execScript(QStringLiteral("pragma cache_size = -%1").arg(kib));
    }
    ~SmallPageCache() {
        if (!_was) return;
        try {
            _sql.execScript(QStringLiteral("pragma cache_size = %1").arg(*_was));
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("ProductSearchDao: restoring the page cache failed"), e);
        }
    }
    SmallPageCache(const SmallPageCache&) = delete;
    SmallPageCache& operator=(const SmallPageCache&) = delete;

private:
    Sql& _sql;
    std::optional<qint64> _was;
};

qint64 highestProductRow(Sql& sql) {
    const auto highest = sql.scalar(QStringLiteral("select max(rowid) from products"));
    return highest && !isNull(*highest) ? std::get<qint64>(*highest) : 0;
}

// A page read in creation order stops once it is full; one read from the candidates visits every
// match and sorts them. The first is cheaper when matches are dense: it visits about
// (offset + limit) * products / total rows against total for the second.
bool pageInCreationOrder(Sql& sql, qint64 total, qint64 offset, qint64 limit) {
    if (limit < 0) return false;
    const qint64 rows = highestProductRow(sql);
    return static_cast<double>(total) * static_cast<double>(total) >
           static_cast<double>(offset + limit) * static_cast<double>(rows);
}

}  // namespace

SearchSql ProductSearchDao::saleConditions(const std::vector<QString>& words, const std::optional<QString>& shopId,
                                           bool includeOutOfStock, bool includeAdditionalBarcodes, bool useIndex,
                                           bool stopsEarly) {
    SearchSql sql;
    sql.add(QStringLiteral("from products p where p.is_visible = 1"));
    if (!useIndex) {
        // The plain statement, in the order the conditions are stated.
        if (!includeOutOfStock) appendStockCondition(sql, shopId);
        for (const auto& w : words) appendSearch(sql, w, includeAdditionalBarcodes);
        return sql;
    }
    // The same conditions, the cheap ones first: the index narrows the rows, the words' own
    // conditions decide, and only rows that pass them reach the stock probe.
    appendCandidates(sql, words, includeAdditionalBarcodes);
    for (const auto& w : words) {
        // (A statement that stops after a few rows probes the additional barcodes of those rows
        // rather than finding every barcode that holds a short word first.)
        if (stopsEarly && !product_search_index::canNarrow(ProductDao::lowered(w)))
            appendSearch(sql, w, includeAdditionalBarcodes);
        else
            appendIndexedSearch(sql, w, includeAdditionalBarcodes);
    }
    if (!includeOutOfStock) appendStockCondition(sql, shopId);
    return sql;
}

ProductSearchDao::SaleResult ProductSearchDao::wordSearch(Sql& sql, const std::vector<QString>& words,
                                                          const SaleSearch& search, bool useIndex,
                                                          std::optional<bool> inCreationOrder) {
    return searchWords(sql, words, search, useIndex, inCreationOrder, false);
}

ProductSearchDao::SaleResult ProductSearchDao::boundedWordSearch(Sql& sql, const std::vector<QString>& words,
                                                                 const SaleSearch& search, bool useIndex) {
    return searchWords(sql, words, search, useIndex, std::nullopt, true);
}

ProductSearchDao::SaleResult ProductSearchDao::searchWords(Sql& sql, const std::vector<QString>& words,
                                                           const SaleSearch& search, bool useIndex,
                                                           std::optional<bool> inCreationOrder, bool bounded) {
    if (useIndex) product_search_index::ensure(sql);
    const SearchSql conditions = saleConditions(words, search.shopId, search.includeOutOfStock,
                                                search.includeAdditionalBarcodes, useIndex, bounded);
    return sql.readTransaction([&] {
        SaleResult result;
        const qint64 offset = (search.page - 1) * search.limit;
        // A negative offset counts as 0 and a negative limit as none, as in SQLite.
        const qint64 skipped = std::max<qint64>(0, offset);
        // The count bounded: one match past the page's end tells that more follow. Without a word
        // the text index narrows, reading in creation order and stopping once the page is full
        // never visits more rows than another plan. With one, the page may instead be read from
        // the index's K candidates (every one of them fetched); in creation order it fetches about
        // end * K / M of them for M matches and passes end * rows / M entries of the order's index,
        // each about a tenth of a fetch. That is the cheaper plan once M > end * (1 + rows / 10K):
        // the count stops there (and when it does not, it was exact and pageInCreationOrder
        // decides).
        std::optional<qint64> bound;
        if (bounded && search.limit >= 0) {
            const qint64 end = skipped + search.limit;
            bound = end + 1;
            std::vector<QString> lowered;
            for (const auto& w : words) lowered.push_back(ProductDao::lowered(w));
            const qint64 entries =
                useIndex ? product_search_index::countEntries(sql, lowered, search.includeAdditionalBarcodes) : 0;
            const bool narrowed = useIndex && std::any_of(lowered.begin(), lowered.end(), product_search_index::canNarrow);
            if (narrowed && entries == 0) {
                bound.reset();  // (no candidates: nothing to count)
            } else if (narrowed) {
                const double rows = static_cast<double>(highestProductRow(sql));
                const double worth = static_cast<double>(end) * (1.0 + rows / (10.0 * static_cast<double>(entries)));
                bound = std::max(*bound, static_cast<qint64>(std::min(worth, rows)) + 1);
            }
        }
        if (bound) {
            SearchSql count{QStringLiteral("select count(*) as c from (select 1 ") + conditions.text + QStringLiteral(" limit ?)"),
                            conditions.variables};
            count.bind(*bound);
            result.total = readCount(sql, count);
            result.totalIsLowerBound = result.total >= *bound;
        } else {
            result.total = readCount(sql, SearchSql{QStringLiteral("select count(*) as c ") + conditions.text, conditions.variables});
        }
        if ((useIndex || bound) && (search.limit == 0 || skipped >= result.total)) return result;
        QString from = conditions.text;
        const bool creationOrder =
            result.totalIsLowerBound || inCreationOrder.value_or(pageInCreationOrder(sql, result.total, skipped, search.limit));
        if ((useIndex || bound) && creationOrder)
            from.replace(0, 15, QStringLiteral("from products p indexed by product_created_at"));
        SearchSql page{QStringLiteral("select p.* ") + from + QStringLiteral(" order by p.created_at desc, p.id limit ? offset ?"),
                       conditions.variables};
        page.bind(search.limit);
        page.bind(offset);
        result.products = ProductDao::hydrate(sql, readProducts(sql, page));
        return result;
    });
}

QCoro::Task<ProductSearchDao::SaleResult> ProductSearchDao::searchForSale(SaleSearch search) {
    const std::vector<QString> words = wordsOf(search.text);
    auto index = _saleIndex;
    auto hook = _duringStatements;
    // One word may be a barcode: its exact matches come first. The word search runs in the same
    // database job when there are none, so that a keystroke costs one trip to a database thread.
    struct Answers {
        std::vector<ProductSnapshot> exact;
        // Empty when the word search is left to the statements.
        std::optional<SaleResult> found;
        // The statements were cut short as the index became ready (the index answers instead).
        bool cutShort = false;
        // The store has no change log yet: nothing could read the index.
        bool logMissing = false;
    };
    const bool single = words.size() == 1;
    const QString code = single ? ProductDao::lowered(search.text).trimmed() : QString();
    // While the index cannot answer (not read yet, or being brought up to date) the statements
    // answer, their count bounded (boundedWordSearch), on a connection of their own,
    // never on the main one, where the scans and cart writes queue (also at a store whose change
    // log is still to be made, which the main connection then makes apart).
    const auto apart = [this, words, search, index, hook, single, code](bool exactFirst) {
        std::function<std::optional<Answers>(Sql&)> beside = [words, search, index, hook, single, code,
                                                              exactFirst](Sql& sql) -> std::optional<Answers> {
            Answers out;
            if (exactFirst && single) out.exact = exactBarcodeMatches(sql, code, search.includeAdditionalBarcodes);
            if (!out.exact.empty()) return out;
            const bool logged = ProductSaleIndex::hasLog(sql);
            if (logged && index->ready()) {
                out.found = answerFromIndex(sql, *index, words, search);
                if (out.found) return out;
            }
            out.logMissing = !logged;
            if (logged) index->askIfNotReady(sql);
            (*hook)();
            try {
                // A text that many products hold is answered from the first rows of the sale order,
                // its matches counted only as far as the page needs (a cashier's first letter at a
                // million products in milliseconds, whatever the index is doing); a rare one visits
                // every product. The index read back at a restart is ready in half a second, and
                // the statements over a million products on a cold connection may take longer:
                // once it is ready they are cut short, and the index answers.
                std::optional<CutShortWhen> cut;
                if (!index->ready()) cut.emplace(sql, [index] { return index->ready(); });
                // (Without the text index, which only the main connection makes, the plain
                // statements.)
                out.found = boundedWordSearch(sql, words, search, product_search_index::inPlace(sql));
            } catch (const DbException& e) {
                if (e.primaryCode() != 9 /* SQLITE_INTERRUPT */) throw;
                out.cutShort = true;
            }
            return out;
        };
        // (When the reading connection fails.)
        std::function<Answers(Sql&)> onMain = [words, search, index, single, code, exactFirst](Sql& sql) {
            Answers out;
            if (exactFirst && single) out.exact = exactBarcodeMatches(sql, code, search.includeAdditionalBarcodes);
            if (out.exact.empty()) out.found = indexedSearch(sql, *index, words, search);
            return out;
        };
        return readApart<Answers>(_db, DbJobKind::readSearch, _db.writesPosted(catalogTables()), std::move(beside),
                                  std::move(onMain));
    };
    // Once the index is ready it answers in 10-15 ms at a large store (the matched products read
    // with it): on its own connection, idle but for its catch-ups and the scans raced there, so that
    // a cart write asked meanwhile does not queue behind the search on the main connection. That
    // connection's view holds every write of the products posted before the search (it waits for
    // them); when it cannot answer (an index it finds behind its log or ahead of its view, a text
    // the index cannot look for) the main connection answers as before. While the index's own work
    // is queued there (a catch-up, a full read), the search is raced with the statements'
    // connection instead, which is idle once the index is ready.
    const auto fromIndex = [this, words, search, index, single, code](bool exactFirst) {
        std::function<std::optional<Answers>(Sql&)> beside = [words, search, index, single, code,
                                                              exactFirst](Sql& sql) -> std::optional<Answers> {
            if (!ProductSaleIndex::hasLog(sql)) return std::nullopt;
            Answers out;
            if (exactFirst && single) out.exact = exactBarcodeMatches(sql, code, search.includeAdditionalBarcodes);
            if (!out.exact.empty()) return out;
            out.found = answerFromIndex(sql, *index, words, search);
            if (!out.found) return std::nullopt;
            return out;
        };
        std::function<Answers(Sql&)> onMain = [words, search, index, single, code, exactFirst](Sql& sql) {
            ProductSaleIndex::ensureLog(sql);
            Answers out;
            if (exactFirst && single) out.exact = exactBarcodeMatches(sql, code, search.includeAdditionalBarcodes);
            if (out.exact.empty()) out.found = answerFromIndex(sql, *index, words, search);
            return out;
        };
        const quint64 writesBefore = _db.writesPosted(catalogTables());
        if (_indexWork->load() == 0)
            return readApart<Answers>(_db, DbJobKind::readIndex, writesBefore, std::move(beside), std::move(onMain));
        return raceRead<Answers>(_db, DbJobKind::readIndex, writesBefore, std::move(beside), std::move(onMain),
                                 DbJobKind::readSearch);
    };
    Answers answers;
    bool indexTried = false;
    if (index->ready()) {
        auto lookup = fromIndex(true);
        answers = co_await lookup;
        indexTried = true;
    } else {
        auto statements = apart(true);
        answers = co_await statements;
        if (answers.logMissing) askForLog();
    }
    std::vector<ProductSnapshot> passing;
    for (const auto& s : answers.exact)
        if (!search.exactMatchFilter || search.exactMatchFilter(s)) passing.push_back(s);
    if (!passing.empty()) {
        // Paged like the word search, so that asking for the next page does not repeat this one.
        SaleResult result;
        result.total = static_cast<qint64>(passing.size());
        const qint64 offset = std::max<qint64>(0, (search.page - 1) * search.limit);
        const qint64 end = search.limit < 0 ? result.total : std::min(result.total, offset + search.limit);
        for (qint64 i = offset; i < end; ++i) result.products.push_back(passing[static_cast<std::size_t>(i)]);
        co_return result;
    }
    if (answers.found) co_return std::move(*answers.found);
    // Exact matches the caller's filter refused, an index that declined, or statements cut short
    // as the index became ready: the word search again. (The statements are cut short only when
    // the index was not ready as they began, so this ends.)
    for (int round = 0; round < 3; ++round) {
        if (index->ready() && !indexTried) {
            auto lookup = fromIndex(false);
            auto fromTheIndex = co_await lookup;
            if (fromTheIndex.found) co_return std::move(*fromTheIndex.found);
        }
        indexTried = false;
        auto statements = apart(false);
        auto again = co_await statements;
        if (again.logMissing) askForLog();
        if (again.found) co_return std::move(*again.found);
    }
    auto onMain = _db.read([words, search, index](Sql& sql) { return indexedSearch(sql, *index, words, search); });
    auto last = co_await onMain;
    co_return last;
}

std::optional<ProductSearchDao::SaleResult> ProductSearchDao::answerFromIndex(Sql& sql, ProductSaleIndex& index,
                                                                             const std::vector<QString>& words,
                                                                             const SaleSearch& search) {
    return sql.readTransaction([&]() -> std::optional<SaleResult> {
        ProductSaleIndex::Request request;
        for (const auto& w : words) request.loweredWords.push_back(ProductDao::lowered(w));
        request.shopId = search.shopId;
        request.includeOutOfStock = search.includeOutOfStock;
        request.includeAdditionalBarcodes = search.includeAdditionalBarcodes;
        request.offset = (search.page - 1) * search.limit;
        request.limit = search.limit;
        const auto answer = index.search(sql, request);
        if (!answer) return std::nullopt;
        SaleResult result;
        result.total = answer->total;
        if (answer->rowids.empty()) return result;
        QJsonArray rowids;
        for (const auto rowid : answer->rowids) rowids.append(rowid);
        const SearchSql page{QStringLiteral("select p.* from json_each(?) j join products p on p.rowid = j.value order by j.key"),
                             {QString::fromUtf8(QJsonDocument(rowids).toJson(QJsonDocument::Compact))}};
        result.products = ProductDao::hydrate(sql, readProducts(sql, page));
        return result;
    });
}

ProductSearchDao::SaleResult ProductSearchDao::indexedSearch(Sql& sql, ProductSaleIndex& index,
                                                             const std::vector<QString>& words, const SaleSearch& search) {
    ProductSaleIndex::ensureLog(sql);
    return sql.readTransaction([&] {
        if (auto found = answerFromIndex(sql, index, words, search)) return std::move(*found);
        // The statements answer while the index is not ready (read at start-up or brought up
        // to date apart): a text of a few letters passes a good part of the products' pages,
        // which would fill the connection's whole cache beside the index being read, for answers
        // the index gives from the next search on.
        const SmallPageCache small(sql, MarvoSqliteDatabase::readerCacheKb);
        return wordSearch(sql, words, search, true);
    });
}

void ProductSearchDao::setDuringStatements(std::function<void()> hook) {
    std::lock_guard lock(_duringStatements->mutex);
    _duringStatements->hook = std::move(hook);
}

void ProductSearchDao::askForLog() {
    if (_logAsked->exchange(true)) return;
    std::weak_ptr<ProductSaleIndex> weak = _saleIndex;
    _db.submit(
        DbJobKind::read, [](Sql& sql) { ProductSaleIndex::ensureLog(sql); },
        [db = &_db, weak, asked = _logAsked, work = _indexWork](std::exception_ptr error) {
            // (Delivered without an error only while the database lives.)
            if (error) {
                asked->store(false);
                if (!closedUnderIt(error)) Log::w(QStringLiteral("ProductSearchDao: the sale index's log could not be made"), error);
                return;
            }
            db->submit(
                DbJobKind::readIndex,
                [weak, counted = countedIn(work)](Sql& sql) {
                    if (auto index = weak.lock()) index->refresh(sql);
                },
                [](std::exception_ptr failure) {
                    if (failure && !closedUnderIt(failure))
                        Log::w(QStringLiteral("ProductSearchDao: the sale index could not be read"), failure);
                });
        });
}

QCoro::Task<> ProductSearchDao::prepareSaleSearch() {
    // (With the text index, so that the statements answering meanwhile find both in place on their
    // own connection, which only reads.)
    auto logging = _db.read([](Sql& sql) {
        ProductSaleIndex::ensureLog(sql);
        product_search_index::ensure(sql);
    });
    co_await logging;
    auto index = _saleIndex;
    auto reading = _db.readIndex([index, counted = countedIn(_indexWork)](Sql& sql) { index->refresh(sql); });
    co_await reading;
}

}  // namespace marvo
