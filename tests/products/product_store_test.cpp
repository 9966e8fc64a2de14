/*
 * Writes products into a temporary database and reads them back through ProductDao, checking what
 * the store keeps, recomputes, drops or refuses. Each test opens its own TempDatabase, so ids such
 * as p1 can be reused between tests. Rows go in through putProducts or dao.addUpdate and come back
 * as snapshots from the DAO's lookups, which runSync carries to their end before the next line.
 * Raw SQL serves where a snapshot cannot show the state, such as child rows left behind by a
 * deleted product.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/db_exception.h"
#include "core/record/json_codec.h"
#include "product_fixtures.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A snapshot with every list filled, child rows in the order they will be stored (and with the
// other product ids and stale lower-case copies that the writer must replace).
ProductSnapshot fullSnapshot() {
    // The mixed-case Cyrillic name and the Latin barcode give the writer two alphabets to
    // lower-case. The lower-case fields and isVisible are not filled in here: the first test
    // expects the store to work them out.
    ProductTableData p = productRow("p1", "Молоко Простоквашино", "ABC-1");
    p.serverConfirmedAtMs = 1700;
    p.baseName = "Молоко";
    p.sku = "SKU-7";
    p.isArchived = false;
    p.measurementUnitPrecision = "0.000";
    p.measurementUnitIsDefault = true;
    p.scaleCode = 42;
    p.isScalable = true;
    p.createdAt = "2024-01-02T03:04:05Z";
    p.localRevision = 3;
    p.outboundProfitMargin = 12.5;
    // The currency price below names the same shop s1. A currency price whose shop has no price
    // row is dropped on writing, so changing only one of the two shops would lose a row and fail
    // the comparison.
    ProductShopPriceTableData price{"x", "s1", 100.0, "UZS", "USD"};
    ProductCurrencyPriceTableData currency{"x", "s1", "USD", 8.0};
    ProductPromoTableData promo{"x", "s1", "promo1", "ext", "Sale", 10.0, "percent"};
    ProductPromoShopTableData promoShop{"x", "s1", "promo1", "s3"};
    ProductCategoryLinkTableData link;
    link.productId = "x";
    link.categoryId = "c1";
    link.name = "Dairy";
    link.isOpen = true;
    link.deletedAt = 0;
    ProductSupplierStockTableData supplierStock{"x", "sup1", "s1", 5.0, 1.0, 2.0, 3.0, 4.0};
    // The lists are passed by position, so a new list in the constructor shifts the ones after it.
    // The category parent ids name c1, the category linked just before them, because parent ids of
    // an unlinked category are not stored.
    return ProductSnapshot(p, {{"x", "4600", "stale"}, {"x", "AbC", "stale"}},
                           {stock("s1", 3), stock("s2", 0)}, {price}, {currency}, {promo}, {promoShop}, {link},
                           {{"x", "c1", "root"}, {"x", "c1", "mid"}}, {{"x", "sup1", "co", "Supplier"}},
                           {{"x", "f1", "Colour", "colour", "red", false}}, {{"x", "component", 0.25, "img"}},
                           {{"x", "a1", "attr", "Size", "v1", 1, "XL"}}, {supplierStock});
}

}  // namespace

// The expected rows are made from the written snapshot itself, with only the product id replaced.
// Any other column that is lost or altered on the way through the database therefore fails the
// comparison of its list.
TEST(ProductStore, snapshotWithEveryListReadsBackEqualUnderItsOwnId) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    const ProductSnapshot written = fullSnapshot();
    putProducts(*t.db, {written});
    const auto read = runSync(dao.find("p1"));
    ASSERT_TRUE(read.has_value());

    // What the store holds: the normalised row and every child row under the product's own id.
    EXPECT_EQ(read->product(), ProductDao::normalised(written.product()));
    // SQLite's built-in lower() folds only ASCII unless it is extended, so it would leave the
    // capital М and П of this name as they are. The lower-case copy has to come from Unicode-aware
    // folding.
    EXPECT_EQ(read->product().nameLower, QString("молоко простоквашино"));
    EXPECT_EQ(read->product().barcodeLower, QString("abc-1"));
    EXPECT_TRUE(read->product().isVisible);
    // The code itself keeps its case and its place. Only the copy beside it is folded: AbC stays
    // AbC while its stale copy becomes abc.
    EXPECT_EQ(read->additionalBarcodes(), (std::vector<QString>{"4600", "AbC"}));
    EXPECT_EQ(read->barcodes()[1].barcodeLower, "abc");
    // Takes the rows by value, so the written snapshot stays untouched for the later comparisons.
    // The member pointer is a parameter because the owner's id is not called productId in every
    // child table.
    const auto rekeyed = [](auto rows, auto member) {
        for (auto& r : rows) r.*member = "p1";
        return rows;
    };
    EXPECT_EQ(read->shopStocks(), rekeyed(written.shopStocks(), &ProductShopStockTableData::productId));
    EXPECT_EQ(read->shopPrices(), rekeyed(written.shopPrices(), &ProductShopPriceTableData::productId));
    EXPECT_EQ(read->currencyPrices(), rekeyed(written.currencyPrices(), &ProductCurrencyPriceTableData::productId));
    EXPECT_EQ(read->promos(), rekeyed(written.promos(), &ProductPromoTableData::productId));
    EXPECT_EQ(read->promoShops(), rekeyed(written.promoShops(), &ProductPromoShopTableData::productId));
    EXPECT_EQ(read->categories(), rekeyed(written.categories(), &ProductCategoryLinkTableData::productId));
    EXPECT_EQ(read->categoryParentIds(), rekeyed(written.categoryParentIds(), &ProductCategoryParentIdTableData::productId));
    EXPECT_EQ(read->suppliers(), rekeyed(written.suppliers(), &ProductSupplierTableData::productId));
    EXPECT_EQ(read->customFields(), rekeyed(written.customFields(), &ProductCustomFieldTableData::productId));
    // A set's rows belong to the product through kitId, so that is the field the store replaces.
    // The component's own id must come back as it was written.
    EXPECT_EQ(read->setProducts(), rekeyed(written.setProducts(), &ProductSetProductTableData::kitId));
    EXPECT_EQ(read->productAttributes(), rekeyed(written.productAttributes(), &ProductAttributeTableData::productId));
    EXPECT_EQ(read->productSupplierStock(), rekeyed(written.productSupplierStock(), &ProductSupplierStockTableData::productId));

    // Written again as read, it reads back identical: the round trip is a fixed point.
    putProducts(*t.db, {*read});
    // Compares the whole optional, so a product that vanished in the second write fails as well.
    // Normalising a row that is already normalised must change nothing.
    EXPECT_EQ(runSync(dao.find("p1")), read);
    // The precision stays text: read as a number, 0.000 would lose the three decimals it stands
    // for.
    EXPECT_EQ(read->measurementUnit()->precision, QString("0.000"));
    // Counts the keys of the row's JSON, so adding or removing a serialised field means changing
    // this number on purpose.
    EXPECT_EQ(toJson(read->product()).size(), 60u);
    EXPECT_TRUE(toJson(read->product()).contains("localRevision"));
    EXPECT_FALSE(toJson(read->product()).contains("outboundRevision"));
}

// Child rows read back in the order they were written, not in their keys' order, whether one
// product is read or many at once (a page's stored versions).
TEST(ProductStore, childListsReadBackInTheirWrittenOrderNotTheirKeys) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    // Builds a product whose stocks and prices follow one shop order, so a single expected list
    // serves both. The barcodes keep the order of the codes given.
    const auto withLists = [](const QString& id, std::vector<QString> codes, std::vector<QString> shops) {
        std::vector<ProductBarcodeTableData> barcodes;
        for (const auto& c : codes) barcodes.push_back(extraBarcode(c));
        std::vector<ProductShopStockTableData> stocks;
        std::vector<ProductShopPriceTableData> prices;
        for (const auto& s : shops) {
            stocks.push_back(stock(s, 1));
            prices.push_back(ProductShopPriceTableData{"x", s, 10.0, "UZS", std::nullopt});
        }
        return ProductSnapshot(productRow(id, "Молоко " + id, "460" + id), barcodes, stocks, prices);
    };
    // The orders are picked so that sorting cannot produce them: s3, s1, s2 is neither ascending
    // nor descending, and z9 comes before a1. Both products have a row for s2, so rows mixed up
    // between products would show too.
    putProducts(*t.db, {withLists("p1", {"z9", "a1"}, {"s3", "s1", "s2"}), withLists("p2", {"m5", "b0"}, {"s2"})});
    const std::vector<QString> codes{"z9", "a1"};
    const std::vector<QString> shops{"s3", "s1", "s2"};
    const auto shopsOf = [](const auto& rows) {
        std::vector<QString> out;
        // shopId is optional. Dereferencing it is valid because withLists gives every row a shop.
        for (const auto& r : rows) out.push_back(*r.shopId);
        return out;
    };
    const auto one = runSync(dao.find("p1"));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->additionalBarcodes(), codes);
    EXPECT_EQ(shopsOf(one->shopStocks()), shops);
    EXPECT_EQ(shopsOf(one->shopPrices()), shops);
    // Asks for p2 first, so p1 is expected at index 1: the answer follows the request, not the ids
    // or the order of writing.
    const auto many = runSync(dao.getAll({"p2", "p1"}));
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[1].additionalBarcodes(), codes);
    EXPECT_EQ(shopsOf(many[1].shopStocks()), shops);
    EXPECT_EQ(shopsOf(many[1].shopPrices()), shops);
    EXPECT_EQ(many[0].additionalBarcodes(), (std::vector<QString>{"m5", "b0"}));
}

// Feeds the writer repeated keys and orphans in one snapshot. The write has to succeed with the
// surplus rows left out, rather than fail on a key.
TEST(ProductStore, writerKeepsOneRowPerKeyAndDropsRowsWithoutTheirParent) {
    TempDatabase t;
    ProductShopPriceTableData price{"p", "s1", 1.0};
    ProductSnapshot s(productRow("p"), {extraBarcode("X"), extraBarcode("X"), extraBarcode("x")},
                      {stock("s1", 1), stock("s1", 2)}, {price},
                      {{"p", "s1", "USD"}, {"p", "s9", "USD"}},  // s9 has no shop price
                      {}, {}, {{"p", "c1"}}, {{"p", "c1", "a"}, {"p", "c1", "a"}, {"p", "c2", "b"}},  // c2 not linked
                      {}, {}, {}, {},
                      {{"p", std::nullopt, std::nullopt}, {"p", std::nullopt, std::nullopt}});
    putProducts(*t.db, {s});
    const auto read = *runSync(t.db->dao<ProductDao>().find("p"));
    // Barcodes are compared with their case: the second X is a duplicate, while x is a code of its
    // own.
    EXPECT_EQ(read.additionalBarcodes(), (std::vector<QString>{"X", "x"}));
    ASSERT_EQ(read.shopStocks().size(), 1u);
    // Of two rows with one key the first stays: the stock of 1 is kept and the 2 is dropped. Whole
    // products repeated in one write go the other way, the later one winning.
    EXPECT_EQ(read.shopStocks()[0].totalActiveMeasurementValue, 1.0);
    EXPECT_EQ(read.currencyPrices().size(), 1u);
    // Three rows go in and one is left: the second c1/a repeats the first, and c2/b has no
    // category link to hang on.
    EXPECT_EQ(read.categoryParentIds().size(), 1u);
    EXPECT_EQ(read.productSupplierStock().size(), 2u);  // rows without a key are all kept
}

TEST(ProductStore, visibilityAndServerConfirmationFollowTheRules) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    // An unset flag counts as false, so a product is hidden only by an explicit true in either
    // field.
    struct Case {
        std::optional<bool> archived, deleted;
        bool visible;
    };
    for (const auto& c : {Case{std::nullopt, std::nullopt, true}, Case{true, std::nullopt, false},
                          Case{std::nullopt, true, false}, Case{false, false, true}}) {
        // Every case writes the same id, so from the second one on it updates a stored row. The
        // last case also shows that a hidden product becomes visible again.
        ProductTableData p = productRow("v");
        p.isArchived = c.archived;
        p.deleted = c.deleted;
        p.isVisible = !c.visible;  // whatever the caller puts there is recomputed
        putProducts(*t.db, {ProductSnapshot(p)});
        EXPECT_EQ(runSync(dao.find("v"))->product().isVisible, c.visible);
    }
    ProductTableData confirmed = productRow("c");
    confirmed.serverConfirmedAtMs = 5;
    putProducts(*t.db, {ProductSnapshot(confirmed)});
    // This write sets no confirmation time, and the stored 5 must survive it. Otherwise a plain
    // local edit would make a confirmed product look unconfirmed.
    putProducts(*t.db, {ProductSnapshot(productRow("c", "renamed"))});
    EXPECT_EQ(runSync(dao.find("c"))->product().serverConfirmedAtMs, 5);
    // A write that does bring a time replaces the stored one, here 5 by 9.
    confirmed.serverConfirmedAtMs = 9;
    putProducts(*t.db, {ProductSnapshot(confirmed)});
    EXPECT_EQ(runSync(dao.find("c"))->product().serverConfirmedAtMs, 9);

    // The same product twice in one write: the later one, in the first one's place.
    putProducts(*t.db, {ProductSnapshot(productRow("d", "first")), ProductSnapshot(productRow("d", "second"))});
    EXPECT_EQ(runSync(dao.find("d"))->name(), QString("second"));
}

TEST(ProductStore, failedAddUpdateLeavesTheStoredProductAsItWas) {
    // Logging has to be running before the failing write, because the test looks for the error's
    // text in the log afterwards.
    Log::init();
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    // The stored product has a barcode and the failing write has none. If the barcodes were
    // cleared and not restored, the read at the end would find an empty list.
    const ProductSnapshot stored(productRow("p", "old"), {extraBarcode("111")}, {stock("s1", 4)});
    putProducts(*t.db, {stored});
    // A write that fails half-way (after the product row, at the stock rows) must undo everything.
    runSync(t.db->write({}, [](Sql& sql) {
        // A changed row of the same key may be updated in place rather than inserted: refuse both.
        sql.execScript("CREATE TRIGGER refuse BEFORE INSERT ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'no'); END;"
                       "CREATE TRIGGER refuse_update BEFORE UPDATE ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'no'); END;");
    }));
    // RAISE(ABORT) undoes only the statement that hit the trigger and leaves the transaction open,
    // so the product row already changed to "new" comes back only if the whole write is rolled
    // back. The failure reaches the caller as false, not as an exception.
    EXPECT_FALSE(runSync(dao.addUpdate(ProductSnapshot(productRow("p", "new"), {}, {stock("s1", 1)}))));
    EXPECT_TRUE(logged("add update product error"));
    const auto read = runSync(dao.find("p"));
    EXPECT_EQ(read->name(), QString("old"));
    EXPECT_EQ(read->additionalBarcodes(), (std::vector<QString>{"111"}));
    EXPECT_EQ(read->shopStocks().size(), 1u);
}

TEST(ProductStore, deletingAndClearingTakeChildRowsAlong) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    std::vector<ProductSnapshot> many;
    for (int i = 0; i < 1203; ++i)
        many.emplace_back(productRow(QString("p%1").arg(i)), std::vector{extraBarcode(QString::number(i))});
    putProducts(*t.db, many);
    // The result counts products only: it is 1 although a barcode row goes as well.
    EXPECT_EQ(runSync(dao.deleteById("p0")), 1);
    EXPECT_EQ(t.scalar("SELECT count(*) FROM product_barcodes WHERE product_id = 'p0'"), SqlValue(qint64{0}));
    // After p0 is gone 1202 products remain, so this call removes 1200 of them and must leave p1
    // and p2 with one barcode each.
    runSync(dao.clearExcept({"p1", "p2"}));
    EXPECT_EQ(runSync(dao.getIds()), (QSet<QString>{"p1", "p2"}));
    EXPECT_EQ(t.scalar("SELECT count(*) FROM product_barcodes"), SqlValue(qint64{2}));
    // An empty set of ids to keep means that nothing is kept, not that there is nothing to do.
    runSync(dao.clearExcept({}));
    EXPECT_EQ(runSync(dao.count()), 0);
}

TEST(ProductStore, lookupsFindVisibleProductsOnly) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    // Shares its barcode with m once case is ignored, so its absence from the results below is due
    // to being archived and not to a different code.
    ProductTableData archived = productRow("z", "Archived", "code");
    archived.isArchived = true;
    ProductTableData scaleA = productRow("b", "B");
    scaleA.isScalable = true;
    scaleA.scaleCode = 7;
    scaleA.scalePlu = 30;
    // Differs from scaleA only in its id and is written after it. The lookup by scale code must
    // still pick "a", the smaller id, and not the first one written.
    ProductTableData scaleB = scaleA;
    scaleB.id = "a";
    // Has scale code 7 and an id that sorts before "a", but is not marked scalable. A lookup that
    // ignored isScalable would return this one.
    ProductTableData notScalable = productRow("0");
    notScalable.scaleCode = 7;
    archived.scalePlu = 99;
    putProducts(*t.db, {ProductSnapshot(productRow("m", "Main", "CODE"), {extraBarcode("code")}),
                        ProductSnapshot(productRow("n", "Other"), {extraBarcode("Code")}), ProductSnapshot(archived),
                        ProductSnapshot(scaleA), ProductSnapshot(scaleB), ProductSnapshot(notScalable)});
    const auto ids = [](const std::vector<ProductSnapshot>& list) {
        std::vector<QString> out;
        for (const auto& s : list) out.push_back(s.product().id);
        return out;
    };
    // Searches main barcodes only and ignores case: n has the code too, but just as an additional
    // one.
    EXPECT_EQ(ids(runSync(dao.barcodeSearch("cODE"))), (std::vector<QString>{"m"}));
    // m matches twice, by its main and by its additional barcode, and must still be listed once.
    EXPECT_EQ(ids(runSync(dao.anyBarcodeSearch("CODE"))), (std::vector<QString>{"m", "n"}));
    EXPECT_EQ(ids(runSync(dao.additionalBarcodesSearch("code"))), (std::vector<QString>{"m", "n"}));
    // A scanned text is only ever a value: SQL in it matches nothing.
    for (const char* code : {"' OR 1=1 --", "x') OR (1=1", "code' OR barcode_lower IS NOT NULL --"}) {
        EXPECT_TRUE(runSync(dao.barcodeSearch(code)).empty()) << code;
        EXPECT_TRUE(runSync(dao.anyBarcodeSearch(code)).empty()) << code;
        EXPECT_TRUE(runSync(dao.additionalBarcodesSearch(code)).empty()) << code;
    }
    EXPECT_EQ(runSync(dao.getByScaleCode(7))->product().id, "a");
    EXPECT_EQ(runSync(dao.getHighestScalePlu()), 99);  // deleted and archived products count
    // Four ids give three snapshots: the unknown one is skipped without an error, and n, asked for
    // twice, is returned twice.
    EXPECT_EQ(runSync(dao.getAll({"n", "missing", "m", "n"})).size(), 3u);
    EXPECT_EQ(ids(runSync(dao.getAll({"n", "m"}))), (std::vector<QString>{"n", "m"}));
}

TEST(ProductStore, categoryCountsCountAProductOncePerCategory) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    // p1 belongs to X both by its own categoryId and by a link, which a plain sum of the two
    // sources would count as two.
    ProductTableData direct = productRow("p1");
    direct.categoryId = "X";
    ProductCategoryLinkTableData linkX;
    linkX.categoryId = "X";
    ProductCategoryLinkTableData linkY;
    linkY.categoryId = "Y";
    ProductTableData hidden = productRow("p3");
    hidden.deleted = true;
    hidden.categoryId = "X";
    putProducts(*t.db, {ProductSnapshot(direct, {}, {}, {}, {}, {}, {}, {linkX}),
                        ProductSnapshot(productRow("p2"), {}, {}, {}, {}, {}, {}, {linkX, linkY}), ProductSnapshot(hidden)});
    // Asks for 602 categories at once. Those without products are missing from the resulting map
    // instead of standing there with 0.
    QSet<QString> many{"X", "Y"};
    for (int i = 0; i < 600; ++i) many.insert(QString("c%1").arg(i));
    // X has p1 and p2, as the deleted p3 does not count. Y has p2 alone, through its link.
    EXPECT_EQ(runSync(dao.countByCategories(many)), (std::map<QString, qint64>{{"X", 2}, {"Y", 1}}));
    EXPECT_EQ(runSync(dao.countInCategory("X")), 2);
    EXPECT_EQ(runSync(dao.getCategoryProducts("Y")).size(), 1u);
}
