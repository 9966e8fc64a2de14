// The catalogue's reads on a real database file: tabs, counts, figures, the till's shop, sorts
// and pages.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "catalog_fixture.h"
#include "features/catalog/domain/catalog_workbook.h"
#include "shared/domain/outbound_status.h"

namespace marvo {
namespace {

using namespace marvo::test;

// Checks the catalogue repository's lists, counts, figures, export parts and change events against
// values worked out by hand. Most tests share the fixture's five products (g1, g2, g3, sv, sc), so
// a change to its rows shifts many expected numbers at once; the others store products of their
// own. A test builds a search filter, passes it to a read through runSync and compares ids and
// totals. The export tests use the plain list read as their reference, so they rely on the list
// tests holding.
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
    // The ids are those of the page asked for, while the count covers every match, so the two
    // differ as soon as a page is partial.
    struct Case {
        const char* what;
        CatalogSearchFilter filter;
        std::vector<QString> ids;
        qint64 count;
    };
    // The paging rows skip (page - 1) x limit matches: with limit 2, page 3 skips 4 of the 5 and
    // holds sc alone, and page 4 skips 6 and is empty while the count stays 5.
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
        // Tab, weighing and paging leave the total at 5. A text is not held to that, so cases with
        // a query are passed over.
        if (c.filter.query.isEmpty()) {
            EXPECT_EQ(runSync(f.repo.getStatistics(c.filter)).totalCount, 5) << c.what;
        }
    }
}

// The filter's price ranges (of the chosen shops, else of any shop) and brands narrow the list,
// its count and the figures alike.
TEST(CatalogRepository, theFilterNarrowsByPricesOfTheChosenShopsAndByBrand) {
    CatalogFixture f;
    // Brand b1 goes to one dear and one cheap product (g1 at 100 and 120, sc at 30), so that brand
    // and price together can leave a single one.
    change(*f.t.db, QStringLiteral("products"), QStringLiteral("update products set brand_id = 'b1' where id in ('g1', 'sc')"));
    // Sets only shops, prices and brands; tab, page, limit and sort keep the filter's own
    // defaults, under which all five products fit on the page.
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
    // One matching shop price is enough: g1 passes 40 to 100 by its 100 in s1 although its 120 in
    // s2 lies outside. From 110 it fails in s1 and passes in s2. With supply up to 10 only g3 at 5
    // is left, because a missing supply price is not read as 0 here.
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
        // Unlike a tab, prices and brands do narrow the total: brand b1 alone brings it from 5 to
        // 2.
        EXPECT_EQ(runSync(f.repo.getStatistics(c.filter)).totalCount, qint64(c.ids.size())) << c.what;
    }
}

TEST(CatalogRepository, figuresCountGoodsStockAndValueEveryListedProduct) {
    CatalogFixture f;
    // The tab asked for lists g3 alone, yet the figures below still cover all five products.
    const CatalogStatistics stats = runSync(f.repo.getStatistics(filterOf(ProductQuantityTab::negative)));
    CatalogStatistics expected;
    expected.totalCount = 5;
    expected.allQuantity = 17;       // g1 10 + 5, egg 2; the service's 5 and negative stock left out
    expected.activeQuantity = 15;
    expected.inactiveQuantity = 2;
    // Kept as a positive amount: cherry's -3 is counted here as 3 and is what separates the 17
    // above from the total of 14.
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
    // Fields left unset keep their default, so this also expects no negative stock in s1: cherry's
    // -3 lies in s2.
    CatalogStatistics first;
    first.totalCount = 5;
    first.allQuantity = 12;  // apple 10, egg 2
    first.activeQuantity = 10;
    first.inactiveQuantity = 2;
    first.smallLeftProductsCount = 2;  // banana and the service
    first.zeroLeftProductsCount = 1;
    first.scalableProductsCount = 1;
    // The units are not narrowed by the chosen shops: both shops expect the 14 of the whole
    // company, although s1 holds only 12.
    first.totalQuantity = 14;
    first.totalRetailPrice = 1060;  // 10x100 + 2x30
    first.totalSupplyPrice = 640;   // 10x60 + 2x20
    // Low, empty and weighed counts stay at their defaults, as banana, the service and the egg
    // have nothing to count in s2. The values of both shops add up to the company's: 1060 + 570 =
    // 1630 retail and 640 + 335 = 975 supply.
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
        // Chosen shops alone do not shorten the list; they pick whose rows are counted and, when a
        // price range is set, whose prices are tried.
        filter.shopIds = c.shops;
        const CatalogPageResult page = runSync(f.repo.getProducts(filter));
        EXPECT_EQ(runSync(f.repo.getStatistics(filter)), c.expected) << c.what;
        EXPECT_EQ(page.count, 5) << c.what;
        EXPECT_EQ(idsOf(page), (std::vector<QString>{"g1", "g2", "g3", "sv", "sc"})) << c.what;
    }
}

