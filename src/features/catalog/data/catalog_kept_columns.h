#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "features/catalog/data/catalog_filter_columns.h"
#include "features/catalog/domain/catalog_entities.h"

struct sqlite3;

namespace marvo {

class Sql;

// What a text's pages and figures read of the products' kept rows (`catalog_product_sums`, see
// catalog_kept_sums), held in memory column by column and indexed by the product's row, so that
// the tens of thousands of products a text finds are kept or left out by the tab, sorted and
// summed without a lookup each.
//   - One is shared by every holder on a connection (the catalogue's repositories hold it) and
//     goes with the last of them; nothing is read until a text's read asks, on the database's
//     thread: the tab flags (2 bytes a product), the counts of its price rows (8 bytes, which the
//     filter's prices read) and the figures' columns first, each sort key with its first sort
//     (8 bytes a product each); the columns a filter's wide conditions test
//     (CatalogFilterColumns) with the first filter that asks for them.
//   - It follows the kept rows through a temporary trigger of the connection it reads on: each
//     product catchUp() works out again is noted (in a temporary table) as its note in
//     `catalog_sums_dirty` goes, and the next follow() reads those products' rows again. When the
//     kept tables were made again (their temporary trigger goes with them) or another connection
//     wrote to the file, what it holds is read again whole. The products' own columns the filter
//     tests (brand, unit, free price) and their category and supplier links are not in the kept
//     rows: temporary triggers of the same connection note the products whose columns or links
//     change, in the same table.
// The values are the kept rows' own, and the figures are summed in the products' row order as
// SQLite's sum() adds them up in that order, so that both equal the statements' answers.
// One thread at a time (the database's own).
class CatalogKeptColumns {
public:
    // The copy of the connection `sql`, made empty when none is held. A connection whose copy
    // has gone has its temporary trigger and notes taken away here (so call it before any
    // catchUp() of a catalogue read).
    [[nodiscard]] static std::shared_ptr<CatalogKeptColumns> of(Sql& sql);
    // Takes the connection's temporary trigger and notes away when no copy of it is held.
    static void releaseUnheld(Sql& sql);

    explicit CatalogKeptColumns(sqlite3* connection) : _connection(connection) {}
    CatalogKeptColumns(const CatalogKeptColumns&) = delete;
    CatalogKeptColumns& operator=(const CatalogKeptColumns&) = delete;

    // Brings what it holds up to the kept rows as `sql` sees them, and reads in the figures'
    // columns (`figures`), the sort key `key` (a column of the kept rows such as "retail_min";
    // none when empty) and the filter's parts `filterParts` (CatalogFilterColumns::Part) if they
    // are not yet held. Inside a read transaction of `sql`, with the kept tables in place.
    // `stockShops` and `chosenShops`: the shops of the part `stocked` and those of `shopFigures`
    // and of the prices there (see CatalogFilterColumns); the filter's parts are read at most
    // `sliceRows` product rows at a time (true once they are all held).
    bool follow(Sql& sql, bool figures, const QString& key = {}, unsigned filterParts = 0,
                const std::vector<QString>& stockShops = {}, const std::vector<QString>& chosenShops = {},
                std::size_t sliceRows = SIZE_MAX);

    // The rows of `matches` that have a kept row and are in the tab (weighed products only when
    // `weighedOnly`), in their order.
    [[nodiscard]] std::vector<qint64> inTab(const std::vector<qint64>& matches, ProductQuantityTab tab, bool weighedOnly) const;
    // Whether the filter's conditions on the products' columns, links and prices (read in by
    // follow) are answered here.
    [[nodiscard]] bool answers(unsigned filterParts) const { return _filter.answers(filterParts); }
    // The rows, in their order, of the visible products that meet those conditions of `filter`
    // (the tab and the label-scales tab too when `inTab`; a stock row in one of the shops read in
    // when `inStockShops`): one pass over every product's row.
    [[nodiscard]] std::vector<qint64> filtered(const CatalogSearchFilter& filter, bool inTab, bool inStockShops) const;
    // The same among the products of `rows`, in their order.
    [[nodiscard]] std::vector<qint64> kept(const std::vector<qint64>& rows, const CatalogSearchFilter& filter, bool inTab,
                                           bool inStockShops) const;
    // The rows `from` up to `to` (not included) of `rows` in the order of the sort key (read in by
    // follow), ties by the row, both the other way round when going down.
    [[nodiscard]] std::vector<qint64> sortedPage(std::vector<qint64> rows, const QString& key, bool down, std::size_t from,
                                                 std::size_t to) const;
    // The figures of the products of `matches` (their count and the statistics' sums, as the kept
    // rows give them); the tab figures of CatalogStatistics are set, the rest left as they are.
    void figures(std::vector<qint64> matches, CatalogStatistics& stats) const;

    // The same over the stock rows of the chosen shops (the filter's part `shopFigures`, read in by
    // follow) but for the units, which count every shop's: the tab figures, the count, the units
    // and the stock value at those shops' prices.
    void figuresInShops(const std::vector<qint64>& matches, CatalogStatistics& stats) const;

    // The memory its columns hold, in bytes.
    [[nodiscard]] std::size_t bytes() const;
    // Whole reads of the kept rows so far (to tell a follow-up from a read made again).
    [[nodiscard]] int wholeReads() const { return _wholeReads; }

private:
    struct Column {
        QString name;
        std::vector<double> values;
    };
    void forget();
    void start(Sql& sql);
    void readWhole(Sql& sql, bool flags, const std::vector<std::size_t>& columns);
    void readAgain(Sql& sql, const std::vector<qint64>& rows);
    void grow(qint64 row);
    [[nodiscard]] const std::vector<double>* column(const QString& name) const;

    sqlite3* _connection = nullptr;
    qint64 _dataVersion = -1;
    std::vector<std::uint16_t> _flags;   // by row; 0 for a row with no kept row
    std::vector<std::uint32_t> _priceRows, _priceShopRows;  // by row: its price rows, those naming a shop
    std::vector<Column> _columns;        // the double columns read in so far
    CatalogFilterColumns _filter;
    int _wholeReads = 0;
};

}  // namespace marvo
