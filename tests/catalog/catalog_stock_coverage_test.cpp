// The stock-row counts the catalogue reads to leave out shop conditions that narrow nothing: kept
// exact through every kind of write, and the pages the same with or without them.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "features/catalog/data/catalog_stock_coverage.h"

namespace marvo::test::catalog_stock_coverage_test {
namespace {

using Counts = catalog_stock_coverage::Counts;

// When the read yields no counts this gives empty ones, zero products and no shops. That differs
// from countedRows as soon as a product is stored, so missing counts fail the comparison, except
// in a database that holds no rows.
Counts storedCounts(MarvoSqliteDatabase& db) {
    return runSync(db.read([](Sql& sql) { return catalog_stock_coverage::read(sql).value_or(Counts{}); }));
}

// The counts as the rows are now.
Counts countedRows(MarvoSqliteDatabase& db) {
    // Counts straight from the tables and never from the kept numbers, so a mistake in the upkeep
    // cannot show on both sides of a comparison.
    return runSync(db.read([](Sql& sql) {
        Counts counts;
        counts.products = std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) from products")));
        // Rows without a shop are left out, as they belong to no shop's count. A shop with no rows
        // gets no entry at all here, rather than an entry of 0.
        Query q = sql.query(QStringLiteral(
            "select shop_id, count(*) from product_shop_stocks where shop_id is not null group by shop_id"));
        while (q.next()) counts.stockRowsByShop.insert(sqlValueText(q.value(0)), std::get<qint64>(q.value(1)));
        return counts;
    }));
}

// An absent shop and a shop at 0 are the same thing here: counts kept by adding and subtracting
// may end with s3 at 0, where the grouped select has no s3.
bool sameCounts(const Counts& kept, const Counts& rows) {
    if (kept.products != rows.products) return false;
    for (auto it = kept.stockRowsByShop.cbegin(); it != kept.stockRowsByShop.cend(); ++it)
        if (it.value() != rows.stockRowsByShop.value(it.key(), 0)) return false;
    // The second pass finds shops that only the rows have. With nothing kept and rows of s1: 2,
    // the first loop has nothing to walk and only this one returns false.
    for (auto it = rows.stockRowsByShop.cbegin(); it != rows.stockRowsByShop.cend(); ++it)
        if (it.value() != kept.stockRowsByShop.value(it.key(), 0)) return false;
    return true;
}

// Text for a failed comparison, such as "products 3, s1: 2". A shop kept at 0 is printed too,
// although sameCounts does not hold it against the counts.
QString describe(const Counts& c) {
    QStringList parts{QStringLiteral("products %1").arg(c.products)};
    for (auto it = c.stockRowsByShop.cbegin(); it != c.stockRowsByShop.cend(); ++it)
        parts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral(", "));
}

