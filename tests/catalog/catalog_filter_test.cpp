// The filter's SKU, unit, free-price and delivery-state narrowing: on a real database file, and
// through the panel's own widgets.
#include <gtest/gtest.h>

#include "catalog_ui.h"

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