TEST(CatalogRepository, theTillsShopListsItsProductsButTheTabLabelsKeepEveryShop) {
    CatalogFixture f;
    // Set after the fixture has built its repository, which therefore has to ask for the shop when
    // it reads and not when it is made.
    f.currentShop = QStringLiteral("s2");
    const CatalogPageResult page = runSync(f.repo.getProducts(filterOf(ProductQuantityTab::all)));
    EXPECT_EQ(idsOf(page), (std::vector<QString>{"g1", "g3"}));
    EXPECT_EQ(page.count, 2);
    const CatalogStatistics stats = runSync(f.repo.getStatistics(filterOf(ProductQuantityTab::all)));
    EXPECT_EQ(stats.totalCount, 2);
    // The tab labels stay at the company's figures, 17 units and 2 low products, even though the
    // list and its total have shrunk to two.
    EXPECT_EQ(stats.allQuantity, 17);
    EXPECT_EQ(stats.smallLeftProductsCount, 2);
    // Only the listed products are summed, but over all their shops: apple brings 10 + 5, not just
    // the 5 of the till's shop.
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
    // A product with several prices sorts by its lowest one going up and its highest going down,
    // so apple counts as 100 and then as 120. A missing price sorts as 0, which puts the service
    // first. By quantity the order is -3, 0, 2, 5, 15: the service's 5 counts here though the
    // figures leave it out. Direction none falls back to newest first.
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
        // The cases carry no names, so a failure is told apart by the numbers of its column and
        // direction.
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
    // No shop is chosen, so the lower bound of 40 is tried against the prices of every shop, and
    // g1 and g2 pass.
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
        // Both rounds share one database and nothing here undoes the preparation, so the round
        // without the index has to run first.
        if (indexed) runSync(f.t.db->dao<ProductSearchDao>().prepareSaleSearch());
        for (const auto& c : cases) {
            // Assigned for every case, also when empty; otherwise the s2 of one case would carry
            // over into the next.
            f.currentShop = c.tillShop;
            CatalogSearchFilter all = c.filter;
            // Page 1 with limit 0 gives the whole list as the reference, while the export gets the
            // case's own page and limit and must ignore them.
            all.page = 1;
            all.limit = 0;
            const std::vector<QString> whole = idsOf(runSync(f.repo.getProducts(all)));
            // Parts of two make five matches arrive as 2, 2 and 1, so the order is also checked
            // across part borders.
            CatalogExportReader reader = runSync(f.repo.readForExport(c.filter, 2));
            EXPECT_EQ(reader.total, whole.size()) << c.what;
            std::vector<QString> parts;
            std::vector<std::size_t> sizes;
            // An empty optional marks the end of the parts and stops the loop.
            while (auto part = runSync(reader.next())) {
                sizes.push_back(part->size());
                for (const auto& p : *part) parts.push_back(p.id);
            }
            EXPECT_EQ(parts, whole) << c.what;
            // Only an upper bound, since the last part may be shorter.
            for (const std::size_t size : sizes) EXPECT_LE(size, 2U) << c.what;
        }
    }
}

