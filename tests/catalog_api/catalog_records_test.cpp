// Reading and writing of the catalogue records: realistic answers survive a read and a write
// unchanged, wrongly typed or missing keys fail naming the key, and unused keys never fail a page.

#include <gtest/gtest.h>

#include <functional>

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

// Checks the JSON mapping of the catalogue records without any server, by calling fromJson and
// toJson directly. Three tables drive the tests: answers that must survive a read and a write,
// answers that must be refused with the path of the bad key, and answers whose bad key is noted
// while the rest is kept. The two function templates here are stored in the rows as std::function,
// so one loop can handle many record types. Small helpers damage one spot of a good fixture, which
// ties the reported path to that spot.
template <typename R>
Json readWrite(const Json& j) {
    const R record = fromJson<R>(j);
    const Json out = toJson(record);
    // Reads the written JSON again and compares records, which catches a writer whose output the
    // reader understands differently. The caller compares the JSON itself, so the two checks
    // complement each other.
    EXPECT_EQ(fromJson<R>(out), record) << Fields<R>::name;
    return out;
}

// Drops the record, since its callers care just about the exception or the noted keys. The void
// result lets any record type fit the same std::function.
template <typename R>
void decode(const Json& j) {
    (void)fromJson<R>(j);
}

// A row pairs an answer with the readWrite instance for its type, which hides the type from the
// loop.
struct RoundTrip {
    const char* what;
    Json input;
    std::function<Json(const Json&)> readWrite;
    std::vector<const char*> notKept = {};  // top-level keys that are type-tested only
};

TEST(CatalogRecords, RealisticAnswersReadAndWriteBackUnchanged) {
    const Json product = catalogFixture("product.json");
    // Whether a key is kept depends on the record: the products and brands pages write their count
    // back, while units, custom field values, the GS1 lookup and bookmarks list it in notKept.
    // Nulls in the input, as in the custom field values, must come back as nulls and not vanish.
    const std::vector<RoundTrip> cases = {
        {"product", product, readWrite<ProductDto>},
        {"products page", Json{{"products", Json::array({product, product})}, {"count", 2}},
         readWrite<ProductsResponse>},
        {"products cache", catalogFixture("product_cache.json"), readWrite<ProductCacheResponse>,
         {"current_records", "total_records", "union_id"}},
        {"category tree", catalogFixture("category_tree.json"), readWrite<CategoriesResponse>},
        {"characteristics", catalogFixture("characteristics.json"), readWrite<ProductCharacteristicsResponse>},
        {"brands",
         Json::parse(R"({"brands": [{"id": "d7e9f1a3", "name": "Coca-Cola", "company_id": "c0a8012e",
                                     "logo": "https://cdn.example.com/brands/cc.png"},
                                    {"id": "e1f2a3b4", "name": "Nestle", "company_id": "c0a8012e", "logo": ""}],
                         "count": 2})"),
         readWrite<BrandsResponse>},
        {"suppliers", catalogFixture("suppliers.json"), readWrite<SuppliersResponse>},
        {"measurement units",
         Json::parse(R"({"count": 1, "measurement_units": [{"id": "a1f3c5e7", "name": "Kilogram",
                         "company_id": "c0a8012e", "short_name": "kg", "precision": "3", "is_editable": false,
                         "is_default": false}]})"),
         readWrite<MeasurementUnitsResponse>, {"count"}},
        {"custom field values",
         Json::parse(R"({"count": 2, "product_custom_fields": [{"id": "v1", "value": "Uzbekistan", "name": null},
                         {"id": null, "value": null, "name": "Turkey"}]})"),
         readWrite<ProductCustomFieldValuesResponse>, {"count"}},
        {"product settings",
         Json::parse(R"({"company_id": "c0a8012e", "allow_negative_balance": true,
                         "permit_negative_marginality": false, "gs1": true, "multiple_barcodes": true,
                         "discount_limit_enabled": true, "product_discount_limit": 30.0, "free_price_limit": false,
                         "no_discount_below_cost": true,
                         "discounts": [{"id": "d5", "value": 5.0, "sequence": 1}, {"id": "d10", "value": 10.5,
                                        "sequence": 2}]})"),
         readWrite<ProductSettingResponse>, {"company_id"}},
        {"GS1 lookup",
         Json::parse(R"({"count": 1, "products": [{"id": "g1", "name": "Coca-Cola 1.5 L", "sku": null,
                         "barcode": "5449000000439", "ikpu": "02202001001000000", "package_code": "1501529",
                         "brand_id": null, "brand_name": "Coca-Cola", "category_id": null,
                         "category_name": "Soft drinks"}]})"),
         readWrite<Gs1ProductsResponse>, {"count"}},
        {"PLU codes", Json::parse(R"({"plu_code": ["00042", "00043"]})"), readWrite<PluCodesResponse>},
        {"product import verdict", catalogFixture("product_import_answer.json"),
         readWrite<product_import::ProductImportAcceptResponse>},
        {"price tag", catalogFixture("price_tag.json"), readWrite<price_tags::PriceTagDto>},
        {"price tag list", Json::parse(R"({"price_tags": [{"id": "pt-58x40", "name": "Shelf 58 x 40"}]})"),
         readWrite<price_tags::PriceTagsResponse>},
        {"bookmarks page", catalogFixture("bookmarks_page.json"), readWrite<bookmarks::CompanyBookmarksResponse>,
         {"count"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy, because the input must still hold the keys that are not kept: reading
        // has to accept them before writing leaves them out. For the product settings, company_id
        // is read but must be absent from the output.
        Json expected = c.input;
        for (const char* key : c.notKept) expected.erase(key);
        EXPECT_EQ(c.readWrite(c.input).dump(2), expected.dump(2));
    }
}

