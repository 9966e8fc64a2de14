// The per-record rules that callers depend on: fixed keys and left-out keys of the requests, the
// verdict getters of the write answers, and the list and number rules of the product record.

#include <gtest/gtest.h>

#include "catalog_api/fixtures.h"
#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/clients/favourites/bookmark_dtos.h"
#include "core/network/clients/price_tags/price_tag_dtos.h"
#include "core/network/clients/product_import/product_import_dtos.h"
#include "core/network/clients/products/product_requests.h"
#include "core/network/clients/products/product_responses.h"

namespace marvo {
namespace {

using namespace products;
using test::catalogFixture;

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

TEST(CatalogRules, CreateProductWritesEveryKeyWithItsFixedValues) {
    CreateProductRequest request;
    request.name = QStringLiteral("Bread");
    request.shipments.push_back(ProductShipmentDto{.shopId = QStringLiteral("shop-1"), .measurementValue = 5,
                                                   .totalMeasurementValue = 5, .quantity = 5});
    const Json out = toJson(request);
    const Json expected = Json::parse(R"({
        "name": "Bread", "sku": null, "barcode": null, "company_id": null, "measurement_unit_id": null,
        "measurement_type": "", "product_type_id": "69e939aa-9b8f-46a9-b605-8b2675475b7b",
        "supply_price": null, "retail_price": null, "profit_margin": null, "free_price": false,
        "is_marked": false, "is_auto_delivery": true, "is_auto_tax": true, "is_divisible": false,
        "is_variative": false, "is_scalable": false, "has_expiration_date": false, "max_modificators_count": 0,
        "required_modificators_count": 0, "brand_id": null, "supplier_ids": null, "category_ids": null,
        "description": null, "tax_tariff_id": "", "stocktaking_id": "", "delivery_tariff_id": null,
        "scale_plu": null, "additional_barcodes": [], "images": [], "packages": [], "product_modificators": [],
        "related_product_ids": [], "selected_attributes": [], "variants": [], "product_custom_fields": [],
        "shop_prices": [], "shop_free_prices": [],
        "shipments": [{"shop_id": "shop-1", "has_trigger": false, "measurement_value": 5,
                       "total_measurement_value": 5, "quantity": 5, "supply_price": null,
                       "small_left_measurement_value": 0}],
        "shop_measurement_values": [{"shop_id": "shop-1", "has_trigger": false, "measurement_value": 5,
                                     "total_measurement_value": 5, "quantity": 5, "supply_price": null,
                                     "small_left_measurement_value": 0}]
    })");
    EXPECT_EQ(out.size(), 40U);
    EXPECT_EQ(out.dump(2), expected.dump(2));

