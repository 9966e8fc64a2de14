/*
 * Tests how one page of a goods-receipt draft is put together from the product catalogue and the
 * document's own lines. Without lineInImportId, a query lists catalogue products and attaches this
 * document's lines; with it, the query lists the lines and attaches their products. In both modes
 * the page also carries the unpaged total and a catalogue count. The fixture stores a small set of
 * products and lines chosen to tell the cases apart, and the last test checks that a watched page
 * is read again when its tables change.
 */
#include <gtest/gtest.h>

#include "outbound_test_support.h"
#include "products/product_fixtures.h"

using namespace marvo;
using namespace marvo::test;
using Line = ProductImportItemTableData;

namespace {

// "id" of a row's line (or of its product when it has no line), with "-" for a missing product
// and "+0" for a line of quantity 0, so one string shows what a row holds.
QString rowText(const ProductImportDraftRow& r) {
    // Examples: "p1" for a line with its product, "p2+0" for a quantity of 0, "ghost-" for a line
    // whose product is not stored and "p5(no line)" for a product without a line.
    QString s = r.line ? r.line->productId : r.product ? r.product->product().id + QStringLiteral("(no line)") : QString();
    if (r.line && r.line->measurementValue == 0.0) s += QStringLiteral("+0");
    if (!r.product) s += u'-';
    return s;
}

std::vector<QString> rowTexts(const ProductImportDraftPage& page) {
    std::vector<QString> out;
    for (const auto& r : page.rows) out.push_back(rowText(r));
    return out;
}

// The creation date fixes the newest-first order, and the single stock entry in one shop gives the
// stock filter something to select by.
ProductSnapshot catalogueProduct(const QString& id, const QString& name, const QString& createdAt, const QString& shop) {
    ProductTableData p = productRow(id, name);
    p.createdAt = createdAt;
    return ProductSnapshot(p, {}, {stock(shop, 1)});
}

// Replaces the "Name p1" style of text that line() fills in, so that the copied name can match the
// product's name or differ from it on purpose.
ProductImportItemTableCompanion named(ProductImportItemTableCompanion l, const QString& name) {
    l.set(&Line::productName, name);
    return l;
}

// Setting lineInImportId is what switches a query to the lines view.
ProductCatalogQuery linesOf(const QString& search = {}, std::optional<ProductPriceRange> supply = std::nullopt) {
    ProductCatalogQuery q;
    q.lineInImportId = QStringLiteral("d");
    q.search = search;
    q.lineSupplyPrice = supply;
    return q;
}

// Four visible products (newest first: p1, p2, p3, p5) and an archived one; draft "d" holds lines
// for p1, p2 (quantity 0), p3 (a name with "%" and "_") and a product that is not stored; another
// document holds a line for p5.
class DraftPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Its name contains "a", so it would show up in the search for "a" below if archived
        // products were not left out.
        ProductTableData archived = productRow("p4", "Apple old");
        archived.isArchived = true;
        putProducts(*t.db, {catalogueProduct("p1", "Apple", "2024-01-04", "s1"),
                            catalogueProduct("p2", "Banana", "2024-01-03", "s1"),
                            catalogueProduct("p3", "Cherry", "2024-01-02", "s1"),
                            catalogueProduct("p5", "Date", "2024-01-01", "s2"), ProductSnapshot(archived)});
        auto& dao = imports();
        runSync(dao.createDraft(header("d")));
        runSync(dao.createDraft(header("other")));
        // The supply prices decide the range cases: 10 for p1, 5 for p2, 20 for p3 and none for
        // "ghost". p1 and "ghost" share the copied name "Apple", so their order has to come from
        // the product id.
        for (const auto& l : {named(line("d", "p1", 2, 10.0), "Apple"), named(line("d", "p2", 0, 5.0), "Banana"),
                              named(line("d", "p3", 3, 20.0), "50%_off"), named(line("d", "ghost", 1), "Apple"),
                              named(line("other", "p5", 4, 1.0), "Date")})
            runSync(dao.putLine(std::nullopt, l, at(1)));
    }
    ProductImportDao& imports() { return t.db->dao<ProductImportDao>(); }
    // The document is "d" in every call; only the query decides between catalogue and lines.
    ProductImportDraftPage page(const ProductCatalogQuery& q) { return runSync(imports().readDraftPage("d", q)); }
    TempDatabase t;
};

}  // namespace

