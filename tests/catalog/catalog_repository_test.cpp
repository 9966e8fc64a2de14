// The catalogue's reads on a real database file: tabs, counts, figures, the till's shop, sorts
// and pages.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "catalog_fixture.h"
#include "shared/domain/outbound_status.h"

namespace marvo {
namespace {

using namespace marvo::test;

CatalogSearchFilter filterOf(ProductQuantityTab tab, QString query = {}, bool scalable = false, int page = 1,
                             int limit = 10, CatalogTableSorting sort = {}) {
    CatalogSearchFilter f;
    f.productQuantityTab = tab;
    f.query = std::move(query);
    f.isScalable = scalable;
    f.page = page;
    f.limit = limit;
    f.sort = sort;
    return f;
}

TEST(CatalogRepository, tabsSearchScalesAndPagesListTheirProducts) {
    CatalogFixture f;
    using T = ProductQuantityTab;
    struct Case {
        const char* what;
        CatalogSearchFilter filter;
        std::vector<QString> ids;
        qint64 count;
    };
    const std::vector<Case> cases{
        {"every product in the company's shops, newest first", filterOf(T::all), {"g1", "g2", "g3", "sv", "sc"}, 5},
        {"active stock in some shop", filterOf(T::active), {"g1", "sc"}, 2},
        {"inactive stock", filterOf(T::noneActive), {"g1"}, 1},
        {"at or below the low-stock mark, services too", filterOf(T::smallReminded), {"g2", "sv"}, 2},
        {"goods without active stock, not services", filterOf(T::zero), {"g2"}, 1},
        {"goods below zero", filterOf(T::negative), {"g3"}, 1},
        {"weighed products", filterOf(T::all, {}, true), {"sc"}, 1},
        {"a word of the name", filterOf(T::all, "ana"), {"g2"}, 1},
        {"a word and a tab", filterOf(T::active, "e"), {"g1", "sc"}, 2},
        {"the last page holds the rest", filterOf(T::all, {}, false, 3, 2), {"sc"}, 5},
        {"a page past the end is empty", filterOf(T::all, {}, false, 4, 2), {}, 5},
        {"a page past the end of a tab", filterOf(T::active, {}, false, 2, 2), {}, 2},
        {"limit 0 is one page of everything", filterOf(T::all, {}, false, 1, 0), {"g1", "g2", "g3", "sv", "sc"}, 5},
    };
    for (const auto& c : cases) {
        const CatalogPageResult page = runSync(f.repo.getProducts(c.filter));
        EXPECT_EQ(idsOf(page), c.ids) << c.what;
        EXPECT_EQ(page.count, c.count) << c.what;
        if (c.filter.query.isEmpty()) {
            EXPECT_EQ(runSync(f.repo.getStatistics(c.filter)).totalCount, 5) << c.what;
        }
    }
}

// The filter's price ranges (of the chosen shops, else of any shop) and brands narrow the list,
// its count and the figures alike.
TEST(CatalogRepository, theFilterNarrowsByPricesOfTheChosenShopsAndByBrand) {
    CatalogFixture f;
    change(*f.t.db, QStringLiteral("products"), QStringLiteral("update products set brand_id = 'b1' where id in ('g1', 'sc')"));
    const auto filter = [](std::vector<QString> shops, std::optional<CatalogPriceRange> retail,
                           std::optional<CatalogPriceRange> supply = std::nullopt, std::vector<QString> brands = {}) {
        CatalogSearchFilter out;
        out.shopIds = std::move(shops);
        out.retailPrice = retail;
        out.supplyPrice = supply;
        out.brandIds = std::move(brands);
        return out;
    };
    struct Case {
        const char* what;
        CatalogSearchFilter filter;
        std::vector<QString> ids;
    };
    const std::vector<Case> cases{
        {"retail from 40 to 100 in any shop", filter({}, CatalogPriceRange{40, 100}), {"g1", "g2"}},
        {"retail from 110 in the first shop", filter({"s1"}, CatalogPriceRange{110, std::nullopt}), {}},
        {"retail from 110 in the second shop", filter({"s2"}, CatalogPriceRange{110, std::nullopt}), {"g1"}},
        {"supply up to 10: a missing supply price is no price", filter({}, std::nullopt, CatalogPriceRange{std::nullopt, 10}), {"g3"}},
        {"a range without bounds does not narrow", filter({}, CatalogPriceRange{}), {"g1", "g2", "g3", "sv", "sc"}},
        {"a brand", filter({}, std::nullopt, std::nullopt, {"b1"}), {"g1", "sc"}},
        {"a brand and a retail price", filter({}, CatalogPriceRange{50, std::nullopt}, std::nullopt, {"b1"}), {"g1"}},
    };
    for (const auto& c : cases) {
        const CatalogPageResult page = runSync(f.repo.getProducts(c.filter));
        EXPECT_EQ(idsOf(page), c.ids) << c.what;
        EXPECT_EQ(page.count, qint64(c.ids.size())) << c.what;
        EXPECT_EQ(runSync(f.repo.getStatistics(c.filter)).totalCount, qint64(c.ids.size())) << c.what;
    }
}

TEST(CatalogRepository, figuresCountGoodsStockAndValueEveryListedProduct) {
    CatalogFixture f;
    const CatalogStatistics stats = runSync(f.repo.getStatistics(filterOf(ProductQuantityTab::negative)));
    CatalogStatistics expected;
    expected.totalCount = 5;
    expected.allQuantity = 17;       // g1 10 + 5, egg 2; the service's 5 and negative stock left out
    expected.activeQuantity = 15;
    expected.inactiveQuantity = 2;
    expected.negativeQuantity = 3;
    expected.smallLeftProductsCount = 2;  // banana and the service
    expected.zeroLeftProductsCount = 1;   // banana only: the service holds no stock of its own
    expected.scalableProductsCount = 1;
    expected.totalQuantity = 14;  // goods over all shops, negative stock lowering it
    expected.totalRetailPrice = 1630;  // 10x100 + 5x120 - 3x10 + 2x30 (the service has no price)
    expected.totalSupplyPrice = 975;   // 10x60 + 5x70 - 3x5 + 2x20
    EXPECT_EQ(stats, expected);
}

// Chosen shops narrow the tab labels and the stock value to their own stock rows; the units and
// what is listed stay those of every shop.
TEST(CatalogRepository, theChosenShopsCountTheTabsAndTheValue) {
    CatalogFixture f;
    struct Case {
        const char* what;
        std::vector<QString> shops;
        CatalogStatistics expected;
    };
    CatalogStatistics first;
    first.totalCount = 5;
    first.allQuantity = 12;  // apple 10, egg 2
    first.activeQuantity = 10;
    first.inactiveQuantity = 2;
    first.smallLeftProductsCount = 2;  // banana and the service
    first.zeroLeftProductsCount = 1;
    first.scalableProductsCount = 1;
    first.totalQuantity = 14;
    first.totalRetailPrice = 1060;  // 10x100 + 2x30
    first.totalSupplyPrice = 640;   // 10x60 + 2x20
    CatalogStatistics second;
    second.totalCount = 5;
    second.allQuantity = 5;
    second.activeQuantity = 5;
    second.negativeQuantity = 3;
    second.totalQuantity = 14;
    second.totalRetailPrice = 570;  // 5x120 - 3x10
    second.totalSupplyPrice = 335;  // 5x70 - 3x5
    const std::vector<Case> cases{{"the first shop", {"s1"}, first}, {"the second shop", {"s2"}, second}};
    for (const auto& c : cases) {
        CatalogSearchFilter filter;
        filter.shopIds = c.shops;
        const CatalogPageResult page = runSync(f.repo.getProducts(filter));
        EXPECT_EQ(runSync(f.repo.getStatistics(filter)), c.expected) << c.what;
        EXPECT_EQ(page.count, 5) << c.what;
        EXPECT_EQ(idsOf(page), (std::vector<QString>{"g1", "g2", "g3", "sv", "sc"})) << c.what;
    }
}

TEST(CatalogRepository, theTillsShopListsItsProductsButTheTabLabelsKeepEveryShop) {
    CatalogFixture f;
    f.currentShop = QStringLiteral("s2");
    const CatalogPageResult page = runSync(f.repo.getProducts(filterOf(ProductQuantityTab::all)));
    EXPECT_EQ(idsOf(page), (std::vector<QString>{"g1", "g3"}));
    EXPECT_EQ(page.count, 2);
    const CatalogStatistics stats = runSync(f.repo.getStatistics(filterOf(ProductQuantityTab::all)));
    EXPECT_EQ(stats.totalCount, 2);
    EXPECT_EQ(stats.allQuantity, 17);
    EXPECT_EQ(stats.smallLeftProductsCount, 2);
    EXPECT_EQ(stats.totalQuantity, 12);  // apple 15, cherry -3
}

TEST(CatalogRepository, sortsByColumnsTheStoreHasAndByStockAndPrices) {
    CatalogFixture f;
    using C = CatalogSortColumn;
    using D = SortDirection;
    struct Case {
        CatalogTableSorting sort;
        ProductQuantityTab tab;
        std::vector<QString> ids;
    };
    const std::vector<Case> cases{
        {{C::name, D::asc}, ProductQuantityTab::all, {"g1", "g2", "g3", "sv", "sc"}},
        {{C::name, D::desc}, ProductQuantityTab::all, {"sc", "sv", "g3", "g2", "g1"}},
        {{C::name, D::desc}, ProductQuantityTab::smallReminded, {"sv", "g2"}},
        {{C::retailPrice, D::asc}, ProductQuantityTab::all, {"sv", "g3", "sc", "g2", "g1"}},   // lowest price
        {{C::retailPrice, D::desc}, ProductQuantityTab::all, {"g1", "g2", "sc", "g3", "sv"}},  // highest price
        {{C::supplyPrice, D::asc}, ProductQuantityTab::all, {"g2", "sv", "g3", "sc", "g1"}},   // 0, 0 by id
        {{C::quantity, D::asc}, ProductQuantityTab::all, {"g3", "g2", "sc", "sv", "g1"}},
        {{C::quantity, D::desc}, ProductQuantityTab::active, {"g1", "sc"}},
        {{C::retailPrice, D::none}, ProductQuantityTab::all, {"g1", "g2", "g3", "sv", "sc"}},
    };
    for (const auto& c : cases) {
        const CatalogPageResult page = runSync(f.repo.getProducts(filterOf(c.tab, {}, false, 1, 10, c.sort)));
        EXPECT_EQ(idsOf(page), c.ids) << int(c.sort.column) << "/" << int(c.sort.direction);
    }
}

// The export's read lists the matches first and reads them a part at a time: the same products in
// the same order as one read of every match, whatever narrows or sorts them.
TEST(CatalogRepository, theExportReadsEveryMatchInTheListsOrderAPartAtATime) {
    CatalogFixture f;
    using T = ProductQuantityTab;
    using C = CatalogSortColumn;
    using D = SortDirection;
    CatalogSearchFilter pricedInS1 = filterOf(T::all);
    pricedInS1.retailPrice = CatalogPriceRange{40.0, std::nullopt};
    struct Case {
        const char* what;
        CatalogSearchFilter filter;
        std::optional<QString> tillShop;
    };
    const std::vector<Case> cases{
        {"every product, newest first", filterOf(T::all), std::nullopt},
        {"a tab", filterOf(T::active), std::nullopt},
        {"weighed products", filterOf(T::all, {}, true), std::nullopt},
        {"a word of the name", filterOf(T::all, "e"), std::nullopt},
        {"a word and a tab", filterOf(T::active, "e"), std::nullopt},
        {"by name, down", filterOf(T::all, {}, false, 1, 10, {C::name, D::desc}), std::nullopt},
        {"by the lowest price", filterOf(T::all, {}, false, 1, 10, {C::retailPrice, D::asc}), std::nullopt},
        {"by stock in a tab", filterOf(T::active, {}, false, 1, 10, {C::quantity, D::desc}), std::nullopt},
        {"a word sorted by price", filterOf(T::all, "e", false, 1, 10, {C::retailPrice, D::desc}), std::nullopt},
        {"a price range", pricedInS1, std::nullopt},
        {"the till's shop", filterOf(T::all), QStringLiteral("s2")},
        {"the page shown is not the export's", filterOf(T::all, {}, false, 3, 2), std::nullopt},
    };
    // Without the sale index and then with it read (a text alone is then answered from it).
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "with the sale index" : "without the sale index");
        if (indexed) runSync(f.t.db->dao<ProductSearchDao>().prepareSaleSearch());
        for (const auto& c : cases) {
            f.currentShop = c.tillShop;
            CatalogSearchFilter all = c.filter;
            all.page = 1;
            all.limit = 0;
            const std::vector<QString> whole = idsOf(runSync(f.repo.getProducts(all)));
            CatalogExportReader reader = runSync(f.repo.readForExport(c.filter, 2));
            EXPECT_EQ(reader.total, whole.size()) << c.what;
            std::vector<QString> parts;
            std::vector<std::size_t> sizes;
            while (auto part = runSync(reader.next())) {
                sizes.push_back(part->size());
                for (const auto& p : *part) parts.push_back(p.id);
            }
            EXPECT_EQ(parts, whole) << c.what;
            for (const std::size_t size : sizes) EXPECT_LE(size, 2U) << c.what;
        }
    }
}