    ProductShipmentDto withSupplier{.shopId = QStringLiteral("s"), .supplierId = QStringLiteral("sup-1")};
    EXPECT_EQ(keysOf(toJson(withSupplier)).back(), "supplier_id");
}

TEST(CatalogRules, UpdateProductLeavesOutAbsentListsAndFixesItsConstants) {
    const Json bare = toJson(UpdateProductRequest{.id = QStringLiteral("p-1")});
    EXPECT_EQ(bare.size(), 28U);
    for (const char* key : {"images", "set_products", "shop_prices"}) EXPECT_FALSE(bare.contains(key)) << key;
    EXPECT_EQ(bare["shipments"], Json::array());
    for (const char* key : {"stocktaking_id", "tax_tariff_id", "has_expiration_date", "delivery_tariff_id"})
        EXPECT_TRUE(bare[key].is_null()) << key;
    EXPECT_EQ(bare["profit_margin"], 0);
    EXPECT_EQ(keysOf(bare).front(), "id");
    EXPECT_EQ(keysOf(bare).back(), "tax_tariff_id");

    UpdateProductRequest full{.id = QStringLiteral("p-1"), .images = std::vector<ImageDto>{},
                              .setProducts = std::vector<SetProductDto>{},
                              .shopPrices = std::vector<ShopPriceDto>{}};
    EXPECT_EQ(toJson(full).size(), 31U);
}

// Product with stock in two shops, priced in the order's shop with one currency price.
ProductDto stockedProduct() {
    ProductDto p = fromJson<ProductDto>(catalogFixture("product.json"));
    auto other = p.shopMeasurementValues->front();
    other.shopId = QStringLiteral("shop-2");
    other.totalActiveMeasurementValue = 3;
    other.hasTrigger = false;
    p.shopMeasurementValues->push_back(other);
    return p;
}

TEST(CatalogRules, RaisingStockAddsTheMissingQuantityToTheOrdersShopOnly) {
    const ProductDto product = stockedProduct();
    const QString orderShop = QStringLiteral("b5c7d9e1-3f2a-4b6c-8d0e-2a4c6e8f0b13");
    const auto request = UpdateProductRequest::raisingStockFor(product, orderShop, Num(2.5));
    const Json out = toJson(request);
    EXPECT_EQ(out["shipments"].dump(), Json::parse(R"([
        {"has_trigger": true, "measurement_value": 2.5, "shop_id": "b5c7d9e1-3f2a-4b6c-8d0e-2a4c6e8f0b13",
         "supply_price": 0.75, "quantity": 140, "small_left_measurement_value": 10},
        {"has_trigger": false, "measurement_value": 0, "shop_id": "shop-2",
         "supply_price": null, "quantity": 3, "small_left_measurement_value": 10}])").dump());
    EXPECT_EQ(out["category_ids"], Json::array({"4b7e2d91-0c3f-4a8e-b612-9f5d7c1e3a08"}));
    EXPECT_EQ(out["measurement_unit_id"], "a1f3c5e7-9b2d-4f6a-8c0e-1d3b5f7a9c2e");
    EXPECT_FALSE(out.contains("set_products"));  // the product has no set components
    EXPECT_EQ(out["images"], toJson(product)["images"]);

    // A shop without a stock line still gets the missing quantity.
    const auto elsewhere = UpdateProductRequest::raisingStockFor(product, QStringLiteral("shop-9"), Num(4));
    ASSERT_EQ(elsewhere.shipments.size(), 3U);
    EXPECT_EQ(elsewhere.shipments.back().shopId, QStringLiteral("shop-9"));
    EXPECT_EQ(elsewhere.shipments.back().measurementValue, Num(4));
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(elsewhere.shipments[i].measurementValue, Num(0));
}

TEST(CatalogRules, WriteAnswersGiveTheirVerdict) {
    struct Case {
        const char* answer;
        bool hasError, isSuccess;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"id": "p-1"})", false, true},
             {R"({"id": "", "error": {"code": "", "message": "name taken"}})", false, false},
             {R"({"id": "p-1", "error": {"code": "E17", "message": "name taken"}})", true, false},
             {R"({"message": "accepted"})", false, false},
         }) {
        SCOPED_TRACE(c.answer);
        const auto product = fromJson<ProductCreateResponse>(Json::parse(c.answer));
        EXPECT_EQ(product.hasError(), c.hasError);
        EXPECT_EQ(product.isSuccess(), c.isSuccess);
        const auto characteristic = fromJson<CreateCharacteristicResponse>(Json::parse(c.answer));
        EXPECT_EQ(characteristic.hasError(), c.hasError);
        EXPECT_EQ(characteristic.isSuccess(), c.isSuccess);
    }
    EXPECT_TRUE(fromJson<AdditionalBarcodeResponse>(Json::parse(R"({"error": {"code": "DUP"}})")).hasError());

    struct Option {
        const char* answer;
        std::optional<QString> id, name;
    };
    for (const Option& c : std::vector<Option>{
             {R"({"data": {"id": "b-1", "name": "Pepsi"}, "id": "x"})", QStringLiteral("b-1"), QStringLiteral("Pepsi")},
             {R"({"data": {"id": "", "name": ""}, "id": "b-2"})", QStringLiteral("b-2"), std::nullopt},
             {R"({"id": ""})", std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.answer);
        const auto option = fromJson<CreateOptionResponse>(Json::parse(c.answer));
        EXPECT_EQ(option.createdId(), c.id);
        EXPECT_EQ(option.createdName(), c.name);
    }
}

TEST(CatalogRules, ProductListsAndNumbersKeepTheirWireForm) {
    Json p = catalogFixture("product.json");
    p["additional_barcodes"] = Json::parse(R"([{"barcode": "a", "deleted_at": null}, {"barcode": "b", "deleted_at": 0},
        {"barcode": "c", "deleted_at": 0.0}, {"barcode": "d", "deleted_at": 1717336819}, {"barcode": "e"}])");
    p["scale_code"] = 12.9;
    p["scale_plu"] = 300;
    p["retail_price"] = 1500.5;
    p.erase("categories");
    p.erase("supplier_ids");
    const auto product = fromJson<ProductDto>(p);
    std::vector<QString> live;
    for (const auto& b : product.additionalBarcodes) live.push_back(b.barcode);
    EXPECT_EQ(live, (std::vector<QString>{"a", "b", "c", "e"}));
    EXPECT_EQ(product.scaleCode, 12);
    EXPECT_FALSE(product.categories);
    EXPECT_TRUE(product.supplierIds.empty());
    const Json out = toJson(product);
    EXPECT_EQ(out["scale_code"].dump(), "12");
    EXPECT_EQ(out["scale_plu"].dump(), "300");
    EXPECT_EQ(out["retail_price"].dump(), "1500.5");
    EXPECT_EQ(out["product_attributes"][0]["sequence_number"].dump(), "1");
    EXPECT_TRUE(out["categories"].is_null());
    EXPECT_EQ(out["supplier_ids"], Json::array());

    Json none = catalogFixture("product.json");
    none.erase("additional_barcodes");
    EXPECT_EQ(toJson(fromJson<ProductDto>(none))["additional_barcodes"], Json::array());
}

