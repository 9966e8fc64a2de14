// Every catalogue endpoint against the fake back office: method, path, query in order, body, and
// the answer read back; plus the failure paths the callers depend on.

#include <gtest/gtest.h>

#include <functional>

#include "catalog_api/fixtures.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/network/clients/product_import/product_import_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/services/logging/log.h"
#include "support/back_office_api.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"

namespace marvo {
namespace {

using namespace marvo::test;
using namespace products;
using Query = std::vector<std::pair<QString, QString>>;

// Calls the catalogue's API clients against a fake server that gives out prepared answers and
// records what it received. A test registers an answer on the server, drives a client coroutine to
// its end with runSync, then inspects the returned record, the exception or the last recorded
// request. The first test is a table of operations run through one loop; the later ones cover path
// escaping, undecodable answers, ignored keys and refused requests. The tests that read the log
// call Log::init before any client call and Log::shutdown at the end.
struct Catalogue : BackOfficeApi {
    // The base class is constructed before these members, so client and urls are ready to use
    // here. Moving either of them into this struct below the clients would break that.
    ProductsApiClient products{*client, urls.baseUrlFor()};
    ProductImportApiClient productImport{*client, urls.baseUrlFor()};
    PriceTagApiClient priceTags{*client, urls.baseUrlFor()};
    BookmarksApiClient bookmarks{*client, urls.baseUrlFor()};