TEST_F(DraftPage, catalogueModeListsTheQuerysProductsWithThisDocumentsLines) {
    struct Case {
        const char* what;
        ProductCatalogQuery query;
        std::vector<QString> rows;
        qint64 total;
    };
    // Of p1, p2, p3 and p5, skipping one and taking two gives p2 and p3, while the total stays 4.
    ProductCatalogQuery paged;
    paged.limit = 2;
    paged.offset = 1;
    ProductCatalogQuery byName;
    // Apple, Banana and Date contain an "a" and Cherry does not, which leaves three rows in
    // ascending order of name.
    byName.search = "a";
    byName.order = ProductCatalogOrder::name;
    byName.descending = false;
    // No line is priced between 100 and 200, so applying this range here would empty the list.
    byName.lineSupplyPrice = ProductPriceRange{100.0, 200.0};  // read only by the lines view
    const Case cases[] = {
        {"every product, another document's line not attached", {}, {"p1", "p2+0", "p3", "p5(no line)"}, 4},
        {"the query's paging, totals unpaged", paged, {"p2+0", "p3"}, 4},
        {"the query's search and order", byName, {"p1", "p2+0", "p5(no line)"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = page(c.query);
        EXPECT_EQ(rowTexts(r), c.rows);
        EXPECT_EQ(r.total, c.total);
        EXPECT_EQ(r.catalogueTotal, c.total);
    }
    const auto full = page({});
    ASSERT_EQ(full.rows.size(), 4u);
    EXPECT_EQ(full.rows[0].line->supplyPrice, 10.0);
    EXPECT_EQ(full.rows[0].product->product().name, QStringLiteral("Apple"));
}

TEST_F(DraftPage, linesModeListsPositiveLinesOfThisDocumentOnly) {
    struct Case {
        const char* what;
        ProductCatalogQuery query;
        std::vector<QString> rows;
        qint64 total;
        qint64 catalogueTotal;
    };
    // The optional holds an empty string rather than nothing. Being set is what selects the lines
    // view; the document itself comes from the id given to readDraftPage.
    ProductCatalogQuery emptyId = linesOf();
    emptyId.lineInImportId = QString();
    ProductCatalogQuery paged = linesOf();
    paged.limit = 1;
    paged.offset = 1;
    // Without a limit the offset has to be ignored, so all three lines are expected, not just the
    // last.
    ProductCatalogQuery offsetOnly = linesOf();
    offsetOnly.offset = 2;
    ProductCatalogQuery otherFields = linesOf();
    otherFields.stockShopIds = {"s2"};  // narrows the catalogue count, not the lines
    // "50%_off" sorts before "Apple", which gives the order p3, ghost, p1. The last number counts
    // catalogue products and can differ from the lines: "  APP " finds two lines but is expected
    // to count no product, and "banana" counts one product while its quantity-0 line stays hidden.
    // Both price bounds are inclusive, since 10 to 10 finds p1, and a line without a price fails
    // as soon as either bound is set.
    const Case cases[] = {
        {"ordered by name then id, quantity 0 left out, unknown product kept", linesOf(), {"p3", "ghost-", "p1"}, 3, 4},
        {"an empty document id still means lines", emptyId, {"p3", "ghost-", "p1"}, 3, 4},
        {"search trimmed and lower-cased", linesOf("  APP "), {"ghost-", "p1"}, 2, 0},
        {"search over the copied SKU", linesOf("sku-p3"), {"p3"}, 1, 0},
        {"'%' matches only itself", linesOf("%"), {"p3"}, 1, 0},
        {"'_' matches only itself", linesOf("_"), {"p3"}, 1, 0},
        {"a hidden quantity-0 line is not found", linesOf("banana"), {}, 0, 1},
        {"supply from, no price fails", linesOf({}, ProductPriceRange{10.0, std::nullopt}), {"p3", "p1"}, 2, 4},
        {"supply to, no price fails", linesOf({}, ProductPriceRange{std::nullopt, 15.0}), {"p1"}, 1, 4},
        {"both supply bounds", linesOf({}, ProductPriceRange{10.0, 10.0}), {"p1"}, 1, 4},
        {"limit and offset", paged, {"ghost-"}, 3, 4},
        {"offset ignored without a limit", offsetOnly, {"p3", "ghost-", "p1"}, 3, 4},
        {"other catalogue fields filter only the catalogue count", otherFields, {"p3", "ghost-", "p1"}, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = page(c.query);
        EXPECT_EQ(rowTexts(r), c.rows);
        EXPECT_EQ(r.total, c.total);
        EXPECT_EQ(r.catalogueTotal, c.catalogueTotal);
    }
    const auto first = page(linesOf("cherry"));  // the line's copied name decides, not the product's
    EXPECT_TRUE(first.rows.empty());
    const auto all = page(linesOf());
    ASSERT_EQ(all.rows.size(), 3u);
    // The row shows both names side by side: the product's current "Cherry" and the name copied
    // into the line, which is the one that was sorted and searched.
    EXPECT_EQ(all.rows[0].product->product().name, QStringLiteral("Cherry"));
    EXPECT_EQ(all.rows[0].line->productName, QStringLiteral("50%_off"));
}

TEST_F(DraftPage, watchReReadsAfterHeaderLineAndCatalogueChanges) {
    ProductCatalogQuery q = linesOf();
    // Limits the catalogue count to stock in s1, which leaves p5 out and makes the count 3, so a
    // stock change can be seen later.
    q.stockShopIds = {"s1"};
    std::vector<ProductImportDraftPage> seen;
    auto stream = imports().watchDraftPage("d", q);
    auto sub = stream.listen([&](const ProductImportDraftPage& p) { seen.push_back(p); });
    // The first page arrives without any change being made.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back().total, 3);
    EXPECT_EQ(seen.back().catalogueTotal, 3);

    // Renaming the header alters neither count, so the test can only wait for another page to
    // arrive.
    ASSERT_TRUE(runSync(imports().updateHeader("d", QStringLiteral("Renamed"), QStringLiteral("shop-1"), at(2))));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));

    // p2's line goes from 0 to 1 and so becomes visible, raising the total from 3 to 4. The wait
    // accepts more than one new page, because only the last one's total matters.
    ASSERT_TRUE(runSync(imports().addToLine(named(line("d", "p2", 1), "Banana"), at(3))));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 3 && seen.back().total == 4; }));

    // Only the stock table is announced: moving p5's stock into s1 adds it to the catalogue count.
    const auto before = seen.size();
    runSync(t.db->write(TableNames("product_shop_stocks"), [](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE product_shop_stocks SET shop_id = 's1' WHERE product_id = 'p5'"));
    }));
    // The size check makes sure that the count of 4 comes from a page read after the stock change.
    ASSERT_TRUE(waitUntil([&] { return seen.size() > before && seen.back().catalogueTotal == 4; }));
}