TEST(CatalogRules, ProductsCompareAndHashByValue) {
    const Json p = catalogFixture("product.json");
    const auto a = fromJson<ProductDto>(p);
    const auto b = fromJson<ProductDto>(p);
    EXPECT_EQ(a, b);
    EXPECT_EQ(recordHash(a), recordHash(b));
    auto c = b;
    c.shopPrices->front().promos->front().discountValue = 501;
    EXPECT_NE(a, c);
    EXPECT_NE(recordHash(a), recordHash(c));
    EXPECT_TRUE(toText(ArchivedByDto{QStringLiteral("u-1"), QStringLiteral("Aziz")}).startsWith("ArchivedByDto"));
}

TEST(CatalogRules, ShopPricesWriteListsOnlyWhenTheyHaveThem) {
    const ShopPriceDto built{.shopId = QStringLiteral("shop-1"), .retailPrice = 12000,
                             .retailCurrency = QStringLiteral("UZS"), .supplyCurrency = QStringLiteral("USD"),
                             .supplyPrice = 0.75, .wholesalePrice = 11000};
    const Json out = toJson(built);
    EXPECT_EQ(out.size(), 12U);
    EXPECT_FALSE(out.contains("currency_prices"));
    EXPECT_FALSE(out.contains("promos"));
    EXPECT_TRUE(out["promo_price"].is_null());

    const auto read = fromJson<ShopPriceDto>(Json::parse(R"({"shop_id": "shop-1"})"));
    EXPECT_EQ(read.promos, std::vector<ProductPromoDto>{});
    EXPECT_FALSE(read.currencyPrices);
    EXPECT_EQ(toJson(read)["promos"], Json::array());
    EXPECT_TRUE(toJson(fromJson<ProductPromoDto>(Json::object()))["shop_ids"].is_null());
}

TEST(CatalogRules, ObjectListSkippingNullsReadsTheOrderLineForm) {
    using Reader = ObjectListSkippingNulls<SetProductDto>;
    EXPECT_EQ(Reader::read(Json::parse(R"([null, {"product_id": "p", "measurement_value": 2}])"), "set_products")
                  .size(),
              1U);
    EXPECT_THROW(Reader::read(Json::parse(R"(["p"])"), "set_products"), JsonDecodeError);
}

TEST(CatalogRules, ReferenceDefaults) {
    const auto empty = fromJson<CategoriesResponse>(Json::object());
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(empty.categories.empty());

    const auto supplier = fromJson<SupplierDto>(Json::parse(R"({"id": "s"})"));
    EXPECT_EQ(toJson(supplier)["balance"].dump(), "0");
    EXPECT_EQ(supplier.name, QString());
    EXPECT_FALSE(supplier.phoneNumbers);

    const auto characteristic = fromJson<ProductCharacteristicDto>(Json::parse(R"({"id": "c"})"));
    EXPECT_FALSE(characteristic.isDynamic);
    EXPECT_EQ(characteristic.deletedAt, 0);

    const Json keys = Json::parse(R"({"gs1": true, "multiple_barcodes": true, "discounts": [{"value": 5}]})");
    const auto top = fromJson<ProductSettingResponse>(keys);
    EXPECT_EQ(fromJson<ProductSettingResponse>(Json{{"settings", keys}}), top);
    EXPECT_EQ(top.productDiscountLimit, 100.0);
    EXPECT_EQ(top.discounts.at(0).value, 5.0);

    EXPECT_EQ(fromJson<PluCodesResponse>(Json::parse(R"({"plu_code": [42, null, "0043"]})")).pluCode,
              (std::vector<QString>{"42", "0043"}));
    EXPECT_TRUE(fromJson<PluCodesResponse>(Json::object()).pluCode.empty());
    EXPECT_TRUE(fromJson<Gs1ProductsResponse>(Json::object()).products.empty());
}