    // Needs at least one recorded request, because back() on an empty list is undefined. It
    // returns a copy, which stays valid when the server records more requests.
    SeenRequest lastRequest() const { return server.allRequests().back(); }
};

// Keeps the items as a list of pairs, so order and repeated keys count in the comparison; a map
// would hide both. Full decoding lets a test row state the plain value, such as "cf 1&2", instead
// of its escaped form.
Query queryOf(const SeenRequest& r) {
    Query out;
    for (const auto& [k, v] : r.query.queryItems(QUrl::FullyDecoded)) out.emplace_back(k, v);
    return out;
}

// The createProduct row calls this twice, once for the expected body and once for the request
// sent, so it must give the same values on every call.
CreateProductRequest newProduct() {
    CreateProductRequest r;
    r.name = QStringLiteral("Coca-Cola 1.5 L");
    r.sku = QStringLiteral("100245");
    r.barcode = QStringLiteral("5449000000439");
    r.companyId = QStringLiteral("c0a8012e");
    r.measurementUnitId = QStringLiteral("a1f3c5e7");
    r.supplyPrice = 9450.5;
    r.retailPrice = 12000;
    // The margin is a markup on the supply price: (12000 - 9450.5) / 9450.5 = 0.26977, which
    // rounds to 26.98. It is a fixed number, so a change to either price above leaves it as it is.
    r.profitMargin = 26.98;
    // The designated initialisers leave the other members at their defaults. The expected body
    // goes through the same toJson, so the row does not have to spell those defaults out.
    r.shopPrices.push_back(ShopPriceDto{.shopId = QStringLiteral("shop-1"), .retailPrice = 12000});
    r.shopFreePrices.push_back({QStringLiteral("shop-1"), false});
    r.shipments.push_back(ProductShipmentDto{.shopId = QStringLiteral("shop-1"), .measurementValue = 24,
                                             .totalMeasurementValue = 24, .quantity = 24});
    return r;
}

// One row of the table. The rows fill it by position, so a new or moved field shifts the meaning
// of every existing row; expected stands last with a default so that rows can leave it out.
struct Endpoint {
    const char* operation;
    QByteArray method;
    QString path;
    Query query;
    Json body;                                        // null: no body expected
    Json answer;                                      // what the fake answers
    // Takes the Catalogue as a parameter, so the table can be built before the server and clients
    // exist.
    std::function<QCoro::Task<Json>(Catalogue&)> run;  // calls the operation, gives the answer written back
    Json expected = nullptr;                          // the answer written back; null: same as `answer`
};

// Turning the decoded record back into JSON lets one text comparison cover the whole answer: a key
// lost while reading or writing shows up as a missing line.
template <typename R>
Json written(const R& record) {
    return toJson(record);
}

TEST(CatalogEndpoints, EveryOperationSendsItsRequestAndReadsItsAnswer) {
    const Json product = catalogFixture("product.json");
    // Json::array states the list explicitly, since a braced list of one element can be taken for
    // the element itself.
    const Json page = {{"products", Json::array({product})}, {"count", 1}};
    // The null error has to count as no error: the createProduct row expects isSuccess() for this
    // answer, and expects the null to be written back.
    const Json created = {{"id", "8d0f4c2e"}, {"error", nullptr}, {"message", "created"}};
    const Json option = {{"data", {{"id", "b-9"}, {"name", "Pepsi"}}}, {"id", nullptr}, {"error", nullptr},
                         {"message", nullptr}};
    const Json characteristics = catalogFixture("characteristics.json");
    // The limit is written as 100.0 because the comparison is on dumped text, where 100 and 100.0
    // differ although they are equal as numbers.
    const Json settings = {{"allow_negative_balance", true}, {"permit_negative_marginality", false},
                           {"gs1", true}, {"multiple_barcodes", false}, {"discount_limit_enabled", false},
                           {"product_discount_limit", 100.0}, {"free_price_limit", false},
                           {"no_discount_below_cost", false}, {"discounts", Json::array()}};
    // Indexing gives a reference into the fixture, which may be a temporary, so the element is
    // copied into a value of its own.
    const Json bookmark = catalogFixture("bookmarks_page.json")["bookmarks"][0];

    // Built ahead of the table because its row needs it twice: toJson of it is the expected body,
    // and the lambda captures a copy to send.
    product_import::ProductImportRequest importRequest;
    importRequest.shopId = QStringLiteral("shop-1");
    importRequest.products.push_back(product_import::ProductImportItemDto::attach(
        QStringLiteral("line-1"), QStringLiteral("8d0f4c2e"), QStringLiteral("Coca-Cola 1.5 L"),
        QStringLiteral("100245"), QStringLiteral("5449000000439"), QStringLiteral("sup-1"), Num(9450.5),
        Num(12000), Num(24)));

    // The query pairs stand in the order in which the client must send them. A null body means the
    // request must carry none, and a missing last field means the answer must be written back
    // unchanged.
    const std::vector<Endpoint> cases = {
        {"getProducts, first page", "GET", "/v2/product-search",
         {{"page", "1"}, {"limit", "1"}, {"with_archived", "true"}, {"with_deleted", "false"}}, nullptr, page,
         [](Catalogue& c) -> QCoro::Task<Json> {
             // With no date the last_update_date key is left out entirely, and with_deleted is
             // still sent, as "false", when the fourth argument is omitted.
             auto r = co_await c.products.getProducts(1, 1, std::nullopt);
             co_return written(r);
         }},
        {"getProducts, changed since", "GET", "/v2/product-search",
         {{"page", "3"},
          {"limit", "500"},
          {"with_archived", "true"},
          {"last_update_date", "2024-06-01T00:00:00Z"},
          {"with_deleted", "true"}},
         nullptr, page,
         [](Catalogue& c) -> QCoro::Task<Json> {
             // The date goes between with_archived and with_deleted; the fourth argument is what
             // turns with_deleted to "true".
             auto r = co_await c.products.getProducts(3, 500, QStringLiteral("2024-06-01T00:00:00Z"), true);
             co_return written(r);
         }},
        {"getProductsByIds", "POST", "/v2/product-search-with-filters", {},
         Json::parse(R"({"product_ids": [], "page": 1, "limit": 500, "with_deleted": true,
                         "with_archived": true})"),
         page,
         [](Catalogue& c) -> QCoro::Task<Json> {
             // An empty id list is still sent as [], and both with_ flags go out as true although
             // the request does not set them.
             auto r = co_await c.products.getProductsByIds({.productIds = {}, .page = 1, .limit = 500});
             co_return written(r);
         }},
        {"getProductsCache", "GET", "/v2/product-search/cache", {}, nullptr, {{"message", "corr-17"}},
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.products.getProductsCache();
             co_return written(r);
         }},
        {"createProduct", "POST", "/v2/product", {{"Marvo-Response-Channel", "HTTP"}}, toJson(newProduct()), created,
         [](Catalogue& c) -> QCoro::Task<Json> {
             // The second argument travels as the query item Marvo-Response-Channel, not as part
             // of the body.
             auto r = co_await c.products.createProduct(newProduct(), QStringLiteral("HTTP"));
             // Has to be an EXPECT_ macro: the ASSERT_ ones contain a plain return, which a
             // coroutine does not allow.
             EXPECT_TRUE(r.isSuccess());
             co_return written(r);
         }},
        {"updateProduct", "PUT", "/v2/product/8d0f4c2e", {},
         toJson(UpdateProductRequest{.id = QStringLiteral("8d0f4c2e")}), {{"message", "ok"}},
         [](Catalogue& c) -> QCoro::Task<Json> {
             // The first argument becomes the last path segment. The answer holds just a message,
             // so the write-back must not add nulls for keys that never arrived.
             auto r = co_await c.products.updateProduct(QStringLiteral("8d0f4c2e"),
                                                        UpdateProductRequest{.id = QStringLiteral("8d0f4c2e")});
             co_return written(r);
         }},
        {"addAdditionalBarcode", "POST", "/v2/product/additional-barcode", {{"Marvo-Response-Channel", "HTTP"}},
         {{"product_id", "8d0f4c2e"}, {"barcode", "4780000000017"}},
         {{"error", {{"code", "BARCODE_EXISTS"}, {"message", "barcode already used"}}}, {"message", nullptr}},
         [](Catalogue& c) -> QCoro::Task<Json> {
             // Here the refusal is an error object inside an answer that decodes normally, so the
             // caller learns of it from hasError() and not from an exception.
             auto r = co_await c.products.addAdditionalBarcode(
                 {QStringLiteral("8d0f4c2e"), QStringLiteral("4780000000017")}, QStringLiteral("HTTP"));
             EXPECT_TRUE(r.hasError());
             co_return written(r);
         }},
        {"createBrand", "POST", "/v2/brand", {{"Marvo-Response-Channel", "HTTP"}}, {{"name", "Pepsi"}}, option,
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.products.createBrand({QStringLiteral("Pepsi")}, QStringLiteral("HTTP"));
             co_return written(r);
         }},
        {"createSupplier", "POST", "/v1/supplier", {{"Marvo-Response-Channel", "HTTP"}}, {{"name", "Pepsi"}},
         option,
         [](Catalogue& c) -> QCoro::Task<Json> {
             // Creating a supplier goes to /v1, while brands and the supplier list below use /v2;
             // a shared version prefix would break this row.
             auto r = co_await c.products.createSupplier({QStringLiteral("Pepsi")}, QStringLiteral("HTTP"));
             co_return written(r);
         }},
        {"createProductCharacteristic", "POST", "/v2/product-characteristic", {{"Marvo-Response-Channel", "HTTP"}},
         {{"company_id", "c0a8012e"}, {"name", "Country"}, {"is_editable", true}, {"is_dynamic", true}},
         {{"id", "ch-3"}, {"error", nullptr}, {"message", nullptr}},
         [](Catalogue& c) -> QCoro::Task<Json> {
             // Leaves two flags unset, and the expected body shows their defaults: is_editable and
             // is_dynamic are both sent as true.
             auto r = co_await c.products.createProductCharacteristic(
                 {.companyId = QStringLiteral("c0a8012e"), .name = QStringLiteral("Country")}, QStringLiteral("HTTP"));
             co_return written(r);
         }},
        {"getBrands", "GET", "/v2/brand", {{"limit", "3000"}}, nullptr,
         Json::parse(R"({"brands": [{"id": "b", "name": "Coca-Cola", "company_id": "c", "logo": ""}], "count": 1})"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             // Called without arguments to pin the defaults: a limit of 3000 and no page item. The
             // supplier list below instead sends page 1 with a limit of 1000.
             auto r = co_await c.products.getBrands();
             co_return written(r);
         }},
        {"getSuppliers", "GET", "/v2/supplier", {{"page", "1"}, {"limit", "1000"}}, nullptr,
         catalogFixture("suppliers.json"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.products.getSuppliers();
             co_return written(r);
         }},
        {"getCategoryTree", "GET", "/v2/category", {{"limit", "500"}, {"company_id", "c0a8012e"}, {"page", "1"}},
         nullptr, catalogFixture("category_tree.json"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             // The limit comes first here and the company second; getCategoryList below takes the
             // company first and the limit second.
             auto r = co_await c.products.getCategoryTree(500, QStringLiteral("c0a8012e"), 1);
             co_return written(r);
         }},
        {"getCategoryList", "GET", "/v2/category-list",
         {{"limit", "500"}, {"has_products", "true"}, {"company_id", "c0a8012e"}, {"page", "2"}}, nullptr,
         catalogFixture("category_tree.json"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             // The client adds has_products=true by itself, between the limit and the company.
             auto r = co_await c.products.getCategoryList(QStringLiteral("c0a8012e"), 500, 2);
             co_return written(r);
         }},
        {"getMeasurementUnits", "GET", "/v2/measurement-unit", {}, nullptr,
         Json::parse(R"({"measurement_units": [{"id": "u", "name": "Kilogram", "company_id": "c",
                         "short_name": "kg", "precision": "3", "is_editable": false, "is_default": true}]})"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.products.getMeasurementUnits();
             co_return written(r);
         }},
        {"getProductCharacteristics, editor", "GET", "/v2/product-characteristic", {{"limit", "1000"}}, nullptr,
         characteristics,
         [](Catalogue& c) -> QCoro::Task<Json> {
             // Without the argument, show_visible_when_deleted is left out of the query; it is not
             // sent as "false". The sync row below passes true and gets the extra item.
             auto r = co_await c.products.getProductCharacteristics();
             co_return written(r);
         }},
        {"getProductCharacteristics, sync", "GET", "/v2/product-characteristic",
         {{"limit", "1000"}, {"show_visible_when_deleted", "true"}}, nullptr, characteristics,
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.products.getProductCharacteristics(true);
             co_return written(r);
         }},
        {"getProductCustomFieldValues", "GET", "/v2/product-custom-field-value",
         {{"custom_field_id", "cf 1&2"}, {"limit", "100"}}, nullptr,
         Json::parse(R"({"product_custom_fields": [{"id": "v1", "value": "Uzbekistan", "name": null}]})"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             // The space and the ampersand test the escaping of query values. A raw ampersand
             // would end the value at "cf 1" and start a second item named "2".
             auto r = co_await c.products.getProductCustomFieldValues(QStringLiteral("cf 1&2"), 100);
             co_return written(r);
         }},
        {"getProductSetting", "GET", "/v2/product-setting", {}, nullptr,
         {{"settings", settings}}, [](Catalogue& c) -> QCoro::Task<Json> {
             // The answer wraps the settings in an object, while the record is written back flat,
             // so this row needs its own expected value.
             auto r = co_await c.products.getProductSetting();
             co_return written(r);
         },
         settings},
        {"getGs1Products", "GET", "/v2/gs1-product", {{"barcode_exact_match", "5449000000439"}, {"limit", "1"}},
         nullptr, Json::parse(R"({"products": [{"id": "g1", "name": "Coca-Cola 1.5 L", "sku": null,
                                  "barcode": "5449000000439", "ikpu": "02202001001000000", "package_code": null,
                                  "brand_id": null, "brand_name": null, "category_id": null,
                                  "category_name": null}]})"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.products.getGs1Products(QStringLiteral("5449000000439"), 1);
             co_return written(r);
         }},
        {"generatePluCodes", "GET", "/v2/plu-codes/generate", {{"count", "1"}}, nullptr, {{"plu_code", {42}}},
         [](Catalogue& c) -> QCoro::Task<Json> {
             // The server sends the code as the number 42 and the record holds it as text, so it
             // is written back as "42".
             auto r = co_await c.products.generatePluCodes(1);
             co_return written(r);
         },
         {{"plu_code", {"42"}}}},
        {"createWithProducts", "POST", "/v2/product-import/create-with-products",
         {{"Marvo-Response-Channel", "HTTP"}}, toJson(importRequest), catalogFixture("product_import_answer.json"),
         [importRequest](Catalogue& c) -> QCoro::Task<Json> {
             // The captured copy lives in the lambda, not in the coroutine's frame, so the lambda
             // must outlive the task. It does: the table holds it until the test ends.
             auto r = co_await c.productImport.createWithProducts(importRequest, QStringLiteral("HTTP"));
             co_return written(r);
         }},
        {"getPriceTags", "GET", "/v1/price-tag", {}, nullptr, {{"price_tags", {{{"id", "pt-58x40"}, {"name", "Shelf"}}}}},
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.priceTags.getPriceTags();
             co_return written(r);
         }},
        {"getPriceTag", "GET", "/v1/price-tag/pt-58x40", {}, nullptr, catalogFixture("price_tag.json"),
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.priceTags.getPriceTag(QStringLiteral("pt-58x40"));
             co_return written(r);
         }},
        {"getBookmarks", "GET", "/v2/company-bookmark", {{"limit", "100"}, {"page", "1"}, {"search", ""}}, nullptr,
         {{"bookmarks", {bookmark}}},
         [](Catalogue& c) -> QCoro::Task<Json> {
             // An omitted search text is still sent, as an empty search item, next to the default
             // limit of 100 and page 1.
             auto r = co_await c.bookmarks.getBookmarks();
             co_return written(r);
         }},
        {"createBookmark", "POST", "/v2/company-bookmark", {},
         {{"entity_type", "product"}, {"entity_id", "8d0f4c2e"}}, bookmark,
         [](Catalogue& c) -> QCoro::Task<Json> {
             auto r = co_await c.bookmarks.createBookmark({QStringLiteral("product"), QStringLiteral("8d0f4c2e")});
             co_return written(r);
         }},
        {"deleteBookmark", "DELETE", "/v2/company-bookmark/bm-01", {}, nullptr, "deleted",
         [](Catalogue& c) -> QCoro::Task<Json> {
             co_await c.bookmarks.deleteBookmark(QStringLiteral("bm-01"));
             // The call yields no record, so the row returns the constant it gave as the answer.
             // What this row really tests is the request; updatePositions below works the same
             // way.
             co_return Json("deleted");
         }},
        {"updatePositions", "PATCH", "/v2/company-bookmark/positions", {},
         Json::parse(R"({"bookmarks": [{"id": "bm-02", "position": 0}, {"id": "bm-01", "position": 1}]})"),
         "anything",
         [](Catalogue& c) -> QCoro::Task<Json> {
             bookmarks::BookmarkPositionsRequest request;
             // The list order must survive into the body: bm-02 comes first with position 0, then
             // bm-01 with position 1.
             request.bookmarks = {{QStringLiteral("bm-02"), 0}, {QStringLiteral("bm-01"), 1}};
             co_await c.bookmarks.updatePositions(std::move(request));
             co_return Json("anything");
         }},
    };

    // One server serves the whole table. Rows that share a method and path, such as the two
    // getProducts rows, register it again with the same answer.
    Catalogue c;
    for (const auto& e : cases) {
        SCOPED_TRACE(e.operation);
        // The route must exist before e.run(c), because a QCoro task starts running as soon as it
        // is called, not when runSync waits for it.
        c.server.json(e.method, e.path, e.answer);
        const Json answer = runSync(e.run(c));
        // Comparing dumps is stricter than comparing values, since 1 and 1.0 differ as text, and a
        // failure prints both sides in readable form.
        EXPECT_EQ(answer.dump(2), (e.expected.is_null() ? e.answer : e.expected).dump(2));
        const SeenRequest seen = c.lastRequest();
        EXPECT_EQ(seen.method, e.method);
        EXPECT_EQ(seen.path, e.path);
        EXPECT_EQ(queryOf(seen), e.query);
        // For a row without a body, e.body dumps as "null", so seen.json() must also give null for
        // a request that carried nothing.
        EXPECT_EQ(seen.json().dump(2), e.body.dump(2));
    }
}