TEST(CatalogStockCoverage, theCountsFollowEveryKindOfWrite) {
    CatalogFixture f;
    runSync(f.repo.getProducts({}));  // the first read makes the counts from the stored rows
    // Stops the test when the starting counts are wrong, since each later case builds on them.
    ASSERT_TRUE(sameCounts(storedCounts(*f.t.db), countedRows(*f.t.db))) << describe(storedCounts(*f.t.db)).toStdString();
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    // The cases share one database and run in this order, each starting from the rows the last one
    // left. The whole replacement needs the n1 of the case before it, and the upsert needs the g2
    // row in s1 that the replacement of a stock row leaves. Moving or removing a case can change
    // what a later one tests.
    const std::vector<Case> cases{
        {"the store's own write of a changed product with a shop less and a new one",
         [&] { putProducts(*f.t.db, {catalogProduct("g1", "Apple", "2024-01-05", {{"s2", 1, 1, 0, 0}, {"s3", 2, 2, 0, 0}})}); }},
        {"a new product in two shops",
         [&] { putProducts(*f.t.db, {catalogProduct("n1", "New", "2024-02-01", {{"s1", 1, 1, 0, 0}, {"s2", 1, 1, 0, 0}})}); }},
        {"a product replaced whole (its stock rows go with it)",
         [&] {
             // The product count must end where it was, while s1 and s2 each lose n1's row. SQLite
             // fires delete triggers for a row removed by a replace only when recursive triggers
             // are on; with insert triggers alone, n1 would be counted twice.
             change(*f.t.db, "products",
                    QStringLiteral("insert or replace into products select * from products where id = 'n1'"));
         }},
        {"a stock row replaced",
         [&] {
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("insert or replace into product_shop_stocks (product_id, shop_id, total_measurement_value)"
                                   " values ('g2', 's1', 4)"));
         }},
        {"a stock row written over by an upsert, and a new one the same way",
         [&] {
             // The g2 row in s1 is already there, so it takes the update path and must not add to
             // s1, even though the statement is an insert.
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("insert into product_shop_stocks (product_id, shop_id, total_measurement_value)"
                                   " values ('g2', 's1', 5), ('g2', 's2', 1) on conflict (product_id, shop_id)"
                                   " do update set total_measurement_value = excluded.total_measurement_value"));
         }},
        {"a stock row moved to another shop",
         [&] {
             // No row is added or removed, so insert and delete triggers see nothing: the change
             // of shop_id itself has to take one from s2 and give one to s1.
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("update product_shop_stocks set shop_id = 's1' where product_id = 'g3' and shop_id = 's2'"));
         }},
        {"a stock row of no shop", [&] {
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("insert into product_shop_stocks (product_id, shop_id) values ('g3', null)"));
         }},
        {"a product deleted with its rows",
         [&] { change(*f.t.db, "products", QStringLiteral("delete from products where id = 'g1'")); }},
        {"every product deleted", [&] { change(*f.t.db, "products", QStringLiteral("delete from products")); }},
    };
    // A mismatch is recorded and the loop goes on, so one wrong case can make those after it fail
    // as well; the first one reported is the one to look at.
    for (const auto& c : cases) {
        c.write();
        const Counts kept = storedCounts(*f.t.db);
        const Counts rows = countedRows(*f.t.db);
        EXPECT_TRUE(sameCounts(kept, rows)) << c.what << ": kept " << describe(kept).toStdString() << ", rows "
                                            << describe(rows).toStdString();
    }
    // A trigger gone (its table made again, say) while rows were written: the next read counts afresh.
    change(*f.t.db, "products", QStringLiteral("drop trigger catalog_row_counts_product_after_insert"));
    // The case before left no products, so without the insert trigger the kept number would stay
    // at 0 while the table holds n2. Only a fresh count by the read that follows brings it to 1.
    putProducts(*f.t.db, {catalogProduct("n2", "Newer", "2024-02-02", {{"s1", 1, 1, 0, 0}})});
    runSync(f.repo.getProducts({}));
    EXPECT_TRUE(sameCounts(storedCounts(*f.t.db), countedRows(*f.t.db))) << describe(storedCounts(*f.t.db)).toStdString();
}

// While the till's shop stocks every product the page comes from the sale index; once a product
// has no stock row there the condition is back and that product is no longer listed.
TEST(CatalogStockCoverage, aShopThatStocksEveryProductNarrowsNothingUntilOneLacksIt) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
    std::vector<ProductSnapshot> products;
    // Ids run from p00 to p11 and the names repeat every four, three products to each name. The s1
    // row of p00 holds zeros and must still count, because coverage is about rows being there and
    // not about amounts.
    for (int i = 0; i < 12; ++i)
        products.push_back(catalogProduct(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("Milk %1").arg(i % 4), QStringLiteral("2024-01-%1").arg(i + 10),
                                          {{"s1", double(i), double(i), 0, 0}, {"s2", 1, 1, 0, 0}}));
    putProducts(*t.db, products);
    auto& search = t.db->dao<ProductSearchDao>();
    runSync(search.prepareSaleSearch());
    // An index that is not ready could not answer, and the check of its answers below would then
    // say nothing about the counts.
    ASSERT_TRUE(search.saleIndex()->ready());
    CatalogRepositoryImpl repo{*t.db, search, t.db->dao<ShopDao>(), [] { return std::optional<QString>(QStringLiteral("s1")); }};
    CatalogSearchFilter byName;
    byName.sort = {CatalogSortColumn::name, SortDirection::desc};
    byName.limit = 5;
    byName.page = 2;
    // Only growth past this number is checked, so answers given earlier do not matter.
    const qint64 before = search.saleIndex()->stats().catalogueAnswers;
    const CatalogPageResult page = runSync(repo.getProducts(byName));
    EXPECT_GT(search.saleIndex()->stats().catalogueAnswers, before) << "the index answered";
    EXPECT_EQ(page.count, 12);
    // Names "Milk 3" (p03, p07, p11), "Milk 2" (p02, p06, p10), ...: the second page of five.
    EXPECT_EQ(idsOf(page), (std::vector<QString>{"p10", "p01", "p05", "p09", "p00"}));

    // Takes p05 out of s1 only; the product and its s2 row stay. That leaves 12 products against
    // 11 rows in s1, so the shop no longer covers them all.
    change(*t.db, "product_shop_stocks", QStringLiteral("delete from product_shop_stocks where product_id = 'p05' and shop_id = 's1'"));
    // The page still starts after five rows, so with p05 gone the later ids move up one and p04
    // comes in at the end.
    const CatalogPageResult narrowed = runSync(repo.getProducts(byName));
    EXPECT_EQ(narrowed.count, 11);
    EXPECT_EQ(idsOf(narrowed), (std::vector<QString>{"p10", "p01", "p09", "p00", "p04"}));
    // The totals count what the till's shop lists.
    EXPECT_EQ(runSync(repo.getStatistics(byName)).totalCount, 11);
}


