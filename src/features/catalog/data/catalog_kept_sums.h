#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

class Sql;

// What the catalogue sorts, tabs and figures need of each product's stock and price rows, kept
// with the help of triggers on every write of products, stock rows and price rows, so that a read
// never walks the rows of every product:
//   - table `catalog_product_sums`, one row per product (its rowid is the product's): the product's
//     visibility, goods and weighed flags, its whole stock, the stock tabs' sums and row counts, the
//     number of shops it has stock rows in, its stock value, the smallest and largest of each
//     price, and how many price rows it has and how many of them name a shop (so that the filter's
//     price columns in memory are read from these rows, see catalog_filter_columns), with an index
//     per sort key and one over the number of shops;
//   - table `catalog_kept_totals`, one row: the tab counts and the statistics of every visible
//     product, which lose and gain the shares of the products' kept rows as those are worked out.
// Both live in a file of their own beside the store's (its name and "-kept"; in memory for a store
// in memory), attached to each connection as "kept" (attach()), so that the making can write them
// on the second connection while the till writes the store: SQLite's write lock is the file's. The
// store's file keeps the noting triggers, the notes (`catalog_sums_dirty`) and a copy of the kept
// totals' state (`catalog_sums_link`, written in the same transaction as every change of that
// state): the files commit apart, so when the two states differ (a power cut between the two
// commits, a kept file lost or of another store) the kept sums are made again from nought.
// Both are made from the store's rows by the first catalogue read (like the stock-row counts) a
// range of products at a time, each range a short transaction of its own (makeStep, or makeAside
// on the second connection), so that the till's reads and writes go on between them: the tables
// and noting triggers come first, in one short step, so that every write from then on is noted (a
// kept rows' table already there in this layout stays, as dropping a million rows would hold the
// till: its indexes are dropped first, one a step, and every one of its rows is made again);
// each range's kept rows are then made as its rows stand (its notes taken away first), the totals
// gaining their shares; then the indexes are built, one a step (each a sort of the filled table:
// about a second at a million products, aside only the kept file's lock held); the products
// noted after their range was made are worked out again last; only then are the kept sums in
// place (present()). A missing table, trigger or index makes them again. A write only notes the
// products it touches (table `catalog_sums_dirty`, one small insert per row written, so that a
// bulk write of products pays little); catchUp() works the noted products' rows out again before a
// catalogue read.
//
// A product without stock or price rows has 0 for every sum and price, as the catalogue's
// statements have it. Sums of stock values are kept by adding differences, so that they may differ
// from a fresh sum in the last bits.
namespace catalog_kept_sums {

inline constexpr qint64 wholePassFrom = 4096;
// How much one step of the making does.
struct Slices {
    qint64 products = 1000;  // products whose kept rows are made in one step
    qint64 noted = 100;      // noted products worked out again in one step
    qint64 wholePass = wholePassFrom;
    // products whose kept rows a step on the second connection makes (the till waits for none of
    // them, so they are larger: fewer commits)
    qint64 asideProducts = 10000;
    // notes of such a range taken away in one job on the store's connection (each also noted for a
    // copy of the kept rows in memory there: some 5 microseconds a note)
    qint64 takenNotes = 500;
    // noted products a catalogue read works out again itself, in its own job (a server page's;
    // with more noted the making's steps work them out a batch at a time first)
    qint64 caughtUpByARead = 600;
    // product rows of the filter's columns in memory (catalog_filter_columns) read in one job the
    // first time a filter asks for them
    qint64 filterRows = 50000;
};
// One short step towards kept sums in place and caught up, in a transaction of its own (not
// inside a caller's; none while the second connection makes them, see beginAside()): the tables made (when any is missing), a range made, a batch of noted
// products worked out again, or every kept row set to be made again (from `slices.wholePass`
// noted products on, and half the catalogue: a wipe and a fresh download note every product; the
// kept rows' indexes then go in the making's first steps, one a step). True
// when nothing is left to do (the kept sums in place, at most `slices.noted` products noted).
bool makeStep(Sql& sql, const Slices& slices = {});
// The making's ranges and indexes on the second connection (readAside's, which only reads the
// store), writing the kept file alone, so that the store's connection never waits for them:
//   - beginAside(sql), on the store's connection: whether a making under way has ranges or
//     indexes left; if so the kept file is detached there (every write transaction there takes the
//     write lock of each file attached) and not attached again until endAside(file), which any
//     thread may call;
//   - makeAside(sql) on the second connection, step after step, until it did nothing; a range whose
//     products are noted has their notes taken away first on the store's connection, at most
//     `slices.takenNotes` a step (takeNotesOf(sql, step)), so that the range is then made from a
//     later view of the store and no write is missed;
//   - endAside(file), then makeStep() on the store's connection for what is left.
struct AsideStep {
    enum class Did {
        made,        // a range or an index
        notesFirst,  // nothing: the range from `from` up to `to` has noted products (at most takenNotes)
        none,        // nothing: no making under way, or what is left of it is for makeStep()
    };
    Did did = Did::none;
    qint64 from = 0;
    std::optional<qint64> to;
};
[[nodiscard]] std::optional<std::string> beginAside(Sql& sql);  // the file held off
void endAside(const std::string& file);
AsideStep makeAside(Sql& sql, const Slices& slices = {});
void takeNotesOf(Sql& sql, const AsideStep& step);
// The kept file attached to `sql` as "kept" (a no-op once it is). False when it is not and cannot
// be now (inside a transaction). Every function here attaches it first.
bool attach(Sql& sql);
// Whether a catalogue read may read the kept sums now, catching up the few noted products itself.
[[nodiscard]] bool readable(Sql& sql, const Slices& slices = {});
// Every step of the making, one after the other on `sql` (none while the second connection makes them).
void ensure(Sql& sql);
// Works out again the kept rows of the products written since the last time (and the totals with
// them), in a transaction of its own (not inside a caller's) whose commit does not wait for the
// disk, like the making's steps. Cheap when none was. With many noted (see makeStep), every kept
// row is made again instead.
void catchUp(Sql& sql);
// catchUp() with `read` run in the catch-up's transaction, which is committed after the job's
// answer (afterTheAnswer), so that the read's caller need not wait for the commit: what `read`
// finds of the kept rows is the store's either way (a commit that fails leaves the products
// noted, to be worked out again). Only `read` runs when nothing is noted.
void catchUpAndRead(Sql& sql, const std::function<void()>& read);
// Whether every table, trigger and index is in place and made (reads may then use them, once caught
// up).
[[nodiscard]] bool present(Sql& sql);

// The kept sort key for a sort the store has no column for (`k` naming the product's row of
// `catalog_product_sums`), and the index that holds it in order; none for the store's own sorts.
struct SortKey {
    QString column;  // e.g. "k.retail_min"
    QString index;
};
[[nodiscard]] std::optional<SortKey> sortKeyOf(const CatalogTableSorting& sort);

// The tab's condition over the product's kept row `k` (empty for the all tab).
[[nodiscard]] QString tabCondition(ProductQuantityTab tab);

struct Totals {
    // A number drawn again whenever the kept rows change (so that what was read of them may be
    // kept while it stays the same).
    qint64 state = 0;
    qint64 products = 0;  // visible ones
    qint64 weighed = 0;   // visible weighed products
    qint64 active = 0;
    qint64 inactive = 0;
    qint64 smallLeft = 0;
    qint64 zero = 0;
    qint64 negative = 0;
    CatalogStatistics statistics;  // the figures of every visible product (in every shop)
    // The tab's product count (weighed ones only when asked; none when the kept row has no count
    // for that pair).
    [[nodiscard]] std::optional<qint64> countOf(ProductQuantityTab tab, bool weighedOnly) const;
};
// The kept totals; none when the tables are not in place.
[[nodiscard]] std::optional<Totals> readTotals(Sql& sql);

// The products whose kept rows the catch-ups of this process worked out again from the state
// `from` of the kept totals up to the state `to`, in the file of `sql` (sorted, each once), when
// every change of state between them was such a catch-up and they hold at most `most` products;
// none otherwise (a making, a whole pass, another process, or too many products: what was read at
// `from` is then read again whole). So that what was read of the kept rows at one state can be
// brought up to another from the products caught up alone.
[[nodiscard]] std::optional<std::vector<qint64>> caughtUpBetween(Sql& sql, qint64 from, qint64 to, std::size_t most);

}  // namespace catalog_kept_sums

}  // namespace marvo