// The fake shows paths decoded, so a "?" that reached it as a query separator would leave the
// path short and fill the query.
TEST(CatalogEndpoints, PathParametersStayOneSegment) {
    // Checked directly because the fake's decoded paths cannot tell an escaped slash from a real
    // one. The slash becomes %2F and the question mark %3F, which gives a%2Fb%3Fx.
    EXPECT_EQ(RestClient::segment(QStringLiteral("a/b?x")), QStringLiteral("a%2Fb%3Fx"));
    Catalogue c;
    c.server.json("GET", QStringLiteral("/v1/price-tag/a/b?x"), catalogFixture("price_tag.json"));
    const auto tag = runSync(c.priceTags.getPriceTag(QStringLiteral("a/b?x")));
    EXPECT_EQ(tag.name, QStringLiteral("Shelf 58 x 40"));
    EXPECT_TRUE(c.lastRequest().query.isEmpty());
}

// Matches part of the message, so a caller can name the fixed words and leave out whatever
// surrounds them. It looks through the whole history and ignores where an entry came from.
bool logged(LogLevel level, const QString& text) {
    for (const auto& entry : Log::viewer().history())
        if (entry.level == level && entry.message.contains(text)) return true;
    return false;
}

// Contrasts calls that decode an answer, where an empty body is an error, with calls that return
// nothing, where the body must not matter.
TEST(CatalogEndpoints, EmptyOrMistypedAnswersFailLoggedWhileBodilessCallsSucceed) {
    Log::init();
    Catalogue c;
    c.server.route("GET", QStringLiteral("/v2/product-search"), [](const SeenRequest&) { return FakeReply{200, {}}; });
    EXPECT_THROW(runSync(c.products.getProducts(1, 1, std::nullopt)), JsonDecodeError);
    // The category also lacks super_parent_id and deleted_at, yet the exception names one key:
    // parent_id, with the index of its element in front.
    c.server.json("GET", QStringLiteral("/v2/category-list"),
                  Json::parse(R"({"categories": [{"id": "x", "name": "Drinks"}]})"));
    try {
        runSync(c.products.getCategoryList(QStringLiteral("c"), 500, 1));
        // Reached if nothing was thrown; without it a successful decode would pass unnoticed.
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.path(), "categories[0].parent_id");
    }
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("API parse error (payload omitted)")));

    c.server.route("DELETE", QStringLiteral("/v2/company-bookmark/bm-01"),
                   [](const SeenRequest&) { return FakeReply{200, {}}; });
    EXPECT_NO_THROW(runSync(c.bookmarks.deleteBookmark(QStringLiteral("bm-01"))));
    // Neither the HTML text nor its content type may cause a failure here, which shows that the
    // body of a successful reply is not parsed.
    c.server.route("PATCH", QStringLiteral("/v2/company-bookmark/positions"),
                   [](const SeenRequest&) { return FakeReply{200, "<html>ok</html>", "text/html"}; });
    EXPECT_NO_THROW(runSync(c.bookmarks.updatePositions({})));
    // Failed EXPECT_ checks do not leave the function, so the log is shut down after them too.
    Log::shutdown();
}