// Many equal sort keys: page after page lists every product exactly once, whatever the sort.
TEST(CatalogRepository, pagesOverEqualKeysNeitherRepeatNorSkip) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1")});
    std::mt19937 random(7);
    std::vector<ProductSnapshot> products;
    for (int i = 0; i < 40; ++i) {
        const double price = double(random() % 3);
        products.push_back(catalogProduct(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("Same name"), QStringLiteral("2024-01-0%1").arg(i % 2 + 1),
                                          {{"s1", double(random() % 2), 1, 0, 0}}, {{"s1", price, price}}));
    }
    putProducts(*t.db, products);
    CatalogRepositoryImpl repo{*t.db, t.db->dao<ProductSearchDao>(), t.db->dao<ShopDao>(), [] { return std::nullopt; }};
    using C = CatalogSortColumn;
    for (const auto column : {C::none, C::name, C::quantity, C::retailPrice, C::supplyPrice}) {
        for (const auto direction : {SortDirection::asc, SortDirection::desc}) {
            std::vector<QString> seen;
            for (int page = 1; page <= 6; ++page) {
                const auto ids = idsOf(runSync(repo.getProducts(
                    filterOf(ProductQuantityTab::all, {}, false, page, 7, CatalogTableSorting{column, direction}))));
                seen.insert(seen.end(), ids.begin(), ids.end());
            }
            EXPECT_EQ(seen.size(), 40U) << int(column);
            EXPECT_EQ(std::set<QString>(seen.begin(), seen.end()).size(), 40U) << int(column) << "/" << int(direction);
        }
    }
}

