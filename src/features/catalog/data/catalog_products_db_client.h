#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "core/async/single_flight.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/catalog/data/catalog_kept_sums.h"
#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

class CatalogKeptColumns;
class MarvoSqliteDatabase;
class ProductSaleIndex;
class ProductSearchDao;
class Sql;

// What one catalogue read needs beyond the screen's filter: the shops stocked products must be
// in (all the company's) and the till's shop, whose products alone are listed.
// The delivery states asked for, as the outbound queue knows them at the start of a read: the
// products whose state is one of them, the products the queue knows at all, and whether a
// product made offline and confirmed by the server (which the queue may have forgotten) counts.
struct CatalogSyncSelection {
    std::vector<QString> matchingIds;
    std::vector<QString> queuedIds;
    bool confirmedOfflineMatch = false;
    bool operator==(const CatalogSyncSelection&) const = default;
};

struct CatalogDbRequest {
    CatalogSearchFilter filter;
    std::vector<QString> stockShopIds;
    std::optional<QString> currentShopId;
    std::optional<CatalogSyncSelection> sync;  // none: no delivery-state test
    // Set by the read itself: the rows of the products one of the filter's conditions allows, when
    // an index finds few of them (every condition is still tested on each of them).
    std::optional<std::vector<qint64>> candidates;
    // When set, the read puts the rows of every matching product here, in the page's order (the
    // filter's paging still applies), and reads no snapshots: the export's list of a million
    // products costs 8 MB.
    std::shared_ptr<std::vector<qint64>> rowsInto;
    // When set, called in the same job right after that list was read, before anything else can
    // be written: the export begins its readers' views there, so that they read what it listed.
    std::shared_ptr<const std::function<void()>> whileListed;
    bool operator==(const CatalogDbRequest&) const = default;
};

struct CatalogDbPage {
    std::vector<ProductSnapshot> products;
    qint64 count = 0;  // of the tab, on all pages
};

// The catalogue's reads. Counting, figures, sorting and paging are done by the database (or the
// products' in-memory index), never by loading every match: only the page's products are read.
// A shop condition that narrows nothing (the shop stocks every product) is left out, so that the
// in-memory index answers what it holds. The stock tabs, the sorts by stock and prices and the
// figures read each product's kept sums (catalog_kept_sums) rather than its stock and price rows;
// a catalogue that lists every product takes its tab count and figures from the kept totals. A text
// alone takes its matches from the in-memory index, and their kept rows from a copy of the kept
// rows in memory (CatalogKeptColumns) that the client holds while it lives.
class CatalogProductsDbClient {
public:
    CatalogProductsDbClient(MarvoSqliteDatabase& db, ProductSearchDao& search);

    // One page and its count. The first read of a store (or one after a wipe and a fresh
    // download, or a bulk write) first makes the kept counts and sums in short steps. A page that
    // reads nothing of the kept rows (the all tab in one of the store's orders, no shop condition
    // left) is answered from the store and the sale index without them: during a making as soon
    // as the stock-row counts are in place (a few seconds into it at a million products), after a
    // write without catching the kept rows up (the next read that needs them, the figures asked
    // beside the page, does). Any other page is answered once the making has ended.
    QCoro::Task<CatalogDbPage> getProducts(CatalogDbRequest request);
    // The tab labels' figures and the statistics (`count` left 0), read on the database's second
    // connection when it has one, so that pages asked meanwhile never queue behind them.
    QCoro::Task<CatalogStatistics> getStatistics(CatalogDbRequest request);

    // The same reads on a connection the caller holds; `copy`, the connection's copy of the kept
    // rows, answers a text alone (without it their rows are looked up in the table). Outside a
    // transaction the products written since the last read have their kept rows worked out again
    // in the read's own transaction, committed after the job's answer (after_answer.h).
    static CatalogDbPage read(Sql& sql, const CatalogDbRequest& request, ProductSaleIndex* index,
                              CatalogKeptColumns* copy = nullptr);
    // `textMatches`: the products the in-memory index found for the request's text, when nothing
    // else narrows it (see textMatchesOf).
    static CatalogStatistics readStatistics(Sql& sql, const CatalogDbRequest& request,
                                            const std::optional<std::vector<qint64>>& textMatches = std::nullopt);
    // The rows of the products the in-memory index finds for the request's text, in the order
    // asked (creation time unless one of the store's own), when the text is all that narrows the
    // request once the shops that stock every product are left out; none otherwise or when the
    // index cannot answer. Inside a transaction of `sql`.
    static std::optional<std::vector<qint64>> textMatchesOf(Sql& sql, const CatalogDbRequest& request, ProductSaleIndex* index);

    // The memory the copy of the kept rows holds (0 before a text's first read); between reads.
    [[nodiscard]] std::size_t keptBytes() const;

    // How much each short job of making the kept sums does (smaller in tests, so that a small
    // store takes many of them).
    void setSlices(catalog_kept_sums::Slices slices) { _slices = slices; }

private:
    // Makes the stock-row counts and the kept sums and catches them up, each step a short job of
    // the database's thread (the stock rows counted on the second connection, when there is one),
    // so that the till's scans and writes are served between the steps. Callers arriving while a
    // making runs share it.
    QCoro::Task<> makeKept();
    // Starts a making unless one runs; ends once its stock-row counts are in place (at the latest
    // when the making ends), or fails with the making when it fails before them.
    QCoro::Task<> stockRowsCounted();
    // read() once the kept rows are caught up (in the caller's transaction, if any).
    static CatalogDbPage readCaughtUp(Sql& sql, const CatalogDbRequest& request, ProductSaleIndex* index,
                                      CatalogKeptColumns* copy);

    // The connection's copy of the kept rows, taken on the database's thread at the first read.
    struct KeptHolder {
        std::shared_ptr<CatalogKeptColumns> copy;
        CatalogKeptColumns& of(Sql& sql);
    };
    MarvoSqliteDatabase& _db;
    ProductSearchDao& _search;
    std::shared_ptr<KeptHolder> _kept;
    catalog_kept_sums::Slices _slices;
    SingleFlight<> _making;
    Completer<> _counted;  // of the making under way, or of the last one
};

}  // namespace marvo