// The counts made beside the till's writes (the triggers in place first, the rows counted in one
// view on the second connection, what the triggers counted of the writes that view holds taken
// off): a write landing before that view or after it is counted once.
TEST(CatalogStockCoverage, countsMadeBesideTheWritesCountEachWriteOnce) {
    // The write takes the database as an argument because each run below makes its own, unlike the
    // cases of the first test.
    struct Case {
        const char* what;
        std::function<void(MarvoSqliteDatabase&)> write;
    };
    const std::vector<Case> cases{
        {"a new product in two shops",
         [](MarvoSqliteDatabase& db) {
             putProducts(db, {catalogProduct("n1", "New", "2024-02-01", {{"s1", 1, 1, 0, 0}, {"s2", 1, 1, 0, 0}})});
         }},
        {"the only stock row of a shop deleted",
         [](MarvoSqliteDatabase& db) { change(db, "product_shop_stocks", QStringLiteral("delete from product_shop_stocks where shop_id = 's9'")); }},
        {"a product replaced whole",
         [](MarvoSqliteDatabase& db) {
             change(db, "products", QStringLiteral("insert or replace into products select * from products where id = 'g1'"));
         }},
        {"a stock row moved to another shop",
         [](MarvoSqliteDatabase& db) {
             change(db, "product_shop_stocks",
                    QStringLiteral("update product_shop_stocks set shop_id = 's3' where product_id = 'g3' and shop_id = 's2'"));
         }},
        {"a product deleted with its rows",
         [](MarvoSqliteDatabase& db) { change(db, "products", QStringLiteral("delete from products where id = 'g1'")); }},
    };
    for (const auto& c : cases) {
        // Say 3 products are stored and the write adds one. Before the view, the view holds 4 and
        // the triggers counted 1, so 3 is the base and 3 + 1 = 4. After it, the view holds 3 with
        // nothing to take off, and the trigger's 1 again makes 4.
        for (const bool beforeTheView : {true, false}) {
            CatalogFixture f;
            MarvoSqliteDatabase& db = *f.t.db;
            // The mark is handed on to countFrom, so this step has to come before the view and
            // before either write.
            const std::optional<qint64> mark = runSync(db.read([](Sql& sql) { return catalog_stock_coverage::begin(sql); }));
            ASSERT_TRUE(mark.has_value());
            // Until finish has run there must be nothing to read, or a page could rely on counts
            // still being made.
            EXPECT_FALSE(runSync(db.read([](Sql& sql) { return catalog_stock_coverage::read(sql).has_value(); })));
            if (beforeTheView) c.write(db);
            // runSync waits for the counting to end, so a write made below cannot be part of what
            // this view saw.
            const auto counting =
                runSync(db.readAside([mark](Sql& sql) { return catalog_stock_coverage::countFrom(sql, *mark); }));
            ASSERT_TRUE(counting.has_value());
            if (!beforeTheView) c.write(db);
            runSync(db.read([counting](Sql& sql) { catalog_stock_coverage::finish(sql, *counting); }));
            const Counts kept = storedCounts(db);
            const Counts rows = countedRows(db);
            EXPECT_TRUE(sameCounts(kept, rows)) << c.what << (beforeTheView ? " before" : " after") << " the view: kept "
                                                << describe(kept).toStdString() << ", rows " << describe(rows).toStdString();
            // A later write is counted by the triggers alone.
            putProducts(db, {catalogProduct("n2", "Newer", "2024-02-02", {{"s1", 1, 1, 0, 0}})});
            // Shows that the finished counts keep moving: n2 must add one product and one row in
            // s1, with no new count of the tables.
            EXPECT_TRUE(sameCounts(storedCounts(db), countedRows(db))) << c.what;
        }
    }
}

}  // namespace
}  // namespace marvo::test::catalog_stock_coverage_test