TEST(CatalogRepository, aBrokenStoreFailsTheReadInsteadOfAnsweringAnEmptyPage) {
    CatalogFixture f;
    f.t.exec(QStringLiteral("drop table product_shop_prices"));
    EXPECT_ANY_THROW(runSync(f.repo.getProducts(filterOf(ProductQuantityTab::all))));
}

TEST(CatalogRepository, changesOfStockAndOfPricesAloneAreAnnounced) {
    CatalogFixture f;
    int relevant = 0;
    const Stream<bool> changes = f.repo.watchProducts();
    auto subscription = changes.listen([&](bool changed) { relevant += changed ? 1 : 0; });
    change(*f.t.db, "product_shop_prices", QStringLiteral("update product_shop_prices set retail_price = 99 where product_id = 'g1' and shop_id = 's1'"));
    ASSERT_TRUE(waitUntil([&] { return relevant > 0; }));
    relevant = 0;
    change(*f.t.db, "product_shop_stocks", QStringLiteral("update product_shop_stocks set total_measurement_value = 1 where product_id = 'g2'"));
    ASSERT_TRUE(waitUntil([&] { return relevant > 0; }));
}

}  // namespace
}  // namespace marvo

namespace marvo {
namespace {

using namespace marvo::test;

class FixedStatuses final : public OutboundStatusSnapshots {
public:
    OutboundStatusSnapshot snapshot;
    [[nodiscard]] OutboundStatusSnapshot current() const override { return snapshot; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

TEST(CatalogRepository, deliveryStatesSelectByTheQueueAndConfirmedOfflineProducts) {
    CatalogFixture f;
    change(*f.t.db, "products",
           QStringLiteral("update products set created_offline = 1, server_confirmed_at_ms = 5 where id in ('sc', 'g1')"));
    FixedStatuses statuses;
    using S = OutboundEntityStatus;
    statuses.snapshot.set(OutboundEntityKind::product, "g1", S::sending);  // the queue's word wins
    statuses.snapshot.set(OutboundEntityKind::product, "g2", S::blocked);
    statuses.snapshot.set(OutboundEntityKind::product, "g3", S::failed);
    statuses.snapshot.set(OutboundEntityKind::product, "sv", S::blockedByConflict);
    statuses.snapshot.set(OutboundEntityKind::order, "g2", S::synced);  // an order of the same id
    CatalogRepositoryImpl repo{*f.t.db, f.t.db->dao<ProductSearchDao>(), f.t.db->dao<ShopDao>(),
                               [] { return std::nullopt; }, &statuses};
    using C = CatalogSyncStatus;
    struct Case {
        std::vector<CatalogSyncStatus> asked;
        std::vector<QString> ids;
    };
    const std::vector<Case> cases{
        {{}, {"g1", "g2", "g3", "sv", "sc"}},
        {{C::synced}, {"sc"}},
        {{C::notSynced}, {"g1", "g2"}},
        {{C::syncError}, {"g3", "sv"}},
        {{C::synced, C::syncError}, {"g3", "sv", "sc"}},
    };
    for (const auto& c : cases) {
        CatalogSearchFilter filter;
        filter.syncStatuses = c.asked;
        const CatalogPageResult page = runSync(repo.getProducts(filter));
        EXPECT_EQ(idsOf(page), c.ids) << c.asked.size();
        EXPECT_EQ(runSync(repo.getStatistics(filter)).totalCount, qint64(c.ids.size()));
    }
    CatalogSearchFilter errors;
    errors.syncStatuses = {C::syncError};
    errors.productQuantityTab = ProductQuantityTab::negative;
    EXPECT_EQ(idsOf(runSync(repo.getProducts(errors))), (std::vector<QString>{"g3"}));
    // Without an outbound queue nothing is known of delivery: every product stays.
    EXPECT_EQ(idsOf(runSync(f.repo.getProducts(errors))), (std::vector<QString>{"g3"}));
    errors.productQuantityTab = ProductQuantityTab::all;
    EXPECT_EQ(runSync(f.repo.getProducts(errors)).products.size(), 5U);
}

}  // namespace
}  // namespace marvo