// Used by two tests with different meanings for path: the key named by the exception in the first,
// and the key noted as ignored in the second. Paths join keys with dots and give list positions
// from zero, as in shop_prices[0].promos[0].shop_ids[0].
struct BadAnswer {
    const char* what;
    std::function<void(const Json&)> decode;
    Json input;
    std::string path;
};

// Replaces or adds one top-level key in an otherwise good product, so a failure can be put down to
// that key. Deeper keys need the hand-made copies in the test below.
Json productWith(const char* key, Json value) {
    Json p = catalogFixture("product.json");
    p[key] = std::move(value);
    return p;
}
// Damages a nested category, so the expected paths start with categories[0].subRows[0] and prove
// that the path is built up through the recursion. Null and missing are separate cases, as a
// reader could treat them differently.
Json categoryWithout(const char* key, bool asNull = false) {
    Json tree = catalogFixture("category_tree.json");
    // Has to be a reference: a copy would be changed and dropped, and the returned tree would
    // still be intact.
    auto& category = tree["categories"][0]["subRows"][0];
    if (asNull) category[key] = nullptr;
    else category.erase(key);
    return tree;
}

TEST(CatalogRecords, WrongTypesAndMissingKeysFailNamingTheKey) {
    Json smv = catalogFixture("product.json");
    smv["shop_measurement_values"][0]["total_inactive_supply_sum"] = "76250";
    Json trigger = catalogFixture("product.json");
    // A number does not pass for a flag, not even 1.
    trigger["shop_measurement_values"][0]["has_trigger"] = 1;
    Json promo = catalogFixture("product.json");
    promo["shop_prices"][0]["promos"][0]["shop_ids"] = Json::array({17});
    Json cacheId = catalogFixture("product_cache.json");
    // Damages the second descriptor and leaves the first one good, so the path must carry the
    // index 1 and not merely the name of the list.
    cacheId["product_cache"][1]["id"] = "42";
    Json lineInfo = catalogFixture("product_import_answer.json");
    // An empty list where an object is expected must fail too, rather than count as an object
    // without keys.
    lineInfo["data"]["errors"][0]["error_info"]["data"] = Json::array();

    // Two kinds of path stand out. When the settings wrapper is itself of the wrong type the path
    // is "settings", but a bad key inside it is named without that prefix, as "gs1". An answer
    // that is no object at all has no key to name and is reported as "(answer)".
    const std::vector<BadAnswer> cases = {
        {"flag as text", decode<ProductDto>, productWith("is_marked", "false"), "is_marked"},
        {"price in quotes", decode<ProductDto>, productWith("retail_price", "12000"), "retail_price"},
        {"barcode without barcode", decode<ProductDto>,
         productWith("additional_barcodes", Json::parse(R"([{"barcode": "1"}, {"deleted_at": 0}])")),
         "additional_barcodes[1].barcode"},
        {"null barcode element", decode<ProductDto>, productWith("additional_barcodes", Json::parse("[null]")),
         "additional_barcodes[0]"},
        {"unit precision as number", decode<ProductDto>,
         productWith("measurement_unit", Json::parse(R"({"precision": 0})")), "measurement_unit.precision"},
        {"typed shop stock value as text", decode<ProductDto>, smv,
         "shop_measurement_values[0].total_inactive_supply_sum"},
        {"low-stock flag as 1", decode<ProductDto>, trigger, "shop_measurement_values[0].has_trigger"},
        {"promotion shop as number", decode<ProductDto>, promo, "shop_prices[0].promos[0].shop_ids[0]"},
        {"null product in page", decode<ProductsResponse>, Json::parse(R"({"products": [null], "count": 1})"),
         "products[0]"},
        {"cache descriptor id as text", decode<ProductCacheResponse>, cacheId, "product_cache[1].id"},
        {"category without parent", decode<CategoriesResponse>, categoryWithout("parent_id"),
         "categories[0].subRows[0].parent_id"},
        {"category with null top ancestor", decode<CategoriesResponse>, categoryWithout("super_parent_id", true),
         "categories[0].subRows[0].super_parent_id"},
        {"category without deletion time", decode<CategoriesResponse>, categoryWithout("deleted_at"),
         "categories[0].subRows[0].deleted_at"},
        {"characteristics without active count", decode<ProductCharacteristicsResponse>,
         Json::parse(R"({"product_characteristics": [], "deleted_count": 0})"), "active_count"},
        {"brand with null logo", decode<BrandsResponse>,
         Json::parse(R"({"brands": [{"id": "b", "name": "n", "company_id": "c", "logo": null}]})"),
         "brands[0].logo"},
        {"unit precision as number", decode<MeasurementUnitsResponse>,
         Json::parse(R"({"measurement_units": [{"precision": 2}]})"), "measurement_units[0].precision"},
        {"settings as text", decode<ProductSettingResponse>, Json::parse(R"({"settings": "on"})"), "settings"},
        {"wrapped setting of wrong type", decode<ProductSettingResponse>,
         Json::parse(R"({"settings": {"gs1": "yes"}})"), "gs1"},
        {"PLU codes as object", decode<PluCodesResponse>, Json::parse(R"({"plu_code": {"a": 1}})"), "plu_code"},
        {"create error as text", decode<ProductCreateResponse>, Json::parse(R"({"error": "duplicate"})"), "error"},
        {"option data as list", decode<CreateOptionResponse>, Json::parse(R"({"data": []})"), "data"},
        {"import row detail data as list", decode<product_import::ProductImportAcceptResponse>, lineInfo,
         "data.errors[0].error_info.data"},
        {"import verdict list as object", decode<product_import::ProductImportAcceptResponse>,
         Json::parse(R"({"data": {"errors": {}}})"), "data.errors"},
        {"label width as text", decode<price_tags::PriceTagDto>, Json::parse(R"({"width": "58"})"), "width"},
        {"bookmark position as text", decode<bookmarks::CompanyBookmarksResponse>,
         Json::parse(R"({"bookmarks": [{"position": "2"}]})"), "bookmarks[0].position"},
        {"answer not an object", decode<bookmarks::BookmarkDto>, Json::array(), "(answer)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.decode(c.input);
            // Turns a silent success into a failure; the trace above says which row it was.
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodeError& e) {
            // Compares the whole path, so the right key name at the wrong depth or index still
            // fails.
            EXPECT_EQ(e.path(), c.path);
        }
    }
}

