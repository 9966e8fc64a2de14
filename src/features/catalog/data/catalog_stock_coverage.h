#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace marvo {

class Sql;

// How many products the store holds and how many stock rows each shop has, kept by triggers on
// every write of products and stock rows. A shop with as many stock rows as there are products
// stocks every product (a stock row is unique per product and shop and always belongs to a stored
// product), so "stocked in that shop" narrows nothing and a catalogue read can leave the condition
// out, which lets the sale index answer it.
//
// The triggers count an INSERT OR REPLACE and an upsert that updates as the one row they leave. A
// write the triggers cannot follow exactly (an insert ignored on conflict) can only leave the
// counts short, never over: a shop then merely looks partly stocked and the reads keep their
// conditions.
namespace catalog_stock_coverage {

// The table and its triggers, made and filled from the store's rows when missing. Runs in a
// transaction of its own (not inside a caller's).
void ensure(Sql& sql);

// The same made without holding the writer's connection for the count of every stock row: begin()
// puts the table and its triggers in place with the counts from nought and a mark of the counting
// (a short transaction), countFrom() counts the rows in one view of the store (on any connection
// onto the file, a reading one aside), less what the triggers counted of the writes that view
// holds, and finish() adds that to the counts and takes the mark away. Until then read() has none.
struct Counting {
    qint64 mark = 0;
    QHash<QString, qint64> rows;  // by the counts' names
};
// The counting's mark (the one under way, when one is); none when the counts are in place.
std::optional<qint64> begin(Sql& sql);
// None when the counting of `mark` is no longer under way (made again meanwhile, or finished).
std::optional<Counting> countFrom(Sql& sql, qint64 mark);
// Nothing when the counting is no longer under way.
void finish(Sql& sql, const Counting& counting);

struct Counts {
    qint64 products = 0;
    QHash<QString, qint64> stockRowsByShop;
    // Whether `shopId` has a stock row for every stored product.
    [[nodiscard]] bool stocksEveryProduct(const QString& shopId) const {
        return stockRowsByShop.value(shopId, -1) == products;
    }
};
// The counts as they are now; none when the table does not exist or is being made (nothing may be
// left out then).
[[nodiscard]] std::optional<Counts> read(Sql& sql);

}  // namespace catalog_stock_coverage

}  // namespace marvo