// The export reads every part on the view of the database its list was read on: what is written
// while it reads (a rename of every product right after the list, new prices and a deletion after
// its first part) is in none of its parts, so that the sheet never shows a write in its later
// rows only.
TEST(CatalogRepository, theExportReadsEveryPartOnTheViewItsListWasReadOn) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1")});
    std::vector<ProductSnapshot> products;
    std::vector<QString> newestFirst;
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        // The day is padded to two digits because these dates are text: unpadded, 10 would sort
        // before 2 and newest first would no longer run from p11 down to p00.
        products.push_back(catalogProduct(id, QStringLiteral("Before"), QStringLiteral("2024-01-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                          {{"s1", 1, 1, 0, 0}}, {{"s1", 10.0, 5.0}}));
        // Each product is dated a day after the one before it, so putting it in front builds the
        // expected order.
        newestFirst.insert(newestFirst.begin(), id);
    }
    putProducts(*t.db, products);
    CatalogRepositoryImpl repo{*t.db, t.db->dao<ProductSearchDao>(), t.db->dao<ShopDao>(), [] { return std::nullopt; }};
    CatalogSearchFilter all;
    all.limit = 0;
    // One product a part gives twelve separate reads, which leaves eleven of them to come after
    // the second write.
    CatalogExportReader reader = runSync(repo.readForExport(all, 1));
    // Written after the list is read but before the first part is asked for, so a view opened only
    // with the first part would already show the new name.
    change(*t.db, QStringLiteral("products"), QStringLiteral("update products set name = 'After the list'"));
    std::vector<CatalogProductEntity> read;
    while (auto part = runSync(reader.next())) {
        // True for the first part alone, as its rows are added only after this check. The deleted
        // p00 is the oldest and so the last to be read, and must still arrive.
        if (read.empty())
            change(*t.db, QStringLiteral("product_shop_prices"),
                   QStringLiteral("update product_shop_prices set retail_price = 99; delete from products where id = 'p00'"));
        read.insert(read.end(), part->begin(), part->end());
    }
    EXPECT_EQ(reader.total, newestFirst.size());
    std::vector<QString> ids;
    for (const auto& p : read) {
        ids.push_back(p.id);
        EXPECT_EQ(p.name.value_or(QString()).toStdString(), "Before") << p.id.toStdString();
        // Stops the test here on a wrong size, because front() on an empty vector is undefined.
        ASSERT_EQ(p.shopPrices.size(), 1U) << p.id.toStdString();
        EXPECT_EQ(p.shopPrices.front().retailPrice, 10.0) << p.id.toStdString();
    }
    // Holds p00 as well, although it is gone from the table by now: a list of eleven would mean
    // the parts followed the live data.
    EXPECT_EQ(ids, newestFirst);
}

// Products with every field the sheet writes filled in odd ways, or missing: the export's read of
// the sheet's fields alone must give every cell the whole product read gives.
std::vector<ProductSnapshot> oddlyFilledProducts() {
    // The optionals keep a missing figure apart from a zero and allow a row that belongs to no
    // shop. The low-stock mark is the same 1.5 in every row.
    const auto stockOf = [](const QString& id, std::optional<QString> shop, std::optional<double> total,
                            std::optional<double> active, std::optional<double> inactive) {
        ProductShopStockTableData s;
        s.productId = id;
        s.shopId = std::move(shop);
        s.totalMeasurementValue = total;
        s.totalActiveMeasurementValue = active;
        s.totalInactiveMeasurementValue = inactive;
        s.smallLeftMeasurementValue = 1.5;
        return s;
    };
    struct Prices {
        // Filled by position in the calls below, in the order supply, lowest and highest supply,
        // retail, wholesale, promo; reordering the members would silently swap prices.
        std::optional<double> supply, min, max, retail, wholesale, promo;
    };
    const auto priceOf = [](const QString& id, std::optional<QString> shop, Prices v) {
        ProductShopPriceTableData p;
        p.productId = id;
        p.shopId = std::move(shop);
        p.supplyPrice = v.supply;
        p.minSupplyPrice = v.min;
        p.maxSupplyPrice = v.max;
        p.retailPrice = v.retail;
        p.wholesalePrice = v.wholesale;
        p.promoPrice = v.promo;
        return p;
    };
    const auto currencyOf = [](const QString& id, std::optional<QString> shop, const char* code, std::optional<double> min,
                               std::optional<double> max) {
        ProductCurrencyPriceTableData c;
        c.productId = id;
        c.shopId = std::move(shop);
        c.currency = QString::fromLatin1(code);
        c.minSupplyPrice = min;
        c.maxSupplyPrice = max;
        c.supplyPrice = 99;  // never shown
        return c;
    };
    // A missing name and an empty one are different inputs, and both are used below: k1 has no
    // name in the first product and an empty one in the service.
    const auto categoryOf = [](const QString& id, const char* category, std::optional<QString> name) {
        ProductCategoryLinkTableData c;
        c.productId = id;
        c.categoryId = QString::fromLatin1(category);
        c.name = std::move(name);
        return c;
    };
    const auto supplierOf = [](const QString& id, const char* supplier, std::optional<QString> name) {
        return ProductSupplierTableData{id, QString::fromLatin1(supplier), QStringLiteral("c1"), std::move(name)};
    };
    std::vector<ProductSnapshot> out;
    {
        // Everything, in three shops and one the company no longer has, in an order of its own.
        ProductTableData p = productRow(QStringLiteral("full"), QStringLiteral("Сыр «Российский» 🧀 «45%»"),
                                        QStringLiteral("4780000000017"));
        // The three creation dates fix the list's order as full, bare, service, whatever order the
        // rows are stored in.
        p.createdAt = QStringLiteral("2024-03-01");
        p.productTypeId = QString::fromLatin1(product_types::product);
        p.sku = QStringLiteral("АРТ-١٢٣");
        p.brandName = QStringLiteral("Brand\twith\ttabs");
        p.measurementUnitShortName = QStringLiteral("кг");
        // Mixes markup, both kinds of line break and 6000 letters that take two bytes each in
        // UTF-8.
        p.description = QStringLiteral("<p>Line one</p>\n") + QString(6000, u'ж') + QStringLiteral("\r\nend");
        p.retailPrice = 777;  // the product's own price is not the shops'
        const QString id = p.id;
        // The shops come as s2, s1, s9, s3 in stocks and prices alike, so a read that sorts or
        // pairs them differently shows up in the cells. The figures of s9 (100 in stock, prices of
        // 1) match no other shop's, so taking them by mistake changes a cell.
        out.emplace_back(
            p, std::vector<ProductBarcodeTableData>{{id, QStringLiteral("29001"), {}}},
            std::vector<ProductShopStockTableData>{stockOf(id, "s2", 4.25, 3.5, 0.75), stockOf(id, "s1", 10, 8, 2),
                                                   stockOf(id, "s9", 100, 100, 0), stockOf(id, "s3", -2, -2, 0)},
            std::vector<ProductShopPriceTableData>{priceOf(id, "s2", {1200.5, std::nullopt, std::nullopt, 1500, 1400, 1350}),
                                                   priceOf(id, "s1", {1000, 900, 1100, 1600, std::nullopt, 0}),
                                                   priceOf(id, "s9", {1, 1, 1, 1, 1, 1}),
                                                   priceOf(id, "s3", {0, 0, 0, 1700.125, 0, std::nullopt})},
            std::vector<ProductCurrencyPriceTableData>{currencyOf(id, "s1", "USD", 0.08, 0.09),
                                                       currencyOf(id, "s1", "EUR", 5, 6), currencyOf(id, "s3", "USD", std::nullopt, 0.2)},
            std::vector<ProductPromoTableData>{}, std::vector<ProductPromoShopTableData>{},
            std::vector<ProductCategoryLinkTableData>{categoryOf(id, "k2", QStringLiteral("Молочные, сыры")),
                                                      categoryOf(id, "k1", std::nullopt), categoryOf(id, "k3", QStringLiteral("Z"))},
            std::vector<ProductCategoryParentIdTableData>{},
            std::vector<ProductSupplierTableData>{supplierOf(id, "u2", QStringLiteral("ООО \"Ферма\"")),
                                                  supplierOf(id, "u1", std::nullopt)});
    }
    {
        // Nothing but a name (the list leaves out a product without one) and a stock row without
        // figures.
        ProductTableData p = productRow(QStringLiteral("bare"), QStringLiteral("Bare"));
        p.createdAt = QStringLiteral("2024-02-01");
        p.productTypeId = QString::fromLatin1(product_types::product);
        // There are no price rows at all, and the one stock row has three missing figures, so
        // cells must come out alike for no row and for an empty row.
        out.emplace_back(p, std::vector<ProductBarcodeTableData>{},
                         std::vector<ProductShopStockTableData>{stockOf(p.id, "s1", std::nullopt, std::nullopt, std::nullopt)});
    }
    {
        // A service (no stock shown), its prices a shop of none with a currency price of none.
        ProductTableData p = productRow(QStringLiteral("service"), QString());
        p.createdAt = QStringLiteral("2024-01-01");
        p.productTypeId = QString::fromLatin1(product_types::service);
        p.sku = QString();
        p.measurementUnitShortName = QStringLiteral("усл.");
        const QString id = p.id;
        out.emplace_back(p, std::vector<ProductBarcodeTableData>{},
                         std::vector<ProductShopStockTableData>{stockOf(id, "s1", 5, 5, 0), stockOf(id, std::nullopt, 1, 1, 1)},
                         std::vector<ProductShopPriceTableData>{priceOf(id, std::nullopt, {10, 9, 11, 20, 15, 12}),
                                                                priceOf(id, "s2", {10, 9, 11, 20, 15, 12})},
                         std::vector<ProductCurrencyPriceTableData>{currencyOf(id, "s2", "USD", 1, 2),
                                                                    currencyOf(id, std::nullopt, "USD", 3, 4)},
                         std::vector<ProductPromoTableData>{}, std::vector<ProductPromoShopTableData>{},
                         std::vector<ProductCategoryLinkTableData>{categoryOf(id, "k1", QString())});
    }
    return out;
}

// Turns a cell into text for comparison. The prefix keeps the kinds apart: the text 5 becomes t:5
// and the number 5 starts with n:5, so a number written as text does not pass for equal.
QString cellText(const XlsxCell& c) {
    switch (c.kind) {
        case XlsxCell::Kind::empty: return QStringLiteral("-");
        case XlsxCell::Kind::text: return QStringLiteral("t:") + c.text;
        // Seventeen significant digits tell any two different doubles apart, and the number format
        // is part of the comparison too.
        case XlsxCell::Kind::number: return QStringLiteral("n:%1 %2").arg(c.number, 0, 'g', 17).arg(c.numberFormat);
    }
    // Reached only by a kind outside the three cases above.
    return {};
}

// Writes out the sheet's rows for all the products as one line a row, with the cells joined by a
// bar, so that a mismatch prints the whole row.
QStringList sheetLines(const std::vector<CatalogProductEntity>& products, const std::vector<CatalogColumn>& columns,
                       const CatalogCurrency& currency, const CatalogCounting& counting) {
    QStringList out;
    for (const auto& row : catalogSheetRows(products, 0, products.size(), columns, currency, counting)) {
        QStringList cells;
        for (const auto& cell : row) cells << cellText(cell);
        out << cells.join(u'|');
    }
    return out;
}

TEST(CatalogRepository, theExportsReadOfTheSheetsFieldsGivesEveryCellTheWholeReadGives) {
    TempDatabase t;
    // Shop s9 is left out on purpose of the fixture rows that mention it: its stocks and prices
    // point to a shop that is not stored.
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2"), shopNamed("s3")});
    putProducts(*t.db, oddlyFilledProducts());
    CatalogRepositoryImpl repo{*t.db, t.db->dao<ProductSearchDao>(), t.db->dao<ShopDao>(), [] { return std::nullopt; }};
    using T = CatalogColumnType;
    // Sixteen plain columns, then two for each of five shop ids, make 26 cells a row. A column
    // type added to the sheet is compared only once it is listed here.
    std::vector<CatalogColumn> columns;
    for (const T type : {T::photo, T::name, T::articule, T::barcode, T::category, T::suppliers, T::quantity, T::supplyPrice,
                         T::retailPrice, T::discountPrice, T::brand, T::wholesalePrice, T::description, T::supplyPriceUSD,
                         T::retailPriceUSD, T::plu})
        columns.emplace_back(type);
    for (const char* shop : {"s1", "s2", "s3", "s9", ""}) {
        columns.emplace_back(T::shopsInRetail, QString::fromLatin1(shop));
        columns.emplace_back(T::shopsInSupply, QString::fromLatin1(shop));
    }
    const CatalogCurrency one;
    const CatalogCurrency two{12500, QStringLiteral("UZS"), QStringLiteral("USD")};
    CatalogCounting firstShop;
    // Skips the shop in between: of the first product's stocks, the 10 of s1 and the -2 of s3 are
    // chosen and the 4.25 of s2 is not.
    firstShop.shopIds = std::vector<QString>{QStringLiteral("s1"), QStringLiteral("s3")};
    CatalogCounting inactive;
    inactive.tab = ProductQuantityTab::noneActive;

    CatalogSearchFilter all;
    all.limit = 0;
    const std::vector<CatalogProductEntity> whole = runSync(repo.getProducts(all)).products;
    QStringList listed;
    for (const auto& p : whole) listed << p.id;
    // A product that the list leaves out would be absent from both reads, and the comparison below
    // would pass without having looked at it.
    ASSERT_EQ(whole.size(), 3U) << "every product of the fixture is listed: " << listed.join(u',').toStdString();
    // Two a part splits the three products, so the service is read in a part of its own.
    CatalogExportReader reader = runSync(repo.readForExport(all, 2));
    std::vector<CatalogProductEntity> parts;
    while (auto part = runSync(reader.next())) parts.insert(parts.end(), part->begin(), part->end());
    ASSERT_EQ(parts.size(), whole.size());
    // The elements must share one type to form the list; the tuple stores the literals as plain
    // character pointers, so their different lengths do not matter.
    for (const auto& [what, currency, counting] :
         {std::tuple{"one currency, every shop", one, CatalogCounting{}}, std::tuple{"two currencies, every shop", two, CatalogCounting{}},
          std::tuple{"two currencies, two shops", two, firstShop}, std::tuple{"inactive stock", one, inactive}}) {
        const QStringList expected = sheetLines(whole, columns, currency, counting);
        const QStringList read = sheetLines(parts, columns, currency, counting);
        // The loop below indexes the lines read by the expected row number, so unequal sizes have
        // to stop the test first.
        ASSERT_EQ(read.size(), expected.size()) << what;
        for (qsizetype r = 0; r < expected.size(); ++r)
            EXPECT_EQ(read[r].toStdString(), expected[r].toStdString()) << what << ", row " << r + 1;
    }
}

// Many equal sort keys: page after page lists every product exactly once, whatever the sort.
TEST(CatalogRepository, pagesOverEqualKeysNeitherRepeatNorSkip) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1")});
    // A fixed seed gives the same data on every run, and taking remainders keeps it equal across
    // standard libraries, whose distributions may differ.
    std::mt19937 random(7);
    std::vector<ProductSnapshot> products;
    for (int i = 0; i < 40; ++i) {
        // Only 0, 1 or 2 for forty products, so at least fourteen share one price; all share the
        // name, and the two dates cover twenty each. A sort without a unique last key could then
        // order ties differently from page to page.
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
            // Five pages of 7 give 35 products and the sixth gives the last 5.
            for (int page = 1; page <= 6; ++page) {
                const auto ids = idsOf(runSync(repo.getProducts(
                    filterOf(ProductQuantityTab::all, {}, false, page, 7, CatalogTableSorting{column, direction}))));
                seen.insert(seen.end(), ids.begin(), ids.end());
            }
            EXPECT_EQ(seen.size(), 40U) << int(column);
            // Needed beside the size: forty rows could still hold one product twice and lack
            // another, but forty different ids cannot.
            EXPECT_EQ(std::set<QString>(seen.begin(), seen.end()).size(), 40U) << int(column) << "/" << int(direction);
        }
    }
}

