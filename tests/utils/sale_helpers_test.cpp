/*
 * Checks how SaleHelpers::parseFromProduct turns a product snapshot and an optional shop id into a
 * SaleProductEntity. Small builders make table rows that all belong to product p1, and snapshot()
 * joins them with price and stock rows for the shops s1 and s2. The test holds the fields that do
 * not depend on the shop in one base entity and overwrites the prices, stock and unit for each
 * case. The whole entity is compared, so a change in an unrelated field fails too.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include "core/database_sqlite/models/product_snapshot.h"
#include "shared/data/sale_helpers.h"
#include "shared/domain/sale_product_entity.h"

using namespace marvo;

namespace {

ProductTableData productRow(bool withUnit) {
    ProductTableData p;
    p.id = "p1";
    p.name = "Apples";
    p.sku = "A-1";
    p.barcode = "2000001";
    p.mainImageUrl = "https://img.test/a.png";
    p.productTypeId = "type-1";
    p.freePrice = false;
    p.isMarked = true;
    p.isScalable = true;
    p.scalePlu = 123;
    // Without a unit the three unit fields keep their defaults, and the last case expects both
    // parts of the unit to be nullopt.
    if (withUnit) {
        p.measurementUnitId = "u-kg";
        p.measurementUnitShortName = "kg";
        p.measurementUnitPrecision = "3";
    }
    return p;
}

ProductShopPriceTableData price(const char* shop, double retail, std::optional<double> wholesale) {
    ProductShopPriceTableData r;
    r.productId = "p1";
    r.shopId = QString::fromUtf8(shop);
    r.retailPrice = retail;
    r.wholesalePrice = wholesale;
    return r;
}

ProductShopStockTableData stock(const char* shop, double active) {
    ProductShopStockTableData r;
    r.productId = "p1";
    r.shopId = QString::fromUtf8(shop);
    r.totalActiveMeasurementValue = active;
    // The total is kept 100 above the active value so the two cannot be confused: stock("s1", 5)
    // has a total of 105, and the test expects 5.
    r.totalMeasurementValue = active + 100;
    return r;
}

ProductCustomFieldTableData customField(const char* name, const char* value) {
    ProductCustomFieldTableData r;
    r.productId = "p1";
    r.customFieldId = "cf-" + QString::fromUtf8(name);
    r.customFieldName = QString::fromUtf8(name);
    // The system name is the lower-cased display name, so "Colour" gives the "colour" that the
    // base entity expects.
    r.customFieldSystemName = QString::fromUtf8(name).toLower();
    r.customFieldValue = QString::fromUtf8(value);
    return r;
}

ProductSnapshot snapshot(bool withUnit) {
    // The row order matters. Shop s2 comes before s1, and s1 appears twice. Taking the first row
    // of any shop would give 7 and 900 for s1, and taking the last s1 row would give 99 and 999.
    // Only the first s1 row gives 5 and 120.
    return ProductSnapshot(productRow(withUnit), {}, {stock("s2", 7), stock("s1", 5), stock("s1", 99)},
                           {price("s2", 900, 800), price("s1", 120, std::nullopt), price("s1", 999, 999)}, {}, {},
                           {}, {}, {}, {}, {customField("Colour", "red"), customField("Origin", "UZ")});
}

}  // namespace

TEST(SaleHelpers, productTakesThePricesAndStockOfTheFirstRowsOfTheGivenShopOnly) {
    SaleProductEntity base{
        .id = "p1",
        .image = "https://img.test/a.png",
        .name = "Apples",
        .sku = "A-1",
        .barcode = "2000001",
        .productTypeId = "type-1",
        .measurementUnit = SaleMeasurementUnitEntity{"kg", "3"},
        .freePrice = false,
        .customFields = std::vector<CustomFieldEntity>{{"Colour", "colour", std::nullopt, "red"},
                                                       {"Origin", "origin", std::nullopt, "UZ"}},
        .isMarked = true,
        .isScalable = true,
        .scalePlu = 123,
    };
    struct Case {
        std::optional<QString> shopId;
        bool withUnit;
        std::optional<Num> wholesale, retail, active;
        std::optional<QString> unitShortName, unitPrecision;
    };
    const Case cases[] = {
        {"s1", true, std::nullopt, 120.0, 5.0, "kg", "3"},  // a missing wholesale price stays missing
        {"s2", true, 800.0, 900.0, 7.0, "kg", "3"},
        {"s3", true, std::nullopt, std::nullopt, std::nullopt, "kg", "3"},  // no rows: none, not 0
        {std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SaleProductEntity expected = base;
        expected.wholesalePrice = c.wholesale;
        expected.retailPrice = c.retail;
        expected.totalActiveMeasurementValue = c.active;
        // The unit is replaced in every case, so the one in the base entity never decides a
        // result.
        expected.measurementUnit = SaleMeasurementUnitEntity{c.unitShortName, c.unitPrecision};
        EXPECT_EQ(SaleHelpers::parseFromProduct(snapshot(c.withUnit), c.shopId), expected)
            << c.shopId.value_or("<none>").toStdString();
    }
}