TEST(CatalogRecords, UnusedKeysOfAnotherTypeAreNotedNotFatal) {
    Json skipped = catalogFixture("product_import_answer.json");
    // Spoils one key inside a skipped row of the import answer; the checks after the loop use the
    // same JSON to show what remains of that row.
    skipped["data"]["skipped"][0]["line"] = "2";
    // Noted paths follow the same form as those of the exceptions: the null in the supplier list
    // is named by its index, supplier_ids[1], and the company inside the settings wrapper appears
    // without a prefix.
    const std::vector<BadAnswer> cases = {
        {"cache union id as number", decode<ProductCacheResponse>,
         Json::parse(R"({"union_id": 7, "product_cache": []})"), "union_id"},
        {"create status code as text", decode<ProductCreateResponse>,
         Json::parse(R"({"id": "p1", "status_code": "201"})"), "status_code"},
        {"bookmark count as text", decode<bookmarks::CompanyBookmarksResponse>,
         Json::parse(R"({"count": "2", "bookmarks": []})"), "count"},
        {"skipped row line as text", decode<product_import::ProductImportAcceptResponse>, skipped,
         "data.skipped[0].line"},
        {"supplier ids with a null", decode<ProductDto>, productWith("supplier_ids", Json::parse(R"(["s1", null])")),
         "supplier_ids[1]"},
        {"settings company as number", decode<ProductSettingResponse>,
         Json::parse(R"({"settings": {"company_id": 12}})"), "company_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must exist before the decode in order to collect its notes. Being created anew for each
        // row, it cannot carry over keys from the row before.
        IgnoredKeys noted;
        EXPECT_NO_THROW(c.decode(c.input));
        // The list must hold exactly this one path, so an extra noted key fails the row just as a
        // missing one does.
        EXPECT_EQ(noted.take(), std::vector<std::string>{c.path});
    }
    // The skipped row keeps everything else.
    const auto answer = fromJson<product_import::ProductImportAcceptResponse>(skipped);
    // The mistyped "2" is not converted to a number; the field is left empty.
    EXPECT_FALSE(answer.data->skipped->at(0).line);
    EXPECT_EQ(answer.data->skipped->at(0).existingProduct->sku, QStringLiteral("100246"));
}

}  // namespace
}  // namespace marvo
