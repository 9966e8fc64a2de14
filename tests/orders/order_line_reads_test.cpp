/*
 * Checks lastOrderLineOf, which reads a single line, against a slower reference that hydrates the
 * whole order and walks its lines. A case reshapes a five-line order, which is stored and then
 * read both ways. The expected found flag is checked as well, because two empty answers would also
 * agree with each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/database_sqlite/daos/order_line_reads.h"
#include "core/database_sqlite/sql.h"
#include "order_test_support.h"

using namespace marvo;
using marvo::test::fullOrder;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// What the whole order read back says: its last line holding one of the products.
std::optional<OrderLineGlance> lastLineOfWholeOrder(TempDatabase& t, const QString& id, const QSet<QString>& products) {
    const auto found = runSync(t.db->read([id](Sql& sql) { return OrderDao::hydrateIds(sql, {id}); }));
    // An order that is not stored, has no detail or has no line list gives the same answer as one
    // without a matching line.
    if (found.empty() || !found.front().orderDetail || !found.front().orderDetail->orderItems) return std::nullopt;
    std::optional<OrderLineGlance> last;
    for (const auto& line : *found.front().orderDetail->orderItems) {
        // Later matches overwrite earlier ones, so the last in hydrated order wins. A line without
        // a product id can never match.
        if (!line.productId || !products.contains(*line.productId)) continue;
        last = OrderLineGlance{line.productId,           line.measurementValue, line.price, line.freePrice,
                               line.product.has_value(), line.product ? line.product->isMarked : std::nullopt};
    }
    return last;
}

// Dereferences the detail and the line list unchecked, so it must not be called once the detail
// has been reset.
std::vector<OrderItemRecord>& lines(OrderSnapshot& o) { return *o.orderDetail->orderItems; }

// The one-line read agrees with the last matching line of the whole order read back.
TEST(OrderLineReads, theLastLineOfTheProductsIsTheOneTheWholeOrderEndsWith) {
    struct Case {
        const char* name;
        std::function<void(OrderSnapshot&)> shape;  // applied to a stored order of five lines PR0..PR4
        QSet<QString> products;
        bool found;
    };
    const Case cases[] = {
        {"one line of the product", [](OrderSnapshot&) {}, {QStringLiteral("PR2")}, true},
        {"no line of the product", [](OrderSnapshot&) {}, {QStringLiteral("PR9")}, false},
        {"two lines of the product: the later one",
         [](OrderSnapshot& o) {
             lines(o)[3].productId = QStringLiteral("PR1");
             lines(o)[3].measurementValue = 4.0;
             lines(o)[3].price = 70.0;
             lines(o)[3].freePrice = true;
         },
         {QStringLiteral("PR1")}, true},
        {"lines of two of the products: the later one", [](OrderSnapshot&) {},
         {QStringLiteral("PR3"), QStringLiteral("PR0")}, true},
        {"a line without a product copy",
         [](OrderSnapshot& o) {
             // The product id stays on the line, so it must still match without its copy.
             lines(o)[2].product.reset();
             lines(o)[2].measurementValue = 2.5;
         },
         {QStringLiteral("PR2")}, true},
        {"an unmarked product copy",
         [](OrderSnapshot& o) { lines(o)[2].product->isMarked = false; }, {QStringLiteral("PR2")}, true},
        {"lines stored in another order", [](OrderSnapshot& o) { std::reverse(lines(o).begin(), lines(o).end()); },
         {QStringLiteral("PR0"), QStringLiteral("PR4")}, true},
        {"an order without a detail", [](OrderSnapshot& o) { o.orderDetail.reset(); }, {QStringLiteral("PR2")}, false},
    };
    TempDatabase t;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the orders get their own ids, G1 to G8. Earlier orders
        // stay stored: G8 has no detail, and its search for PR2 must not pick up a line of another
        // order.
        OrderSnapshot order = fullOrder(QStringLiteral("G%1").arg(++n), 5);
        c.shape(order);
        runSync(t.db->write(OrderDao::allTables(), [order](Sql& sql) { OrderDao::putAll(sql, {order}); }));
        const QString id = *order.id;
        const auto read = runSync(t.db->read([id, products = c.products](Sql& sql) { return lastOrderLineOf(sql, id, products); }));
        EXPECT_EQ(read.has_value(), c.found);
        EXPECT_EQ(read, lastLineOfWholeOrder(t, id, c.products));
    }
    // PR0 exists in the orders stored above, so an empty result here is down to the unknown order
    // id.
    const auto missing = runSync(t.db->read([](Sql& sql) {
        return lastOrderLineOf(sql, QStringLiteral("not stored"), {QStringLiteral("PR0")});
    }));
    EXPECT_FALSE(missing.has_value());
}

}  // namespace