TEST(CatalogRepository, aBrokenStoreFailsTheReadInsteadOfAnsweringAnEmptyPage) {
    CatalogFixture f;
    // The products themselves stay readable; only their prices are gone, so the failure has to
    // come through from that part of the read.
    f.t.exec(QStringLiteral("drop table product_shop_prices"));
    EXPECT_ANY_THROW(runSync(f.repo.getProducts(filterOf(ProductQuantityTab::all))));
}

TEST(CatalogRepository, changesOfStockAndOfPricesAloneAreAnnounced) {
    CatalogFixture f;
    int relevant = 0;
    const Stream<bool> changes = f.repo.watchProducts();
    // Counts only events that carry true, so one that reports no relevant change does not satisfy
    // the waits.
    auto subscription = changes.listen([&](bool changed) { relevant += changed ? 1 : 0; });
    // Prices and stocks lie in tables of their own and the product row stays untouched, so
    // watching the products table alone would miss both writes.
    change(*f.t.db, "product_shop_prices", QStringLiteral("update product_shop_prices set retail_price = 99 where product_id = 'g1' and shop_id = 's1'"));
    ASSERT_TRUE(waitUntil([&] { return relevant > 0; }));
    // Back to zero, so that the second wait cannot pass on the count left by the price change.
    relevant = 0;
    change(*f.t.db, "product_shop_stocks", QStringLiteral("update product_shop_stocks set total_measurement_value = 1 where product_id = 'g2'"));
    ASSERT_TRUE(waitUntil([&] { return relevant > 0; }));
}

}  // namespace
}  // namespace marvo

