/*
 * Both tests subscribe to the stream behind a receipt draft's page and check what it emits against
 * a repository on a real database. The first counts emissions around one bulk write and so pins
 * how often the page is read. The second reads the first emission of fresh subscriptions to check
 * which lines pass the tab and the price bounds. Each wait runs the event loop, since pages arrive
 * only while events are processed.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "product_import_fixture.h"

namespace marvo::test::product_import::draft_page_test {
namespace {

// The document page follows the catalogue: an inbound page of 500 products written in one
// transaction is read again once, not once per product.
TEST(GoodsReceiptDraftPage, anInboundPageOfProductsIsReadAgainOnce) {
    ReceiptFixture f;
    f.store({aCard("first")});
    f.draft("r");
    auto stream = f.repo->watchDraftPage("r", 10, 1, {}, kShop, std::nullopt, std::nullopt, ProductImportDraftTab::all);
    std::vector<ProductImportDraftPageEntity> pages;
    auto sub = stream.listen([&](const ProductImportDraftPageEntity& p) { pages.push_back(p); });
    ASSERT_TRUE(waitUntil([&] { return pages.size() == 1; }));
    EXPECT_EQ(pages[0].catalogueTotal, 1);
    std::vector<ProductSnapshot> inbound;
    for (int i = 0; i < 500; ++i) inbound.push_back(aCard(QStringLiteral("in-%1").arg(i, 3, 10, QChar(u'0'))));
    ASSERT_TRUE(runSync(f.db->dao<ProductDao>().addBulk(inbound)));
    ASSERT_TRUE(waitUntil([&] { return pages.size() >= 2; }));
    // About 100 ms of further events, so that a second or later re-read would have arrived before
    // the count is checked.
    for (int i = 0; i < 20; ++i) QTest::qWait(5);
    ASSERT_EQ(pages.size(), 2u);
    // 1 card stored before plus 500 inbound gives 501, while the rows stay at the page size of 10.
    EXPECT_EQ(pages[1].catalogueTotal, 501);
    EXPECT_EQ(pages[1].rows.size(), 10u);
    // Services and kits are never offered on the all tab; the rows are by name.
    EXPECT_EQ(pages[1].rows[0].name, QStringLiteral("Card first"));
}

TEST(GoodsReceiptDraftPage, theLinesTabShowsLinesAboveZeroWithinTheSupplyPriceBounds) {
    ReceiptFixture f;
    f.store({aCard("a", {}, {stockIn(kShop, 9, 5)}, {priceIn(kShop, 40, 50)}), aCard("b"), aCard("c")});
    f.draft("r");
    f.addLine("r", "a", 2, 10.0);
    f.addLine("r", "b", 1, 30.0);
    f.addLine("r", "c", 0, 20.0);
    // Returns the first page a new subscription gives. A wait that times out is recorded with
    // EXPECT, because ASSERT cannot return from a lambda with a result, and an empty page comes
    // back.
    const auto first = [&](std::optional<double> from, std::optional<double> to) {
        std::optional<ProductImportDraftPageEntity> seen;
        auto s = f.repo->watchDraftPage("r", 10, 1, {}, kShop, from, to, ProductImportDraftTab::toImport);
        auto sub = s.listen([&](const ProductImportDraftPageEntity& p) { seen = p; });
        EXPECT_TRUE(waitUntil([&] { return seen.has_value(); }));
        return seen.value_or(ProductImportDraftPageEntity{});
    };
    const auto all = first(std::nullopt, std::nullopt);
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.total, 2);
    EXPECT_EQ(all.catalogueTotal, 3);
    const auto& a = all.rows[0];
    EXPECT_EQ(a.productId, QStringLiteral("a"));
    EXPECT_EQ(a.stock, 5.0);
    EXPECT_EQ(a.supplyPrice, 40.0);  // the shop's catalogue price, not the line's
    ASSERT_TRUE(a.line.has_value());
    EXPECT_EQ(a.line->supplyPrice, 10.0);
    // The bound is compared with the line's price: a has 10 on its line and drops out, although
    // its catalogue price of 40 would pass, and b stays with 30.
    const auto bounded = first(15.0, std::nullopt);
    ASSERT_EQ(bounded.rows.size(), 1u);
    EXPECT_EQ(bounded.rows[0].productId, QStringLiteral("b"));
}

}  // namespace
}  // namespace marvo::test::product_import::draft_page_test