TEST(CatalogEndpoints, UnusedKeysOfAnotherTypeAreLoggedOnTheCaller) {
    Log::init();
    Catalogue c;
    // Decoded in the shared worker, and on the calling thread.
    c.server.json("GET", QStringLiteral("/v2/gs1-product"), Json::parse(R"({"count": "1", "products": []})"));
    // The count is text where a number is expected. Nothing reads the value, so the page must
    // still be returned and the key merely noted.
    c.server.json("GET", QStringLiteral("/v2/company-bookmark"), Json::parse(R"({"count": "7", "bookmarks": []})"));
    EXPECT_TRUE(runSync(c.products.getGs1Products(QStringLiteral("1"), 1)).products.empty());
    EXPECT_TRUE(runSync(c.bookmarks.getBookmarks(2)).bookmarks.empty());
    int warnings = 0;
    for (const auto& entry : Log::viewer().history())
        if (entry.level == LogLevel::warning &&
            entry.message == QStringLiteral("API decode: ignored keys of an unexpected type: count"))
            ++warnings;
    // One warning for each of the two answers. Fewer would mean that notes from one of the
    // decoding threads got lost on the way to the log, more that a key was reported twice.
    EXPECT_EQ(warnings, 2);
    Log::shutdown();
}

TEST(CatalogEndpoints, RefusalsReachTheCallerWithTheirStatus) {
    Catalogue c;
    // The last argument is the HTTP status of the reply, so these failures come from the status
    // and not from an error key in a successful answer.
    c.server.json("POST", QStringLiteral("/v2/company-bookmark"), {{"error", "exists"}}, 409);
    c.server.json("GET", QStringLiteral("/v2/gs1-product"), {{"error", "not found"}}, 404);
    // Takes the task by value and moves it on, because a task cannot be copied. A call that
    // succeeds gives nullopt, which equals no status and so fails the check; an exception of
    // another type escapes and fails the test.
    const auto statusOf = [](auto task) -> std::optional<int> {
        try {
            runSync(std::move(task));
        } catch (const RequestFailure& f) {
            return f.status();
        }
        return std::nullopt;
    };
    EXPECT_EQ(statusOf(c.bookmarks.createBookmark({QStringLiteral("product"), QStringLiteral("p")})), 409);
    EXPECT_EQ(statusOf(c.products.getGs1Products(QStringLiteral("000"), 1)), 404);
}

}  // namespace
}  // namespace marvo