namespace marvo {
namespace {

using namespace marvo::test;

// Stands in for the outbound queue with whatever snapshot the test has filled in. The reads below
// need only the current state, so the stream of snapshots is a default one.
class FixedStatuses final : public OutboundStatusSnapshots {
public:
    OutboundStatusSnapshot snapshot;
    [[nodiscard]] OutboundStatusSnapshot current() const override { return snapshot; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

TEST(CatalogRepository, deliveryStatesSelectByTheQueueAndConfirmedOfflineProducts) {
    CatalogFixture f;
    // Both are marked as confirmed, but g1 also gets a queue state below, which leaves sc as the
    // only product that is synced by its own row.
    change(*f.t.db, "products",
           QStringLiteral("update products set created_offline = 1, server_confirmed_at_ms = 5 where id in ('sc', 'g1')"));
    FixedStatuses statuses;
    using S = OutboundEntityStatus;
    statuses.snapshot.set(OutboundEntityKind::product, "g1", S::sending);  // the queue's word wins
    statuses.snapshot.set(OutboundEntityKind::product, "g2", S::blocked);
    statuses.snapshot.set(OutboundEntityKind::product, "g3", S::failed);
    statuses.snapshot.set(OutboundEntityKind::product, "sv", S::blockedByConflict);
    // A lookup by id alone could take this for the product g2 and list it as synced; the kind has
    // to be part of the key.
    statuses.snapshot.set(OutboundEntityKind::order, "g2", S::synced);  // an order of the same id
    // Works on the fixture's database but with a queue to ask. It is given the address of the
    // statuses, which are declared earlier and so outlive it.
    CatalogRepositoryImpl repo{*f.t.db, f.t.db->dao<ProductSearchDao>(), f.t.db->dao<ShopDao>(),
                               [] { return std::nullopt; }, &statuses};
    using C = CatalogSyncStatus;
    struct Case {
        std::vector<CatalogSyncStatus> asked;
        std::vector<QString> ids;
    };
    // Sending and blocked both count as not synced, failed and blocked by conflict as errors.
    // Several states asked for are joined, so synced with errors gives g3, sv and sc, and asking
    // for none does not narrow the list.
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
        // Delivery states narrow the figures' total as well as the list, unlike a tab.
        EXPECT_EQ(runSync(repo.getStatistics(filter)).totalCount, qint64(c.ids.size()));
    }
    CatalogSearchFilter errors;
    errors.syncStatuses = {C::syncError};
    // State and tab must both hold: of the two products in error, g3 and sv, only g3 is below
    // zero.
    errors.productQuantityTab = ProductQuantityTab::negative;
    EXPECT_EQ(idsOf(runSync(repo.getProducts(errors))), (std::vector<QString>{"g3"}));
    // Without an outbound queue nothing is known of delivery: every product stays.
    EXPECT_EQ(idsOf(runSync(f.repo.getProducts(errors))), (std::vector<QString>{"g3"}));
    errors.productQuantityTab = ProductQuantityTab::all;
    // The same filter would leave g3 and sv if there were a queue to ask; here the state is
    // ignored and all five are listed.
    EXPECT_EQ(runSync(f.repo.getProducts(errors)).products.size(), 5U);
}

}  // namespace
}  // namespace marvo