TEST(CatalogRules, CacheDescriptorsAreDatedByUpdateElseCreation) {
    const auto cache = fromJson<ProductCacheResponse>(catalogFixture("product_cache.json"));
    ASSERT_EQ(cache.productCache->size(), 2U);
    EXPECT_EQ(cache.productCache->at(0).takenAt(), QStringLiteral("2024-06-02T13:41:02Z"));
    EXPECT_EQ(cache.productCache->at(1).takenAt(), QStringLiteral("2024-06-02T13:40:19Z"));
    EXPECT_FALSE(fromJson<ProductCacheResponse>(Json::object()).productCache);
    EXPECT_FALSE(fromJson<ProductsResponse>(Json{{"count", 2500.0}}).products);
    EXPECT_EQ(fromJson<ProductsResponse>(Json{{"count", 2500.0}}).count, 2500);
}

TEST(CatalogRules, ProductImportVerdictAndCorrelation) {
    using product_import::ProductImportAcceptResponse;
    struct Case {
        const char* answer;
        bool hasVerdict;
        std::optional<QString> correlation;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"data": {"skipped": null}})", true, std::nullopt},
             {R"({"data": {}, "message": "corr-5"})", false, QStringLiteral("corr-5")},
             {R"({"correlation_id": "", "message": ""})", false, std::nullopt},
             {R"({"correlation_id": "corr-6", "message": "corr-7"})", false, QStringLiteral("corr-6")},
             {R"({"error": {"errors": []}})", true, std::nullopt},
             {R"({"error": {"message": "bad"}})", false, std::nullopt},
         }) {
        SCOPED_TRACE(c.answer);
        const auto answer = fromJson<ProductImportAcceptResponse>(Json::parse(c.answer));
        EXPECT_EQ(answer.hasVerdict(), c.hasVerdict);
        EXPECT_EQ(answer.responseCorrelationId(), c.correlation);
    }
    const auto nulled = fromJson<ProductImportAcceptResponse>(Json::parse(R"({"data": {"skipped": null}})"));
    EXPECT_EQ(nulled.data->skipped, std::vector<product_import::ProductImportSkippedDto>{});
    EXPECT_FALSE(nulled.data->errors);

    auto row = product_import::ProductImportItemDto::attach(QStringLiteral("line-1"), QStringLiteral("p-1"),
                                                            QStringLiteral("Bread"), std::nullopt, std::nullopt,
                                                            QString(), std::nullopt, Num(5000), Num(3));
    const Json out = toJson(row);
    EXPECT_EQ(out.dump(), Json::parse(R"({"import_item_id": "line-1", "id": "p-1", "operation": "attach",
        "product_type_id": "", "name": "Bread", "sku": null, "barcode": null, "description": "", "brand_id": "",
        "category_ids": [], "measurement_unit_id": "", "supplier_id": "", "retail_price": 5000,
        "measurement_value": 3, "product_custom_fields": []})").dump());
    row.importItemId.reset();
    EXPECT_TRUE(toJson(row)["import_item_id"].is_null());
}

TEST(CatalogRules, PriceTagElementsEncodeAsCompactText) {
    using namespace price_tags;
    const auto bare = fromJson<PriceTagDto>(Json::parse(R"({"width": 58, "properties": [{}]})"));
    EXPECT_EQ(bare.id, QString());
    EXPECT_EQ(toJson(bare)["width"].dump(), "58.0");
    const Json element = toJson(bare.properties.at(0));
    EXPECT_EQ(element.size(), 17U);
    for (const auto& item : element.items()) EXPECT_TRUE(item.value().is_null()) << item.key();
    EXPECT_EQ(PriceTagDto{}.encodeProperties(), QStringLiteral("[]"));

    const auto tag = fromJson<PriceTagDto>(catalogFixture("price_tag.json"));
    const QString text = tag.encodeProperties();
    const Json decoded = Json::parse(text.toStdString());
    EXPECT_EQ(text.toStdString(), decoded.dump());  // compact: no spaces or line breaks
    EXPECT_EQ(listFromJson<PriceTagPropertyDto>(decoded), tag.properties);
    EXPECT_EQ(decoded, toJson(tag)["properties"]);
}

TEST(CatalogRules, BookmarksDefaultTheirKeys) {
    using namespace bookmarks;
    const auto bare = fromJson<BookmarkDto>(Json::parse(R"({"id": "bm", "position": 2.6, "entity_info": null})"));
    EXPECT_EQ(bare.position, 2);
    const Json out = toJson(bare);
    EXPECT_EQ(out["entity_type"], "");
    EXPECT_EQ(out["entity_id"], "");
    EXPECT_TRUE(out["entity_info"].is_null());
    EXPECT_EQ(toJson(fromJson<BookmarkDto>(Json::object()))["position"].dump(), "0");
}

}  // namespace
}  // namespace marvo
