// The filter's SKU, unit, free-price and delivery-state narrowing: on a real database file, and
// through the panel's own widgets.
#include <gtest/gtest.h>

#include <functional>

#include "catalog_ui.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/number_field_cases.h"
#include "features/catalog/data/catalog_products_db_client.h"

namespace marvo::test::catalog_filter_test {
namespace {

// Apple and Cherry share a SKU, Banana has its own; Apple and Banana are sold by the kilogram, the
// rest by two units that both read "pcs"; Banana is sold at a free price.
void describe(MarvoSqliteDatabase& db) {
    runSync(db.dao<MeasurementUnitDao>().putAll({MeasurementUnitSnapshot{"kg", "Kilogram", "c1", "kg", "3", false, false},
                                                 MeasurementUnitSnapshot{"pc", "Piece", "c1", "pcs", "0", false, true},
                                                 MeasurementUnitSnapshot{"pk", "Pack", "c1", "pcs", "0", false, false}}));
    change(db, QStringLiteral("products"),
           QStringLiteral("update products set sku = 'A-1' where id in ('g1', 'g3');"
                          "update products set sku = 'B-2' where id = 'g2';"
                          "update products set sku = '' where id = 'sv';"
                          "update products set sku = 'Z-9', is_visible = 0 where id = 'x';"
                          "update products set measurement_unit_id = 'kg' where id in ('g1', 'g2');"
                          "update products set measurement_unit_id = 'pc' where id in ('g3', 'sv');"
                          "update products set measurement_unit_id = 'pk' where id = 'sc';"
                          "update products set free_price = 1 where id = 'g2';"));
}

TEST(CatalogFilter, skusUnitsAndTheFreePriceNarrowTheCatalogue) {
    CatalogFixture f;
    describe(*f.t.db);
    struct Case {
        const char* name;
        std::vector<QString> skus;
        std::vector<QString> units;
        ShowFreePrice freePrice;
        std::vector<QString> ids;
    };
    const std::vector<Case> cases{
        {"one SKU of two products", {"A-1"}, {}, ShowFreePrice::all, {"g1", "g3"}},
        {"two SKUs", {"A-1", "B-2"}, {}, ShowFreePrice::all, {"g1", "g2", "g3"}},
        {"a unit", {}, {"kg"}, ShowFreePrice::all, {"g1", "g2"}},
        {"two units of one short name", {}, {"pc", "pk"}, ShowFreePrice::all, {"g3", "sv", "sc"}},
        {"a SKU and a unit", {"A-1"}, {"kg"}, ShowFreePrice::all, {"g1"}},
        {"free price only", {}, {}, ShowFreePrice::on, {"g2"}},
        {"no free price", {}, {}, ShowFreePrice::off, {"g1", "g3", "sv", "sc"}},
        {"free price by the kilogram", {}, {"kg"}, ShowFreePrice::off, {"g1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogSearchFilter filter;
        filter.skus = c.skus;
        filter.measurementUnitIds = c.units;
        filter.showFreePrice = c.freePrice;
        EXPECT_TRUE(narrowsByFilter(filter));
        const CatalogPageResult page = runSync(f.repo.getProducts(filter));
        EXPECT_EQ(idsOf(page), c.ids);
        EXPECT_EQ(page.count, qint64(c.ids.size()));
    }
    const CatalogFilterChoices choices = runSync(f.repo.getFilterChoices());
    const std::vector<CatalogChoice> skus{{"A-1", "A-1"}, {"B-2", "B-2"}};
    EXPECT_EQ(choices.skus, skus) << "each SKU once, without the empty one and the hidden product's";
    const std::vector<CatalogChoice> units{{"kg", "kg"}, {"pc", "pcs"}, {"pk", "pcs"}};
    EXPECT_EQ(choices.units, units) << "by short name, each unit its own key";
}

// The products a plain statement finds: visible, stocked in one of the company's shops, and with
// a price row matching `prices` (over the price rows `r`), newest first.
std::vector<QString> plainlyFound(MarvoSqliteDatabase& db, const QString& prices) {
    return runSync(db.read([prices](Sql& sql) {
        std::vector<QString> ids;
        Query q = sql.query(QStringLiteral("select p.id from products p where p.is_visible = 1 and exists (select 1 from"
                                           " product_shop_stocks s where s.product_id = p.id and s.shop_id in ('s1', 's2'))"
                                           " and exists (select 1 from product_shop_prices r where r.product_id = p.id and ") +
                            prices + QStringLiteral(") order by p.created_at desc, p.id"));
        while (q.next()) ids.push_back(sqlValueText(q.value(0)));
        return ids;
    }));
}

// Price ranges, alone and with the other narrowing, in the all tab and in a stock tab: the same
// products as the plain statement, and the same figures as the same products picked by their SKUs.
TEST(CatalogFilter, priceRangesFindWhatAPlainStatementFinds) {
    CatalogFixture f;
    change(*f.t.db, QStringLiteral("products"),
           QStringLiteral("update products set sku = id; update products set brand_id = 'b1' where id in ('g1', 'sc');"));
    change(*f.t.db, QStringLiteral("product_shop_prices"),
           QStringLiteral("update product_shop_prices set wholesale_price = 40 where product_id = 'g1' and shop_id = 's2';"));
    using Range = std::optional<CatalogPriceRange>;
    struct Case {
        const char* name;
        Range retail;
        Range supply;
        Range wholesale;
        std::vector<QString> shops;
        std::vector<QString> brands;
        const char* prices;  // the plain statement's price rows
    };
    const std::vector<Case> cases{
        {"retail from 40 to 110", CatalogPriceRange{40, 110}, {}, {}, {}, {},
         "coalesce(r.retail_price, 0) between 40 and 110"},
        {"retail from 100 up", CatalogPriceRange{100, {}}, {}, {}, {}, {}, "coalesce(r.retail_price, 0) >= 100"},
        {"retail up to 30", CatalogPriceRange{{}, 30}, {}, {}, {}, {}, "coalesce(r.retail_price, 0) <= 30"},
        {"retail in a shop that has none", CatalogPriceRange{40, 110}, {}, {}, {"s2"}, {},
         "r.shop_id = 's2' and coalesce(r.retail_price, 0) between 40 and 110"},
        {"supply up to 10, an empty one left out", {}, CatalogPriceRange{{}, 10}, {}, {}, {},
         "coalesce(r.supply_price, 0) between 0 and 10 and coalesce(r.supply_price, 0) > 0"},
        {"supply in the first shop", {}, CatalogPriceRange{0, 100}, {}, {"s1"}, {},
         "r.shop_id = 's1' and coalesce(r.supply_price, 0) between 0 and 100 and coalesce(r.supply_price, 0) > 0"},
        {"wholesale 0, the empty ones", {}, {}, CatalogPriceRange{0, 0}, {}, {}, "coalesce(r.wholesale_price, 0) = 0"},
        {"wholesale from 40 in the second shop", {}, {}, CatalogPriceRange{40, {}}, {"s2"}, {},
         "r.shop_id = 's2' and coalesce(r.wholesale_price, 0) >= 40"},
        {"a brand within a retail range", CatalogPriceRange{0, 1000}, {}, {}, {}, {"b1"},
         "coalesce(r.retail_price, 0) between 0 and 1000 and r.product_id in (select id from products where brand_id = 'b1')"},
    };
    // Two ranges: a product passes with a price row in each (not necessarily the same one).
    const auto both = plainlyFound(*f.t.db, QStringLiteral("coalesce(r.retail_price, 0) between 10 and 60"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QString> expected = plainlyFound(*f.t.db, QString::fromLatin1(c.prices));
        for (const auto tab : {ProductQuantityTab::all, ProductQuantityTab::active}) {
            SCOPED_TRACE(int(tab));
            CatalogSearchFilter filter;
            filter.productQuantityTab = tab;
            filter.retailPrice = c.retail;
            filter.supplyPrice = c.supply;
            filter.wholesalePrice = c.wholesale;
            filter.shopIds = c.shops;
            filter.brandIds = c.brands;
            CatalogSearchFilter bySku;
            bySku.productQuantityTab = tab;
            bySku.shopIds = c.shops;
            bySku.skus = expected.empty() ? std::vector<QString>{QStringLiteral("none")} : expected;
            const CatalogPageResult reference = runSync(f.repo.getProducts(bySku));
            const CatalogPageResult page = runSync(f.repo.getProducts(filter));
            EXPECT_EQ(idsOf(page), idsOf(reference));
            EXPECT_EQ(page.count, reference.count);
            if (tab == ProductQuantityTab::all) {
                EXPECT_EQ(idsOf(page), expected);
                EXPECT_EQ(page.count, qint64(expected.size()));
            }
            EXPECT_EQ(runSync(f.repo.getStatistics(filter)), runSync(f.repo.getStatistics(bySku)));
        }
    }
    std::vector<QString> twoRanges;
    const auto cheapSupply = plainlyFound(*f.t.db, QStringLiteral("coalesce(r.supply_price, 0) between 1 and 30"));
    for (const auto& id : both)
        if (std::find(cheapSupply.begin(), cheapSupply.end(), id) != cheapSupply.end()) twoRanges.push_back(id);
    CatalogSearchFilter filter;
    filter.retailPrice = CatalogPriceRange{10, 60};
    filter.supplyPrice = CatalogPriceRange{1, 30};
    EXPECT_EQ(idsOf(runSync(f.repo.getProducts(filter))), twoRanges);
    EXPECT_FALSE(twoRanges.empty());
}

// The page, count and figures of `filter` as the repository asks them (with the till in
// `tillShop`), read with every product a candidate and no copy in memory: the store's conditions
// alone decide, whatever an index or the columns in memory would have narrowed.
std::pair<CatalogDbPage, CatalogStatistics> readUnnarrowed(MarvoSqliteDatabase& db, const CatalogSearchFilter& filter,
                                                           const std::optional<QString>& tillShop = std::nullopt) {
    return runSync(db.read([filter, tillShop](Sql& sql) {
        CatalogDbRequest r;
        r.filter = filter;
        r.stockShopIds = {QStringLiteral("s1"), QStringLiteral("s2")};
        r.currentShopId = tillShop;
        std::vector<qint64> every;
        Query q = sql.query(QStringLiteral("select rowid from products"));
        while (q.next()) every.push_back(std::get<qint64>(q.value(0)));
        r.candidates = every;
        CatalogDbPage page = CatalogProductsDbClient::read(sql, r, nullptr);
        return std::pair(std::move(page), CatalogProductsDbClient::readStatistics(sql, r));
    }));
}

// The filter's brands, categories, suppliers, units, the free price, SKUs and price ranges (in
// chosen shops too), alone and combined, in the all tab and a stock tab, in creation order and by
// a price: the products the indexes and the columns in memory pick are those a plain statement
// finds, in the same order, with the same count and figures as the same read with no index
// narrowing it; and again after writes that change what they test (units, brands, free prices,
// links, prices, stock rows, visibility), with the till's shop lacking some products last.
TEST(CatalogFilter, indexedConditionsFindWhatAPlainStatementFinds) {
    CatalogFixture f;
    change(*f.t.db, QStringLiteral("products"),
           QStringLiteral("update products set sku = id, brand_id = 'b2';"
                          "update products set brand_id = 'b1' where id in ('g1', 'sc', 'x');"
                          "update products set measurement_unit_id = 'kg' where id in ('g1', 'g2', 'x');"
                          "update products set free_price = 1 where id = 'g3';"));
    change(*f.t.db, QStringLiteral("product_category_link"),
           QStringLiteral("insert into product_category_link (product_id, category_id) values ('g1', 'c1'), ('g2', 'c1'),"
                          " ('g2', 'c2'), ('sc', 'c2'), ('x', 'c1');"));
    change(*f.t.db, QStringLiteral("product_suppliers"),
           QStringLiteral("insert into product_suppliers (product_id, supplier_id) values ('g3', 'u1'), ('sc', 'u1'), ('g1', 'u2'),"
                          " ('x', 'u1');"));
    // Apple's retail prices are 100, 120 and, in a shop the company no longer has, 110 between them.
    change(*f.t.db, QStringLiteral("product_shop_prices"),
           QStringLiteral("update product_shop_prices set wholesale_price = 40 where product_id = 'g1' and shop_id = 's2';"
                          "insert into product_shop_prices (product_id, shop_id, retail_price, supply_price)"
                          " values ('g1', 's9', 110, 65);"));
    using V = std::vector<QString>;
    struct Case {
        const char* name;
        std::function<void(CatalogSearchFilter&)> set;
        const char* plain;  // over the products p
    };
    const auto retail = [](double from, double to) { return CatalogPriceRange{from, to}; };
    const auto priced = [](const char* prices) {
        return QStringLiteral("exists (select 1 from product_shop_prices r where r.product_id = p.id and %1)")
            .arg(QLatin1String(prices))
            .toLatin1();
    };
    const QByteArray middle = priced("coalesce(r.retail_price, 0) between 105 and 115");
    const QByteArray wideSupply = priced("coalesce(r.supply_price, 0) between 0 and 1000 and coalesce(r.supply_price, 0) > 0");
    const QByteArray cheapWholesale = priced("coalesce(r.wholesale_price, 0) <= 50 and coalesce(r.wholesale_price, 0) >= 0");
    const std::vector<Case> cases{
        {"a brand", [](auto& x) { x.brandIds = V{"b1"}; }, "p.brand_id = 'b1'"},
        {"two brands", [](auto& x) { x.brandIds = V{"b1", "b2"}; }, "p.brand_id in ('b1', 'b2')"},
        {"a category", [](auto& x) { x.categoryIds = V{"c1"}; },
         "exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id = 'c1')"},
        {"two categories of one product", [](auto& x) { x.categoryIds = V{"c1", "c2"}; },
         "exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id in ('c1', 'c2'))"},
        {"the second category", [](auto& x) { x.categoryIds = V{"c2"}; },
         "exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id = 'c2')"},
        {"a supplier", [](auto& x) { x.supplierIds = V{"u1"}; },
         "exists (select 1 from product_suppliers u where u.product_id = p.id and u.supplier_id = 'u1')"},
        {"a unit", [](auto& x) { x.measurementUnitIds = V{"kg"}; }, "p.measurement_unit_id = 'kg'"},
        {"no unit", [](auto& x) { x.measurementUnitIds = V{""}; }, "coalesce(p.measurement_unit_id, '') = ''"},
        {"free price only", [](auto& x) { x.showFreePrice = ShowFreePrice::on; }, "p.free_price = 1"},
        {"no free price", [](auto& x) { x.showFreePrice = ShowFreePrice::off; }, "coalesce(p.free_price, 0) = 0"},
        {"a retail price between two others", [](auto& x) { x.retailPrice = CatalogPriceRange{105, 115}; },
         middle.constData()},
        {"supply up to 1,000", [](auto& x) { x.supplyPrice = CatalogPriceRange{{}, 1000}; }, wideSupply.constData()},
        {"wholesale up to 50", [](auto& x) { x.wholesalePrice = CatalogPriceRange{{}, 50}; }, cheapWholesale.constData()},
        {"a brand and a text", [](auto& x) { x.brandIds = V{"b1"}; x.query = QStringLiteral("app"); },
         "p.brand_id = 'b1' and p.name like '%app%'"},
        {"a text, a unit and a retail range",
         [&](auto& x) { x.query = QStringLiteral("an"); x.measurementUnitIds = V{"kg"}; x.retailPrice = retail(40, 130); },
         "p.name like '%an%' and p.measurement_unit_id = 'kg' and exists (select 1 from product_shop_prices r where"
         " r.product_id = p.id and coalesce(r.retail_price, 0) between 40 and 130)"},
        {"SKUs and a brand", [](auto& x) { x.skus = V{"g1", "g2", "sc"}; x.brandIds = V{"b1"}; },
         "p.id in ('g1', 'g2', 'sc') and p.brand_id = 'b1'"},
        {"a category and a retail range", [&](auto& x) { x.categoryIds = V{"c1", "c2"}; x.retailPrice = retail(40, 110); },
         "exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id in ('c1', 'c2')) and"
         " exists (select 1 from product_shop_prices r where r.product_id = p.id and coalesce(r.retail_price, 0) between 40 and 110)"},
        {"a supplier without a free price", [](auto& x) { x.supplierIds = V{"u1"}; x.showFreePrice = ShowFreePrice::off; },
         "exists (select 1 from product_suppliers u where u.product_id = p.id and u.supplier_id = 'u1') and"
         " coalesce(p.free_price, 0) = 0"},
        {"a retail range in the second shop", [&](auto& x) { x.retailPrice = retail(40, 130); x.shopIds = V{"s2"}; },
         "exists (select 1 from product_shop_prices r where r.product_id = p.id and r.shop_id = 's2' and"
         " coalesce(r.retail_price, 0) between 40 and 130)"},
        {"a unit in the second shop", [](auto& x) { x.measurementUnitIds = V{"kg"}; x.shopIds = V{"s2"}; },
         "p.measurement_unit_id = 'kg'"},
        {"the second shop chosen", [](auto& x) { x.shopIds = V{"s2"}; }, "1"},
        {"both shops chosen, no free price", [](auto& x) { x.shopIds = V{"s1", "s2"}; x.showFreePrice = ShowFreePrice::off; },
         "coalesce(p.free_price, 0) = 0"},
        {"a brand and a wholesale price in the second shop",
         [](auto& x) { x.brandIds = V{"b1"}; x.wholesalePrice = CatalogPriceRange{40, {}}; x.shopIds = V{"s2"}; },
         "p.brand_id = 'b1' and exists (select 1 from product_shop_prices r where r.product_id = p.id and r.shop_id = 's2'"
         " and coalesce(r.wholesale_price, 0) >= 40)"},
        {"the second supplier", [](auto& x) { x.supplierIds = V{"u2"}; },
         "exists (select 1 from product_suppliers u where u.product_id = p.id and u.supplier_id = 'u2')"},
        {"a category, a supplier and a unit", [](auto& x) {
             x.categoryIds = V{"c1"}; x.supplierIds = V{"u2"}; x.measurementUnitIds = V{"kg"}; },
         "exists (select 1 from product_category_link l where l.product_id = p.id and l.category_id = 'c1') and"
         " exists (select 1 from product_suppliers u where u.product_id = p.id and u.supplier_id = 'u2') and"
         " p.measurement_unit_id = 'kg'"},
        {"a brand nothing has", [](auto& x) { x.brandIds = V{"none"}; }, "0"},
    };
    const auto compareAll = [&](const char* round) {
        SCOPED_TRACE(round);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString inTill = f.currentShop ? QStringLiteral(" and exists (select 1 from product_shop_stocks s where"
                                                                  " s.product_id = p.id and s.shop_id = '%1')")
                                                       .arg(*f.currentShop)
                                                 : QString();
            const std::vector<QString> expected = runSync(f.t.db->read([&c, inTill](Sql& sql) {
                std::vector<QString> ids;
                Query q = sql.query(QStringLiteral("select p.id from products p where p.is_visible = 1 and exists (select 1 from"
                                                   " product_shop_stocks s where s.product_id = p.id and s.shop_id in ('s1', 's2'))"
                                                   " and ") +
                                    QString::fromLatin1(c.plain) + inTill + QStringLiteral(" order by p.created_at desc, p.id"));
                while (q.next()) ids.push_back(sqlValueText(q.value(0)));
                return ids;
            }));
            for (const auto tab : {ProductQuantityTab::all, ProductQuantityTab::active}) {
                for (const auto sort :
                     {CatalogTableSorting{}, CatalogTableSorting{CatalogSortColumn::retailPrice, SortDirection::desc},
                      CatalogTableSorting{CatalogSortColumn::name, SortDirection::asc}}) {
                    SCOPED_TRACE(QStringLiteral("tab %1, sort %2").arg(int(tab)).arg(int(sort.column)).toStdString());
                    CatalogSearchFilter filter;
                    filter.productQuantityTab = tab;
                    filter.sort = sort;
                    c.set(filter);
                    const CatalogPageResult page = runSync(f.repo.getProducts(filter));
                    const auto [plainPage, plainFigures] = readUnnarrowed(*f.t.db, filter, f.currentShop);
                    std::vector<QString> plainIds;
                    for (const auto& p : plainPage.products) plainIds.push_back(p.product().id);
                    EXPECT_EQ(idsOf(page), plainIds);
                    EXPECT_EQ(page.count, plainPage.count);
                    if (tab == ProductQuantityTab::all && sort.column == CatalogSortColumn::none) {
                        EXPECT_EQ(idsOf(page), expected);
                        EXPECT_EQ(page.count, qint64(expected.size()));
                    }
                    EXPECT_EQ(runSync(f.repo.getStatistics(filter)), plainFigures);
                }
            }
        }
    };
    compareAll("as stored");
    // Each write changes what one of the conditions tests of a product the reads above held: first
    // the products' own columns alone, then their links (the Banana's categories and the
    // Delivery's suppliers and nothing else of them) and prices.
    change(*f.t.db, QStringLiteral("products"),
           QStringLiteral("update products set measurement_unit_id = 'kg' where id = 'g3';"
                          "update products set measurement_unit_id = null where id = 'g1';"
                          "update products set brand_id = 'b1' where id = 'g3';"
                          "update products set free_price = 0 where id = 'g3';"
                          "update products set free_price = 1 where id = 'sc';"));
    compareAll("after writes to the products' own columns");
    change(*f.t.db, QStringLiteral("product_category_link"),
           QStringLiteral("delete from product_category_link where product_id = 'g2' and category_id = 'c1';"
                          "update product_category_link set category_id = 'c2' where product_id = 'g1';"
                          "insert into product_category_link (product_id, category_id) values ('g3', 'c1');"));
    change(*f.t.db, QStringLiteral("product_suppliers"),
           QStringLiteral("delete from product_suppliers where product_id = 'g3';"
                          "insert into product_suppliers (product_id, supplier_id) values ('sv', 'u2');"));
    change(*f.t.db, QStringLiteral("product_shop_prices"),
           QStringLiteral("update product_shop_prices set retail_price = 112 where product_id = 'sc';"
                          "update product_shop_prices set retail_price = 130 where product_id = 'g1' and shop_id = 's9';"
                          "delete from product_shop_prices where product_id = 'g3' and shop_id = 's2';"
                          "insert into product_shop_prices (product_id, shop_id, wholesale_price) values ('g3', 's1', 20);"));
    compareAll("after writes to the products' links and prices");
    change(*f.t.db, QStringLiteral("product_shop_stocks"),
           QStringLiteral("insert into product_shop_stocks (product_id, shop_id, total_measurement_value,"
                          " total_active_measurement_value) values ('x', 's2', 4, 4);"
                          "delete from product_shop_stocks where product_id = 'g3';"));
    change(*f.t.db, QStringLiteral("products"), QStringLiteral("update products set is_visible = 0 where id = 'sv';"));
    compareAll("after writes to the stock rows and a product hidden");
    f.currentShop = QStringLiteral("s1");
    compareAll("with the till in a shop that lacks some products");
}

// The filter's columns read into memory two product rows a job, with writes landing between the
// jobs, to rows already read and to rows still to come: the pages, counts and figures are still
// those of the plain statements.
TEST(CatalogFilter, filterColumnsReadAFewRowsAJobFindWhatAPlainStatementFinds) {
    CatalogFixture f;
    change(*f.t.db, QStringLiteral("products"),
           QStringLiteral("update products set brand_id = 'b1' where id in ('g1', 'g3', 'sc');"
                          "update products set measurement_unit_id = 'kg' where id in ('g1', 'g2', 'sv');"));
    change(*f.t.db, QStringLiteral("product_category_link"),
           QStringLiteral("insert into product_category_link (product_id, category_id) values ('g1', 'c1'), ('g2', 'c1'),"
                          " ('sc', 'c1');"));
    CatalogProductsDbClient client(*f.t.db, f.t.db->dao<ProductSearchDao>());
    catalog_kept_sums::Slices slices;
    slices.filterRows = 2;
    client.setSlices(slices);
    // (The kept rows made first, so that the columns are read ahead of the page, slice by slice.)
    CatalogDbRequest active;
    active.filter.productQuantityTab = ProductQuantityTab::active;
    runSync(client.getProducts(active));
    using V = std::vector<QString>;
    struct Case {
        const char* name;
        std::function<void(CatalogSearchFilter&)> set;
        const char* write;  // a write landing while the filter's columns are read
        const char* table;
    };
    const std::vector<Case> cases{
        {"a brand", [](auto& x) { x.brandIds = V{"b1"}; }, "update products set brand_id = 'b2' where id = 'g1'", "products"},
        {"a unit and a category", [](auto& x) { x.measurementUnitIds = V{"kg"}; x.categoryIds = V{"c1"}; },
         "delete from product_category_link where product_id = 'g1'", "product_category_link"},
        {"a retail range", [](auto& x) { x.retailPrice = CatalogPriceRange{40, 110}; },
         "update product_shop_prices set retail_price = 45 where product_id = 'sc'", "product_shop_prices"},
        {"the second shop chosen", [](auto& x) { x.shopIds = V{"s2"}; },
         "update product_shop_stocks set total_measurement_value = 9 where product_id = 'g1' and shop_id = 's2'",
         "product_shop_stocks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogDbRequest request;
        c.set(request.filter);
        request.stockShopIds = {QStringLiteral("s1"), QStringLiteral("s2")};
        // (The first job is under way before the write is asked for, the next ones after it.)
        auto reading = client.getProducts(request);
        change(*f.t.db, QString::fromLatin1(c.table), QString::fromLatin1(c.write));
        const CatalogDbPage page = runSync(std::move(reading));
        auto figuring = client.getStatistics(request);
        const CatalogStatistics stats = runSync(std::move(figuring));
        const auto [plainPage, plainFigures] = readUnnarrowed(*f.t.db, request.filter);
        std::vector<QString> ids, plainIds;
        for (const auto& p : page.products) ids.push_back(p.product().id);
        for (const auto& p : plainPage.products) plainIds.push_back(p.product().id);
        EXPECT_EQ(ids, plainIds);
        EXPECT_EQ(page.count, plainPage.count);
        EXPECT_EQ(stats, plainFigures);
    }
}

// The price ranges' columns in memory are read from the products' kept rows, and for another
// choice of shops made from them again: products whose price rows are one value in every shop
// priced at all, two values, a value between two others, a row without a shop, a price in one shop
// only, none at all; ranges in every shop and in each choice of shops
// (one without any price, one priced for a single product), one choice after the other, then again
// after writes that give a shop its first price and change a product's prices: the page, count
// and figures are those of the same read by the statements.
TEST(CatalogFilter, priceRangesInEveryChoiceOfShopsFindWhatTheStatementsFind) {
    CatalogFixture f;
    change(*f.t.db, QStringLiteral("product_shop_prices"),
           QStringLiteral("delete from product_shop_prices;"
                          "insert into product_shop_prices (product_id, shop_id, retail_price, supply_price, wholesale_price) values"
                          " ('g1', 's1', 100, 60, 40), ('g1', 's2', 100, 60, 40), ('g1', 's9', 100, 60, 40),"
                          " ('g2', 's1', 50, 30, null), ('g2', 's2', 70, 30, null), ('g2', 's9', 50, 30, null),"
                          " ('g3', 's1', 10, 5, 8), ('g3', 's2', 30, 5, 8), ('g3', null, 20, 5, 8),"
                          " ('sc', 's2', 30, 20, 15),"
                          " ('x', 's1', 25, 0, 0), ('x', 's2', 25, 0, 0), ('x', 's9', 25, 0, 0);"));
    using V = std::vector<QString>;
    const struct {
        const char* name;
        std::optional<CatalogPriceRange> retail, supply, wholesale;
    } ranges[] = {
        {"retail 25-60", CatalogPriceRange{25, 60}, {}, {}},
        {"retail 100", CatalogPriceRange{100, 100}, {}, {}},
        {"retail 15-25, between two others", CatalogPriceRange{15, 25}, {}, {}},
        {"retail up to 20", CatalogPriceRange{{}, 20}, {}, {}},
        {"supply up to 10 (none at 0)", {}, CatalogPriceRange{{}, 10}, {}},
        {"wholesale 0-10 (some without one)", {}, {}, CatalogPriceRange{0, 10}},
        {"retail 20-100 and supply 1-60", CatalogPriceRange{20, 100}, CatalogPriceRange{1, 60}, {}},
    };
    // (A choice of shops first: each price there is then read along with the same price in every
    // shop; the next choices are made of that.)
    const V choices[] = {{"s2"}, {}, {"s1"}, {"s1", "s2"}, {"s9"}, {"s4"}, {"s2", "s4"}};
    const auto compareAll = [&](const char* round) {
        SCOPED_TRACE(round);
        for (const auto& shops : choices) {
            for (const auto& r : ranges) {
                SCOPED_TRACE(QStringLiteral("%1 in %2").arg(QLatin1String(r.name), shops.empty() ? QStringLiteral("every shop") : QStringList(shops.begin(), shops.end()).join(u',')).toStdString());
                CatalogSearchFilter filter;
                filter.retailPrice = r.retail;
                filter.supplyPrice = r.supply;
                filter.wholesalePrice = r.wholesale;
                filter.shopIds = shops;
                const CatalogPageResult page = runSync(f.repo.getProducts(filter));
                const auto [plainPage, plainFigures] = readUnnarrowed(*f.t.db, filter);
                std::vector<QString> plainIds;
                for (const auto& p : plainPage.products) plainIds.push_back(p.product().id);
                EXPECT_EQ(idsOf(page), plainIds);
                EXPECT_EQ(page.count, plainPage.count);
                EXPECT_EQ(runSync(f.repo.getStatistics(filter)), plainFigures);
            }
        }
    };
    compareAll("as stored");
    // A shop priced for the first time (for one product), and a product's prices made one value.
    change(*f.t.db, QStringLiteral("product_shop_prices"),
           QStringLiteral("insert into product_shop_prices (product_id, shop_id, retail_price, supply_price) values ('sc', 's4', 45, 9);"
                          "update product_shop_prices set retail_price = 50 where product_id = 'g2';"
                          "delete from product_shop_prices where product_id = 'x' and shop_id = 's9';"));
    compareAll("after writes to the prices");
}

// Each price bound of the panel typed with the table of texts an amount field meets: Apply hands
// over the number typed (0 is no bound, as ever); any other text stays as typed, is said, and
// Apply hands nothing over (it took the digits left once a letter was dropped, or no bound at all).
TEST(CatalogFilter, aPriceBoundIsTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(QStringLiteral("en"));
    const double min = -ParseExtensions::maxFieldNumber;
    using Range = std::optional<CatalogPriceRange> CatalogSearchFilter::*;
    // The six bounds are one control; a lower and an upper one of two ranges stand for them.
    const std::vector<std::pair<const char*, Range>> bounds{{"catalogFilterSupplyFrom", &CatalogSearchFilter::supplyPrice},
                                                            {"catalogFilterRetailTo", &CatalogSearchFilter::retailPrice}};
    for (const auto& [name, range] : bounds) {
        for (const auto& c : numberFieldCases()) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            CatalogUi ui;
            ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
            CatalogFilterPanel* panel = ui.toggleFilter();
            ASSERT_TRUE(panel);
            typeCase(panel->findChild<CustomTextField*>(QString::fromLatin1(name))->lineEdit(), c.text);
            CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterApply")));
            const bool to = QByteArray(name).endsWith("To");
            const auto applied = [&, range = range] {
                const auto& r = ui.bloc->state().filter.*range;
                return r ? (to ? r->max : r->min) : std::nullopt;
            };
            if (const auto taken = takenFrom(c, min)) {
                ASSERT_TRUE(waitUntil([&] { return applied() == taken; })) << applied().value_or(-1);
                continue;
            }
            const QString refusal = refusalTextFrom(c, min);
            ASSERT_TRUE(waitUntil([&] {
                for (auto* bar : ui.window.findChildren<AppFlashBar*>())
                    if (bar->message() == refusal) return true;
                return false;
            }));
            EXPECT_FALSE(applied()) << "nothing applied";
        }
    }
}

TEST(CatalogFilter, thePanelPicksSkusUnitsTheFreePriceAndDeliveryStates) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    describe(*ui.data.t.db);
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));

