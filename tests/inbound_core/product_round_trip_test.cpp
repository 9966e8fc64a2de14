/*
 * Follows product JSON through ProductDto, SyncProductEntity and ProductSnapshot into the database
 * and back. Each case builds the complete expected snapshot by hand: one main row plus lists of
 * side rows that carry the product id. The mapper's result must equal it directly, and the row
 * read back must equal it once asStored has added what the store fills in. Two more tests cover
 * how the entity treats absent, null and empty values, and how products without an identifier are
 * left out of a page.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/network/clients/products/product_dto.h"
#include "core/network/json_record.h"
#include "database/database_test_support.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"
#include "products/product_fixtures.h"

namespace product_round_trip_test {

using namespace marvo;
using namespace marvo::test;

namespace {

// The wire record comes first, so its own rules, such as cutting 12.7 to 12 or leaving out deleted
// barcodes, have already been applied when the entity is built.
SyncProductEntity entityOf(const char* json) {
    return SyncProductEntityMapper::toEntity(fromJson<products::ProductDto>(Json::parse(json)));
}

// The form the product store keeps: its own search columns and visibility filled in.
ProductSnapshot asStored(const ProductSnapshot& s) {
    std::vector<ProductBarcodeTableData> barcodes;
    for (auto b : s.barcodes()) {
        // Uses the store's own function, so the expectation follows its rule for the search text
        // without spelling it out here. The same goes for normalised below.
        b.barcodeLower = ProductDao::lowered(b.barcode);
        barcodes.push_back(b);
    }
    // Replaces two parts of the snapshot and leaves the other lists as the case built them, which
    // means they must come back from the store unchanged.
    return s.withProduct(ProductDao::normalised(s.product())).withBarcodes(barcodes);
}

// Opens a database for a single product and closes it on return, so the cases cannot affect each
// other.
ProductSnapshot readBack(const ProductSnapshot& mapped) {
    TempDatabase t;
    auto& dao = t.db->dao<ProductDao>();
    runSync(dao.addBulk({mapped}));
    auto stored = runSync(dao.get(mapped.product().id));
    // A product that was not found gives an empty snapshot. It has no id to match the expected
    // one, so the caller's comparison fails and reports it.
    if (!stored) return {};
    ProductTableData row = stored->product();
    row.serverConfirmedAtMs.reset();  // the moment of the write
    return stored->withProduct(row);
}

// expected is a function, called once when its case runs, which leaves room to build the rows step
// by step.
struct ProductCase {
    const char* name;
    const char* json;
    std::function<ProductSnapshot()> expected;
};

// Sets the id and leaves the other columns at their defaults. A case then names just the columns
// its JSON fills, and a column the mapper fills by mistake shows up as a difference.
ProductTableData row(const QString& id) {
    ProductTableData r;
    r.id = id;
    return r;
}

// The entity test picks entries 0 and 1 by position, so new cases belong at the end.
const ProductCase productCases[] = {
    {"scalars, nested records, int and real numbers", R"({
        "id": "p1", "parent_id": "pp", "company_id": "c1", "name": "Milk 1L", "sku": "MLK", "barcode": "4600001",
        "retail_price": 100, "supply_price": 80.5, "min_price": 90, "max_price": 120.0,
        "created_at": "2024-03-01T10:15:30.123456", "updated_at": "2024-03-02T10:15:30+05:00",
        "is_marked": true, "deleted": false, "is_archived": false, "is_scalable": true, "scale_code": 7, "scale_plu": 12.7,
        "measurement_unit": {"id": "u1", "name": "litre", "company_id": "c1", "short_name": "l", "precision": "0.001",
                             "is_editable": true, "is_default": false},
        "archived_by": {"id": "a1", "name": "Admin"},
        "prices": {"total_supply_price": 10, "total_retail_price": 12.5},
        "measurement_values": {"total_measurement_value": 3, "total_active_measurement_value": 2.5},
        "images": [{"id": "i1", "image_url": "x.png"}],
        "supplier_ids": ["s9"]})",
     [] {
         ProductTableData r = row("p1");
         r.parentId = "pp";
         r.companyId = "c1";
         r.name = "Milk 1L";
         r.sku = "MLK";
         r.barcode = "4600001";
         // Sent as 100 without a fraction. The row holds a real number, so the distinction the
         // entity keeps is gone here.
         r.retailPrice = 100.0;
         r.supplyPrice = 80.5;
         r.minPrice = 90.0;
         r.maxPrice = 120.0;
         r.createdAt = "2024-03-01T10:15:30.123456";  // times stay the server's text
         r.updatedAt = "2024-03-02T10:15:30+05:00";
         r.isMarked = true;
         r.deleted = false;
         r.isArchived = false;
         r.isScalable = true;
         r.scaleCode = 7;
         r.scalePlu = 12;  // truncated on the wire
         // The nested unit is spread over columns of the main row. Its is_editable is sent as true
         // but is not expected in any of them.
         r.measurementUnitId = "u1";
         r.measurementUnitName = "litre";
         r.measurementUnitCompanyId = "c1";
         r.measurementUnitShortName = "l";
         r.measurementUnitPrecision = "0.001";
         r.measurementUnitIsDefault = false;
         // Filled although is_archived is false: the two are mapped independently of each other.
         r.archivedById = "a1";
         r.archivedByName = "Admin";
         r.totalSupplyPrice = 10.0;
         r.totalRetailPrice = 12.5;
         r.totalMeasurementValue = 3.0;
         r.totalActiveMeasurementValue = 2.5;
         // The images and supplier_ids in the text leave no trace in the expected snapshot, which
         // consists of the main row alone.
         return ProductSnapshot(r);
     }},
    {"absent, null and empty lists; deleted barcodes; prices per shop with currencies and promotions", R"({
        "id": "p2",
        "additional_barcodes": [{"barcode": "A"}, {"barcode": "B", "deleted_at": 5}, {"barcode": "C", "deleted_at": 0}],
        "categories": [], "custom_fields": null,
        "shop_prices": [
            {"shop_id": "S1", "retail_price": 10,
             "promos": [{"id": "pr1", "name": "x", "discount_value": 5, "shop_ids": ["S1", "S2"]},
                        {"id": "pr2", "discount_value": 2.5, "shop_ids": ["S3", "S4"]}]},
            {"shop_id": "S2", "retail_price": 11.5,
             "currency_prices": [{"currency": "USD", "retail_price": 1}, {"currency": "EUR", "retail_price": 0.9}]}],
        "shop_measurement_values": [{"shop_id": "S1", "total_active_measurement_value": 4, "has_trigger": true,
                                     "total_inactive_min_supply_price": "n/a", "is_small_left": false}]})",
     [] {
         const QString id = "p2";
         // The text "n/a" for total_inactive_min_supply_price is not a number, so nothing is set
         // for it here, although the entity keeps it as sent.
         ProductShopStockTableData stock;
         stock.productId = id;
         stock.shopId = "S1";
         stock.totalActiveMeasurementValue = 4.0;
         stock.hasTrigger = true;
         stock.isSmallLeft = false;
         ProductShopPriceTableData s1{id, "S1", 10.0};
         ProductShopPriceTableData s2{id, "S2", 11.5};
         // Both rows belong to shop S2. S1 lists no currency prices and gives no row.
         ProductCurrencyPriceTableData usd{id, "S2", "USD", 1.0};
         ProductCurrencyPriceTableData eur{id, "S2", "EUR", 0.9};
         // Barcode B is gone because its deleted_at is 5, while C stays because 0 means not
         // deleted. Their search text is still empty before storing. The two promotions of S1 name
         // two shops each, which makes 2 x 2 = 4 rows in the last list, each with the pricing shop
         // as well as the shop named.
         return ProductSnapshot(
             row(id), {{id, "A", ""}, {id, "C", ""}}, {stock}, {s1, s2}, {usd, eur},
             {{id, "S1", "pr1", std::nullopt, "x", 5.0, std::nullopt},
              {id, "S1", "pr2", std::nullopt, std::nullopt, 2.5, std::nullopt}},
             {{id, "S1", "pr1", "S1"}, {id, "S1", "pr1", "S2"}, {id, "S1", "pr2", "S3"}, {id, "S1", "pr2", "S4"}});
     }},
    {"categories with ancestors, suppliers, custom fields, set components, attributes, supplier stock", R"({
        "id": "p3",
        "categories": [{"id": "k1", "name": "Dairy", "all_parent_ids": ["k0", "kR"], "product_count": 3.9,
                        "level_number": 2, "deleted_at": 7, "subRows": [{"any": 1}]},
                       {"id": "k2"}],
        "suppliers": [{"name": "no id"}, {"id": "sup1", "company_id": "c1", "name": "Dairy Co"}],
        "custom_fields": [{"custom_field_id": "f1", "custom_field_value": "v", "from_parent": false}],
        "set_products": [{"product_id": "c1", "measurement_value": 2}, {"product_id": "c2", "measurement_value": 0.5}],
        "product_attributes": [{"id": "pa1", "attribute_id": "at", "sequence_number": 1.9, "name": "red"}],
        "product_supplier_stock": [{"shop_id": "S1", "measurement_value": 1}]})",
     [] {
         const QString id = "p3";
         // A category with deleted_at 7 is kept along with its mark, unlike the deleted barcode in
         // the case before. The count of 3.9 becomes 3, and subRows is not carried over.
         ProductCategoryLinkTableData k1{id, "k1", "Dairy", std::nullopt, 3, std::nullopt, std::nullopt, 2,
                                         std::nullopt, std::nullopt, 7};
         ProductCategoryLinkTableData k2{id, "k2"};
         ProductCustomFieldTableData field{id, "f1", std::nullopt, std::nullopt, "v", false};
         ProductAttributeTableData attribute{id, "pa1", "at", std::nullopt, std::nullopt, 1, "red"};
         // The entry gives a shop and an amount only, so the second value stays absent and the row
         // is still kept.
         ProductSupplierStockTableData stock{id, std::nullopt, "S1", 1.0};
         // The supplier without an id gives no row, so only sup1 is left. The two all_parent_ids
         // of k1 become one row each, and k2 has none. The six empty lists are those the second
         // case fills.
         return ProductSnapshot(row(id), {}, {}, {}, {}, {}, {}, {k1, k2}, {{id, "k1", "k0"}, {id, "k1", "kR"}},
                                {{id, "sup1", "c1", "Dairy Co"}}, {field},
                                {{id, "c1", 2.0, std::nullopt}, {id, "c2", 0.5, std::nullopt}}, {attribute}, {stock});
     }},
};

}  // namespace

TEST(InboundProductRoundTrip, fixtureThroughEntityAndMapperToStoredRows) {
    for (const auto& c : productCases) {
        SCOPED_TRACE(c.name);
        const SyncProductEntity entity = entityOf(c.json);
        const auto mapped = SyncProductTableMapper::toSqliteSnapshot(entity);
        // Stops the test here, because the optional is dereferenced right below and a product
        // without an id yields none.
        ASSERT_TRUE(mapped.has_value());
        const ProductSnapshot expected = c.expected();
        EXPECT_EQ(*mapped, expected) << mapped->toString().toStdString();
        EXPECT_EQ(readBack(*mapped), asStored(expected));
        // The same record maps to an equal entity with the same hash.
        EXPECT_EQ(entityOf(c.json), entity);
        EXPECT_EQ(hashOf(entityOf(c.json)), hashOf(entity));
    }
}

TEST(InboundProductEntity, keepsAbsenceNumbersAndTextsAsSent) {
    const auto e = entityOf(productCases[1].json);
    EXPECT_TRUE(e.categories.has_value() && e.categories->empty());  // [] stays an empty list
    EXPECT_FALSE(e.customFields.has_value());                         // null is absent
    EXPECT_FALSE(e.suppliers.has_value());                            // a missing key is absent
    ASSERT_EQ(e.additionalBarcodes.size(), 2U);                       // deleted ones dropped on the wire
    ASSERT_TRUE(e.shopPrices.has_value());
    EXPECT_TRUE((*e.shopPrices)[1].promos.has_value() && (*e.shopPrices)[1].promos->empty());  // missing promos: empty
    EXPECT_FALSE((*e.shopPrices)[0].currencyPrices.has_value());  // missing currency prices: absent
    // Text where a number would be expected survives in the entity unchanged.
    EXPECT_EQ((*e.shopMeasurementValues)[0].totalInactiveMinSupplyPrice, JsonValue(Json("n/a")));

    const auto full = entityOf(productCases[0].json);
    EXPECT_EQ(full.createdAt, QString("2024-03-01T10:15:30.123456"));
    EXPECT_TRUE(full.retailPrice->isInt());
    // Together with the lines around it: 100 is an integer and 100.0 is not, yet the two entities
    // compare equal.
    EXPECT_FALSE(entityOf(R"({"id": "p1", "retail_price": 100.0})").retailPrice->isInt());
    EXPECT_EQ(entityOf(R"({"id": "p1", "retail_price": 100})"), entityOf(R"({"id": "p1", "retail_price": 100.0})"));

    // Sets a price that the text did not give, inside a record within a list, to show that
    // equality looks that deep.
    auto changed = e;
    (*changed.shopPrices)[0].promoPrice = Num(1);
    EXPECT_NE(changed, e);
    EXPECT_EQ(toString(SyncSetProductEntity{"c1", Num(2)}), "SyncSetProductEntity(productId: c1, measurementValue: 2)");
}

// A missing id and an empty one count the same: two of the three products are left out, the third
// still gets through, and the page as a whole does not fail.
TEST(InboundProductTableMapper, productWithoutIdentifierIsSkippedAndLogged) {
    // Has to come before the mapping, whose message is looked up at the end.
    Log::init();
    const std::vector<SyncProductEntity> page = {entityOf(R"({"name": "no id"})"), entityOf(R"({"id": "", "name": "empty"})"),
                                                 entityOf(R"({"id": "p1"})")};
    const auto snapshots = SyncProductTableMapper::toSqliteSnapshots(page);
    ASSERT_EQ(snapshots.size(), 1U);
    EXPECT_EQ(snapshots[0].product().id, "p1");
    EXPECT_TRUE(logged("SyncProductTableMapper: skipped 2 product(s) without an identifier"));
}

}  // namespace product_round_trip_test