    CatalogFilterPanel* panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    CatalogUi::pick(panel, QStringLiteral("catalogFilterSkus"), QStringLiteral("A-1"));
    CatalogUi::pick(panel, QStringLiteral("catalogFilterUnits"), QStringLiteral("kg"));
    EXPECT_EQ(panel->edited().skus, std::vector<QString>{"A-1"});
    EXPECT_EQ(panel->edited().measurementUnitIds, std::vector<QString>{"kg"});
    CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterApply")));
    ASSERT_TRUE(ui.shows({"Apple"}));

    panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<MultiSelectableSearch*>(QStringLiteral("catalogFilterSkus"))->chosen().size(), 1U);
    CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterResetAll")));
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));

    panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    const auto side = [&](int index) {
        return panel->findChild<PageTabSelection*>(QStringLiteral("catalogFilterFreePrice"))->tabWidgets().at(index);
    };
    CatalogUi::click(side(1));  // "Yes": free price only
    ASSERT_TRUE(waitUntil([&] { return panel->edited().showFreePrice == ShowFreePrice::on; }));
    EXPECT_TRUE(CatalogUi::enabled(panel, "catalogFilterResetAll"));
    CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterApply")));
    ASSERT_TRUE(ui.shows({"Banana"}));

    panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    CatalogUi::click(side(0));  // "No"
    ASSERT_TRUE(waitUntil([&] { return panel->edited().showFreePrice == ShowFreePrice::off; }));
    CatalogUi::click(panel->findChild<QWidget*>(QStringLiteral("catalogFilterFreePriceReset")));
    ASSERT_TRUE(waitUntil([&] { return panel->edited().showFreePrice == ShowFreePrice::all; }));
    EXPECT_TRUE(CatalogUi::enabled(panel, "catalogFilterApply")) << "the catalogue shows free prices only";
    CatalogUi::pick(panel, QStringLiteral("catalogFilterSyncStatuses"), QStringLiteral("Delivery failed"));
    CatalogUi::pick(panel, QStringLiteral("catalogFilterSyncStatuses"), QStringLiteral("Delivered"));
    CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterApply")));
    ASSERT_TRUE(waitUntil([&] { return !ui.bloc->state().filterOpen; }));
    const std::vector<CatalogSyncStatus> states{CatalogSyncStatus::syncError, CatalogSyncStatus::synced};
    EXPECT_EQ(ui.bloc->state().filter.syncStatuses, states);
    EXPECT_EQ(ui.bloc->state().filter.showFreePrice, ShowFreePrice::all);
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"})) << "no outbound queue: nothing to narrow by";

    panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<MultiSelectableSearch*>(QStringLiteral("catalogFilterSyncStatuses"))->chosen().size(), 2U);
    EXPECT_TRUE(CatalogUi::enabled(panel, "catalogFilterResetAll"));
}

}  // namespace
}  // namespace marvo::test::catalog_filter_test
